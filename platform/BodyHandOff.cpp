/*
 * Offer runs on the transfer loop's thread and appends to held_ under the mutex. Serve, on the
 * waiting thread, swaps out everything held and calls the receiver outside the lock. The owner is
 * woken only when held_ goes from empty to non-empty. paused_ tells Serve to resume the transfer,
 * and stopped_ makes every later Offer answer Stop.
 */
#include "platform/BodyHandOff.h"

#include "platform/TransferLoop.h"

TBodyHandOff::TOffer TBodyHandOff::Offer(const char* data, size_t size)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_)
            return TOffer::Stop;
        const bool wasEmpty = held_.empty();
        // Bytes arriving into an empty buffer are always taken, even beyond kMostHeld, so one
        // large write never pauses with nothing pending to serve.
        if (!wasEmpty && held_.size() + size > kMostHeld) {
            paused_ = true;
            return TOffer::Pause;  // the owner was woken when held_ got its first bytes
        }
        held_.append(data, size);
        if (!wasEmpty)
            return TOffer::Taken;  // the owner has been woken and not yet served
    }
    // The wake happens after the lock is released.
    WakeTransferOwner(easy_);
    return TOffer::Taken;
}

void TBodyHandOff::Serve()
{
    std::string chunk;
    bool resume = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        chunk.swap(held_);
        resume = paused_;
        paused_ = false;
        if (stopped_)
            chunk.clear();
    }
    if (!chunk.empty()) {
        bool taken = false;
        try {
            taken = receiver_(chunk.data(), chunk.size());
        } catch (...) {
            error_ = std::current_exception();
        }
        if (!taken) {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
            // refused_ is set only when the receiver returned false without throwing.
            refused_ = !error_;
        }
    }
    if (resume)
        ResumeTransfer(easy_);
}
