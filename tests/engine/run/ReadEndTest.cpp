#include "engine/download/PictureDownload.h"
#include "platform/FileSystem.h"
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace {

using namespace std::chrono;

// A page or style sheet that drips one byte at a time, for ever as far as a test goes.
TScriptedResponse Dripping(const std::string& start)
{
    TScriptedResponse answer = TScriptedResponse::Ok(start + std::string(100000, ' '));
    answer.stallAfterBytes = answer.HeadBytes() + start.size();
    answer.dripMs = 50;
    return answer;
}

bool HasLineStartingWith(const std::vector<std::string>& lines, const std::string& start)
{
    for (const std::string& line : lines) {
        if (line.rfind(start, 0) == 0)
            return true;
    }
    return false;
}

// Every read has an end: a dripping page at its time limit, a dripping style sheet too
// (the page's own pictures are still fetched), and any of them at once when the run stops.
TEST(ReadEnd, DrippingReadsEndAtTheirLimitOrWhenTheRunStops)
{
    const std::string picture = PictureBytes("picture");
    const struct {
        const char* name;
        bool sheetDrips;  // else the page does
        bool stop;        // else the time limit ends it
        int saved;
    } cases[] = {
        {"page at its limit", false, false, 0},
        {"page when stopped", false, true, 0},
        {"style sheet at its limit", true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page =
            "<link rel=stylesheet href=/s.css><img src=/p.gif>" + std::string(100, ' ');
        TTestHttpServer server(std::map<std::string, TScriptedResponse>{
            {"/page.html", c.sheetDrips ? TScriptedResponse::Ok(page) : Dripping(page)},
            {"/s.css", Dripping("body{background:url(/b.gif)}")},
            {"/p.gif", TScriptedResponse::Ok(picture)},
            {"/b.gif", TScriptedResponse::Ok(picture)}});
        TTempFolder folder;
        TSettings settings = FastTestSettings();
        settings.Timings.PageReadLimitMs = c.stop ? 600000 : 1000;
        TTestEngine run(settings);
        const auto started = steady_clock::now();
        const auto collection = run.Start(server.Url("/page.html"), folder.Path());
        if (c.stop) {
            run.Ui().ServeUntil([] { return false; }, milliseconds(500));
            collection->Stop();
        }
        ASSERT_TRUE(run.ServeToEnd(collection, seconds(30)));

        EXPECT_LT(steady_clock::now() - started, seconds(10));
        EXPECT_EQ(collection->Result().PageRead, c.sheetDrips);
        EXPECT_EQ(run.Counters().PicDone.load(), c.saved);
        if (!c.sheetDrips) {
            const std::string reason =
                c.stop ? "Transfer stopped." : "Transfer took longer than 1000 ms";
            EXPECT_TRUE(HasLineStartingWith(run.Window().lines, "读取链接出错：" + reason))
                << run.Window().lines.front();
        }
    }
}

// A read held back for its turn at a server (a wait between requests) ends when the run
// stops, not when its turn comes: the style sheet's turn is a minute away.
TEST(ReadEnd, AReadWaitingItsTurnEndsWhenTheRunStops)
{
    const std::string page = "<link rel=stylesheet href=/s.css><img src=/p.gif>";
    TTestHttpServer server(std::map<std::string, TScriptedResponse>{
        {"/page.html", TScriptedResponse::Ok(page)},
        {"/s.css", TScriptedResponse::Ok("body{background:url(/b.gif)}")},
        {"/p.gif", TScriptedResponse::Ok(PictureBytes("picture"))},
        {"/b.gif", TScriptedResponse::Ok(PictureBytes("picture"))}});
    TTempFolder folder;
    TSettings settings = FastTestSettings();
    settings.Requests.WaitMs = 60000;
    TTestEngine run(settings);
    const auto collection = run.Start(server.Url("/page.html"), folder.Path());
    ASSERT_TRUE(run.Ui().ServeUntil([&] { return server.CountRequests("/page.html") == 1; },
                                    seconds(20)));
    run.Ui().ServeUntil([] { return false; }, milliseconds(300));
    const auto stopped = steady_clock::now();
    collection->Stop();
    ASSERT_TRUE(run.ServeToEnd(collection, seconds(30)));

    EXPECT_LT(steady_clock::now() - stopped, seconds(5));
    EXPECT_EQ(run.Window().finishedCount, 1);
    EXPECT_TRUE(collection->Result().Interrupted);
    EXPECT_EQ(server.CountRequests("/s.css"), 0);
}

}  // namespace
