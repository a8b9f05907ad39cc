#pragma once

#include "NginxServer.h"

#include <string>

// Debian's nginx serving a folder over TLS (HTTP/2 offered) on a free port of 127.0.0.1,
// with the test CA's server certificate; started by a test, stopped when it goes.
class TTestTlsNginx {
public:
    // Throws std::runtime_error when nginx does not come up.
    explicit TTestTlsNginx(const std::string& servedFolder);

    int Port() const { return server_.Port(); }
    std::string Url(const std::string& target) const { return server_.Url(target); }
    // One line per request served: "<protocol> <target>", e.g. "HTTP/2.0 /a.jpg".
    std::string AccessLog() const { return server_.AccessLog(); }

private:
    TNginxServer server_;
};
