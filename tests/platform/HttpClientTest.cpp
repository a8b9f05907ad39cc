#include "HttpClient.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

constexpr int kReadTimeoutMs = 5000;

// A socket on 127.0.0.1 that either listens (to see whether anyone connected) or only holds
// its port (so that a connection to it is refused).
class TRawPort {
public:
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
        pollfd waiting {socket_, POLLIN, 0};
        return poll(&waiting, 1, 0) > 0;
    }

private:
    int socket_ = -1;
    int port_ = 0;
};

std::string FailureOf(THttpClient& client, const std::string& url)
{
    try {
        client.Get(url);
    } catch (const EHttpError& error) {
        return error.what();
    }
    return "(no failure)";
}

}  // namespace

TEST(HttpClient, SendsOneFixedRequestHeadWithTheTargetAsWritten)
{
    std::string everyVisibleByte = "/";
    for (int byte = 0x21; byte <= 0xFF; ++byte)
        if (byte != '#' && byte != '\\' && byte != 0x7F)
            everyVisibleByte += static_cast<char>(byte);
    struct TCase {
        std::string suffix;  // what follows the origin in the address
        std::string target;  // what must arrive in the request line
    };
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
        THttpClient client(kReadTimeoutMs);
        EXPECT_EQ(client.Get(server.Origin() + c.suffix), "x");

        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        const TRecordedRequest& request = requests[0];
        EXPECT_EQ(request.requestLine, "GET " + c.target + " HTTP/1.1");
        EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
        EXPECT_EQ(request.Header("Accept"), "text/html, */*");
        EXPECT_EQ(request.Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
        EXPECT_EQ(request.Header("Content-Type"), "text/html");
        std::set<std::string> names;
        for (const auto& header : request.headers)
            names.insert(header.first);
        EXPECT_EQ(names, (std::set<std::string>{"Host", "Accept", "User-Agent", "Content-Type"}));
    }
}

TEST(HttpClient, ControlBytesInAnAddressNeverReachTheRequestHead)
{
    TTestHttpServer server([](const TRecordedRequest&) { return TScriptedResponse::Ok("x"); });
    THttpClient client(kReadTimeoutMs);
    const std::string smuggled = "\r\nX-Injected: 1\r\n\r\nGET /evil HTTP/1.1\r\nHost: h";
    client.Get(server.Url("/a b" + smuggled + "\t\x7f"));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target,
              "/a%20b%0D%0AX-Injected:%201%0D%0A%0D%0AGET%20/evil%20HTTP/1.1%0D%0A"
              "Host:%20h%09%7F");
    EXPECT_FALSE(requests[0].HasHeader("X-Injected"));
    EXPECT_EQ(server.CountRequests("/evil"), 0);

    // In the host part they cannot be escaped: the address is refused before any request.
    EXPECT_THROW(client.Get("http://127.0.0.1:" + std::to_string(server.Port()) + smuggled + "/"),
                 EHttpError);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpClient, HandsOverTheBodyByteForByteHoweverItIsDelimited)
{
    const std::string gzipped =
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\x48\xcd\xc9\xc9\x57\x48\xaf\xca\x2c"
        "\x00\x00\x19\x6a\xd2\xdf\x0a\x00\x00\x00"s;
    const std::string binary = "GIF89a\x00\x01\xff\r\n\x80"s;
    struct TCase {
        const char* name;
        std::string response;
        std::string body;
    };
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
        TTestHttpServer server([&](const TRecordedRequest&) {
            TScriptedResponse response;
            response.raw = c.response;
            return response;
        });
        THttpClient client(kReadTimeoutMs);
        EXPECT_EQ(client.Get(server.Url("/p")), c.body);
        std::string buffer;
        client.Get(server.Url("/p"), buffer);
        EXPECT_EQ(buffer, c.body);
    }
}

TEST(HttpClient, FailsEveryOutcomeOtherThanAWholeSuccess)
{
    const std::string body(4000, 'b');
    TScriptedResponse chunkedCut;
    chunkedCut.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789";
    TScriptedResponse silent = TScriptedResponse::Ok("x");
    silent.cutAfterBytes = 0;
    struct TCase {
        const char* name;
        TScriptedResponse response;
        std::string message;  // empty: any message of the client's own
    };
    const TCase cases[] = {
        {"redirect", TScriptedResponse::Redirect("/moved"), "HTTP/1.1 302 Found"},
        {"not found", TScriptedResponse::NotFound(), "HTTP/1.1 404 Not Found"},
        {"server error", TScriptedResponse::Status(500, "Internal Server Error", "oops"),
         "HTTP/1.1 500 Internal Server Error"},
        {"length cut", TScriptedResponse::CutOff(body, 1000), ""},
        {"chunk cut", chunkedCut, ""},
        {"closed without a response", silent, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestHttpServer server({{"/p", c.response}});
        THttpClient client(kReadTimeoutMs);
        const std::string message = FailureOf(client, server.Url("/p"));
        if (c.message.empty()) {
            EXPECT_NE(message, "(no failure)");
            EXPECT_FALSE(message.empty());
        } else {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(server.CountRequests("/moved"), 0);
    }
}

TEST(HttpClient, StalledReadFailsOnceTheReadTimeOutPasses)
{
    struct TCase {
        const char* name;
        size_t stallAfter;  // bytes of the response sent before the stall
    };
    const std::string body(1000, 'b');
    const size_t headBytes = TScriptedResponse::Ok(body).raw.size() - body.size();
    const TCase cases[] = {{"before the status line", 0}, {"mid-body", headBytes + 10}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedResponse stalled = TScriptedResponse::Ok(body);
        stalled.stallAfterBytes = c.stallAfter;
        stalled.stallMs = 60000;
        TTestHttpServer server({{"/slow", stalled}});
        THttpClient client(300);
        const auto began = std::chrono::steady_clock::now();
        EXPECT_NE(FailureOf(client, server.Url("/slow")), "(no failure)");
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    }
}

TEST(HttpClient, AddressesItCannotServeFailWithoutAnyConnection)
{
    TRawPort listener(true);
    for (const char* scheme : {"https", "HTTPS", "ftp"}) {
        THttpClient client(kReadTimeoutMs);
        EXPECT_NE(FailureOf(client, listener.Url(scheme)), "(no failure)") << scheme;
    }
    THttpClient client(kReadTimeoutMs);
    EXPECT_NE(FailureOf(client, "127.0.0.1/x.jpg"), "(no failure)");
    EXPECT_NE(FailureOf(client, "http:///x.jpg"), "(no failure)");
    EXPECT_FALSE(listener.AnyoneConnected());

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
        THttpClient first(kReadTimeoutMs);
        THttpClient second(kReadTimeoutMs);
        EXPECT_EQ(first.Get(server.Url(c.setAt)), "in");
        EXPECT_EQ(first.Get(server.Url(c.nextAt)), "page");
        EXPECT_EQ(second.Get(server.Url(c.nextAt)), "page");

        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_FALSE(requests[0].HasHeader("Cookie"));
        EXPECT_EQ(requests[1].Header("Cookie"), c.cookie);
        EXPECT_FALSE(requests[2].HasHeader("Cookie"));
    }
}
