/*
 * Tests run an HTTP client against local test servers and nginx, checking HTTPS trust through
 * SSL_CERT_FILE, HTTP/2 use and multiplexing, how certificate failures and time-outs are classed,
 * redirects, connection reuse with per-client cookies, proxies from the environment and connect
 * overrides. Every client in every test and thread draws on the single transfer loop that TestLoop
 * returns. Each test starts a server, makes requests, then reads back what the server recorded, so
 * an assertion about requests must come after the client calls it depends on. Proxy variables are
 * cleared once before any test runs, so only the proxy test sets them, and only in scoped blocks.
 */
#include "HttpTestEnvironment.h"
#include "TempFolder.h"
#include "TestCertificates.h"
#include "TestHttpServer.h"
#include "NginxServer.h"
#include "TestTlsNginx.h"
#include "platform/HttpClient.h"
#include "platform/TransferLoop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The clients of this program share one loop, as a program's clients do.
TTransferLoop& TestLoop()
{
    // A function-local static is built on the first call and lives until exit, so connections,
    // sessions and caches the loop keeps outlast any one client; the reuse tests below depend on
    // that.
    static TTransferLoop loop;
    return loop;
}

// The default read time-out in milliseconds; the connect-limit test shadows it with its own value.
constexpr int kReadTimeoutMs = 5000;

// The namespace-scope initializer runs ClearProxyEnvironment during static initialization, before
// main and so before any test; the bool only gives the call a place to run.
const bool proxiesCleared = (ClearProxyEnvironment(), true);

// Builds TLS server options; wrongName picks the certificate made out for another name, and
// keepAlive lets the server hold connections open for reuse.
TTestServerOptions Tls(bool wrongName = false, bool keepAlive = false)
{
    const TTestCertificates& files = TTestCertificates::Get();
    TTestServerOptions options;
    options.certificateFile = wrongName ? files.wrongNameCertFile : files.serverCertFile;
    options.keyFile = wrongName ? files.wrongNameKeyFile : files.serverKeyFile;
    options.keepAlive = keepAlive;
    return options;
}

// Answers 200 with the target exactly as the server received it, so "/d" yields "got /d" and a
// test can compare what was sent with what arrived.
TScriptedResponse Echo(const TRecordedRequest& request)
{
    return TScriptedResponse::Ok("got " + request.target);
}

}  // namespace

TEST(HttpClientTransport, FetchesHttpsWithTheCaThatSslCertFileNames)
{
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    TTestHttpServer server(&Echo, Tls());
    const std::string hostAndPort = "://127.0.0.1:" + std::to_string(server.Port());
    // Bytes above 0x7F and the characters {, } and | are in the target; the body and the request
    // line checked below show they reach the server unchanged.
    const std::string target = "/\xD6\xD0/{a}|b?k=\xB1";
    // Three spellings of the scheme, each with a fresh client, show that the scheme is matched
    // without regard to case.
    for (const char* scheme : {"https", "HTTPS", "Https"}) {
        SCOPED_TRACE(scheme);
        THttpClient client(TestLoop(), kReadTimeoutMs);
        EXPECT_EQ(BodyOf(client.Get(scheme + hostAndPort + target)), "got " + target);
    }
    const auto requests = server.Requests();
    // One request per scheme spelling.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].requestLine, "GET " + target + " HTTP/1.1");
    EXPECT_EQ(requests[0].Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
}

TEST(HttpClientTransport, SpeaksHttp2WithAServerThatOffersIt)
{
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    TTempFolder served;
    std::string picture;
    // Since 7 is odd, i * 7 % 256 runs through every byte value, zero included, so the body only
    // survives if it is handled as binary; the loop stops at 200000 bytes.
    for (int i = 0; picture.size() < 200000; ++i)
        picture += static_cast<char>(i * 7 % 256);
    WriteBytes(served / "pic.jpg", picture);
    TTestTlsNginx nginx(served.Path());

    THttpClient client(TestLoop(), kReadTimeoutMs);
    EXPECT_EQ(BodyOf(client.Get(nginx.Url("/pic.jpg"))), picture);
    std::string streamed;
    // The callback form hands the body over in chunks and returns true to keep going, so joining
    // the chunks must rebuild the whole file.
    const auto got = client.Get(nginx.Url("/pic.jpg"), [&](const char* data, size_t size) {
        streamed.append(data, size);
        return true;
    });
    EXPECT_EQ(Outcome(got), "ok");
    EXPECT_EQ(streamed, picture);
    const auto missing = FailureOf(client.Get(nginx.Url("/none.jpg")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind, THttpErrorKind::Status);
    EXPECT_EQ(missing->statusCode, 404);
    // rfind at position 0 is a prefix test: the message must begin with the HTTP/2 status line.
    EXPECT_EQ(missing->message.rfind("HTTP/2 404", 0), 0u) << missing->message;

    // nginx writes a request's line once the request is done, maybe after the client has it.
    const std::string expected = "HTTP/2.0 /pic.jpg\nHTTP/2.0 /pic.jpg\nHTTP/2.0 /none.jpg\n";
    // Polls every 20 ms for up to 5000 ms, then compares once more so a failure shows the log as
    // it stands.
    for (int waited = 0; nginx.AccessLog() != expected && waited < 5000; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(nginx.AccessLog(), expected);
}

// Twenty clients on twenty threads ask a slow HTTP/2 server at once: their requests share
// one connection rather than opening twenty.
TEST(HttpClientTransport, ClientsOnManyThreadsMultiplexOneHttp2Connection)
{
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    TTempFolder served;
    WriteBytes(served / "pic.jpg", "picture");
    const TTestCertificates& files = TTestCertificates::Get();
    TNginxServer::TConfig config = TNginxServer::TConfig::Serving(
        served.Path(), "",
        "    ssl_certificate " + files.serverCertFile + ";\n" +
            "    ssl_certificate_key " + files.serverKeyFile + ";\n",
        DelayedFileLines(300));
    // The ssl and http2 listen options make nginx offer HTTP/2 over TLS.
    config.listenOptions = "ssl http2";
    // Each log line holds the protocol and nginx's connection serial number, so the count of
    // distinct serials is the count of connections used.
    config.logFormat = "$server_protocol $connection";
    config.https = true;
    TNginxServer nginx(config);

    constexpr int kClients = 20;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&] {
            THttpClient client(TestLoop(), kReadTimeoutMs);
            if (BodyOf(client.Get(nginx.Url("/pic.jpg"))) != "picture")
                ++wrong;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);

    std::string log;
    for (int waited = 0; waited < 5000; waited += 20) {
        log = nginx.AccessLog();
        // Stops polling once the log has one line per client.
        if (std::count(log.begin(), log.end(), '\n') == kClients)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::istringstream lines(log);
    std::set<std::string> connections;
    int http2 = 0;
    // Reads the log as protocol and connection pairs; http2 counts lines whose protocol is
    // HTTP/2.0.
    for (std::string protocol, connection; lines >> protocol >> connection;) {
        connections.insert(connection);
        http2 += protocol == "HTTP/2.0";
    }
    EXPECT_EQ(http2, kClients) << log;
    // A single distinct serial means all twenty requests were multiplexed onto one connection.
    EXPECT_EQ(connections.size(), 1u) << log;
}

TEST(HttpClientTransport, ACertificateItCannotTrustFailsAsACertificateFailure)
{
    const TTestCertificates& files = TTestCertificates::Get();
    struct TCase {
        const char* name;
        std::string trusted;
        bool wrongName;
    };
    // The first case trusts an unrelated CA, so the chain cannot be verified; the second trusts
    // the right CA, but the certificate names another host.
    const TCase cases[] = {
        {"signed by a CA not trusted", files.otherCaFile, false},
        {"made out for another name", files.caFile, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScopedEnv trust("SSL_CERT_FILE", c.trusted);
        TTestHttpServer server(&Echo, Tls(c.wrongName));
        THttpClient client(TestLoop(), kReadTimeoutMs);
        const auto failure = FailureOf(client.Get(server.Url("/p")));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, THttpErrorKind::Certificate);
        const std::string message = failure->message;
        EXPECT_EQ(message.rfind("TLS failure: ", 0), 0u) << message;
        EXPECT_NE(message.find("certificate"), std::string::npos) << message;
        // The handshake fails before any HTTP bytes are sent, so the server records nothing.
        EXPECT_TRUE(server.Requests().empty());
    }
}

TEST(HttpClientTransport, ConnectingAndWaitingForDataHaveAReadTimeOutEach)
{
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    TScriptedResponse late = TScriptedResponse::Ok("late");
    // With stallAfterBytes at 0 the server waits stallMs, 2000 ms, before sending any of the
    // response; the TLS handshake is delayed by 2000 ms as well.
    late.stallAfterBytes = 0;
    late.stallMs = 2000;
    TTestServerOptions slowHandshake = Tls();
    slowHandshake.handshakeDelayMs = 2000;
    TTestHttpServer server([&](const TRecordedRequest&) { return late; }, slowHandshake);
    {
        // Each wait stays under the time-out though together they pass it.
        THttpClient client(TestLoop(), 3000);
        EXPECT_EQ(BodyOf(client.Get(server.Url("/p"))), "late");
    }
    // A 1000 ms limit is shorter than the 2000 ms handshake delay, and the failure is classed as
    // ConnectTimeout, so the handshake counts as part of connecting.
    THttpClient impatient(TestLoop(), 1000);
    const auto failure = FailureOf(impatient.Get(server.Url("/p")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, THttpErrorKind::ConnectTimeout) << failure->message;
}

// A listener on 127.0.0.1 whose accept queue one connection fills, never accepted: the SYN
// of every further connection is dropped, as by a server whose listen queue overflows.
class TFullListenQueue {
public:
    TFullListenQueue()
    {
        // The zeroed address has port 0, so bind lets the kernel choose a free loopback port,
        // which getsockname then reads back.
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // A backlog of 0 keeps the accept queue as short as the kernel allows; a failure of any of
        // the three calls throws before any filler is opened.
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
        for (int& filler : fillers_) {
            // Non-blocking connects return at once, before the handshake completes; the sleep that
            // follows gives them time to occupy the queue.
            filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Closes the fillers before the listener, which frees the queue.
    ~TFullListenQueue()
    {
        for (int filler : fillers_)
            close(filler);
        close(listener_);
    }
    // The path is fixed; nothing is ever accepted, so no request is served.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/p.png"; }

private:
    int listener_ = -1;
    int fillers_[2] = {-1, -1};
    int port_ = 0;
};

// A connect limit ends a request whose SYN was dropped long before the read time-out;
// a redirect's connection, maybe to a server farther away, keeps the read time-out.
TEST(HttpClientTransport, AConnectLimitHoldsOnlyTheFirstRequestsConnect)
{
    using namespace std::chrono;
    TFullListenQueue full;
    TTestHttpServer redirecting(
        [&](const TRecordedRequest&) { return TScriptedResponse::Redirect(full.Url()); });
    THttpLimits limits;
    // A 200 ms connect limit, far below the 2500 ms read time-out.
    limits.connectTimeoutMs = 200;
    constexpr int kReadTimeoutMs = 2500;
    for (const bool redirected : {false, true}) {
        SCOPED_TRACE(redirected ? "redirected" : "direct");
        THttpClient client(TestLoop(), kReadTimeoutMs, limits);
        const auto start = steady_clock::now();
        const auto failure =
            FailureOf(client.Get(redirected ? redirecting.Url("/r") : full.Url()));
        const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, THttpErrorKind::ConnectTimeout) << failure->message;
        // Through the redirect, the first connect succeeds and the stalled one is the second,
        // which waits the full read time-out, so it must take at least 2400 ms.
        if (redirected)
            EXPECT_GE(took, kReadTimeoutMs - 100);
        else
            EXPECT_LT(took, kReadTimeoutMs / 2);
    }
}

TEST(HttpClientTransport, FollowsARedirectFromHttpToHttps)
{
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    TTestHttpServer secure(&Echo, Tls());
    TTestHttpServer plain([&](const TRecordedRequest&) {
        return TScriptedResponse::Status(301, "Moved Permanently", "",
                                         "Location: " + secure.Url("/safe") + "\r\n");
    });
    THttpClient client(TestLoop(), kReadTimeoutMs);
    // The body shows the HTTPS server answered the redirected request.
    EXPECT_EQ(BodyOf(client.Get(plain.Url("/page"))), "got /safe");
    EXPECT_EQ(client.EffectiveUrl(), secure.Url("/safe"));
    // Confirms the redirect target really is https, so the redirect crosses schemes.
    EXPECT_EQ(secure.Url("/safe").rfind("https://", 0), 0u);
}

TEST(HttpClientTransport, ClientsReuseKeptAliveConnectionsAndKeepTheirOwnCookies)
{
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    TTestServerOptions plainKeepAlive;
    plainKeepAlive.keepAlive = true;
    // The same checks run on plain keep-alive and on TLS keep-alive servers.
    for (const TTestServerOptions& options : {plainKeepAlive, Tls(false, true)}) {
        TTestHttpServer server([](const TRecordedRequest& request) {
            TScriptedResponse response = TScriptedResponse::KeepAlive("page");
            if (request.target == "/login")
                response.raw.insert(response.raw.find("\r\n") + 2, "Set-Cookie: sid=1\r\n");
            return response;
        }, options);
        SCOPED_TRACE(server.Origin());
        THttpClient first(TestLoop(), kReadTimeoutMs);
        EXPECT_EQ(BodyOf(first.Get(server.Url("/login"))), "page");
        EXPECT_EQ(BodyOf(first.Get(server.Url("/again"))), "page");
        // Two requests on one connection show the first client reused it.
        EXPECT_EQ(server.AcceptedConnections(), 1);
        THttpClient second(TestLoop(), kReadTimeoutMs);
        EXPECT_EQ(BodyOf(second.Get(server.Url("/next"))), "page");
        // The second client also rides the first client's connection, since both share the loop.
        EXPECT_EQ(server.AcceptedConnections(), 1);

        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 3u);
        // The first client sends back the cookie it was given at /login.
        EXPECT_EQ(requests[1].Header("Cookie"), "sid=1");
        // The second client gets none, so cookies stay with the client that received them.
        EXPECT_FALSE(requests[2].HasHeader("Cookie"));
    }
}

TEST(HttpClientTransport, ClientsOnManyThreadsShareTheirDnsAndTlsSessionsSafely)
{
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    TTestServerOptions plainKeepAlive;
    plainKeepAlive.keepAlive = true;
    for (const TTestServerOptions& options : {plainKeepAlive, Tls(false, true)}) {
        TTestHttpServer server([](const TRecordedRequest& request) {
            return TScriptedResponse::KeepAlive("body of " + request.target);
        }, options);
        SCOPED_TRACE(server.Origin());
        constexpr int kThreads = 8;
        constexpr int kGetsEach = 15;
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kGetsEach; ++i) {
                    // Targets such as "/3-7" are unique per thread and iteration, so a body that
                    // reaches the wrong client counts as wrong.
                    const std::string target = "/" + std::to_string(t) + "-" + std::to_string(i);
                    THttpClient client(TestLoop(), kReadTimeoutMs);
                    if (BodyOf(client.Get(server.Url(target))) != "body of " + target)
                        ++wrong;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(wrong, 0);
        // 8 threads times 15 gets gives 120 requests, one per client.
        EXPECT_EQ(server.Requests().size(), size_t{kThreads * kGetsEach});
    }
}

TEST(HttpClientTransport, HonoursProxiesFromTheEnvironment)
{
    TTestHttpServer proxy([](const TRecordedRequest& request) {
        // The proxy refuses CONNECT tunnels with 403 and answers any other request itself.
        if (request.requestLine.rfind("CONNECT ", 0) == 0)
            return TScriptedResponse::Status(403, "Forbidden");
        return TScriptedResponse::Ok("via proxy");
    });
    TTestHttpServer origin(&Echo);
    // libcurl keeps *.localhost on the loopback without asking DNS, should a proxy be ignored.
    const std::string proxyAddress = "http://127.0.0.1:" + std::to_string(proxy.Port());
    {
        TScopedEnv http("http_proxy", proxyAddress);
        THttpClient client(TestLoop(), kReadTimeoutMs);
        EXPECT_EQ(BodyOf(client.Get("http://img.localhost/a/p.jpg?k=1")), "via proxy");
        ASSERT_EQ(proxy.Requests().size(), 1u);
        // Through an HTTP proxy the client sends the absolute URL in the request line, while Host
        // keeps the origin's name.
        EXPECT_EQ(proxy.Requests()[0].requestLine,
                  "GET http://img.localhost/a/p.jpg?k=1 HTTP/1.1");
        EXPECT_EQ(proxy.Requests()[0].Header("Host"), "img.localhost");

        TScopedEnv bypass("no_proxy", "127.0.0.1");
        THttpClient direct(TestLoop(), kReadTimeoutMs);
        EXPECT_EQ(BodyOf(direct.Get(origin.Url("/d"))), "got /d");
        EXPECT_EQ(proxy.Requests().size(), 1u);
    }
    // Both spellings of the variable are honoured; the refused CONNECT makes the fetch fail, and
    // the tunnel names host and port 443.
    for (const char* name : {"https_proxy", "HTTPS_PROXY"}) {
        SCOPED_TRACE(name);
        TScopedEnv https(name, proxyAddress);
        THttpClient client(TestLoop(), kReadTimeoutMs);
        EXPECT_TRUE(FailureOf(client.Get("https://img.localhost/p.jpg")));
        EXPECT_EQ(proxy.Requests().back().requestLine,
                  "CONNECT img.localhost:443 HTTP/1.1");
    }
    // The origin saw only the direct /d request.
    EXPECT_EQ(origin.Requests().size(), 1u);
}

TEST(HttpClientTransport, ConnectOverridesPointOutsideNamesAtALocalServer)
{
    TTestHttpServer server(&Echo);
    const std::string port = std::to_string(server.Port());
    {
        // Clears any proxy settings again so that nothing but the overrides steers these names.
        ClearProxyEnvironment();
        THttpLimits options;
        // Entries follow libcurl's HOST:PORT:CONNECT-HOST:CONNECT-PORT form; the second leaves
        // host and port empty, so it matches any name, which is how cdn.example.test:8080 also
        // reaches the local server.
        options.connectTo = {"img.example.test:80:127.0.0.1:" + port, "::127.0.0.1:" + port};
        THttpClient client(TestLoop(), kReadTimeoutMs, options);
        EXPECT_EQ(BodyOf(client.Get("http://img.example.test/p.jpg")), "got /p.jpg");
        EXPECT_EQ(BodyOf(client.Get("http://cdn.example.test:8080/q.jpg")), "got /q.jpg");
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The overrides change only where the client connects; Host still carries the name and port
    // from the URL.
    EXPECT_EQ(requests[0].Header("Host"), "img.example.test");
    EXPECT_EQ(requests[1].Header("Host"), "cdn.example.test:8080");
}
