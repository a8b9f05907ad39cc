#pragma once

#include <QLabel>
#include <QString>

// A link in a label: underlined, in the highlight colour, with a hand cursor. A click, or
// Enter or Space while it has the focus, opens the target with the desktop; once opened, the
// link shows as visited.
class TUrlLabel : public QLabel {
    Q_OBJECT

public:
    explicit TUrlLabel(QWidget* parent = nullptr);

    void SetTarget(const QString& target) { target_ = target; }

    // Opens the target, as a click does.
    void Activate();

    static const QColor& VisitedColor();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetColor(const QColor& color);

    QString target_;
    bool pressed_ = false;
};
