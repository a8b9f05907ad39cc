#include "app/UrlLabel.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QUrl>

TUrlLabel::TUrlLabel(QWidget* parent) : QLabel(parent)
{
    // Only the underline is set, so family and size still come from the window.
    QFont underlined;
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    // Drawn in its own text colour even on a parent drawn as a button face, whose children
    // would take the button-text colour instead.
    setForegroundRole(QPalette::WindowText);
    SetColor(palette().color(QPalette::Highlight));
    setFocusPolicy(Qt::StrongFocus);
}

void TUrlLabel::Open()
{
    if (QDesktopServices::openUrl(QUrl(target_)))
        SetColor(VisitedColor());
}

void TUrlLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Open();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void TUrlLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The focus shows as the style's dotted frame around the text.
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

const QColor& TUrlLabel::VisitedColor()
{
    static const QColor purple(128, 0, 128);
    return purple;
}

void TUrlLabel::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked = pressed_ && event->button() == Qt::LeftButton
                         && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (clicked)
        Open();
    QLabel::mouseReleaseEvent(event);
}

void TUrlLabel::SetColor(const QColor& color)
{
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
}
