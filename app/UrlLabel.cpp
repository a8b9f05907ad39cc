#include "app/UrlLabel.h"

#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QUrl>

namespace {

// Assistive technology meets the label as a link that it can press.
class TAccessibleLink : public QAccessibleWidget {
public:
    explicit TAccessibleLink(TUrlLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<TUrlLabel*>(widget())->Activate();
    }
};

QAccessibleInterface* LinkInterface(const QString& className, QObject* object)
{
    if (className != QLatin1String("TUrlLabel") || !object->isWidgetType())
        return nullptr;
    return new TAccessibleLink(static_cast<TUrlLabel*>(object));
}

}  // namespace

TUrlLabel::TUrlLabel(QWidget* parent) : QLabel(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(LinkInterface);
        return true;
    }();
    (void)factoryInstalled;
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

void TUrlLabel::Activate()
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
        Activate();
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
        Activate();
    QLabel::mouseReleaseEvent(event);
}

void TUrlLabel::SetColor(const QColor& color)
{
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
}
