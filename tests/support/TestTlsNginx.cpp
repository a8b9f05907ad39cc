/*
 * Builds an nginx configuration that serves a folder over TLS with the test server certificate and
 * key, ssl and http2 on the listen line, and a protocol-and-URI log format, then passes it to the
 * TNginxServer member.
 */
#include "TestTlsNginx.h"

#include "TestCertificates.h"

namespace {

TNginxServer::TConfig TlsConfig(const std::string& servedFolder)
{
    const TTestCertificates& files = TTestCertificates::Get();
    TNginxServer::TConfig config;
    config.root = servedFolder;
    config.serverLines = "    ssl_certificate " + files.serverCertFile + ";\n" +
                         "    ssl_certificate_key " + files.serverKeyFile + ";\n";
    config.listenOptions = "ssl http2";
    config.logFormat = "$server_protocol $request_uri";
    config.https = true;
    return config;
}

}  // namespace

TTestTlsNginx::TTestTlsNginx(const std::string& servedFolder) : server_(TlsConfig(servedFolder))
{
}
