// Ctrl-C and SIGTERM during a run of the built imgarner-cli.
#include "CliProcess.h"
#include "PartFiles.h"
#include "platform/FileSystem.h"
#include "TempFolder.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

namespace {

const std::string kStopping =
    "imgarner-cli: stopping: the reads and pictures under way end now, the lists are written\n";

std::string Picture(const std::string& name)
{
    return PictureBytes("picture " + name + std::string(3000, '\xfe'));
}

// An item page with two thumbnails; its description is held back until `release`.
class THeldItemSite {
public:
    THeldItemSite()
        : release_(released_.get_future().share()),
          server_([this](const TRecordedRequest& request) { return Answer(request); })
    {
    }
    ~THeldItemSite() { Release(); }

    std::string Url() const { return "http://" + std::string(kItemHost) + "/item.htm?id=7"; }
    const TTestHttpServer& Server() const { return server_; }
    // Waits until both thumbnails have been asked for: their tasks are under way.
    void WaitForThumbnails() { thumbnailsAsked_.get_future().wait(); }
    void Release()
    {
        if (!releasedOnce_.exchange(true))
            released_.set_value();
    }

private:
    TScriptedResponse Answer(const TRecordedRequest& request)
    {
        const std::string origin = server_.Origin();
        if (request.target == "/item.htm?id=7")
            return TScriptedResponse::Ok(
                "<input type=\"hidden\" name=\"item_id\" value=\"7\" />\n"
                "<div class=\"tb-pic tb-s40\"><img src=\"" + origin + "/t/a_40x40.jpg\"></div>\n"
                "<div class=\"tb-pic tb-s40\"><img src=\"" + origin + "/t/b_40x40.jpg\"></div>\n"
                "<script>var g={\"apiItemDesc\":\"" + origin + "/desc.js\"};</script>");
        if (request.target == "/desc.js") {
            release_.wait();
            return TScriptedResponse::Ok("var desc='<img src=\"" + origin + "/d/1.jpg\">';");
        }
        if (request.target.rfind("/t/", 0) == 0 && ++thumbnails_ == 2)
            thumbnailsAsked_.set_value();
        if (request.target.rfind("/t/", 0) == 0 || request.target.rfind("/d/", 0) == 0)
            return TScriptedResponse::Ok(Picture(request.target), "image/jpeg");
        return TScriptedResponse::NotFound();
    }

    std::promise<void> released_;
    std::atomic<bool> releasedOnce_{false};
    std::shared_future<void> release_;
    std::atomic<int> thumbnails_{0};
    std::promise<void> thumbnailsAsked_;
    TTestHttpServer server_;
    TItemHostAt itemHost_{server_.Port()};
};

// The signal comes while the description is read and the main pictures are saved: the read
// ends at once, the description's pictures are never started, and the lists and the count
// are written.
TEST(CliInterrupt, StopsTheReadAndEndsWithTheSignalsStatus)
{
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        THeldItemSite site;
        TTempFolder temp;
        TCliChild child({site.Url(), "out"}, temp.Path());

        ASSERT_TRUE(child.ReadOutUntil("正在读取宝贝描述...\n")) << signal;
        site.WaitForThumbnails();
        const std::string mainDir = temp / "out/Item_7_宝贝主图/";
        for (int waited = 0; waited < 10000 && !(std::filesystem::exists(mainDir + "7_1.jpg") &&
                                                std::filesystem::exists(mainDir + "7_2.jpg"));
             waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        child.Signal(signal);
        const auto signalled = std::chrono::steady_clock::now();
        const TCliResult result = child.Wait();
        site.Release();

        EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
        EXPECT_EQ(result.status, status) << signal;
        EXPECT_EQ(result.err, kStopping + "已中断，网页未能完整读取，已保存 2 张图片，失败 0 张\n")
            << signal;
        EXPECT_EQ(result.out.find("/d/1.jpg"), std::string::npos) << result.out;
        EXPECT_EQ(site.Server().CountRequests("/d/1.jpg"), 0) << signal;
        EXPECT_EQ(ReadBytes(mainDir + "7_1.jpg"), Picture("/t/a.jpg")) << signal;
        EXPECT_EQ(ReadBytes(mainDir + "7_2.jpg"), Picture("/t/b.jpg")) << signal;
        EXPECT_NE(ReadBytes(mainDir + "mainpiclist.txt"), "") << signal;
    }
}

// A second Ctrl-C ends the process at once, should the first not have ended it yet.
TEST(CliInterrupt, SecondCtrlCEndsAtOnce)
{
    THeldItemSite site;
    TTempFolder temp;
    TCliChild child({site.Url(), "out"}, temp.Path());

    ASSERT_TRUE(child.ReadOutUntil("正在读取宝贝描述...\n"));
    child.Signal(SIGINT);
    ASSERT_TRUE(child.ReadErrUntil(kStopping));
    child.Signal(SIGINT);
    const TCliResult result = child.Wait();
    site.Release();

    EXPECT_TRUE(result.status == -1 || result.status == 130) << result.status;
}

// Ctrl-C while a large picture drips in: the transfer ends at once, its part file goes, the
// picture saved before stays, and the list and the count are written.
TEST(CliInterrupt, EndsADrippingPictureAtOnceAndLeavesNoPartOfIt)
{
    const std::string slow = Picture("slow") + std::string(10 * 1024 * 1024, 's');
    TTestHttpServer server([&](const TRecordedRequest& request) {
        if (request.target == "/page.html")
            return TScriptedResponse::Ok("<img src=\"/fast.jpg\"><img src=\"/slow.jpg\">");
        if (request.target == "/fast.jpg")
            return TScriptedResponse::Ok(Picture("fast"), "image/jpeg");
        if (request.target != "/slow.jpg")
            return TScriptedResponse::NotFound();
        TScriptedResponse response = TScriptedResponse::Ok(slow, "image/jpeg");
        response.stallAfterBytes = response.HeadBytes() + 5000;
        response.dripMs = 50;
        return response;
    });
    TTempFolder temp;
    TCliChild child({server.Url("/page.html"), "out"}, temp.Path());
    // The fast picture in place first: its own part file is gone then, so a part file seen
    // after it is the slow picture's.
    const auto partAndFast = [&] {
        if (!std::filesystem::exists(temp / "out/fast.jpg"))
            return false;
        bool part = false;
        for (const auto& entry : std::filesystem::directory_iterator(temp / "out"))
            part = part || IsPartFileName(entry.path().filename().string());
        return part;
    };
    ASSERT_TRUE(child.ReadOutUntil("下载中...\n"));
    for (int waited = 0; waited < 10000 && !partAndFast(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(partAndFast());

    child.Signal(SIGINT);
    const auto signalled = std::chrono::steady_clock::now();
    const TCliResult result = child.Wait();

    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(3));
    EXPECT_EQ(result.status, 130);
    EXPECT_EQ(result.err, kStopping + "已中断，已保存 1 张图片，失败 1 张\n");
    EXPECT_EQ(ReadBytes(temp / "out/fast.jpg"), Picture("fast"));
    EXPECT_NE(ReadBytes(temp / "out/piclist.txt"), "");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temp / "out"))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"fast.jpg", "piclist.txt"}));
}

// Ctrl-C while the style sheet waits a minute for its turn at the server (--wait): the
// wait ends with the run, which closes with its count.
TEST(CliInterrupt, EndsARequestWaitingItsTurnAtOnce)
{
    TTestHttpServer server(std::map<std::string, TScriptedResponse>{
        {"/page.html", TScriptedResponse::Ok("<link rel=stylesheet href=/s.css>")},
        {"/s.css", TScriptedResponse::Ok("body{background:url(/b.jpg)}")},
        {"/b.jpg", TScriptedResponse::Ok(Picture("b"), "image/jpeg")}});
    TTempFolder temp;
    TCliChild child({"--wait=60", server.Url("/page.html"), "out"}, temp.Path());
    for (int waited = 0; waited < 10000 && server.CountRequests("/page.html") == 0;
         waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.CountRequests("/page.html"), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    child.Signal(SIGINT);
    const auto signalled = std::chrono::steady_clock::now();
    const TCliResult result = child.Wait();

    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
    EXPECT_EQ(result.status, 130);
    EXPECT_EQ(result.err.rfind(kStopping, 0), 0u) << result.err;
    EXPECT_NE(result.err.find("已中断"), std::string::npos) << result.err;
    EXPECT_EQ(server.CountRequests("/s.css"), 0);
}

}  // namespace
