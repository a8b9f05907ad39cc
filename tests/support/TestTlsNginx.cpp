#include "TestTlsNginx.h"

#include "TestCertificates.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

int FreePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

bool Accepts(int port)
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected =
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return connected;
}

std::string Config(const std::string& folder, int port, const std::string& served)
{
    const TTestCertificates& files = TTestCertificates::Get();
    std::ostringstream config;
    // Workers run as root so that they can read the test's private temporary folders.
    config << "user root;\nworker_processes 1;\npid " << folder << "/nginx.pid;\n"
           << "events { worker_connections 64; }\n"
           << "http {\n"
           << "  log_format protocol '$server_protocol $request_uri';\n"
           << "  access_log " << folder << "/access.log protocol;\n";
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        config << "  " << temp << "_temp_path " << folder << "/" << temp << ";\n";
    config << "  server {\n"
           << "    listen 127.0.0.1:" << port << " ssl http2;\n"
           << "    ssl_certificate " << files.serverCertFile << ";\n"
           << "    ssl_certificate_key " << files.serverKeyFile << ";\n"
           << "    root " << served << ";\n"
           << "  }\n}\n";
    return config.str();
}

}  // namespace

TTestTlsNginx::TTestTlsNginx(const std::string& servedFolder)
{
    std::string pattern = std::filesystem::temp_directory_path() / "imgarner-nginx-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for nginx");
    folder_ = pattern;
    port_ = FreePort();
    const std::string configFile = folder_ + "/nginx.conf";
    std::ofstream(configFile) << Config(folder_, port_, servedFolder);

    pid_ = fork();
    if (pid_ == 0) {
        const std::string errorLog = folder_ + "/error.log";
        execl("/usr/sbin/nginx", "nginx", "-p", folder_.c_str(), "-e", errorLog.c_str(), "-c",
              configFile.c_str(), "-g", "daemon off;", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Accepts(port_)) {
        const bool ended = pid_ < 0 || waitpid(pid_, nullptr, WNOHANG) != 0;
        if (ended || std::chrono::steady_clock::now() > giveUp) {
            if (ended)
                pid_ = -1;
            Stop();
            throw std::runtime_error("nginx did not start on port " + std::to_string(port_));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TTestTlsNginx::~TTestTlsNginx()
{
    Stop();
}

void TTestTlsNginx::Stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string TTestTlsNginx::Url(const std::string& target) const
{
    return "https://127.0.0.1:" + std::to_string(port_) + target;
}

std::string TTestTlsNginx::AccessLog() const
{
    std::ifstream log(folder_ + "/access.log");
    return std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
}
