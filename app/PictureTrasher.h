#pragma once

#include "app/QtUiHandover.h"
#include "platform/Result.h"

#include <QString>
#include <QThreadPool>

#include <functional>
#include <utility>
#include <vector>

// Moves pictures' files to the trash on a thread of its own: thousands of files take seconds,
// which the window's thread must not wait. Each result comes back on the window's thread.
class TPictureTrasher {
public:
    // row: the picture's row as given; moved: success, or why its file stayed.
    using TMoved = std::function<void(int row, const TResult<void, QString>& moved)>;

    TPictureTrasher(QObject& context, TMoved moved, std::function<void()> finished);
    ~TPictureTrasher();

    // Rows and the paths of their files; one batch at a time.
    void Move(std::vector<std::pair<int, QString>> files);
    bool Busy() const { return busy_; }

private:
    using TResults = std::vector<std::pair<int, TResult<void, QString>>>;
    void Moved(const TResults& results, bool last);

    TMoved moved_;
    std::function<void()> finished_;
    bool busy_ = false;  // the window's thread only
    TQtUiHandover results_;
    // Goes first: its thread ends before the hand-over it posts to.
    QThreadPool mover_;
};
