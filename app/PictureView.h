#pragma once

#include "app/PictureFilter.h"
#include "app/PictureTrasher.h"
#include "engine/run/RunWindow.h"

#include <QWidget>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class TPictureLargeView;
class TPictureModel;

// The run's pictures as a grid of tiles, with boxes that filter and sort them, the buttons
// that act on the chosen ones, and a large view of one picture. Enter or a double-click opens
// the large view; a tile's menu opens the picture's folder or copies its address.
class TPictureView : public QWidget {
public:
    explicit TPictureView(QWidget* parent = nullptr);

    void Add(const TPictureReport& report, const std::string& shownAddress = {});
    // The page's order: the address of each picture as it starts.
    void Listed(const std::string& address);
    void Clear();

    bool ShowsLarge() const;
    // The controls of the view, in the order Tab reaches them.
    std::vector<QWidget*> TabOrder() const;

    // The rows of the model that are chosen in the grid.
    std::vector<int> ChosenRows() const;
    void CopyChosen();
    void KeepChosen();
    void RemoveChosen();
    void OpenLarge(const QModelIndex& shown);
    void CloseLarge();

    static QString OpenFolderText();
    static QString CopyAddressText();
    static QString OpenPictureText();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QLayout* BuildFilterRow();
    QLayout* BuildActionRow();
    void BuildGrid();
    void OpenWithDesktop(const QModelIndex& shown);
    // Moves the files of these rows to the trash; the rows stay, marked as removed.
    void Trash(const std::vector<int>& rows);
    void Trashed(int row, const TResult<void, QString>& moved);
    void TrashingEnded();
    void UpdateCount();
    void UpdateActions();

    TPictureModel* model_;
    TPictureFilter* filter_;
    QStackedWidget* pages_;
    QListView* grid_;
    TPictureLargeView* large_;
    QSpinBox* widthBox_;
    QSpinBox* heightBox_;
    QComboBox* typeBox_;
    QLineEdit* textBox_;
    QComboBox* orderBox_;
    QLabel* count_;
    QPushButton* copyButton_;
    QPushButton* keepButton_;
    QPushButton* removeButton_;
    // The run the files being moved belong to, and the ones that would not move.
    quint64 trashedRun_ = 0;
    int trashFailed_ = 0;
    QStringList trashFailures_;
    TPictureTrasher trasher_;
};
