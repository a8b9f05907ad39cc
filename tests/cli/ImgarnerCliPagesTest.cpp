// The built imgarner-cli with several pages and with the settings a wget user expects, as
// they reach a local server.
#include "CliProcess.h"
#include "TempFolder.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace {

using TClock = std::chrono::steady_clock;

std::string Picture(const std::string& name)
{
    // The two trailing bytes include a NUL, so their length is given; each name yields distinct
    // picture bytes.
    return PictureBytes("picture " + name + std::string("\0\xff", 2));
}

// A server that notes when each request came.
class TTimedServer {
public:
    // The handler records each target and its time under the mutex before answering, because it
    // runs on the server's thread while the test may call Arrivals.
    explicit TTimedServer(std::map<std::string, TScriptedResponse> routes)
        : routes_(std::move(routes)),
          server_([this](const TRecordedRequest& request) {
              {
                  std::lock_guard<std::mutex> lock(mutex_);
                  arrivals_.emplace_back(request.target, TClock::now());
              }
              const auto route = routes_.find(request.target);
              return route == routes_.end() ? TScriptedResponse::NotFound() : route->second;
          })
    {
    }
    TTestHttpServer& Server() { return server_; }
    std::vector<std::pair<std::string, TClock::time_point>> Arrivals()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A copy is returned, so callers can go through it without holding the lock.
        return arrivals_;
    }

private:
    // routes_ is read by the handler without the lock; it is never changed after construction.
    const std::map<std::string, TScriptedResponse> routes_;
    std::mutex mutex_;
    std::vector<std::pair<std::string, TClock::time_point>> arrivals_;
    // server_ is declared last, so it is constructed after routes_, mutex_ and arrivals_ and
    // destroyed before them. Its handler therefore never touches a member that is not alive.
    TTestHttpServer server_;
};

TEST(ImgarnerCliPages, ListOfPagesGoesIntoAFolderForEachPage)
{
    TTestHttpServer server({
        {"/one.html", TScriptedResponse::Ok("<img src=\"a.jpg\"><img src=\"shared.jpg\">")},
        {"/two/page.html?id=2", TScriptedResponse::Ok("<img src=\"/b.jpg\">")},
        {"/a.jpg", TScriptedResponse::Ok(Picture("a"))},
        {"/b.jpg", TScriptedResponse::Ok(Picture("b"))},
        {"/shared.jpg", TScriptedResponse::Ok(Picture("shared"))},
    });
    TTempFolder temp;
    // Each page's folder is named from host and port, then the path with '/', '?' and '=' turned
    // into '_'. For example, /two/page.html?id=2 becomes "_two_page.html_id_2".
    const std::string site = "127.0.0.1_" + std::to_string(server.Port());
    // The list mixes in a comment line, a blank line, leading spaces and a CRLF ending, all of
    // which must be passed over. gone.html has no route.
    WriteBytes(temp / "list.txt", "# pages of the week\n" + server.Url("/one.html") +
                                      "\n\n  " + server.Url("/gone.html") + "\r\n" +
                                      server.Url("/two/page.html?id=2") + "\n");

    const TCliResult result = RunCli({"-i", "list.txt", "-o", "out"}, temp.Path());

    // The three pictures arrive, yet the status is 3 because gone.html was not read.
    EXPECT_EQ(result.status, 3) << result.err;  // one page was not read
    EXPECT_EQ(result.err, "网页未能完整读取，已保存 3 张图片，失败 0 张\n");
    EXPECT_EQ(ReadBytes(temp / ("out/" + site + "_one.html/a.jpg")), Picture("a"));
    EXPECT_EQ(ReadBytes(temp / ("out/" + site + "_one.html/shared.jpg")), Picture("shared"));
    EXPECT_EQ(ReadBytes(temp / ("out/" + site + "_two_page.html_id_2/b.jpg")), Picture("b"));
    // The unread page still gets its folder.
    EXPECT_TRUE(std::filesystem::is_directory(temp / ("out/" + site + "_gone.html")));
    EXPECT_NE(result.out.find("读取链接出错：HTTP/1.1 404 Not Found"), std::string::npos);
}

TEST(ImgarnerCliPages, ReadsTheListFromStandardInput)
{
    TTestHttpServer server({
        {"/one.html", TScriptedResponse::Ok("<img src=\"a.jpg\">")},
        {"/a.jpg", TScriptedResponse::Ok(Picture("a"))},
    });
    TTempFolder temp;
    const std::string site = "127.0.0.1_" + std::to_string(server.Port());

    // The list is piped into "-i -"; each path is single-quoted for the shell.
    const std::string command = "printf '# one page\\n%s\\n' '" + server.Url("/one.html") +
                                "' | '" + CliPath() + "' -q -i - '" + temp.Path() + "/out'";
    EXPECT_EQ(std::system(command.c_str()), 0);

    EXPECT_EQ(ReadBytes(temp / ("out/" + site + "_one.html/a.jpg")), Picture("a"));
}

// `imgarner-cli URL1 URL2` once wrote into a folder named "http:"; an address is never a
// folder, and -o refuses one.
TEST(ImgarnerCliPages, AnAddressIsNeverTheFolder)
{
    TTestHttpServer server({
        {"/one.html", TScriptedResponse::Ok("<img src=\"a.jpg\">")},
        {"/two.html", TScriptedResponse::Ok("<img src=\"b.jpg\">")},
        {"/a.jpg", TScriptedResponse::Ok(Picture("a"))},
        {"/b.jpg", TScriptedResponse::Ok(Picture("b"))},
    });
    TTempFolder temp;
    const std::string site = "127.0.0.1_" + std::to_string(server.Port());

    const TCliResult both =
        RunCli({server.Url("/one.html"), server.Url("/two.html")}, temp.Path());

    EXPECT_EQ(both.status, 0) << both.err;
    const std::vector<std::string> tree = temp.Tree();
    ASSERT_FALSE(tree.empty());
    // With two addresses and no folder, both page folders go into one time-stamped folder, taken
    // here as the tree's first entry.
    const std::string stamped = tree[0];
    EXPECT_EQ(ReadBytes(temp / (stamped + "/" + site + "_one.html/a.jpg")), Picture("a"));
    EXPECT_EQ(ReadBytes(temp / (stamped + "/" + site + "_two.html/b.jpg")), Picture("b"));
    EXPECT_FALSE(std::filesystem::exists(temp / "http:"));

    // -o given an address is refused with status 2.
    const TCliResult refused = RunCli({"-o", server.Url("/x"), server.Url("/one.html")},
                                      temp.Path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err.rfind("imgarner-cli: '" + server.Url("/x") +
                                    "' is an address, not a folder\n", 0),
              0u)
        << refused.err;
}

// Headers, cookies and the wait between requests, as the server sees them.
TEST(ImgarnerCliPages, RequestSettingsReachTheServer)
{
    TTimedServer timed({
        {"/page.html", TScriptedResponse::Ok("<img src=\"1.jpg\"><img src=\"2.jpg\">"
                                             "<img src=\"3.jpg\">")},
        {"/1.jpg", TScriptedResponse::Ok(Picture("1"))},
        {"/2.jpg", TScriptedResponse::Ok(Picture("2"))},
        {"/3.jpg", TScriptedResponse::Ok(Picture("3"))},
    });
    TTestHttpServer& server = timed.Server();
    TTempFolder temp;
    // The file holds a plain cookie line and a line marked #HttpOnly_ that must not be read as a
    // comment. Its cookie for another domain must never be sent to 127.0.0.1.
    WriteBytes(temp / "cookies.txt",
               "# Netscape HTTP Cookie File\n"
               "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tlogged-in\n"
               "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tsecret\ts3\n"
               "other.example\tFALSE\t/\tFALSE\t0\tforeign\tno\n");
    constexpr int kWaitMs = 300;

    const TCliResult result =
        RunCli({"--header", "X-Token: abc", "--header=Accept: image/*", "--load-cookies",
                "cookies.txt", "-w", "0.3", server.Url("/page.html"), "out"},
               temp.Path());

    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<TRecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const TRecordedRequest& request : requests) {
        EXPECT_EQ(request.Header("X-Token"), "abc") << request.raw;
        const std::string cookies = request.Header("Cookie");
        EXPECT_NE(cookies.find("session=logged-in"), std::string::npos) << request.raw;
        EXPECT_NE(cookies.find("secret=s3"), std::string::npos) << request.raw;
        EXPECT_EQ(cookies.find("foreign"), std::string::npos) << request.raw;
        // --header=Accept must replace the default Accept header rather than add a second one, so
        // exactly one is allowed.
        size_t accepts = 0;
        for (const auto& [name, value] : request.headers)
            accepts += name == "Accept" ? 1 : 0;
        EXPECT_EQ(accepts, 1u) << request.raw;
        EXPECT_EQ(request.Header("Accept"), "image/*") << request.raw;
    }
    const auto arrivals = timed.Arrivals();
    for (size_t i = 1; i < arrivals.size(); ++i) {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(
            arrivals[i].second - arrivals[i - 1].second);
        // -w 0.3 asks for 300 ms between requests, and 90% of that (270 ms) leaves room for timer
        // slack.
        EXPECT_GE(gap.count(), kWaitMs * 9 / 10) << arrivals[i].first;
    }
}

TEST(ImgarnerCliPages, TriesAndTimeoutBoundAPicture)
{
    TScriptedResponse stalled = TScriptedResponse::Ok(Picture("slow"));
    // The headers go out, then the body stalls for 4 s.
    stalled.stallAfterBytes = stalled.HeadBytes();
    stalled.stallMs = 4000;
    TTestHttpServer server({
        {"/page.html", TScriptedResponse::Ok("<img src=\"lost.jpg\">")},
        {"/slow.html", TScriptedResponse::Ok("<img src=\"slow.jpg\">")},
        {"/slow.jpg", stalled},
        // A failure of the moment: a missing picture would be asked for once.
        {"/lost.jpg", TScriptedResponse::Status(500, "Internal Server Error")},
    });
    TTempFolder temp;

    // -t 2 lets the 500 answer be tried twice, and the picture is still lost, so the status is 1.
    const TCliResult tried = RunCli({"-t", "2", server.Url("/page.html"), "a"}, temp.Path());
    EXPECT_EQ(tried.status, 1);
    EXPECT_EQ(server.CountRequests("/lost.jpg"), 2);

    const auto start = TClock::now();
    // -T 0.5 times the stalled body out after half a second. The 3.5 s bound shows the run did not
    // wait out the 4 s stall, and --tries=1 keeps it to one request.
    const TCliResult timed =
        RunCli({"-T", "0.5", "--tries=1", server.Url("/slow.html"), "b"}, temp.Path());
    EXPECT_EQ(timed.status, 1);
    EXPECT_LT(TClock::now() - start, std::chrono::milliseconds(3500));
    EXPECT_EQ(server.CountRequests("/slow.jpg"), 1);
}

// The whole run's bytes held to the rate: two pictures of 256 KiB at 256k take about two
// seconds, whatever the server could send.
TEST(ImgarnerCliPages, LimitRateHoldsTheWholeRun)
{
    const std::string big(256 * 1024, 'x');
    TTimedServer timed({
        {"/page.html", TScriptedResponse::Ok("<img src=\"1.jpg\"><img src=\"2.jpg\">")},
        {"/1.jpg", TScriptedResponse::Ok(PictureBytes(big + "1"))},
        {"/2.jpg", TScriptedResponse::Ok(PictureBytes(big + "2"))},
    });
    TTempFolder temp;

    const TCliResult result =
        RunCli({"--limit-rate=256k", timed.Server().Url("/page.html"), "out"}, temp.Path());
    const auto end = TClock::now();

    EXPECT_EQ(result.status, 0) << result.err;
    const auto arrivals = timed.Arrivals();
    ASSERT_EQ(arrivals.size(), 3u);
    // Timing starts at arrivals[1], the first picture request, so reading the page is left out;
    // the rate is 2 x 256 KiB over the elapsed seconds.
    const double seconds = std::chrono::duration<double>(end - arrivals[1].second).count();
    const double rate = 2.0 * 256 * 1024 / seconds;
    // The bounds are 281.6 and 153.6 KiB/s. 2.0 s gives exactly 256 KiB/s and passes, 1.8 s gives
    // about 284 KiB/s and fails, and anything over about 3.3 s fails the lower bound.
    EXPECT_LE(rate, 256 * 1024 * 1.1) << seconds;
    EXPECT_GE(rate, 256 * 1024 * 0.6) << seconds;
}

}  // namespace
