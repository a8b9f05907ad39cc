#include "platform/QueueHandover.h"

#include <utility>

namespace {
constexpr std::chrono::milliseconds kServePoll(10);
}

void TQueueHandover::Post(std::function<void()> operation)
{
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(operation));
    queued_.notify_one();
}

bool TQueueHandover::Idle() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.empty() && !serving_;
}

int TQueueHandover::ServeFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    queued_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
    // Only what is queued now: tasks that keep posting cannot hold the caller here.
    size_t due = queue_.size();
    int served = 0;
    for (; due > 0; --due) {
        std::function<void()> operation = std::move(queue_.front());
        queue_.pop_front();
        serving_ = true;
        lock.unlock();
        ++served;
        try {
            operation();
        } catch (...) {
            operation = nullptr;
            lock.lock();
            serving_ = false;
            throw;
        }
        operation = nullptr;
        lock.lock();
        serving_ = false;
    }
    return served;
}

bool TQueueHandover::ServeUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        ServeFor(kServePoll);
    }
    ServeFor(std::chrono::milliseconds(0));
    return true;
}
