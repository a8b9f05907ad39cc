/*
 * Tests the update check. Each run builds a TUpdateNotice with fast settings, pointed at a local
 * scripted server or a closed port, and starts it. The test thread then serves the task's queue
 * hand-over until the terminate callback fires. The cases cover the single request it sends, which
 * replies it logs unchanged, which ones leave it silent, and the sleep it takes after a failure
 * before it ends.
 */
#include "engine/notice/UpdateNotice.h"

#include "TestHttpServer.h"
#include "TestRun.h"
#include "platform/QueueHandover.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// The server answers only scripted targets, so the check must ask for exactly this path and query.
const std::string kNoticeTarget = "/update/getsoftinfo.asp?softname=zorvane&ver=100";

// ended stays false when the terminate callback has not fired within the 30 s serving window, and
// took spans from Start to that point.
struct TCheckResult {
    std::vector<std::string> logged;
    bool ended = false;
    TClock::duration took{};
};

// Runs one check against makerSite, serving the hand-over from this thread as the window
// would, until the task has freed itself.
TCheckResult RunCheck(const std::string& makerSite, int sleepMs = 10)
{
    TSettings settings = FastTestSettings();
    settings.MakerSite = makerSite;
    settings.Timings.UpdateSleepMs = sleepMs;
    TQueueHandover ui;
    TNetwork network;
    TCheckResult result;
    const std::thread::id uiThread = std::this_thread::get_id();
    // The log callback is expected to run on the thread serving ui, which is the test thread; the
    // expectation checks this for every logged line.
    auto* task = new TUpdateNotice(ui, network, settings, [&](const std::string& text) {
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        result.logged.push_back(text);
    });
    bool terminated = false;
    // Registered before Start so the callback is in place however quickly the task ends.
    task->SetOnTerminate([&terminated] { terminated = true; });
    const auto started = TClock::now();
    task->Start();
    // ServeUntil runs queued hand-overs here and reports whether the predicate turned true in
    // time.
    result.ended = ui.ServeUntil([&terminated] { return terminated; }, 30s);
    result.took = TClock::now() - started;
    return result;
}

// A port on 127.0.0.1 where nobody listens any more.
std::string ClosedOrigin()
{
    // The server is destroyed at the return, so its port is closed before the caller connects.
    TTestHttpServer gone(std::map<std::string, TScriptedResponse>{});
    return gone.Origin();
}

TEST(CheckUpdate, SendsOneNoticeRequestToTheMakerSite)
{
    TTestHttpServer server({{kNoticeTarget, TScriptedResponse::Ok("notice")}});
    ASSERT_TRUE(RunCheck(server.Origin()).ended);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const TRecordedRequest& request = requests[0];
    EXPECT_EQ(request.requestLine,
              "GET /update/getsoftinfo.asp?softname=zorvane&ver=100 HTTP/1.1");
    // The Host header carries the port as well, since the server is not on the default one.
    EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(request.Header("User-Agent"), TSettings::FromBuild().UserAgent);
    // A plain GET: no body type and no cookies go out.
    EXPECT_FALSE(request.HasHeader("Content-Type"));
    EXPECT_FALSE(request.HasHeader("Cookie"));
}

TEST(CheckUpdate, LogsAReplyThatIsNotBlankWholeAndUntrimmed)
{
    const std::vector<std::string> replies = {
        "  new version out \t",
        "line one\r\nline two\r\nline three",
        "ends with a break\r\n",
        "<html>\r\n<body>a whole page</body>\r\n</html>\r\n",
    };
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply);
        TTestHttpServer server({{kNoticeTarget, TScriptedResponse::Ok(reply)}});
        const TCheckResult result = RunCheck(server.Origin());
        EXPECT_TRUE(result.ended);
        // The reply is logged once and whole, with its line breaks and surrounding blanks kept.
        EXPECT_EQ(result.logged, std::vector<std::string>{reply});
    }
}

TEST(CheckUpdate, StaysSilentWithoutANotice)
{
    struct TCase {
        const char* name;
        TScriptedResponse response;
    };
    const std::vector<TCase> cases = {
        {"empty body", TScriptedResponse::Ok("")},
        {"blanks and breaks", TScriptedResponse::Ok(" \r\n\t\r\n ")},
        {"not found", TScriptedResponse::Status(404, "Not Found", "notice in an error page")},
        {"redirect to a missing page", TScriptedResponse::Redirect("/missing")},
        {"server error", TScriptedResponse::Status(500, "Internal Server Error", "notice")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // /moved is scripted with a notice, but no case points at it, so a request there would
        // mean the check asked for something other than its one target.
        TTestHttpServer server({{kNoticeTarget, c.response},
                                {"/moved", TScriptedResponse::Ok("moved notice")}});
        const TCheckResult result = RunCheck(server.Origin());
        EXPECT_TRUE(result.ended);
        EXPECT_TRUE(result.logged.empty());
        EXPECT_EQ(server.CountRequests("/moved"), 0);
    }

    SCOPED_TRACE("unreachable server");
    const TCheckResult result = RunCheck(ClosedOrigin());
    EXPECT_TRUE(result.ended);
    EXPECT_TRUE(result.logged.empty());
}

TEST(CheckUpdate, SleepsAfterAFailureBeforeItEnds)
{
    // The pause must show in the elapsed time both for a server with nothing scripted and for a
    // closed port.
    const int sleepMs = 300;
    TTestHttpServer server(std::map<std::string, TScriptedResponse>{});
    for (const std::string& origin : {server.Origin(), ClosedOrigin()}) {
        SCOPED_TRACE(origin);
        const TCheckResult result = RunCheck(origin, sleepMs);
        EXPECT_TRUE(result.ended);
        EXPECT_GE(result.took, std::chrono::milliseconds(sleepMs));
    }
}

}  // namespace
