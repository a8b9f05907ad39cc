#pragma once

#include "app/QtUiHandover.h"

#include <QString>
#include <QThreadPool>

#include <functional>
#include <utility>
#include <vector>

// Moves pictures' files to the trash on a thread of its own: thousands of files take seconds,
// which the window's thread must not wait. Each result comes back on the window's thread.
class TPictureTrasher {
public:
    // row: the picture's row as given; why: empty when its file was moved.
    using TMoved = std::function<void(int row, const QString& why)>;

    TPictureTrasher(QObject& context, TMoved moved, std::function<void()> finished);
    ~TPictureTrasher();

    // Rows and the paths of their files; one batch at a time.
    void Move(std::vector<std::pair<int, QString>> files);
    bool Busy() const { return busy_; }

private:
    void Moved(const std::vector<std::pair<int, QString>>& results, bool last);

    TMoved moved_;
    std::function<void()> finished_;
    bool busy_ = false;  // the window's thread only
    TQtUiHandover results_;
    // Goes first: its thread ends before the hand-over it posts to.
    QThreadPool mover_;
};
