/*
 * Paints the run's progress itself: a stretch in the saved colour for saved pictures, then one in
 * the failed colour for failed ones, scaled to the pictures started, under the counts text.
 * ShowCounts sets the range, the value and the failed count, then shows the bar. paintEvent reads
 * those three back. sizeHint sizes the bar from the widest counts text.
 */
#include "app/RunProgressBar.h"

#include <QPainter>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

// Extra width added to the widest counts text in sizeHint.
constexpr int kTextPadding = 16;

}  // namespace

TRunProgressBar::TRunProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    hide();
}

QString TRunProgressBar::CountsText(int started, int saved, int failed)
{
    // Arguments are filled in as saved, then failed, then started as the total.
    return QStringLiteral("已保存 %1 / 失败 %2 / 共 %3").arg(saved).arg(failed).arg(started);
}

QColor TRunProgressBar::SavedColor()
{
    return QColor(60, 170, 80);
}

QColor TRunProgressBar::FailedColor()
{
    return QColor(215, 50, 50);
}

void TRunProgressBar::ShowCounts(int started, int saved, int failed)
{
    // A range of 0..0 would show a busy bar; before the first picture the bar stands empty.
    setRange(0, std::max(started, 1));
    // The value is what was saved: a run with failures never reads as complete.
    setValue(std::clamp(saved, 0, maximum()));
    // Failed is clamped to the room the saved stretch leaves, so the two never paint past the end:
    // started 10, saved 6 and failed 5 keeps 4.
    failed_ = std::clamp(failed, 0, maximum() - value());
    const QString counts = CountsText(started, saved, failed);
    setFormat(counts);
    setAccessibleDescription(counts);
    show();
    update();
}

QSize TRunProgressBar::sizeHint() const
{
    // Room for the longest counts a long run reaches.
    const QString widest = CountsText(99999, 99999, 99999);
    return QSize(fontMetrics().horizontalAdvance(widest) + kTextPadding,
                 QProgressBar::sizeHint().height());
}

QSize TRunProgressBar::minimumSizeHint() const
{
    // Layouts may not shrink the bar below the width its counts need.
    return sizeHint();
}

void TRunProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // One pixel off the right and bottom, so drawRect's one-pixel pen stays inside the widget.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QRect inside = frame.adjusted(1, 1, 0, 0);
    // Never zero, though ShowCounts already keeps the maximum at 1 or more.
    const double total = std::max(maximum(), 1);
    // Widths follow the shares: inside 200 pixels wide, maximum 10, value 6 and failed 4 give 120
    // and 80, and the failed stretch starts where the saved one ends.
    const int savedWidth = static_cast<int>(inside.width() * value() / total);
    const int failedWidth = static_cast<int>(inside.width() * failed_ / total);
    painter.fillRect(QRect(inside.left(), inside.top(), savedWidth, inside.height()),
                     SavedColor());
    painter.fillRect(QRect(inside.left() + savedWidth, inside.top(), failedWidth,
                           inside.height()),
                     FailedColor());
    // The frame is drawn after the fills, so it covers their right and bottom edge.
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect(), Qt::AlignCenter, text());
}
