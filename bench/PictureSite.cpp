/*
 * Runs a single-threaded HTTP server over epoll that answers every request only after a fixed
 * delay. TPictureSite opens a loopback listener and an eventfd, then starts a thread whose TLoop
 * accepts connections, reads bytes and cuts them into heads at each blank line. Each request's
 * response is built at once, with its body as a view into the picture block or a page string, and
 * queued with its due time. A second queue, due_, drives both the epoll timeout and ReleaseDue,
 * which sends what has come due. Short writes switch the socket to write watching until Flush
 * drains it. The request and connection counters are atomics shared with the owning thread.
 */
#include "PictureSite.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <string_view>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace {

using TClock = std::chrono::steady_clock;

// Pending input beyond this size without a complete head ends the connection.
constexpr size_t kMaxRequestHead = 64 * 1024;
constexpr int kEventBatch = 256;

// The head is sent first and then the body. sent counts bytes across both, so a send can stop
// anywhere and resume.
struct TResponse {
    TClock::time_point ready;
    std::string head;
    std::string_view body;
    // Set by the request's Connection header or by HTTP/1.0. Once it is set, no further requests
    // on the connection are parsed.
    bool closeAfter = false;
    size_t sent = 0;
};

struct TConnection {
    uint64_t key = 0;
    int fd = -1;
    std::string input;
    std::deque<TResponse> responses;
    bool watchingWrites = false;
    bool closing = false;
};

// Refers to its connection by key rather than by pointer, so an entry that outlives a dropped
// connection simply finds nothing in open_.
struct TDueWrite {
    TClock::time_point ready;
    uint64_t connection;
};

// Matches case-insensitively by lowering only the head, so the token must already be lower case.
// "Connection: Close" matches "connection: close".
bool HasToken(std::string_view head, std::string_view token)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (token.size() > head.size())
        return false;
    for (size_t i = 0; i + token.size() <= head.size(); ++i) {
        size_t k = 0;
        while (k < token.size() && lower(head[i + k]) == token[k])
            ++k;
        if (k == token.size())
            return true;
    }
    return false;
}

// Content-Length is taken from the full body even for HEAD requests, because Answer builds the
// head before clearing the body.
std::string ResponseHead(const char* status, const char* type, size_t length, bool close)
{
    std::string head = "HTTP/1.1 ";
    head += status;
    head += "\r\nServer: PictureSite\r\nContent-Type: ";
    head += type;
    head += "\r\nContent-Length: " + std::to_string(length) + "\r\n";
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    return head;
}

// One thread's event loop; lives inside Serve().
class TLoop {
public:
    TLoop(int listenFd, int wakeFd, const TPictureSet& pictures, int pictureCount,
          const std::map<std::string, std::string>& pages, std::chrono::milliseconds latency,
          std::atomic<long>& requests, std::atomic<long>& connections)
        : listenFd_(listenFd), wakeFd_(wakeFd), pictures_(pictures),
          pictureCount_(pictureCount), pages_(pages), latency_(latency),
          requests_(requests), connections_(connections)
    {
        // The loop lives on the serving thread, so its epoll set is created there. Keys 0 and 1
        // are reserved for the listener and the wake eventfd.
        epollFd_ = epoll_create1(EPOLL_CLOEXEC);
        if (epollFd_ < 0)
            throw std::runtime_error("epoll_create1 failed");
        Watch(listenFd_, EPOLLIN, kListenKey);
        Watch(wakeFd_, EPOLLIN, kWakeKey);
    }

    ~TLoop()
    {
        // Only connection sockets and the epoll descriptor are closed here. The listener and the
        // eventfd belong to TPictureSite.
        for (auto& entry : open_)
            close(entry.second->fd);
        close(epollFd_);
    }

    void Run(const std::atomic<bool>& stop)
    {
        epoll_event events[kEventBatch];
        while (!stop.load()) {
            // The timeout is the wait until the earliest due answer, so the loop wakes in time to
            // send it. On EINTR, count is -1 and the batch is skipped.
            const int count = epoll_wait(epollFd_, events, kEventBatch, TimeoutMs());
            if (count < 0 && errno != EINTR)
                throw std::runtime_error("epoll_wait failed");
            for (int i = 0; i < count; ++i) {
                const uint64_t key = events[i].data.u64;
                if (key == kListenKey)
                    AcceptAll();
                else if (key != kWakeKey)
                    OnEvent(key, events[i].events);
            }
            // Runs after every batch, including one that ended by timeout.
            ReleaseDue();
        }
    }

private:
    static constexpr uint64_t kListenKey = 0;
    static constexpr uint64_t kWakeKey = 1;

    void Watch(int fd, uint32_t events, uint64_t key)
    {
        epoll_event event {};
        event.events = events;
        event.data.u64 = key;
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event);
    }

    // Calls epoll_ctl only when the watch state changes. Interest in EPOLLOUT is kept only while
    // unsent data is blocked, so an idle writable socket does not wake the loop.
    void Rewatch(uint64_t key, TConnection& connection, bool writes)
    {
        if (connection.watchingWrites == writes)
            return;
        epoll_event event {};
        event.events = writes ? (EPOLLIN | EPOLLOUT) : EPOLLIN;
        event.data.u64 = key;
        epoll_ctl(epollFd_, EPOLL_CTL_MOD, connection.fd, &event);
        connection.watchingWrites = writes;
    }

    int TimeoutMs() const
    {
        // -1 blocks until a socket or the eventfd wakes the loop.
        if (due_.empty())
            return -1;
        const auto wait = due_.front().ready - TClock::now();
        if (wait <= TClock::duration::zero())
            return 0;
        // Rounds up, so the loop never wakes just before the due time and spins. A wait of 2.3 ms
        // becomes 3.
        return static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(wait).count());
    }

    void AcceptAll()
    {
        // Accepts until the nonblocking listener has nothing left, so one wakeup drains the whole
        // backlog. Keys start at 2 and are never reused.
        for (;;) {
            const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            const uint64_t key = nextKey_++;
            auto connection = std::make_unique<TConnection>();
            connection->key = key;
            connection->fd = fd;
            open_.emplace(key, std::move(connection));
            Watch(fd, EPOLLIN, key);
            ++connections_;
        }
    }

    void OnEvent(uint64_t key, uint32_t events)
    {
        auto found = open_.find(key);
        if (found == open_.end())
            return;
        TConnection& connection = *found->second;
        // Hangups and errors go through the read path, where recv then returns 0 or fails and the
        // connection is dropped.
        if (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
            if (!ReadRequests(connection)) {
                Drop(key);
                return;
            }
        }
        if ((events & EPOLLOUT) && !Flush(key, connection))
            Drop(key);
    }

    // False when the peer has gone or sent something unusable.
    bool ReadRequests(TConnection& connection)
    {
        char chunk[16 * 1024];
        // Reads until the socket is empty, so all pipelined requests that have already arrived are
        // parsed together.
        for (;;) {
            const ssize_t got = recv(connection.fd, chunk, sizeof chunk, 0);
            if (got == 0)
                return false;
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            connection.input.append(chunk, static_cast<size_t>(got));
        }
        // The loop leaves only through break with recv failing, so errno still holds that failure
        // here.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        return ParseRequests(connection);
    }

    bool ParseRequests(TConnection& connection)
    {
        size_t end;
        // Extracts every complete head in order. Bodies are not read, and whatever follows a blank
        // line is treated as the next head.
        while (!connection.closing
               && (end = connection.input.find("\r\n\r\n")) != std::string::npos) {
            const std::string head = connection.input.substr(0, end + 4);
            connection.input.erase(0, end + 4);
            connection.responses.push_back(Answer(head));
            connection.closing = connection.responses.back().closeAfter;
            ++requests_;
            // Because every response has the same latency, pushing in arrival order keeps due_
            // sorted by ready time.
            due_.push_back({connection.responses.back().ready, connection.key});
        }
        // Rejects only leftover partial input, which covers an unterminated head that keeps
        // growing.
        return connection.input.size() <= kMaxRequestHead;
    }

    TResponse Answer(const std::string& head)
    {
        TResponse response;
        // Both the due time and the close decision are fixed here, at parse time.
        response.ready = TClock::now() + latency_;
        const size_t firstSpace = head.find(' ');
        const size_t secondSpace = head.find(' ', firstSpace + 1);
        const size_t lineEnd = head.find("\r\n");
        const std::string method = head.substr(0, firstSpace);
        const std::string target = firstSpace == std::string::npos
            ? std::string() : head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        const std::string_view line(head.data(), lineEnd);
        // Reads the version from the end of the request line. A 1.0 request closes unless it asks
        // for keep-alive.
        const bool http10 = line.size() >= 8 && line.substr(line.size() - 8) == "HTTP/1.0";
        response.closeAfter = HasToken(head, "connection: close")
            || (http10 && !HasToken(head, "connection: keep-alive"));

        const char* status = "200 OK";
        const char* type = "image/jpeg";
        const int index = TPictureSet::IndexOfPath(target);
        const auto page = pages_.find(target);
        // Checks run in order: method, then a picture index below pictureCount_, then a registered
        // page, then 404. Error responses carry no body.
        if (method != "GET" && method != "HEAD") {
            status = "405 Method Not Allowed";
            type = "text/plain";
        } else if (index >= 0 && index < pictureCount_) {
            // The view points into the shared picture block, which must outlive the site.
            response.body = pictures_.BytesOf(index);
        } else if (page != pages_.end()) {
            type = "text/html";
            // The view points into the pages map. The serving thread reads that map without a
            // lock, so pages must be added before Start.
            response.body = page->second;
        } else {
            status = "404 Not Found";
            type = "text/plain";
        }
        response.head = ResponseHead(status, type, response.body.size(), response.closeAfter);
        if (method == "HEAD")
            response.body = {};
        return response;
    }

    void ReleaseDue()
    {
        const auto now = TClock::now();
        // Each entry may find its responses already sent by an earlier entry or an EPOLLOUT event.
        // In that case Flush has nothing ready and only clears write watching.
        while (!due_.empty() && due_.front().ready <= now) {
            const uint64_t key = due_.front().connection;
            due_.pop_front();
            auto found = open_.find(key);
            if (found != open_.end() && !Flush(key, *found->second))
                Drop(key);
        }
    }

    // Sends every answer whose latency has passed; false when the connection must end.
    bool Flush(uint64_t key, TConnection& connection)
    {
        const auto now = TClock::now();
        // Answers go out in request order, and the queue stops at the first one whose time has not
        // come.
        while (!connection.responses.empty() && connection.responses.front().ready <= now) {
            TResponse& response = connection.responses.front();
            const size_t total = response.head.size() + response.body.size();
            while (response.sent < total) {
                iovec parts[2];
                int count = 0;
                // While head bytes remain, the whole body is sent with them in one gathered call.
                // With a 150-byte head, a 4000-byte body and 1000 bytes written, the next pass
                // starts at body offset 850.
                if (response.sent < response.head.size()) {
                    parts[count++] = {response.head.data() + response.sent,
                                      response.head.size() - response.sent};
                    parts[count++] = {const_cast<char*>(response.body.data()),
                                      response.body.size()};
                } else {
                    const size_t bodySent = response.sent - response.head.size();
                    parts[count++] = {const_cast<char*>(response.body.data()) + bodySent,
                                      response.body.size() - bodySent};
                }
                msghdr message {};
                message.msg_iov = parts;
                message.msg_iovlen = static_cast<size_t>(count);
                // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising
                // SIGPIPE.
                const ssize_t put = sendmsg(connection.fd, &message, MSG_NOSIGNAL);
                if (put < 0) {
                    if (errno == EAGAIN || errno == EWOULDBLOCK) {
                        // Waits for EPOLLOUT, and OnEvent calls Flush again once the socket
                        // drains.
                        Rewatch(key, connection, true);
                        return true;
                    }
                    return false;
                }
                response.sent += static_cast<size_t>(put);
            }
            const bool closeAfter = response.closeAfter;
            connection.responses.pop_front();
            // Returning false makes the caller drop the connection once a closing response has
            // been fully sent.
            if (closeAfter)
                return false;
        }
        Rewatch(key, connection, false);
        return true;
    }

    void Drop(uint64_t key)
    {
        auto found = open_.find(key);
        if (found == open_.end())
            return;
        close(found->second->fd);
        open_.erase(found);
    }

    int epollFd_ = -1;
    const int listenFd_;
    const int wakeFd_;
    const TPictureSet& pictures_;
    const int pictureCount_;
    const std::map<std::string, std::string>& pages_;
    const std::chrono::milliseconds latency_;
    std::atomic<long>& requests_;
    std::atomic<long>& connections_;
    uint64_t nextKey_ = 2;
    std::unordered_map<uint64_t, std::unique_ptr<TConnection>> open_;
    // Entries may outnumber connections, since each request adds one.
    std::deque<TDueWrite> due_;  // the latency is fixed, so arrival order is release order
};

}  // namespace

TPictureSite::TPictureSite(const TPictureSet& pictures, int pictureCount,
                           std::chrono::milliseconds latency)
    : pictures_(pictures), pictureCount_(pictureCount), latency_(latency)
{
}

TPictureSite::~TPictureSite()
{
    // Writing the eventfd makes it readable, which ends epoll_wait so Run can see stop_. The
    // descriptors are closed only after the join, once the loop no longer watches them.
    stop_ = true;
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        if (write(wakeFd_, &one, sizeof one) < 0) {
        }
    }
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        close(listenFd_);
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

void TPictureSite::AddPage(const std::string& path, std::string pageText)
{
    pages_[path] = std::move(pageText);
}

void TPictureSite::Start()
{
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error("socket failed");
    const int yes = 1;
    // Port 0 lets the kernel choose a free loopback port, which getsockname then reads back.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listenFd_, 4096) != 0)
        throw std::runtime_error(std::string("cannot listen: ") + std::strerror(errno));
    socklen_t length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The thread starts last, so the descriptors and the port it reads are already set.
    thread_ = std::thread([this] { Serve(); });
}

std::string TPictureSite::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Lets a caller measure a single run. Requests are counted when parsed, not when answered.
void TPictureSite::ResetCounts()
{
    requests_ = 0;
    connections_ = 0;
}

void TPictureSite::Serve()
{
    TLoop loop(listenFd_, wakeFd_, pictures_, pictureCount_, pages_, latency_, requests_,
               connections_);
    loop.Run(stop_);
}
