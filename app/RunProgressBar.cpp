#include "app/RunProgressBar.h"

#include <algorithm>

TRunProgressBar::TRunProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    hide();
}

QString TRunProgressBar::CountsText(int started, int saved, int failed)
{
    return QStringLiteral("已保存 %1 / 失败 %2 / 共 %3").arg(saved).arg(failed).arg(started);
}

void TRunProgressBar::ShowCounts(int started, int saved, int failed)
{
    // A range of 0..0 would show a busy bar; before the first picture the bar stands empty.
    setRange(0, std::max(started, 1));
    setValue(std::clamp(saved + failed, 0, maximum()));
    setFormat(CountsText(started, saved, failed));
    show();
}
