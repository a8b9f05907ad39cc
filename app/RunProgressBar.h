#pragma once

#include <QProgressBar>

// The run's progress beside the status panel: pictures ended out of pictures started so far,
// with the saved and failed counts written on it. Hidden until a run reports.
class TRunProgressBar : public QProgressBar {
public:
    explicit TRunProgressBar(QWidget* parent = nullptr);

    void ShowCounts(int started, int saved, int failed);

    static QString CountsText(int started, int saved, int failed);
};
