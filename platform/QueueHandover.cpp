#include "platform/QueueHandover.h"

#include <utility>

namespace {
constexpr std::chrono::milliseconds kServePoll(10);
}

void TQueueHandover::Post(std::function<void()> operation)
{
    bool wasEmpty = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The server waits only on an empty queue: a post behind others wakes no one.
        wasEmpty = queue_.empty();
        queue_.push_back(std::move(operation));
    }
    // Woken after the unlock, the server finds the lock free instead of waiting for it again.
    if (wasEmpty)
        queued_.notify_one();
}

bool TQueueHandover::Idle() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.empty() && serving_ == 0;
}

int TQueueHandover::ServeFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    queued_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
    // Only what is queued now: tasks that keep posting cannot hold the caller here. An
    // operation that serves the queue itself may have run some of them already.
    size_t due = queue_.size();
    int served = 0;
    for (; due > 0 && !queue_.empty(); --due) {
        std::function<void()> operation = std::move(queue_.front());
        queue_.pop_front();
        ++serving_;
        lock.unlock();
        ++served;
        try {
            operation();
        } catch (...) {
            operation = nullptr;
            lock.lock();
            --serving_;
            throw;
        }
        operation = nullptr;
        lock.lock();
        --serving_;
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
