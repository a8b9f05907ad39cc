#pragma once

#include <QImage>
#include <QPersistentModelIndex>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractItemModel;
class QLabel;
class QPushButton;
class QScrollArea;

// One picture at a time in the window, fitted to it at first: the previous and next of the
// grid's order with the arrow keys, zoom with + and -, 1:1 with 1, fit with 0, Esc back.
class TPictureLargeView : public QWidget {
public:
    explicit TPictureLargeView(QWidget* parent = nullptr);

    // Shows the row of the grid's model; closed tells that the user went back to the grid.
    void Show(QAbstractItemModel* shown, int row);
    void SetClosed(std::function<void()> closed) { closed_ = std::move(closed); }

    // The row of the picture shown in the grid's model, wherever new pictures moved it.
    int Row() const { return current_.isValid() ? current_.row() : -1; }
    // The scale the picture is drawn at now: 1 is 1:1.
    double Scale() const;
    bool Fitted() const { return zoom_ <= 0; }
    QLabel* Picture() const { return picture_; }
    QLabel* Facts() const { return facts_; }
    // The buttons, in the order Tab reaches them.
    std::vector<QWidget*> Controls() const;

    void Step(int rows);
    void Zoom(double factor);
    void ActualSize();
    void Fit();
    void Close();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Load();
    void Draw();
    QPushButton* Button(const char* name, const QString& caption, const QString& spoken);

    QAbstractItemModel* shown_ = nullptr;
    QPersistentModelIndex current_;
    QImage image_;
    double zoom_ = 0;  // 0: fitted to the window
    QScrollArea* area_;
    QLabel* picture_;
    QLabel* facts_;
    std::vector<QWidget*> buttons_;
    std::function<void()> closed_;
};
