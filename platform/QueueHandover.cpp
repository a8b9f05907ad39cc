#include "platform/QueueHandover.h"

TQueueHandover::TQueueHandover() : owner_(std::this_thread::get_id()) {}

void TQueueHandover::Run(const std::function<void()>& operation)
{
    if (std::this_thread::get_id() == owner_) {
        operation();
        return;
    }
    auto pending = std::make_shared<TPending>();
    pending->operation = operation;
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.push_back(pending);
    queued_.notify_one();
    pending->finishedChanged.wait(lock, [&] { return pending->finished; });
    if (pending->error)
        std::rethrow_exception(pending->error);
}

int TQueueHandover::ServeFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    queued_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
    int served = 0;
    while (!queue_.empty()) {
        auto pending = queue_.front();
        queue_.pop_front();
        lock.unlock();
        try {
            pending->operation();
        } catch (...) {
            pending->error = std::current_exception();
        }
        lock.lock();
        pending->finished = true;
        pending->finishedChanged.notify_one();
        ++served;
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
        ServeFor(std::chrono::milliseconds(10));
    }
    ServeFor(std::chrono::milliseconds(0));
    return true;
}
