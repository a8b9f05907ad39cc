#pragma once

#include <chrono>
#include <functional>
#include <string>

class THttpClient;

// Receives the body piece by piece; false stops the transfer.
using TPictureSink = std::function<bool(const char*, size_t)>;

// How one GET of a picture ended, in the terms the download task decides by.
struct TFetchOutcome {
    enum class TKind {
        Whole,           // the body arrived whole
        BusyStatus,      // 429 or 503: the server asks us to come back later
        ConnectFailure,  // refused, reset or a connect time-out
        Permanent,       // an answer that asking again would not change (404, a bad certificate)
        Stopped,         // the sink said stop, or the client's stop flag was raised
        Failed,          // any other failure (another status, a read time-out, ...)
    };
    TKind kind = TKind::Failed;
    int status = 0;  // the status line's code of a failed answer; 0 when none came
    int retryAfterSeconds = -1;
    bool connectTimedOut = false;  // no connection stood within the connect time-out
    std::string reason;
};

// Starts a GET of url into sink with client and returns; ended runs with its outcome on
// the transfer loop's thread. Never throws for a failed transfer.
void StartPictureFetch(THttpClient& client, const std::string& url, TPictureSink sink,
                       std::function<void(TFetchOutcome)> ended);
