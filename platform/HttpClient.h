#pragma once

#include <stdexcept>
#include <string>

typedef void CURL;

// A failed GET; the message is the status line as received, or the client's own wording.
class EHttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Plain HTTP/1.1 client for one task: fixed request headers, redirects not followed,
// every status outside 2xx a failure, an in-memory cookie store that lives as long as
// the client, and a read time-out that bounds the connection attempt and each wait
// for data.
class THttpClient {
public:
    explicit THttpClient(int readTimeoutMs);
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // GET as text: the body byte for byte.
    std::string Get(const std::string& url);
    // GET into a memory buffer: the body is appended to buffer.
    void Get(const std::string& url, std::string& buffer);

    int ReadTimeoutMs() const { return readTimeoutMs_; }

private:
    CURL* curl_;
    int readTimeoutMs_;
};
