/*
 * Drives THttpClient against TTestHttpServer instances on the loopback address, with every client
 * sharing one TTransferLoop. Each test scripts the server's raw replies, makes one or more GETs,
 * and checks both sides: the body or failure the client reports and the requests the server
 * recorded. Get is used in three forms: returning the body, filling a caller's string, and handing
 * pieces to a sink that returns whether to go on. The constructor takes the loop, a read timeout
 * in ms and, optionally, THttpLimits with byte caps and a transfer time cap.
 */
#include "Gzip.h"
#include "HttpTestEnvironment.h"
#include "TestHttpServer.h"
#include "platform/HttpClient.h"
#include "platform/TransferLoop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

// The clients of this program share one loop, as a program's clients do.
TTransferLoop& TestLoop()
{
    // A function-local static is built on first use and then shared by every test in this program.
    static TTransferLoop loop;
    return loop;
}

// This generous read timeout is for tests that do not exercise stalls. Those tests pass 300 ms
// instead.
constexpr int kReadTimeoutMs = 5000;

// ClearProxyEnvironment runs once during static initialisation, before any test. The comma
// expression lets a void call initialise a namespace-scope bool.
const bool proxiesCleared = (ClearProxyEnvironment(), true);

// A socket on 127.0.0.1 that either listens (to see whether anyone connected) or only holds
// its port (so that a connection to it is refused).
class TRawPort {
public:
    // The address is value-initialised, so its port is 0 and the system picks a free one, which
    // getsockname reads back. Without listen the port is bound but not accepting, so a connection
    // to it is refused.
    explicit TRawPort(bool listening)
    {
        socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Only a listening socket can show a pending connection to AnyoneConnected.
        if (listening)
            listen(socket_, 4);
    }
    ~TRawPort() { close(socket_); }

    std::string Url(const std::string& scheme) const
    {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + "/x.jpg";
    }
    // A connection that was made, even one never accepted, is pending on the listener.
    bool AnyoneConnected() const
    {
        // POLLIN on a listening socket signals a queued connection. The zero timeout makes this a
        // look, never a wait.
        pollfd waiting {socket_, POLLIN, 0};
        return poll(&waiting, 1, 0) > 0;
    }

private:
    int socket_ = -1;
    int port_ = 0;
};

// The message comes back as a string, or "(no failure)" on success, so a table can compare one
// value per case.
std::string FailureOf(THttpClient& client, const std::string& url)
{
    const auto got = client.Get(url);
    return got ? "(no failure)" : got.Error().message;
}

}  // namespace

TEST(HttpClient, SendsTheHeadersItIsGivenWithTheTargetAsWritten)
{
    // The target is every byte from 0x21 to 0xFF except three the client changes. '#' starts a
    // fragment, '\\' becomes '/', and DEL is escaped, as the cases and the next test show.
    std::string everyVisibleByte = "/";
    for (int byte = 0x21; byte <= 0xFF; ++byte)
        if (byte != '#' && byte != '\\' && byte != 0x7F)
            everyVisibleByte += static_cast<char>(byte);
    struct TCase {
        std::string suffix;  // what follows the origin in the address
        std::string target;  // what must arrive in the request line
    };
    // Backslashes become slashes in the path and query, and a fragment is dropped. Existing
    // escapes, high bytes, dot segments and odd punctuation go as written, and an empty path
    // becomes "/".
    const TCase cases[] = {
        {everyVisibleByte, everyVisibleByte},
        {"/dir/page.htm?a=1&b=2", "/dir/page.htm?a=1&b=2"},
        {"\\img\\p1.jpg?x=a\\b", "/img/p1.jpg?x=a/b"},
        {"/page.htm#top", "/page.htm"},
        {"/a%20b/%E4%B8%AD.jpg?q=%41", "/a%20b/%E4%B8%AD.jpg?q=%41"},
        {"/\xD6\xD0\xCE\xC4/\xE4\xB8\xAD.jpg?k=\xB1\xA6",
         "/\xD6\xD0\xCE\xC4/\xE4\xB8\xAD.jpg?k=\xB1\xA6"},
        {"/../up/./here", "/../up/./here"},
        {"/{a}|b^`[c]\"<d>%zz'", "/{a}|b^`[c]\"<d>%zz'"},
        {"", "/"},
        {"?q=1", "/?q=1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.suffix);
        TTestHttpServer server([](const TRecordedRequest&) { return TScriptedResponse::Ok("x"); });
        THttpClient client(TestLoop(), kReadTimeoutMs);
        // The three values arrive as User-Agent, Accept and Referer, in that order, as the checks
        // below show.
        client.SetRequestHeaders({"Agent/1.0 (test)", "text/html, */*", "http://from.test/"});
        EXPECT_EQ(BodyOf(client.Get(server.Origin() + c.suffix)), "x");

        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        const TRecordedRequest& request = requests[0];
        EXPECT_EQ(request.requestLine, "GET " + c.target + " HTTP/1.1");
        EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
        EXPECT_EQ(request.Header("Accept"), "text/html, */*");
        EXPECT_EQ(request.Header("User-Agent"), "Agent/1.0 (test)");
        EXPECT_EQ(request.Header("Referer"), "http://from.test/");
        // A GET has no body, so no Content-Type; bodies come as sent, so no Accept-Encoding.
        std::set<std::string> names;
        for (const auto& header : request.headers)
            names.insert(header.first);
        // Comparing the full set of names proves the client adds no header beyond these four.
        EXPECT_EQ(names, (std::set<std::string>{"Host", "Accept", "User-Agent", "Referer"}));
    }
}

TEST(HttpClient, ControlBytesInAnAddressNeverReachTheRequestHead)
{
    TTestHttpServer server([](const TRecordedRequest&) { return TScriptedResponse::Ok("x"); });
    THttpClient client(TestLoop(), kReadTimeoutMs);
    // If sent raw, this text would end the header block and start a second request for /evil.
    const std::string smuggled = "\r\nX-Injected: 1\r\n\r\nGET /evil HTTP/1.1\r\nHost: h";
    EXPECT_EQ(Outcome(client.Get(server.Url("/a b" + smuggled + "\t\x7f"))), "ok");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Space and each control byte go out as %XX in capitals: CR LF as %0D%0A, tab as %09 and DEL
    // as %7F. The visible bytes stay as they are.
    EXPECT_EQ(requests[0].target,
              "/a%20b%0D%0AX-Injected:%201%0D%0A%0D%0AGET%20/evil%20HTTP/1.1%0D%0A"
              "Host:%20h%09%7F");
    EXPECT_FALSE(requests[0].HasHeader("X-Injected"));
    // Only one request reached the server, and it was never for /evil.
    EXPECT_EQ(server.CountRequests("/evil"), 0);

    // In the host part they cannot be escaped: the address is refused before any request.
    const std::string bad = "http://127.0.0.1:" + std::to_string(server.Port()) + smuggled + "/";
    const auto refused = FailureOf(client.Get(bad));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, THttpErrorKind::BadAddress) << refused->message;
    // The count is still the single earlier request, so the refused address never connected.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpClient, HandsOverTheBodyByteForByteHoweverItIsDelimited)
{
    // This ready-made gzip stream is sent under a Content-Encoding label. The client must hand it
    // over still compressed, byte for byte.
    const std::string gzipped =
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\x48\xcd\xc9\xc9\x57\x48\xaf\xca\x2c"
        "\x00\x00\x19\x6a\xd2\xdf\x0a\x00\x00\x00"s;
    // The body has a zero byte, CR LF and high bytes, so any text handling would change it. The
    // "s" suffix keeps the zero byte.
    const std::string binary = "GIF89a\x00\x01\xff\r\n\x80"s;
    struct TCase {
        const char* name;
        std::string response;
        std::string body;
    };
    // The cases cover a body delimited by Content-Length, by chunks, by the connection closing,
    // and by an HTTP/1.0 reply with no length.
    const TCase cases[] = {
        {"by length", TScriptedResponse::Ok(binary, "image/gif").raw, binary},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
         "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
         "hello world"},
        {"until close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + binary, binary},
        {"gzip label", TScriptedResponse::Status(200, "OK", gzipped,
                                                 "Content-Encoding: gzip\r\n").raw, gzipped},
        {"empty", TScriptedResponse::Ok("").raw, ""},
        {"other 2xx", TScriptedResponse::Status(203, "Non-Authoritative", "page").raw, "page"},
        {"HTTP/1.0", "HTTP/1.0 200 OK\r\n\r\nold", "old"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing by reference makes each server send this case's raw bytes unchanged.
        TTestHttpServer server([&](const TRecordedRequest&) {
            TScriptedResponse response;
            response.raw = c.response;
            return response;
        });
        THttpClient client(TestLoop(), kReadTimeoutMs);
        EXPECT_EQ(BodyOf(client.Get(server.Url("/p"))), c.body);
        std::string buffer;
        // The same body must arrive through the form that fills a caller's string.
        EXPECT_EQ(Outcome(client.Get(server.Url("/p"), buffer)), "ok");
        EXPECT_EQ(buffer, c.body);
    }
}

TEST(HttpClient, FailsEveryOutcomeOtherThanAWholeSuccess)
{
    // The body announces 4000 bytes, and the "length cut" case closes after 1000 of them.
    const std::string body(4000, 'b');
    TScriptedResponse chunkedCut;
    // The chunk size "10" is hex for 16 bytes, but only 10 bytes follow before the reply ends.
    chunkedCut.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789";
    TScriptedResponse silent = TScriptedResponse::Ok("x");
    // A cut at 0 bytes closes the connection before any byte of the reply is sent.
    silent.cutAfterBytes = 0;
    struct TCase {
        const char* name;
        TScriptedResponse response;
        std::string message;  // empty: any message of the client's own
        // This counts requests that reach /moved. Only the 302 case follows there. The 304 carries
        // a Location that must not be followed.
        int movedRequests = 0;
    };
    const TCase cases[] = {
        {"redirect to a missing page", TScriptedResponse::Redirect("/moved"),
         "HTTP/1.1 404 Not Found", 1},
        {"not modified", TScriptedResponse::Status(304, "Not Modified", "",
                                                   "Location: /moved\r\n"),
         "HTTP/1.1 304 Not Modified"},
        {"not found", TScriptedResponse::NotFound(), "HTTP/1.1 404 Not Found"},
        {"server error", TScriptedResponse::Status(500, "Internal Server Error", "oops"),
         "HTTP/1.1 500 Internal Server Error"},
        {"length cut", TScriptedResponse::CutOff(body, 1000), ""},
        {"chunk cut", chunkedCut, ""},
        {"closed without a response", silent, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // This form of the server maps paths to fixed replies instead of taking a handler.
        TTestHttpServer server({{"/p", c.response}});
        THttpClient client(TestLoop(), kReadTimeoutMs);
        // For a status failure the message is the status line itself, for example "HTTP/1.1 404
        // Not Found".
        const std::string message = FailureOf(client, server.Url("/p"));
        if (c.message.empty()) {
            EXPECT_NE(message, "(no failure)");
            EXPECT_FALSE(message.empty());
        } else {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(server.CountRequests("/moved"), c.movedRequests);
    }
}

TEST(HttpClient, StalledReadFailsOnceTheReadTimeOutPasses)
{
    struct TCase {
        const char* name;
        size_t stallAfter;  // bytes of the response sent before the stall
    };
    const std::string body(1000, 'b');
    // The head size is the full reply minus the body, so the "mid-body" stall comes 10 bytes into
    // the body.
    const size_t headBytes = TScriptedResponse::Ok(body).raw.size() - body.size();
    const TCase cases[] = {{"before the status line", 0}, {"mid-body", headBytes + 10}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedResponse stalled = TScriptedResponse::Ok(body);
        stalled.stallAfterBytes = c.stallAfter;
        // The 60 s stall dwarfs the 300 ms read timeout, so only the timeout can end the GET.
        stalled.stallMs = 60000;
        TTestHttpServer server({{"/slow", stalled}});
        THttpClient client(TestLoop(), 300);
        const auto began = std::chrono::steady_clock::now();
        const auto failure = FailureOf(client.Get(server.Url("/slow")));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, THttpErrorKind::ReadTimeout);
        // The GET must end long before the server's stall does.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    }
}

TEST(HttpClient, AddressesItCannotServeFailWithoutAnyConnection)
{
    // The listener listens, so any connection attempt would show up as pending.
    TRawPort listener(true);
    // A bad address is told from a failed request: asking it again would change nothing.
    const std::string addresses[] = {listener.Url("ftp"), listener.Url("FILE"),
                                     listener.Url("gopher"), "127.0.0.1/x.jpg", "http:///x.jpg"};
    // The addresses are refused for their scheme, whatever its case, or for having no scheme or an
    // empty host.
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        THttpClient client(TestLoop(), kReadTimeoutMs);
        const auto failure = FailureOf(client.Get(address));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, THttpErrorKind::BadAddress) << failure->message;
        EXPECT_FALSE(failure->message.empty());
    }
    // None of the refused addresses got as far as a connection.
    EXPECT_FALSE(listener.AnyoneConnected());

    THttpClient client(TestLoop(), kReadTimeoutMs);

    // This port is bound but not listening, so connecting to it is refused.
    TRawPort closed(false);
    const std::string refused = FailureOf(client, closed.Url("http"));
    EXPECT_NE(refused, "(no failure)");
    EXPECT_FALSE(refused.empty());
}

TEST(HttpClient, CookiesGoBackOnTheSameClientOnly)
{
    struct TCase {
        std::string setAt;
        std::string setCookie;
        std::string nextAt;
        std::string cookie;
    };
    // Path=/ covers any page, and Path=/shop covers /shop/item.htm. With no Path the cookie takes
    // the login page's folder, /shop. In the last case backslashes become slashes, so Path=/a
    // covers "/a\\next".
    const TCase cases[] = {
        {"/login", "sid=abc123; Path=/", "/item.htm?id=1", "sid=abc123"},
        {"/shop/login", "cart=7; Path=/shop", "/shop/item.htm", "cart=7"},
        {"/shop/login", "cart=8", "/shop/item.htm", "cart=8"},
        {"/a\\login", "t=9; Path=/a", "/a\\next", "t=9"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.setAt + " " + c.setCookie);
        TTestHttpServer server([&](const TRecordedRequest& request) {
            if (request.target.find("login") != std::string::npos)
                return TScriptedResponse::Status(200, "OK", "in",
                                                 "Set-Cookie: " + c.setCookie + "\r\n");
            return TScriptedResponse::Ok("page");
        });
        THttpClient first(TestLoop(), kReadTimeoutMs);
        THttpClient second(TestLoop(), kReadTimeoutMs);
        EXPECT_EQ(BodyOf(first.Get(server.Url(c.setAt))), "in");
        EXPECT_EQ(BodyOf(first.Get(server.Url(c.nextAt))), "page");
        // The second client shares the loop but not the first client's cookies.
        EXPECT_EQ(BodyOf(second.Get(server.Url(c.nextAt))), "page");

        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_FALSE(requests[0].HasHeader("Cookie"));
        EXPECT_EQ(requests[1].Header("Cookie"), c.cookie);
        // Only the first client's follow-up request carries the cookie.
        EXPECT_FALSE(requests[2].HasHeader("Cookie"));
    }
}

TEST(HttpClient, FollowsEachRedirectStatusToTheFinalAddress)
{
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        // Each status answers /start with a relative Location, "final?x=1", which resolves against
        // /start to /final?x=1.
        TTestHttpServer server([status](const TRecordedRequest& request) {
            if (request.target == "/start")
                return TScriptedResponse::Status(status, "Moved", "gone",
                                                 "Location: final?x=1\r\n");
            return TScriptedResponse::Ok("done");
        });
        THttpClient client(TestLoop(), kReadTimeoutMs);
        client.SetRequestHeaders({"Agent/1.0", "text/html, */*", ""});
        EXPECT_EQ(BodyOf(client.Get(server.Url("/start"))), "done");
        // After the redirect, EffectiveUrl names the final address, not the one asked for.
        EXPECT_EQ(client.EffectiveUrl(), server.Url("/final?x=1"));

        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].requestLine, "GET /start HTTP/1.1");
        EXPECT_EQ(requests[1].requestLine, "GET /final?x=1 HTTP/1.1");
        // Headers set on the client go on the redirected request as well.
        EXPECT_EQ(requests[1].Header("Accept"), "text/html, */*");
    }
}

TEST(HttpClient, OnlyTheFirstRequestCarriesTheTargetAsWritten)
{
    // High bytes and punctuation go out as written, but only on the first request.
    const std::string first = "/\xD6\xD0\xCE\xC4/{a}|b^`?k=\xB1\xA6";
    TTestHttpServer server([&](const TRecordedRequest& request) {
        if (request.target == first)
            return TScriptedResponse::Status(302, "Found", "",
                                             "Location: /next\r\nSet-Cookie: s=1; Path=/\r\n");
        return TScriptedResponse::Ok("page");
    });
    THttpClient client(TestLoop(), kReadTimeoutMs);
    // The fragment is left out of the request line, and the 302 leads on to /next.
    EXPECT_EQ(BodyOf(client.Get(server.Url(first + "#frag"))), "page");
    EXPECT_EQ(client.EffectiveUrl(), server.Url("/next"));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, first);
    EXPECT_EQ(requests[1].target, "/next");
    // A cookie set on the redirecting reply goes out on the request that follows it.
    EXPECT_EQ(requests[1].Header("Cookie"), "s=1");

    // A location libcurl would refuse as written goes out percent-encoded (its hex in lower case).
    TTestHttpServer spaced([](const TRecordedRequest& request) {
        if (request.target == "/start")
            return TScriptedResponse::Redirect("/a b/\xE4\xB8\xAD.jpg");
        return TScriptedResponse::Ok("spaced");
    });
    THttpClient spacedClient(TestLoop(), kReadTimeoutMs);
    EXPECT_EQ(BodyOf(spacedClient.Get(spaced.Url("/start"))), "spaced");
    ASSERT_EQ(spaced.Requests().size(), 2u);
    EXPECT_EQ(spaced.Requests()[1].target, "/a%20b/%e4%b8%ad.jpg");
    // EffectiveUrl reports the escaped form that was actually sent.
    EXPECT_EQ(spacedClient.EffectiveUrl(), spaced.Url("/a%20b/%e4%b8%ad.jpg"));

    // Without a redirect the address stays as the caller wrote it, fragment and all.
    const std::string direct = server.Url("/next#top");
    EXPECT_EQ(BodyOf(client.Get(direct)), "page");
    // With no redirect, EffectiveUrl is the caller's own string, fragment included.
    EXPECT_EQ(client.EffectiveUrl(), direct);
}

TEST(HttpClient, GivesUpAfterTenRedirects)
{
    // "/r<n>" sends on to "/r<n+1>" until "/r<last>"; "/a" and "/b" send to each other.
    const auto chain = [](int last) {
        return [last](const TRecordedRequest& request) {
            if (request.target == "/a" || request.target == "/b")
                return TScriptedResponse::Redirect(request.target == "/a" ? "/b" : "/a");
            // For "/r7", substr(2) leaves "7", so n is 7.
            const int n = std::stoi(request.target.substr(2));
            return n < last ? TScriptedResponse::Redirect("/r" + std::to_string(n + 1))
                            : TScriptedResponse::Ok("end");
        };
    };
    {
        // From /r0 to /r10 is exactly ten redirects, which is still allowed.
        TTestHttpServer server(chain(10));
        THttpClient client(TestLoop(), kReadTimeoutMs);
        EXPECT_EQ(BodyOf(client.Get(server.Url("/r0"))), "end");
        EXPECT_EQ(client.EffectiveUrl(), server.Url("/r10"));
    }
    for (const std::string start : {"/r0", "/a"}) {
        SCOPED_TRACE(start);
        // With chain(11) the eleventh redirect is refused. The /a-/b loop is refused after the
        // same count.
        TTestHttpServer server(chain(11));
        THttpClient client(TestLoop(), kReadTimeoutMs);
        const auto failure = FailureOf(client.Get(server.Url(start)));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, THttpErrorKind::TooManyRedirects);
        EXPECT_NE(failure->message.find("Too many redirects"), std::string::npos)
            << failure->message;
        // There were 11 requests, /r0 through /r10 or the /a-/b alternation, before the client
        // stopped.
        EXPECT_EQ(server.Requests().size(), 11u);
        EXPECT_EQ(server.CountRequests("/r11"), 0);
    }
}

TEST(HttpClient, TellsWhatKindOfFailureEndedTheGet)
{
    const std::string body(1000, 'b');
    TScriptedResponse reset = TScriptedResponse::CutOff(body, 300);
    reset.resetAtCut = true;
    TScriptedResponse stalled = TScriptedResponse::Ok(body);
    // HeadBytes gives the head's length, so the stall comes 10 bytes into the body.
    stalled.stallAfterBytes = stalled.HeadBytes() + 10;
    stalled.stallMs = 60000;
    TScriptedResponse silent = TScriptedResponse::Ok("x");
    silent.cutAfterBytes = 0;
    // This builds an HTTP date 30 s ahead, in GMT, for the date form of Retry-After.
    char inHalfAMinute[64];
    const std::time_t later = std::time(nullptr) + 30;
    std::strftime(inHalfAMinute, sizeof inHalfAMinute, "%a, %d %b %Y %H:%M:%S GMT",
                  std::gmtime(&later));
    struct TCase {
        const char* name;
        TScriptedResponse response;
        THttpErrorKind kind;
        int status;
        int minRetryAfter;
        int maxRetryAfter;
    };
    // Each case gives the range retryAfterSeconds must fall in. A value of 7 seconds stays 7,
    // while 3600 is capped to 60. The date 30 s ahead may read 20 to 30 as time passes. An
    // unreadable value gives -1, and the header name is matched in any case.
    const TCase cases[] = {
        {"busy, seconds",
         TScriptedResponse::Status(503, "Service Unavailable", "", "Retry-After: 7\r\n"),
         THttpErrorKind::Status, 503, 7, 7},
        {"too many, capped",
         TScriptedResponse::Status(429, "Too Many Requests", "", "retry-after: 3600\r\n"),
         THttpErrorKind::Status, 429, 60, 60},
        {"busy, date",
         TScriptedResponse::Status(503, "Service Unavailable", "",
                                   "Retry-After: " + std::string(inHalfAMinute) + "\r\n"),
         THttpErrorKind::Status, 503, 20, 30},
        {"busy, unreadable",
         TScriptedResponse::Status(503, "Service Unavailable", "", "Retry-After: soon\r\n"),
         THttpErrorKind::Status, 503, -1, -1},
        {"not found", TScriptedResponse::NotFound(), THttpErrorKind::Status, 404, -1, -1},
        // A failure after the status line keeps its code: the server answered.
        {"closed mid-body", TScriptedResponse::CutOff(body, 300),
         THttpErrorKind::ConnectionReset, 200, -1, -1},
        {"reset mid-body", reset, THttpErrorKind::ConnectionReset, 200, -1, -1},
        {"closed without a response", silent, THttpErrorKind::ConnectionReset, 0, -1, -1},
        {"stalled mid-body", stalled, THttpErrorKind::ReadTimeout, 200, -1, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestHttpServer server([&](const TRecordedRequest&) { return c.response; });
        // Only the stalled case gets the short 300 ms read timeout, so it fails fast.
        THttpClient client(TestLoop(), c.kind == THttpErrorKind::ReadTimeout ? 300 : kReadTimeoutMs);
        const auto failure = FailureOf(client.Get(server.Url("/p")));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, c.kind) << failure->message;
        // A failure after the status line keeps 200. A failure with no reply at all has 0.
        EXPECT_EQ(failure->statusCode, c.status);
        if (c.kind != THttpErrorKind::Status)
            continue;
        // A status failure's message is the raw reply up to its first CRLF, the status line.
        EXPECT_EQ(failure->message, c.response.raw.substr(0, c.response.raw.find("\r\n")));
        EXPECT_GE(failure->retryAfterSeconds, c.minRetryAfter);
        EXPECT_LE(failure->retryAfterSeconds, c.maxRetryAfter);
    }

    TRawPort closed(false);
    THttpClient client(TestLoop(), kReadTimeoutMs);
    const auto refused = FailureOf(client.Get(closed.Url("http")));
    ASSERT_TRUE(refused);
    // A refused connection is ConnectRefused, with no status code and no Retry-After.
    EXPECT_EQ(refused->kind, THttpErrorKind::ConnectRefused) << refused->message;
    EXPECT_EQ(refused->statusCode, 0);
    EXPECT_EQ(refused->retryAfterSeconds, -1);
}

// A slow sink, with a body many times what may wait for it: the transfer pauses and goes on,
// and every byte arrives in order.
TEST(HttpClient, StreamsTheBodyToItsSinkPieceByPiece)
{
    // About 3 MB of distinct numbers, so any lost, doubled or reordered piece changes the content.
    std::string body;
    for (int i = 0; body.size() < 3000000; ++i)
        body += std::to_string(i) + ",";
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (size_t at = 0; at < body.size(); at += 7000) {
        const std::string piece = body.substr(at, 7000);
        char size[16];
        // "%zx" writes the size in hex followed by CRLF, so a 7000-byte piece gets "1b58\r\n".
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        chunked += size + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    for (const std::string& raw : {TScriptedResponse::Ok(body).raw, chunked}) {
        TTestHttpServer server([&](const TRecordedRequest&) {
            TScriptedResponse response;
            response.raw = raw;
            return response;
        });
        THttpClient client(TestLoop(), kReadTimeoutMs);
        std::string received;
        int pieces = 0;
        const auto got = client.Get(server.Url("/big"), [&](const char* data, size_t size) {
            received.append(data, size);
            ++pieces;
            // A 1 ms pause per piece makes the sink slower than the loopback network.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        });
        EXPECT_EQ(Outcome(got), "ok");
        EXPECT_EQ(received, body);
        // The body must come in more than one piece.
        EXPECT_GT(pieces, 1);
    }
}

TEST(HttpClient, ABodyOverItsCapFailsAsTooLarge)
{
    const std::string body(1000, 'p');
    // This builds a chunked reply from the listed chunk sizes, each filled with 'p'.
    const auto chunkedOf = [](const std::vector<size_t>& sizes) {
        std::string raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (size_t size : sizes) {
            char line[16];
            std::snprintf(line, sizeof line, "%zx\r\n", size);
            raw += line + std::string(size, 'p') + "\r\n";
        }
        return raw + "0\r\n\r\n";
    };
    struct TCase {
        const char* name;
        std::string response;
        bool tooLarge;
    };
    // Exactly 1000 bytes passes and 1001 fails. That holds whether the size is announced by
    // Content-Length, summed over chunks, or only found by reading until close.
    const TCase cases[] = {
        {"announced, at the cap", TScriptedResponse::Ok(body).raw, false},
        {"announced, over the cap", TScriptedResponse::Ok(body + "!").raw, true},
        {"chunked, at the cap", chunkedOf({600, 400}), false},
        {"chunked, over the cap", chunkedOf({600, 400, 1}), true},
        {"until close, over the cap", "HTTP/1.1 200 OK\r\n\r\n" + body + "!", true},
    };
    THttpLimits limits;
    // The streamed cap and the held cap are both 1000, so both Get forms face the same limit.
    limits.maxStreamedBytes = 1000;
    limits.maxHeldBytes = 1000;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestHttpServer server([&](const TRecordedRequest&) {
            TScriptedResponse response;
            response.raw = c.response;
            return response;
        });
        THttpClient client(TestLoop(), kReadTimeoutMs, limits);
        size_t streamed = 0;
        const auto streaming =
            FailureOf(client.Get(server.Url("/p"), [&](const char*, size_t size) {
                streamed += size;
                return true;
            }));
        const auto held = FailureOf(client.Get(server.Url("/p")));
        // Even a failing stream never hands the sink more than the cap.
        EXPECT_LE(streamed, 1000u);
        if (!c.tooLarge) {
            EXPECT_FALSE(streaming);
            EXPECT_FALSE(held);
            EXPECT_EQ(streamed, 1000u);
            continue;
        }
        ASSERT_TRUE(streaming);
        ASSERT_TRUE(held);
        EXPECT_EQ(streaming->kind, THttpErrorKind::TooLarge) << streaming->message;
        EXPECT_EQ(held->kind, THttpErrorKind::TooLarge) << held->message;
    }
}

// Codings are never asked for, but libcurl undoes a gzip transfer coding a server sends
// anyway: a small answer must not grow into a huge body on the disk or in memory.
TEST(HttpClient, AnUnaskedTransferCodingMayNotAmplify)
{
    // 64 MiB of zeros compresses to a tiny gzip stream.
    const std::string zeros(64 * 1024 * 1024, '\0');
    const std::string bomb = Gzipped(zeros);
    std::string honest;
    // This builds about 200 KB of varied numbers, so that a real gzip body expands normally and
    // must pass whole.
    for (int i = 0; honest.size() < 200000; ++i)
        honest += std::to_string(i * 7919 % 100003) + " ";
    const auto codedAnswer = [](const std::string& codings, const std::string& body) {
        TScriptedResponse response;
        response.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: " + codings + "\r\n\r\n";
        // Without chunking, the body simply follows the head. The comma expression appends it and
        // then returns the response.
        if (codings.find("chunked") == std::string::npos)
            return response.raw += body, response;
        for (size_t at = 0; at < body.size(); at += 8000) {
            const std::string piece = body.substr(at, 8000);
            char line[16];
            std::snprintf(line, sizeof line, "%zx\r\n", piece.size());
            response.raw += line + piece + "\r\n";
        }
        response.raw += "0\r\n\r\n";
        return response;
    };
    struct TCase {
        const char* name;
        TScriptedResponse answer;
        int64_t cap;
        std::string body;  // empty: the body is too large
    };
    // A cap of 2^40 bytes never binds, so those failures must come from the expansion check, not
    // the size cap.
    const TCase cases[] = {
        {"bomb under a large cap", codedAnswer("gzip", bomb), int64_t(1) << 40, ""},
        {"bomb over the cap", codedAnswer("gzip", bomb), 1000000, ""},
        {"chunked bomb", codedAnswer("gzip, chunked", bomb), int64_t(1) << 40, ""},
        {"honest gzip", codedAnswer("gzip", Gzipped(honest)), int64_t(1) << 40, honest},
        {"plain chunked zeros", codedAnswer("chunked", std::string(300000, '\0')), 1000000,
         std::string(300000, '\0')},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestHttpServer server([&](const TRecordedRequest&) { return c.answer; });
        THttpLimits limits;
        limits.maxStreamedBytes = c.cap;
        limits.maxHeldBytes = c.cap;
        THttpClient client(TestLoop(), kReadTimeoutMs, limits);
        std::string streamed;
        const auto streaming =
            FailureOf(client.Get(server.Url("/p"), [&](const char* data, size_t size) {
                streamed.append(data, size);
                return true;
            }));
        std::string held;
        const auto holding = FailureOf(client.Get(server.Url("/p"), held));
        if (!c.body.empty()) {
            EXPECT_FALSE(streaming);
            EXPECT_FALSE(holding);
            EXPECT_EQ(streamed, c.body);
            EXPECT_EQ(held, c.body);
            continue;
        }
        for (const auto& failure : {streaming, holding}) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->kind, THttpErrorKind::TooLarge);
            EXPECT_EQ(failure->message, "compressed body too large");
        }
        // Whatever got through before the failure is at most 100 times the compressed size.
        EXPECT_LE(streamed.size(), 100 * bomb.size());
        EXPECT_LE(held.size(), 100 * bomb.size());
    }
}

TEST(HttpClient, AHugeAnnouncedPageFailsBeforeAnyMemoryIsTaken)
{
    TScriptedResponse huge;
    // The announced length is 2147483648 bytes, 2^31, yet only a few bytes follow.
    huge.raw = "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\nsome bytes";
    TTestHttpServer server([&](const TRecordedRequest&) { return huge; });
    THttpClient client(TestLoop(), kReadTimeoutMs);
    std::string buffer;
    const auto failure = FailureOf(client.Get(server.Url("/p"), buffer));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, THttpErrorKind::TooLarge);
    // The buffer's capacity stays under 2 MiB, so nothing was reserved for the announced length.
    EXPECT_LT(buffer.capacity(), size_t{2 * 1024 * 1024});
}

// The body is larger than what waits for a sink at a time, so it comes in several pieces;
// after the refusal the sink hears nothing more.
TEST(HttpClient, ASinkThatRefusesEndsTheTransfer)
{
    // The 2 MiB body arrives in several pieces.
    TTestHttpServer server([](const TRecordedRequest&) {
        return TScriptedResponse::Ok(std::string(2 * 1024 * 1024, 'x'));
    });
    THttpClient client(TestLoop(), kReadTimeoutMs);
    size_t calls = 0;
    // The sink accepts the first piece and refuses the second.
    const auto failure = FailureOf(
        client.Get(server.Url("/p"), [&](const char*, size_t) { return ++calls < 2; }));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, THttpErrorKind::Other);
    // No piece reaches the sink after the refusal.
    EXPECT_EQ(calls, 2u);
}

// Nothing a sink throws may cross libcurl: the GET ends as a failure with the exception's
// text, the answer's status kept, and the client serves the next GET.
TEST(HttpClient, WhatASinkThrowsEndsTheGetWithItsText)
{
    // The sink throws from inside the transfer, on the first piece of the body.
    TTestHttpServer server([](const TRecordedRequest&) { return TScriptedResponse::Ok("body"); });
    THttpClient client(TestLoop(), kReadTimeoutMs);
    struct TCase {
        const char* name;
        std::function<void()> raise;
        std::string message;
    };
    // bad_alloc maps to a fixed message, and a thrown value that is not a std::exception gives
    // "unknown failure".
    const TCase cases[] = {
        {"runtime error", [] { throw std::runtime_error("disk full"); }, "disk full"},
        {"out of memory", [] { throw std::bad_alloc(); },
         "Out of memory while reading the response."},
        {"no std::exception", [] { throw 42; }, "unknown failure"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = FailureOf(client.Get(server.Url("/p"), [&](const char*, size_t) {
            c.raise();
            return true;
        }));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, THttpErrorKind::Other);
        EXPECT_EQ(failure->message, c.message);
        EXPECT_EQ(failure->statusCode, 200);
        // The same client then serves a fresh GET normally.
        EXPECT_EQ(BodyOf(client.Get(server.Url("/next"))), "body");
    }
}

// A sink slower than the network pauses the transfer; the transfer cap then ends it while
// paused. The client goes at once, and the transfers after it run as usual.
TEST(HttpClient, APausedTransferThatHitsItsCapEndsCleanly)
{
    TTestHttpServer server([](const TRecordedRequest&) {
        return TScriptedResponse::Ok(std::string(3 * 1024 * 1024, 'p'));
    });
    for (int round = 0; round < 3; ++round) {
        THttpLimits limits;
        limits.transferTimeoutMs = 300;
        // The cap is 300 ms, while the sink sleeps 120 ms per piece, so 3 MiB cannot finish in
        // time.
        auto client = std::make_unique<THttpClient>(TestLoop(), kReadTimeoutMs, limits);
        const auto failure = FailureOf(client->Get(server.Url("/slow"), [](const char*, size_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            return true;
        }));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, THttpErrorKind::TransferTimeout) << failure->message;
        // The client is destroyed at once after the failure, three rounds in a row, on the shared
        // loop.
        client.reset();
    }
    // A fresh client on the same loop still receives the whole 3 MiB.
    THttpClient next(TestLoop(), kReadTimeoutMs);
    EXPECT_EQ(BodyOf(next.Get(server.Url("/after"))).size(), size_t{3 * 1024 * 1024});
}

TEST(HttpClient, ADripFeedEndsAtTheTransferCap)
{
    TScriptedResponse drip = TScriptedResponse::Ok(std::string(1000, 'd'));
    // After the head the body trickles in at dripMs intervals. The 5000 ms read timeout never
    // passes, so only the 400 ms transfer cap can end the GET.
    drip.stallAfterBytes = drip.HeadBytes();
    drip.dripMs = 20;
    TTestHttpServer server([&](const TRecordedRequest&) { return drip; });
    THttpLimits limits;
    limits.transferTimeoutMs = 400;
    THttpClient client(TestLoop(), kReadTimeoutMs, limits);
    const auto began = std::chrono::steady_clock::now();
    const auto failure = FailureOf(client.Get(server.Url("/drip")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, THttpErrorKind::TransferTimeout) << failure->message;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
}
