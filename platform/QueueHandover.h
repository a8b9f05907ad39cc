#pragma once

#include "platform/UiHandover.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// Hand-over for front ends without an event loop (command line, tests): the thread that
// serves it is the UI thread and runs the queued operations while it waits.
class TQueueHandover : public IUiHandover {
public:
    void Post(std::function<void()> operation) override;
    bool Idle() const override;

    // Runs the operations queued when the first of them is there; waits up to timeout for
    // it. What an operation throws reaches the caller; the operations after it stay queued.
    // Returns how many operations ran.
    int ServeFor(std::chrono::milliseconds timeout);

    // Serves operations until done() holds, checking at least every poll interval, then
    // runs what is queued. Returns false when deadline passed first.
    bool ServeUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds deadline = std::chrono::hours(24));

private:
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> queue_;
    int serving_ = 0;  // operations running, one inside another when one serves
};
