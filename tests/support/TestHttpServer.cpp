#include "TestHttpServer.h"

#include "ProxyEnvironment.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One accepted connection, plain or TLS.
class TServerConnection {
public:
    // For TLS, sleeps handshakeDelayMs, caps each blocking read at 5 s, then runs the server side
    // of the handshake at once. A plain socket needs no setup, so Ready is true right away.
    TServerConnection(int socket, SSL_CTX* tls, int handshakeDelayMs) : socket_(socket)
    {
        if (!tls)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(handshakeDelayMs));
        // A client that never finishes its handshake must not hold the server.
        const timeval limit {5, 0};
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ssl_ = SSL_new(tls);
        SSL_set_fd(ssl_, socket_);
        // SSL_accept returns 1 only on a completed handshake; anything else leaves Ready false,
        // and Serve returns without reading.
        handshakeDone_ = SSL_accept(ssl_) == 1;
    }
    ~TServerConnection()
    {
        if (ssl_)
            SSL_free(ssl_);
    }
    TServerConnection(const TServerConnection&) = delete;
    TServerConnection& operator=(const TServerConnection&) = delete;

    bool Ready() const { return !ssl_ || handshakeDone_; }

    bool WaitReadable(int ms)
    {
        // TLS may already hold decrypted bytes in its own buffer, which poll on the socket cannot
        // see, so those count as readable first.
        if (ssl_ && SSL_pending(ssl_) > 0)
            return true;
        pollfd waiting {socket_, POLLIN, 0};
        return poll(&waiting, 1, ms) > 0;
    }
    // Returns the bytes read, 0 on an orderly close or a negative value on error, as recv and
    // SSL_read do; Serve treats anything not above zero as the end.
    ssize_t Receive(char* data, size_t size)
    {
        if (!ssl_)
            return recv(socket_, data, size, 0);
        return SSL_read(ssl_, data, static_cast<int>(size));
    }
    // Loops because send and SSL_write may move fewer bytes than asked. MSG_NOSIGNAL keeps a plain
    // send to a closed peer from raising SIGPIPE, and any write of zero or less gives up with
    // false.
    bool SendAll(const char* data, size_t size)
    {
        while (size > 0) {
            const ssize_t n = ssl_ ? SSL_write(ssl_, data, static_cast<int>(size))
                                   : send(socket_, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    // Sends the TLS close notice when there is one, then half-closes the write side. The client
    // sees end of stream while the socket can still be read and drained.
    void FinishSending()
    {
        if (ssl_)
            SSL_shutdown(ssl_);
        shutdown(socket_, SHUT_WR);
    }
    // SO_LINGER on with a zero timeout makes the later close() abort with an RST instead of an
    // orderly FIN; that close happens in the connection's thread after Serve returns.
    void Reset()
    {
        const linger abort {1, 0};
        setsockopt(socket_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }

private:
    int socket_;
    SSL* ssl_ = nullptr;
    bool handshakeDone_ = false;
};

// Searches only the head, meaning everything before the first blank line, or the whole string when
// there is none, for a case-insensitive "connection: close". The bound at + 17 <= size keeps each
// compare inside the string, so a head shorter than 17 bytes yields false.
bool ClosesConnection(const std::string& raw)
{
    const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
    for (size_t at = 0; at + 17 <= head.size(); ++at)
        if (strncasecmp(head.c_str() + at, "connection: close", 17) == 0)
            return true;
    return false;
}

// Sleeps in 10 ms steps so a stopping server is noticed quickly. For example, ms of 25 sleeps
// three steps (30 ms), and zero or a negative value sleeps not at all.
void Pause(int ms, const std::atomic<bool>& stopping)
{
    for (int waited = 0; waited < ms && !stopping; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Sends one scripted response; false when the connection must end without more ado.
bool Respond(TServerConnection& connection, const TScriptedResponse& response,
             const std::atomic<bool>& stopping)
{
    const std::string& raw = response.raw;
    // Example: with a raw of 100 bytes, cutAfterBytes 60 and stallAfterBytes 40, bytes 0–39 go
    // out, then stallMs passes, then bytes 40–59 follow. With both at npos, limit and stallAt are
    // 100, so everything is sent before the pause.
    const size_t limit = std::min(raw.size(), response.cutAfterBytes);
    const size_t stallAt = std::min(limit, response.stallAfterBytes);
    if (!connection.SendAll(raw.data(), stallAt))
        return false;
    Pause(response.stallMs, stopping);
    if (response.dripMs > 0) {
        // Dripping stops early once stopping is set and still returns true, so the caller goes on
        // to its usual end.
        for (size_t at = stallAt; at < limit && !stopping; ++at) {
            if (!connection.SendAll(raw.data() + at, 1))
                return false;
            Pause(response.dripMs, stopping);
        }
    } else if (!connection.SendAll(raw.data() + stallAt, limit - stallAt)) {
        return false;
    }
    // Only a response actually shortened by the cut can reset; a cut at or beyond the full size
    // sends everything. Without resetAtCut the cut response returns true, and Serve closes
    // normally because cutAfterBytes is not npos.
    if (limit < raw.size() && response.resetAtCut) {
        connection.Reset();
        return false;
    }
    return true;
}

// The target is the text between the first and last space of the request line, so "GET /a b
// HTTP/1.1" gives "/a b", and fewer than two spaces leave it empty. Later lines with a colon
// become headers with leading spaces stripped from the value; lines without a colon are dropped,
// and duplicates are kept in order.
TRecordedRequest ParseHead(const std::string& head)
{
    TRecordedRequest request;
    request.raw = head;
    size_t lineEnd = head.find("\r\n");
    request.requestLine = head.substr(0, lineEnd);
    const size_t firstSpace = request.requestLine.find(' ');
    const size_t lastSpace = request.requestLine.rfind(' ');
    if (firstSpace != std::string::npos && lastSpace > firstSpace)
        request.target = request.requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    // With no CRLF at all, the head is only a request line and the header loop is skipped.
    size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
        lineEnd = head.find("\r\n", at);
        if (lineEnd == std::string::npos)
            lineEnd = head.size();
        const std::string line = head.substr(at, lineEnd - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t valueStart = colon + 1;
            while (valueStart < line.size() && line[valueStart] == ' ')
                ++valueStart;
            request.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
        }
        at = lineEnd + 2;
    }
    return request;
}

}  // namespace

std::string TRecordedRequest::Header(const std::string& name) const
{
    for (const auto& header : headers)
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
            return header.second;
    return std::string();
}

// Needed beside Header, which returns an empty string both for an absent header and for one
// present with an empty value.
bool TRecordedRequest::HasHeader(const std::string& name) const
{
    for (const auto& header : headers)
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

// extraHeaders must end each of its lines with CRLF, since it is pasted straight before
// Content-Length. Content-Length counts body bytes, so a body "abc" announces 3.
TScriptedResponse TScriptedResponse::Status(int code, const std::string& reason,
                                            const std::string& body,
                                            const std::string& extraHeaders)
{
    TScriptedResponse response;
    response.raw = "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n" + extraHeaders +
                   "Content-Length: " + std::to_string(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body;
    return response;
}

TScriptedResponse TScriptedResponse::Ok(const std::string& body, const std::string& contentType)
{
    return Status(200, "OK", body, "Content-Type: " + contentType + "\r\n");
}

TScriptedResponse TScriptedResponse::NotFound()
{
    return Status(404, "Not Found", "missing");
}

TScriptedResponse TScriptedResponse::Redirect(const std::string& location)
{
    return Status(302, "Found", "", "Location: " + location + "\r\n");
}

// The cut point is the head length plus sentBodyBytes: a 10-byte body with sentBodyBytes 4 stops 4
// bytes into the body while Content-Length still says 10. A sentBodyBytes at or above the body
// size sends the whole response, and resetAtCut stays false.
TScriptedResponse TScriptedResponse::CutOff(const std::string& body, size_t sentBodyBytes)
{
    TScriptedResponse response = Ok(body, "image/jpeg");
    response.cutAfterBytes = response.raw.size() - body.size() + sentBodyBytes;
    return response;
}

// Leaves out Connection: close, so ClosesConnection finds nothing; with keepAlive set, Serve then
// reads the next request on the same connection.
TScriptedResponse TScriptedResponse::KeepAlive(const std::string& body)
{
    TScriptedResponse response;
    response.raw = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size())
                   + "\r\n\r\n" + body;
    return response;
}

// Counts through the four bytes of the blank line; a raw without one counts entirely as head.
size_t TScriptedResponse::HeadBytes() const
{
    const size_t end = raw.find("\r\n\r\n");
    return end == std::string::npos ? raw.size() : end + 4;
}

TTestHttpServer::TTestHttpServer(THandler handler, const TTestServerOptions& options)
    : handler_(std::move(handler)), options_(options)
{
    // Requests meant for this server must reach it, also when the test runs outside ctest.
    ClearProxyEnvironment();
    // TLS is chosen by certificateFile alone; with an empty or unreadable keyFile the key load
    // fails and the constructor throws.
    if (!options_.certificateFile.empty()) {
        // OpenSSL writes with write(): a client that hangs up must not kill the test program.
        std::signal(SIGPIPE, SIG_IGN);
        tls_ = SSL_CTX_new(TLS_server_method());
        if (!tls_
            || SSL_CTX_use_certificate_chain_file(tls_, options_.certificateFile.c_str()) != 1
            || SSL_CTX_use_PrivateKey_file(tls_, options_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("test server cannot load its certificate");
    }
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back into port_ after bind.
    address.sin_port = 0;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, options_.backlog) != 0)
        throw std::runtime_error("test server cannot listen");
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The accept thread starts last, once listener_, port_ and tls_ are set, since it reads them
    // from its own thread.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

// The routes map moves into the lambda, so the server owns it. Lookup is by exact target, and
// default options apply: plain HTTP, one response per connection.
TTestHttpServer::TTestHttpServer(std::map<std::string, TScriptedResponse> routes)
    : TTestHttpServer([routes = std::move(routes)](const TRecordedRequest& request) {
          const auto found = routes.find(request.target);
          return found == routes.end() ? TScriptedResponse::NotFound() : found->second;
      })
{
}

TTestHttpServer::~TTestHttpServer()
{
    // stopping_ ends the accept loop within one 50 ms poll and makes Serve threads return at their
    // next wait or pause. Detached Serve threads use handler_, mutex_ and tls_, so the loop below
    // waits 5 ms at a time until each has decremented activeConnections_.
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    acceptThread_.join();
    close(listener_);
    while (activeConnections_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (tls_)
        SSL_CTX_free(tls_);
}

std::string TTestHttpServer::Origin() const
{
    return (tls_ ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port_);
}

std::vector<TRecordedRequest> TTestHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

int TTestHttpServer::CountRequests(const std::string& target) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int count = 0;
    for (const auto& request : requests_)
        count += request.target == target ? 1 : 0;
    return count;
}

void TTestHttpServer::AcceptLoop()
{
    while (!stopping_) {
        pollfd waiting {listener_, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // The count rises before the thread starts, so once the accept thread is joined, the
        // destructor cannot miss a connection.
        const int open = ++activeConnections_;
        ++acceptedConnections_;
        // Raises mostConnections_ to open unless a larger peak is already stored.
        // compare_exchange_weak reloads most on failure, and the loop ends once most is at least
        // open. Example: peak 3 with open 5 stores 5, while peak 6 is left alone.
        for (int most = mostConnections_; open > most;) {
            if (mostConnections_.compare_exchange_weak(most, open))
                break;
        }
        // The thread closes the client socket itself after Serve, so a Reset's SO_LINGER setting
        // takes effect at this close.
        std::thread([this, client] {
            Serve(client);
            close(client);
            --activeConnections_;
        }).detach();
        if (options_.acceptPauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(options_.acceptPauseMs));
    }
}

void TTestHttpServer::Serve(int client)
{
    TServerConnection connection(client, tls_, options_.handshakeDelayMs);
    if (!connection.Ready())
        return;
    std::string pending;
    char chunk[4096];
    for (;;) {
        // pending may already hold bytes past the previous head, so a new read happens only while
        // no complete head is buffered.
        while (pending.find("\r\n\r\n") == std::string::npos) {
            // An idle kept-alive connection waits until the server stops.
            int waited = 0;
            while (!stopping_ && !connection.WaitReadable(50))
                if ((waited += 50) >= 5000 && !options_.keepAlive)
                    return;
            if (stopping_)
                return;
            const ssize_t n = connection.Receive(chunk, sizeof chunk);
            if (n <= 0)
                return;
            pending.append(chunk, static_cast<size_t>(n));
        }
        const size_t headEnd = pending.find("\r\n\r\n");
        const TRecordedRequest request = ParseHead(pending.substr(0, headEnd));
        // Erasing through the four-byte blank line leaves in pending whatever the client already
        // sent after this head.
        pending.erase(0, headEnd + 4);
        {
            // Recording happens before the handler runs, so Requests shows the request even while
            // its response is still stalling.
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        const TScriptedResponse response = handler_(request);
        if (!Respond(connection, response, stopping_))
            return;
        // The connection ends after one response unless keepAlive is set, the response has no cut
        // and its head lacks Connection: close.
        if (!options_.keepAlive || response.cutAfterBytes != std::string::npos
            || ClosesConnection(response.raw))
            break;
    }
    // Reached only on a normal end; a failed or reset response returns earlier, skipping the close
    // notice and drain, so a reset close stays abortive.
    connection.FinishSending();
    // Let the client read everything before the socket goes.
    pollfd draining {client, POLLIN, 0};
    // Reads and discards until the client closes, errs or stays silent for 200 ms. Closing with
    // unread received data could otherwise turn the close into a reset.
    while (poll(&draining, 1, 200) > 0 && recv(client, chunk, sizeof chunk, 0) > 0) {
    }
}
