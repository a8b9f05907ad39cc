// What a front end may ask of a run beyond its address and folder: keep existing files,
// and stop early.
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

namespace {

const std::string kPage = "<img src=/a.jpg><img src=/b.jpg><img src=/c.jpg>";

TTestHttpServer PictureServer()
{
    return TTestHttpServer(std::map<std::string, TScriptedResponse>{
        {"/page.html", TScriptedResponse::Ok(kPage)},
        {"/a.jpg", TScriptedResponse::Ok(PictureBytes("new a"))},
        {"/b.jpg", TScriptedResponse::Ok(PictureBytes("new b"))},
        {"/c.jpg", TScriptedResponse::Ok(PictureBytes("new c"))}});
}

bool Logged(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(RunRequest, NoClobberLeavesAPictureThatIsAlreadyThere)
{
    TTestHttpServer server = PictureServer();
    TTempFolder folder;
    WriteBytes(folder / "a.jpg", "old a");
    TTestEngine test;
    TRunRequest request{server.Url("/page.html"), folder.Path()};
    request.NoClobber = true;

    ASSERT_TRUE(test.ServeToEnd(test.Start(request)));

    EXPECT_EQ(ReadBytes(folder / "a.jpg"), "old a");
    EXPECT_EQ(ReadBytes(folder / "b.jpg"), PictureBytes("new b"));
    EXPECT_EQ(server.CountRequests("/a.jpg"), 0);
    const auto& lines = test.Window().lines;
    EXPECT_TRUE(Logged(lines, server.Url("/a.jpg") + " --> a.jpg 已存在，跳过"));
    EXPECT_TRUE(Logged(lines, "共有 2 张图片正在下载中..."));
    EXPECT_EQ(lines.back(), "已保存 2 张图片，失败 0 张");
    EXPECT_EQ(FolderContents(folder.Path()).size(), 4u);  // three pictures and the list
}

// Holds a task that posts until its operation has run, so that what the window does about a
// line happens before the task goes on.
class THoldingHandover : public IUiHandover {
public:
    void Post(std::function<void()> operation) override
    {
        auto ran = std::make_shared<std::promise<void>>();
        std::future<void> done = ran->get_future();
        queue_.Post([operation = std::move(operation), ran] {
            operation();
            ran->set_value();
        });
        if (std::this_thread::get_id() != uiThread_)
            done.wait();
    }
    bool Idle() const override { return queue_.Idle(); }

    bool ServeUntil(const std::function<bool()>& until, std::chrono::milliseconds deadline)
    {
        return queue_.ServeUntil(until, deadline);
    }

private:
    const std::thread::id uiThread_ = std::this_thread::get_id();
    TQueueHandover queue_;
};

// Stops the run at the first picture it starts.
class TCancellingWindow : public TRecordingWindow {
public:
    std::shared_ptr<TCollectionRun> run;

    void AddLog(const std::string& text) override
    {
        TRecordingWindow::AddLog(text);
        if (run && text.find(" 下载中...") != std::string::npos)
            run->Stop();
    }
};

TEST(RunRequest, CancelStartsNoFurtherPictureAndEndsTheWaitingOnes)
{
    // Every picture fails its first attempt for the moment, so each waits for a second one.
    TTestHttpServer server([](const TRecordedRequest& request) {
        return request.target == "/page.html"
                   ? TScriptedResponse::Ok(kPage)
                   : TScriptedResponse::Status(500, "Internal Server Error");
    });
    TTempFolder folder;
    THoldingHandover ui;
    TCancellingWindow window;
    TSettings settings = FastTestSettings();
    settings.Timings.RetryPauseMs = 300;
    TNetwork network;
    TEngine engine{settings, ui, window, network};
    // The reader waits for each of its lines to reach the window.
    window.run = StartCollectionRun(engine, TRunRequest{server.Url("/page.html"), folder.Path()});
    ASSERT_TRUE(ui.ServeUntil(
        [&] { return window.run->Ended() && window.run->TasksLeft() == 0; },
        std::chrono::seconds(30)));

    EXPECT_TRUE(Logged(window.lines, "共有 1 张图片正在下载中..."));
    EXPECT_TRUE(Logged(window.lines, server.Url("/a.jpg") + " 下载失败：已中断"));
    EXPECT_LE(server.CountRequests("/a.jpg"), 1);  // it may have seen the stop before its first
    EXPECT_EQ(server.CountRequests("/b.jpg"), 0);
    EXPECT_EQ(window.lines.back(), "已中断，已保存 0 张图片，失败 1 张");
    EXPECT_TRUE(window.lastResult.Interrupted);
    EXPECT_EQ(ReadBytes(folder / "piclist.txt"), server.Url("/a.jpg") + "=" + folder.Path()
                                                     + "/a.jpg\r\n");
}

}  // namespace
