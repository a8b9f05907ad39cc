#pragma once

#include "platform/UiHandover.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Hand-over for front ends without an event loop (command line, tests): the thread that
// creates it is the UI thread and serves queued operations while it waits.
class TQueueHandover : public IUiHandover {
public:
    TQueueHandover();

    void Run(const std::function<void()>& operation) override;

    // Runs every queued operation; waits up to timeout for the first one.
    // Returns how many operations ran.
    int ServeFor(std::chrono::milliseconds timeout);

    // Serves operations until done() holds, checking at least every poll interval.
    // Returns false when deadline passed first.
    bool ServeUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds deadline = std::chrono::hours(24));

private:
    struct TPending {
        std::function<void()> operation;
        std::exception_ptr error;
        bool finished = false;
        // Its own, so that finishing one wakes only the thread that queued it.
        std::condition_variable finishedChanged;
    };

    std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::shared_ptr<TPending>> queue_;
};
