#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool SendAll(int socket, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = send(socket, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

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

bool TRecordedRequest::HasHeader(const std::string& name) const
{
    for (const auto& header : headers)
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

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

TScriptedResponse TScriptedResponse::CutOff(const std::string& body, size_t sentBodyBytes)
{
    TScriptedResponse response = Ok(body, "image/jpeg");
    response.cutAfterBytes = response.raw.size() - body.size() + sentBodyBytes;
    return response;
}

TTestHttpServer::TTestHttpServer(THandler handler) : handler_(std::move(handler))
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4096) != 0)
        throw std::runtime_error("test server cannot listen");
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

TTestHttpServer::TTestHttpServer(std::map<std::string, TScriptedResponse> routes)
    : TTestHttpServer([routes = std::move(routes)](const TRecordedRequest& request) {
          const auto found = routes.find(request.target);
          return found == routes.end() ? TScriptedResponse::NotFound() : found->second;
      })
{
}

TTestHttpServer::~TTestHttpServer()
{
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    acceptThread_.join();
    close(listener_);
    while (activeConnections_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::string TTestHttpServer::Origin() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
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
        ++activeConnections_;
        std::thread([this, client] {
            Serve(client);
            close(client);
            --activeConnections_;
        }).detach();
    }
}

void TTestHttpServer::Serve(int client)
{
    std::string head;
    char chunk[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd waiting {client, POLLIN, 0};
        if (stopping_ || poll(&waiting, 1, 5000) <= 0)
            return;
        const ssize_t n = recv(client, chunk, sizeof chunk, 0);
        if (n <= 0)
            return;
        head.append(chunk, static_cast<size_t>(n));
    }
    head.erase(head.find("\r\n\r\n"));
    const TRecordedRequest request = ParseHead(head);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
    }
    const TScriptedResponse response = handler_(request);
    const std::string& raw = response.raw;
    const size_t limit = std::min(raw.size(), response.cutAfterBytes);
    const size_t stallAt = std::min(limit, response.stallAfterBytes);
    if (!SendAll(client, raw.data(), stallAt))
        return;
    if (response.stallMs > 0) {
        for (int waited = 0; waited < response.stallMs && !stopping_; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    SendAll(client, raw.data() + stallAt, limit - stallAt);
    shutdown(client, SHUT_WR);
    // Let the client read everything before the socket goes.
    pollfd draining {client, POLLIN, 0};
    while (poll(&draining, 1, 200) > 0 && recv(client, chunk, sizeof chunk, 0) > 0) {
    }
}
