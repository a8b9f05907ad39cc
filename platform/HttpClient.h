#pragma once

#include "platform/HttpError.h"
#include "platform/Result.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef void CURL;
class TTransferLoop;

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
    // Holds the bodies handed to a sink to a rate: before a piece, how long it must wait
    // (0: it may come now); after it, the bytes it brought. Both run on the loop's thread,
    // which never waits: the transfer is paused meanwhile.
    struct TBodyPace {
        std::function<int()> holdMs;
        std::function<void(size_t bytes)> took;
    };

    // How a GET ended: success, or why it failed.
    using TOutcome = TResult<void, THttpError>;
    // Runs on the loop's thread once a started GET has ended, with what Get would give.
    using TDone = std::function<void(TOutcome outcome)>;

    static constexpr int kMaxRedirects = 10;

    // Throws std::runtime_error when libcurl gives no handle.
    THttpClient(TTransferLoop& loop, int readTimeoutMs,
                const THttpLimits& limits = THttpLimits());
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // GET as text: the body byte for byte.
    TResult<std::string, THttpError> Get(const std::string& url);
    // GET into a memory buffer: the body is appended to buffer.
    TOutcome Get(const std::string& url, std::string& buffer);
    // GET handing the final response's body to sink as it comes, capped at the limits'
    // maxStreamedBytes; after a failure the sink may have had part of the body. What the
    // sink throws ends the GET as a failure with the exception's text.
    TOutcome Get(const std::string& url, const TBodySink& sink);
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
    // For every body handed to a sink from now on.
    void SetBodyPace(TBodyPace pace) { pace_ = std::move(pace); }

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
    TOutcome Wait(const std::string& url, TBodySink sink, int64_t maxBytes,
                  std::string* heldBody);
    void Begin(const std::string& url, TBodySink sink, int64_t maxBytes, std::string* heldBody,
               TDone done);
    // Hands the hop to the loop, or gives why it cannot go.
    TOutcome StartHop();
    void EndHop(int curlResult);
    // Whether the GET goes on with another hop, or why it failed.
    TResult<bool, THttpError> FollowAnswer();
    void Finish(TOutcome outcome);
    void NoteResponse(const std::string& contentType, int64_t contentLength);

    TTransferLoop& loop_;
    CURL* curl_;
    struct curl_slist* connectTo_ = nullptr;
    int readTimeoutMs_;
    THttpLimits limits_;
    std::vector<std::string> extraHeaders_;
    THttpRequestHeaders headers_;
    const std::atomic<bool>* stop_ = nullptr;
    TBodyPace pace_;
    std::string effectiveUrl_;
    std::string contentType_;
    int64_t contentLength_ = -1;
    std::chrono::microseconds connectTime_{0};
    bool multiplexed_ = false;
    TBodySink sink_;
    TDone done_;
    std::unique_ptr<THop> hop_;  // of the GET under way
};
