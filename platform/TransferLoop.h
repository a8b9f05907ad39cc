#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>

// libcurl multi handles and the threads that run them, so that clients on every thread
// share their connections: kept-alive ones between requests, and HTTP/2 ones at once. No
// thread waits for a transfer but a loop's own: libcurl calls a handle's callbacks there,
// and its end is handed to the starter's function there too. The owner destroys the loop
// after its clients; transfers still running then end as CURLE_ABORTED_BY_CALLBACK.
//
// An https server that speaks HTTP/2 has its requests carried side by side over two
// connections; other requests take a connection each, as many as the caller lets run.
class TTransferLoop {
public:
    // What runs on a loop thread once a transfer has ended; it may start another.
    using TEnd = std::function<void(CURLcode)>;

    // Throws std::runtime_error when a multi handle or its thread cannot be made.
    TTransferLoop();
    ~TTransferLoop();
    TTransferLoop(const TTransferLoop&) = delete;
    TTransferLoop& operator=(const TTransferLoop&) = delete;

    // Runs a prepared easy handle, whose address is url, to its end. The handle is the
    // loop's until end has run.
    void Start(CURL* easy, const std::string& url, TEnd end);

    // DNS answers and TLS sessions its clients share; null when there is none.
    CURLSH* Share() const;

    // Whether the server of url (https) has answered this loop over HTTP/2 already.
    bool Multiplexes(const std::string& url) const;

    // From a body callback on a loop's thread that then returns CURL_WRITEFUNC_PAUSE: that
    // loop resumes the transfer after milliseconds. False off a loop's thread: no pause then.
    static bool ResumeAfter(CURL* easy, int milliseconds);

    // Requests to one HTTP/2 server that its first connection carries at once, and both.
    static int StreamsPerConnection();
    static int MultiplexedMost();

private:
    class TMulti;
    class TRouting;
    std::unique_ptr<TRouting> routing_;
};
