#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// What the user asks of every request; the defaults ask nothing.
struct TRequestOptions {
    std::vector<std::string> Headers;  // "Name: value", sent with every request
    std::string CookieFile;            // Netscape cookies.txt, read by each client
    int64_t BytesPerSecond = 0;        // picture bodies of the whole process; 0: no cap
    int WaitMs = 0;                    // between the starts of two requests to one server
    int Attempts = 3;                  // tries of a picture whose attempt failed
};

// Spaces the requests to each server: every request reserves the next free moment.
class TRequestPacing {
public:
    // How long to wait before a request to serverKey may go out, waitMs after the one
    // before it.
    int ReserveMs(const std::string& serverKey, int waitMs);

private:
    using TClock = std::chrono::steady_clock;
    std::mutex mutex_;
    std::map<std::string, TClock::time_point> next_;
};

// The piece of a body a rate-limited transfer takes at once: a tenth of a second's worth,
// so the rate holds evenly from piece to piece; without a rate, a piece four times
// libcurl's usual, for fewer reads and wake-ups a body (0, libcurl's own, where the server
// is known to multiplex).
long RateLimitedPieceBytes(int64_t bytesPerSecond, bool multiplexed);

// Holds the bodies of all pictures together to a rate: a piece waits, its transfer paused,
// until the bytes before it have had their time.
class TByteRate {
public:
    // How long the next piece must wait until the bytes before it have had their time at
    // bytesPerSecond; 0 when it may come now. Nothing here waits.
    int HoldMs(int64_t bytesPerSecond);
    // Counts a piece that came.
    void Took(int64_t bytes, int64_t bytesPerSecond);

private:
    using TClock = std::chrono::steady_clock;
    std::mutex mutex_;
    TClock::time_point paidUntil_{};
};
