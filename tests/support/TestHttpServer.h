#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A body that opens as a picture (a GIF signature) and goes on with text, so that tests
// can tell their pictures apart by what they hold.
inline std::string PictureBytes(const std::string& text)
{
    return "GIF89a" + text;
}

// One request as it arrived.
struct TRecordedRequest {
    std::string requestLine;                                   // "GET /x HTTP/1.1"
    std::string target;                                        // "/x"
    std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
    std::string raw;                                           // request head, bytes as sent

    // Value of the first header of that name (case-insensitive); empty when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

// What the server does with one request: send bytes, optionally stalling or cutting
// the connection part-way.
struct TScriptedResponse {
    std::string raw;
    size_t stallAfterBytes = std::string::npos;  // pause once this many bytes are out
    int stallMs = 0;
    size_t cutAfterBytes = std::string::npos;    // close once this many bytes are out
    bool resetAtCut = false;  // at the cut, reset the connection (RST) instead of closing it
    int dripMs = 0;           // above 0: bytes after the stall point go out one by one, this
                              // long apart

    // A complete response with Content-Length and "Connection: close".
    static TScriptedResponse Status(int code, const std::string& reason,
                                    const std::string& body = "",
                                    const std::string& extraHeaders = "");
    static TScriptedResponse Ok(const std::string& body,
                                const std::string& contentType = "text/html");
    static TScriptedResponse NotFound();
    static TScriptedResponse Redirect(const std::string& location);
    // Announces the full length, sends part of the body, then closes.
    static TScriptedResponse CutOff(const std::string& body, size_t sentBodyBytes);
    // A 200 response with Content-Length that leaves the connection open.
    static TScriptedResponse KeepAlive(const std::string& body);
    // Status line and headers of Status(...): the bytes before the body.
    size_t HeadBytes() const;
};

// How a test server serves its connections.
struct TTestServerOptions {
    bool keepAlive = false;       // serve requests on a connection until a response closes it
    std::string certificateFile;  // with keyFile: speak TLS (https) with this PEM certificate
    std::string keyFile;
    int handshakeDelayMs = 0;     // TLS: wait this long before answering the client's hello
    int backlog = 4096;           // the listen queue
    int acceptPauseMs = 0;        // after taking a connection, as a server slow to take them
};

// An HTTP server on 127.0.0.1 with an ephemeral port, run in-process by a test. Every
// connection is served on a thread of its own and closed after one response, unless the
// options keep it alive.
class TTestHttpServer {
public:
    using THandler = std::function<TScriptedResponse(const TRecordedRequest&)>;

    explicit TTestHttpServer(THandler handler,
                             const TTestServerOptions& options = TTestServerOptions());
    // Serves fixed responses by request target (path and query); others get 404.
    explicit TTestHttpServer(std::map<std::string, TScriptedResponse> routes);
    ~TTestHttpServer();
    TTestHttpServer(const TTestHttpServer&) = delete;
    TTestHttpServer& operator=(const TTestHttpServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT", or https when serving TLS
    std::string Origin() const;
    std::string Url(const std::string& target) const { return Origin() + target; }

    std::vector<TRecordedRequest> Requests() const;
    int CountRequests(const std::string& target) const;
    int AcceptedConnections() const { return acceptedConnections_; }
    // The most connections that were open at one time.
    int MostConnectionsAtOnce() const { return mostConnections_; }

private:
    void AcceptLoop();
    void Serve(int client);

    THandler handler_;
    TTestServerOptions options_;
    struct ssl_ctx_st* tls_ = nullptr;
    std::atomic<int> acceptedConnections_{0};
    std::atomic<int> mostConnections_{0};
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> activeConnections_{0};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::vector<TRecordedRequest> requests_;
};
