/*
 * Runs Python's http.server as a child process on a port chosen beforehand, and waits until that
 * port accepts connections. The child's output goes to a log file, and Requests counts its GET
 * lines. The destructor sends SIGTERM and reaps the child, so the server lives exactly as long as
 * the object.
 */
#include "PythonSite.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kStartTries = 200;
constexpr auto kStartPause = std::chrono::milliseconds(25);

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int FreePort()
{
    // Binds to port 0 so the kernel picks a port, reads the port back and releases it for the
    // child to bind.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (probe < 0 || bind(probe, reinterpret_cast<sockaddr*>(&address), size) != 0
        || getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no free port");
    close(probe);
    return ntohs(address.sin_port);
}

// Uses a blocking connect, and closes the socket whether or not the connect succeeds.
bool Accepts(int port)
{
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected =
        client >= 0
        && connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (client >= 0)
        close(client);
    return connected;
}

}  // namespace

TPythonSite::TPythonSite(const std::string& folder, const std::string& logPath)
    : logPath_(logPath), port_(FreePort())
{
    const std::string port = std::to_string(port_);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // The server's request log goes into this file. -u keeps its output unbuffered so lines
        // show up at once for Requests.
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        execlp("python3", "python3", "-u", "-m", "http.server", port.c_str(), "--bind",
               "127.0.0.1", "--directory", folder.c_str(), static_cast<char*>(nullptr));
        // _exit runs only if exec fails, and it skips the atexit handlers the child inherited
        // through fork.
        _exit(127);
    }
    // Polls up to 200 times with 25 ms pauses, about 5 seconds, before giving up.
    for (int tries = 0; tries < kStartTries; ++tries) {
        if (Accepts(port_))
            return;
        std::this_thread::sleep_for(kStartPause);
    }
    this->~TPythonSite();
    throw std::runtime_error("python3 -m http.server did not start");
}

TPythonSite::~TPythonSite()
{
    // A pid of -1 means the child was already stopped, so a second call does nothing.
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    // Reaping the child keeps a zombie process from being left behind.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string TPythonSite::Url(const std::string& target) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + target;
}

long TPythonSite::Requests() const
{
    // Re-reads the whole log on each call. Only lines containing a quoted "GET count, so HEAD
    // requests and error lines are left out.
    std::ifstream log(logPath_);
    long requests = 0;
    for (std::string line; std::getline(log, line);)
        requests += line.find("\"GET ") != std::string::npos;
    return requests;
}
