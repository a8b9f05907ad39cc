#pragma once

#include <string>
#include <sys/types.h>

// Debian's nginx serving a folder over TLS (HTTP/2 offered) on a free port of 127.0.0.1,
// with the test CA's server certificate; started by a test, stopped when it goes.
class TTestTlsNginx {
public:
    // Throws std::runtime_error when nginx does not come up.
    explicit TTestTlsNginx(const std::string& servedFolder);
    ~TTestTlsNginx();
    TTestTlsNginx(const TTestTlsNginx&) = delete;
    TTestTlsNginx& operator=(const TTestTlsNginx&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& target) const;
    // One line per request served: "<protocol> <target>", e.g. "HTTP/2.0 /a.jpg".
    std::string AccessLog() const;

private:
    void Stop();

    std::string folder_;
    int port_ = 0;
    pid_t pid_ = -1;
};
