#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>

// One libcurl multi handle and the thread that runs it, so that clients on every thread
// share its connections: kept-alive ones between requests, and HTTP/2 ones at once. No
// thread waits for a transfer but the loop's own: libcurl calls a handle's callbacks there,
// and its end is handed to the starter's function there too. The owner destroys the loop
// after its clients; transfers still running then end as CURLE_ABORTED_BY_CALLBACK.
class TTransferLoop {
public:
    // What runs on the loop's thread once a transfer has ended; it may start another.
    using TEnd = std::function<void(CURLcode)>;

    // Throws std::runtime_error when the multi handle or its thread cannot be made.
    TTransferLoop();
    ~TTransferLoop();
    TTransferLoop(const TTransferLoop&) = delete;
    TTransferLoop& operator=(const TTransferLoop&) = delete;

    // Runs a prepared easy handle to its end. The handle is the loop's until end has run.
    void Start(CURL* easy, TEnd end);

    // DNS answers and TLS sessions its clients share; null when there is none.
    CURLSH* Share() const;

private:
    class TState;
    std::unique_ptr<TState> state_;
};
