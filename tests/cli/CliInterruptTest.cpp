// Ctrl-C and SIGTERM during a run of the built imgarner-cli.
#include "CliProcess.h"
#include "TempFolder.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>

namespace {

const std::string kStopping =
    "imgarner-cli: stopping: no further picture is started, the ones under way end first\n";

std::string Picture(const std::string& name)
{
    return "picture " + name + std::string(3000, '\xfe');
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

    std::string Url() const { return server_.Url("/item.htm?id=7&from=item.taobao.com"); }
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
        if (request.target == "/item.htm?id=7&from=item.taobao.com")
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
};

// The signal comes while the description is read: the main pictures end as usual, the
// description's pictures are never started, and the lists and the count are written.
TEST(CliInterrupt, StopsStartingPicturesAndEndsWithTheSignalsStatus)
{
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        THeldItemSite site;
        TTempFolder temp;
        TCliChild child({site.Url(), "out"}, temp.Path());

        ASSERT_TRUE(child.ReadOutUntil("正在读取宝贝描述...\n")) << signal;
        site.WaitForThumbnails();
        child.Signal(signal);
        // Held until the program has taken the signal in, so the order is certain.
        ASSERT_TRUE(child.ReadErrUntil(kStopping)) << signal;
        site.Release();
        const TCliResult result = child.Wait();

        EXPECT_EQ(result.status, status) << signal;
        EXPECT_EQ(result.err, kStopping + "已中断，已保存 2 张图片，失败 0 张\n") << signal;
        EXPECT_EQ(result.out.find("/d/1.jpg"), std::string::npos) << result.out;
        EXPECT_EQ(site.Server().CountRequests("/d/1.jpg"), 0) << signal;
        const std::string mainDir = temp / "out/Item_7_宝贝主图/";
        EXPECT_EQ(ReadBytes(mainDir + "7_1.jpg"), Picture("/t/a_310x310.jpg")) << signal;
        EXPECT_EQ(ReadBytes(mainDir + "7_2.jpg"), Picture("/t/b_310x310.jpg")) << signal;
        EXPECT_NE(ReadBytes(mainDir + "mainpiclist.txt"), "") << signal;
    }
}

// A second Ctrl-C does not wait for the pictures under way.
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

    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.err, kStopping);
}

// The signal comes while a picture is on its way: it is saved whole or not at all.
TEST(CliInterrupt, LeavesNoPartOfAPictureBehind)
{
    std::promise<void> released;
    std::shared_future<void> release = released.get_future().share();
    std::promise<void> bothAsked;
    std::atomic<int> asked{0};
    const std::string slow = Picture("slow") + std::string(200000, 's');
    TTestHttpServer server([&](const TRecordedRequest& request) {
        if (request.target == "/page.html")
            return TScriptedResponse::Ok("<img src=\"/fast.jpg\"><img src=\"/slow.jpg\">");
        if (request.target != "/fast.jpg" && request.target != "/slow.jpg")
            return TScriptedResponse::NotFound();
        if (++asked == 2)
            bothAsked.set_value();
        if (request.target == "/fast.jpg")
            return TScriptedResponse::Ok(Picture("fast"), "image/jpeg");
        release.wait();
        TScriptedResponse response = TScriptedResponse::Ok(slow, "image/jpeg");
        response.stallAfterBytes = response.raw.size() / 2;
        response.stallMs = 300;
        return response;
    });
    TTempFolder temp;
    TCliChild child({server.Url("/page.html"), "out"}, temp.Path());

    bothAsked.get_future().wait();
    child.Signal(SIGINT);
    ASSERT_TRUE(child.ReadErrUntil(kStopping));
    released.set_value();
    const TCliResult result = child.Wait();

    EXPECT_EQ(result.status, 130);
    EXPECT_EQ(ReadBytes(temp / "out/fast.jpg"), Picture("fast"));
    const std::string slowFile = temp / "out/slow.jpg";
    if (std::filesystem::exists(slowFile)) {
        EXPECT_EQ(ReadBytes(slowFile), slow);
    }
    EXPECT_NE(ReadBytes(temp / "out/piclist.txt"), "");
    const std::string closing = std::filesystem::exists(slowFile)
                                    ? "已中断，已保存 2 张图片，失败 0 张\n"
                                    : "已中断，已保存 1 张图片，失败 1 张\n";
    EXPECT_EQ(result.err, kStopping + closing);
}

}  // namespace
