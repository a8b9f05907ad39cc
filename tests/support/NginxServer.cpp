/*
 * Runs a private nginx for a test. It picks a free loopback port, writes a configuration into a
 * temporary folder, forks and execs nginx there, and waits until the port accepts connections,
 * retrying with a new port when nginx exits early. The folder holds the configuration, pid file,
 * temp paths and logs, so the logs can be read back while the server runs and everything is
 * removed with the object. MostRequestsAtOnce and DelayedFileLines let tests measure overlap from
 * the access log and add latency per request.
 */
#include "NginxServer.h"

#include "ProxyEnvironment.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr const char* kEchoModule = "/usr/lib/nginx/modules/ngx_http_echo_module.so";

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back, and 0
// is returned if either call fails. The socket is closed before nginx binds, so the port can be
// taken in between, and the constructor tries Launch up to five times for that reason.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// A completed connect to the port shows that nginx is listening.
bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

std::string ConfigText(const TNginxServer::TConfig& config, const std::string& folder, int port)
{
    std::string text;
    // The echo module is loaded only when its file exists, and the echo_sleep and echo_exec lines
    // of DelayedFileLines need it.
    if (std::filesystem::exists(kEchoModule))
        text += std::string("load_module ") + kEchoModule + ";\n";
    // As root the workers would otherwise drop to a user that cannot read a private folder.
    if (geteuid() == 0)
        text += "user root;\n";
    text += "daemon off;\nmaster_process on;\nworker_processes 1;\n";
    text += "pid " + folder + "/nginx.pid;\nerror_log " + folder + "/error.log warn;\n";
    text += "events { worker_connections 8192; }\n";
    text += "http {\n";
    text += "  log_format plain '" + config.logFormat + "';\n";
    text += "  access_log " + folder + "/access.log plain;\n";
    // Each temp path points into the private folder instead of nginx's default locations.
    for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        text += std::string("  ") + kind + "_temp_path " + folder + "/" + kind + ";\n";
    text += "  keepalive_requests 100000;\n";
    text += config.httpLines + "\n";
    text += "  server {\n    listen 127.0.0.1:" + std::to_string(port) + " backlog=4096 " +
            config.listenOptions + ";\n";
    text += "    root " + config.root + ";\n";
    text += config.serverLines + "\n";
    text += "    location / {\n" + config.locationLines + "\n    }\n";
    // This is the named location that echo_exec in DelayedFileLines jumps to, and being empty it
    // serves the file from root.
    text += "    location @file { }\n";
    text += "  }\n}\n";
    return text;
}

}  // namespace

bool TNginxServer::Installed()
{
    return access(kNginx, X_OK) == 0;
}

TNginxServer::TNginxServer(const TConfig& config)
{
    // Requests meant for this server must reach it, also when the test runs outside ctest.
    ClearProxyEnvironment();
    if (!Installed())
        throw std::runtime_error("nginx is not installed (scripts/setup.sh installs it)");
    std::string pattern = std::filesystem::temp_directory_path() / "imgarner-nginx-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for nginx");
    folder_ = pattern;
    https_ = config.https;
    // Each try picks a new port, and the first try that succeeds returns with the server running.
    for (int tries = 0; tries < 5; ++tries)
        if (Launch(config))
            return;
    // The destructor does not run when the constructor throws, so the folder is removed here after
    // its error log is copied into the message.
    std::ifstream log(folder_ + "/error.log");
    const std::string text((std::istreambuf_iterator<char>(log)),
                           std::istreambuf_iterator<char>());
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    throw std::runtime_error("nginx did not start: " + text);
}

bool TNginxServer::Launch(const TConfig& config)
{
    port_ = FreePort();
    const std::string conf = folder_ + "/nginx.conf";
    // The configuration is rewritten on each try because the port is part of it.
    std::ofstream(conf) << ConfigText(config, folder_, port_);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // nginx ends with the test, however the test ends, and never holds its output open.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string errorLog = folder_ + "/error.log";
        // -p makes the folder nginx's prefix and -e sends early errors to the error.log the
        // constructor reports. If execl returns, the child leaves with status 127 through _exit,
        // skipping the parent's exit handlers.
        execl(kNginx, kNginx, "-p", folder_.c_str(), "-e", errorLog.c_str(), "-c", conf.c_str(),
              nullptr);
        _exit(127);
    }
    pid_ = pid;
    // Checks up to 100 times, 50 ms apart, which is about five seconds. A child that has already
    // exited is reaped and reported as a failed try, and one still not listening at the end is
    // stopped.
    for (int waited = 0; waited < 100; ++waited) {
        if (Accepts(port_))
            return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Stop();
    return false;
}

TNginxServer::~TNginxServer()
{
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void TNginxServer::Stop()
{
    if (pid_ <= 0)
        return;
    // SIGTERM asks nginx to shut down, and the blocking waitpid reaps it. Resetting pid_ keeps a
    // later Stop, such as the destructor's, from signalling again.
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string TNginxServer::Url(const std::string& target) const
{
    return (https_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + target;
}

std::string TNginxServer::AccessLog() const
{
    std::ifstream log(folder_ + "/access.log");
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
}

std::string TNginxServer::AccessLogOf(size_t lines) const
{
    std::string log = AccessLog();
    // Re-reads the log every 20 ms for up to 5000 ms, counting only newline-ended lines, so a
    // partly written last line does not count.
    for (int waited = 0; waited < 5000; waited += 20) {
        if (static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) >= lines)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log = AccessLog();
    }
    return log;
}

int MostRequestsAtOnce(const std::string& log)
{
    std::vector<std::pair<long, int>> edges;  // ms, +1 start / -1 end
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        double end = 0, took = 0;
        if (!(fields >> end >> took))
            continue;
        // Each line gives an end time and a duration in seconds, and the start is the end minus
        // the duration, both rounded to milliseconds. For example, "1.000 0.500" and "1.200 0.300"
        // give starts 500 and 900 and ends 1000 and 1200, so the running count peaks at 2.
        const long endMs = std::lround(end * 1000);
        edges.emplace_back(endMs - std::lround(took * 1000), 1);
        edges.emplace_back(endMs, -1);
    }
    std::sort(edges.begin(), edges.end());  // an end before a start of the same moment
    int now = 0, most = 0;
    // A running sum over the sorted edges whose peak is the result, which is 0 when no line
    // parses.
    for (const auto& [ms, step] : edges)
        most = std::max(most, now += step);
    return most;
}

std::string TNginxServer::ErrorLog() const
{
    std::ifstream log(folder_ + "/error.log");
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
}

std::string DelayedFileLines(int milliseconds)
{
    char seconds[32];
    // %03d pads the remainder, so 1500 gives "1.500" and 50 gives "0.050".
    std::snprintf(seconds, sizeof seconds, "%d.%03d", milliseconds / 1000, milliseconds % 1000);
    return std::string("      echo_sleep ") + seconds + ";\n      echo_exec @file;\n";
}
