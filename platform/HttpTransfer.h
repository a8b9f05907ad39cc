#pragma once

#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

using TTransferClock = std::chrono::steady_clock;

// State of one request and its response, shared with libcurl's callbacks.
struct TTransfer {
    CURL* curl = nullptr;
    const THttpClient::TBodySink* sink = nullptr;
    const THttpClient::TBodyPace* pace = nullptr;  // null: the body comes as fast as it can
    std::string* reserveIn = nullptr;
    int64_t maxBytes = 0;
    int64_t delivered = 0;
    int64_t skipped = 0;
    bool bodyChecked = false;  // whether this response's body goes to the sink is known
    bool deliver = false;
    std::string statusLine;
    std::string retryAfter;
    std::string contentType;
    int64_t contentLength = -1;
    const std::atomic<bool>* stop = nullptr;
    bool stopped = false;
    bool connected = false;
    TTransferClock::time_point lastActivity;
    std::chrono::milliseconds readTimeout{0};
    bool readTimedOut = false;
    bool tooLarge = false;
    bool coded = false;  // the body comes in a transfer coding other than chunked
    bool sinkRefused = false;
    bool skipAborted = false;
    std::optional<std::string> escaped;  // what an exception thrown in a callback said
};

// The callbacks that fill a transfer's state, set once on a handle.
void UseTransferCallbacks(CURL* curl);
// Points those callbacks at the transfer of the next request.
void PointCallbacksAt(CURL* curl, TTransfer& transfer);

// The code of a status line ("HTTP/1.1 200 OK"); 0 when there is none.
int StatusCodeOf(const std::string& statusLine);
