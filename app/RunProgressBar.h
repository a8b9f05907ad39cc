#pragma once

#include <QProgressBar>

// The run's progress beside the status text: saved pictures, then failed ones in a colour of
// their own, out of the pictures started so far, with the counts written on it and given to
// assistive technology. Hidden until a run reports.
class TRunProgressBar : public QProgressBar {
public:
    explicit TRunProgressBar(QWidget* parent = nullptr);

    void ShowCounts(int started, int saved, int failed);

    static QString CountsText(int started, int saved, int failed);
    static QColor SavedColor();
    static QColor FailedColor();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int failed_ = 0;
};
