#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

typedef void CURL;
class TTransferLoop;

// Why a GET failed, so a caller can tell a busy server from a real failure.
enum class THttpErrorKind {
    Status,            // a response outside 2xx
    ConnectRefused,    // no connection could be made
    ConnectionReset,   // the connection broke, also while the body was read
    ConnectTimeout,
    ReadTimeout,       // no byte came for the read time-out
    TransferTimeout,   // the whole transfer outlasted its cap
    Tls,
    Certificate,       // the server's certificate was refused
    TooLarge,
    TooManyRedirects,
    Stopped,           // the stop flag was raised
    BadAddress,        // no request can be made of the address
    Other,
};

// A failed GET; the message is the status line as received, or the client's own wording.
class EHttpError : public std::runtime_error {
public:
    explicit EHttpError(const std::string& message, THttpErrorKind kind = THttpErrorKind::Other,
                        int statusCode = 0, int retryAfterSeconds = -1);

    THttpErrorKind Kind() const { return kind_; }
    // The response's status code, also when the transfer failed after it; 0 when no
    // response was read.
    int StatusCode() const { return statusCode_; }
    // The final response's Retry-After in seconds, at most 60; -1 when absent or unreadable.
    int RetryAfterSeconds() const { return retryAfterSeconds_; }

private:
    THttpErrorKind kind_;
    int statusCode_;
    int retryAfterSeconds_;
};

// What one client accepts; zero means no cap.
struct THttpLimits {
    static constexpr int64_t kMaxHeldBytes = 64 * 1024 * 1024;

    int64_t transferTimeoutMs = 0;        // the whole GET, redirects included
    int64_t maxStreamedBytes = 0;         // a body handed to a sink
    int64_t maxHeldBytes = kMaxHeldBytes;  // a body held in memory
    // CURLOPT_CONNECT_TO entries ("host:port:address:port"): where connections for a name
    // go instead of where the name leads.
    std::vector<std::string> connectTo;
    // Most body bytes handed on at once (libcurl's least is 1024); 0 leaves libcurl's own.
    long receiveBufferBytes = 0;
    // How long a new connection of the first request (not of a redirect) may take to
    // stand; 0: the read time-out.
    long connectTimeoutMs = 0;
};

// What the user adds to every request: header lines ("Name: value", sent after the
// client's own, replacing one of the same name) and a Netscape cookie file read at the start.
struct THttpExtras {
    std::vector<std::string> headers;
    std::string cookieFile;
};

// The request headers a client sends beside Host and Cookie: an empty user agent or referer
// is left out, an empty accept sends "*/*".
struct THttpRequestHeaders {
    std::string userAgent;
    std::string accept;
    std::string referer;
};

// HTTP client for one task: the request headers it is given, http and https, redirects
// followed (at most 10), every final status outside 2xx a failure, an in-memory cookie store
// that lives as long as the client, connections shared with the other clients of the process
// (kept alive between requests, HTTP/2 ones carrying many requests at once), proxies from the
// environment, a read time-out that bounds the connection attempt and then each wait for
// data, and a stop flag that ends a request at once. Its transfers run on the loop it is
// given, which outlives it.
class THttpClient {
public:
    // Receives the body piece by piece; false ends the transfer as a failure.
    using TBodySink = std::function<bool(const char* data, size_t size)>;

    // Runs on the loop's thread once a started GET has ended: null, or what Get would throw.
    using TDone = std::function<void(std::exception_ptr failure)>;

    static constexpr int kMaxRedirects = 10;

    THttpClient(TTransferLoop& loop, int readTimeoutMs,
                const THttpLimits& limits = THttpLimits());
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // GET as text: the body byte for byte.
    std::string Get(const std::string& url);
    // GET into a memory buffer: the body is appended to buffer.
    void Get(const std::string& url, std::string& buffer);
    // GET handing the final response's body to sink as it comes, capped at the limits'
    // maxStreamedBytes; after a failure the sink may have had part of the body.
    void Get(const std::string& url, const TBodySink& sink);
    // The same GET, returning at once: sink and done run on the loop's thread. The client
    // is left alone until done has run.
    void Start(const std::string& url, TBodySink sink, TDone done);

    // The final address of the last GET, after its redirects; the address as given when
    // there were none.
    std::string EffectiveUrl() const { return effectiveUrl_; }

    // For every request from now on.
    void SetExtras(const THttpExtras& extras);
    void SetRequestHeaders(const THttpRequestHeaders& headers) { headers_ = headers; }
    // Once raised, the running request and every later one end at once as Stopped.
    void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

    // Of the last response, also a failed one: its Content-Type without parameters ("" when
    // none), its announced length (-1 when none), the time its connection took to stand
    // (zero for a connection kept alive) and whether it came over HTTP/2.
    const std::string& ContentType() const { return contentType_; }
    int64_t ContentLength() const { return contentLength_; }
    std::chrono::microseconds ConnectTime() const { return connectTime_; }
    bool Multiplexed() const { return multiplexed_; }

    // The cookies the client holds, one Netscape cookie-file line each, so that a task
    // that makes a new client for each attempt keeps its cookies.
    std::vector<std::string> Cookies() const;
    void AddCookies(const std::vector<std::string>& lines);

private:
    struct THop;
    void Wait(const std::string& url, TBodySink sink, int64_t maxBytes, std::string* heldBody);
    void Begin(const std::string& url, TBodySink sink, int64_t maxBytes, std::string* heldBody,
               TDone done);
    void StartHop();
    void EndHop(int curlResult);
    // Whether the GET goes on with another hop; throws for a failed one.
    bool FollowAnswer();
    void NoteResponse(const std::string& contentType, int64_t contentLength);

    TTransferLoop& loop_;
    CURL* curl_;
    struct curl_slist* connectTo_ = nullptr;
    int readTimeoutMs_;
    THttpLimits limits_;
    std::vector<std::string> extraHeaders_;
    THttpRequestHeaders headers_;
    const std::atomic<bool>* stop_ = nullptr;
    std::string effectiveUrl_;
    std::string contentType_;
    int64_t contentLength_ = -1;
    std::chrono::microseconds connectTime_{0};
    bool multiplexed_ = false;
    TBodySink sink_;
    TDone done_;
    std::unique_ptr<THop> hop_;  // of the GET under way
};
