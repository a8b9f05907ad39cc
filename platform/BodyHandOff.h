#pragma once

#include <curl/curl.h>

#include <exception>
#include <functional>
#include <mutex>
#include <string>

// Carries a body from the transfer loop's thread to the thread that waits for the transfer,
// so that the receiver's work (writing a file) never holds up other transfers. At most
// kMostHeld bytes wait at a time; beyond that the transfer pauses until the receiver has
// caught up.
class TBodyHandOff {
public:
    using TReceiver = std::function<bool(const char* data, size_t size)>;
    static constexpr size_t kMostHeld = 256 * 1024;

    enum class TOffer { Taken, Pause, Stop };

    TBodyHandOff(CURL* easy, const TReceiver& receiver) : easy_(easy), receiver_(receiver) {}

    // On the loop's thread, from the write callback. Stop once the receiver has refused.
    TOffer Offer(const char* data, size_t size);
    // On the waiting thread: hands over what has come and lets a paused transfer go on.
    void Serve();

    // After the transfer, once served: the receiver said stop, or threw.
    bool Refused() const { return refused_; }
    std::exception_ptr Error() const { return error_; }

private:
    CURL* easy_;
    const TReceiver& receiver_;
    std::mutex mutex_;
    std::string held_;
    bool paused_ = false;
    bool stopped_ = false;
    bool refused_ = false;
    std::exception_ptr error_;
};
