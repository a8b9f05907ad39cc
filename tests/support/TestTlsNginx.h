#pragma once

#include "NginxServer.h"

#include <string>

// Debian's nginx serving a folder over TLS (HTTP/2 offered) on a free port of 127.0.0.1,
// with the test CA's server certificate; started by a test, stopped when it goes.
class TTestTlsNginx {
public:
    // Throws std::runtime_error when nginx does not come up.
    explicit TTestTlsNginx(const std::string& servedFolder,
                           const std::string& logFormat = "$server_protocol $request_uri");

    int Port() const { return server_.Port(); }
    std::string Url(const std::string& target) const { return server_.Url(target); }
    // One line per request served, by default "<protocol> <target>": "HTTP/2.0 /a.jpg".
    std::string AccessLog() const { return server_.AccessLog(); }
    std::string AccessLogOf(size_t lines) const { return server_.AccessLogOf(lines); }

private:
    TNginxServer server_;
};
