// Whatever a picture's task throws, and wherever, the picture ends once with the reason and
// its run ends with its closing line.
#include "engine/download/PictureDownload.h"

#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>

namespace {

using namespace std::chrono;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "picture bytes";

// Throws from one of its steps: the first without a place at the gate, or the nth with one.
class TThrowingDownload : public TPictureDownload {
public:
    TThrowingDownload(std::shared_ptr<TCollectionRun> run, int placedStep)
        : TPictureDownload(std::move(run)), placedStep_(placedStep)
    {
    }

    TTaskStep Step(TGatePlace* place, TGateReport& report) override
    {
        const bool due = place ? ++placedSteps_ == placedStep_ : placedStep_ == 0;
        if (due && !thrown_) {
            thrown_ = true;
            throw std::runtime_error("the disk caught fire");
        }
        return TPictureDownload::Step(place, report);
    }

private:
    const int placedStep_;
    int placedSteps_ = 0;
    bool thrown_ = false;
};

// Refuses the first operation posted once armed but the passed ones, as a hand-over out of
// memory would.
class TRefusingHandover : public TQueueHandover {
public:
    void Post(std::function<void()> operation) override
    {
        if (refuse_ && passed_-- <= 0 && refuse_.exchange(false))
            throw std::runtime_error("the hand-over refused it");
        TQueueHandover::Post(std::move(operation));
    }

    std::atomic<bool> refuse_{false};
    std::atomic<int> passed_{0};
};

void Start(std::unique_ptr<TPictureDownload> task, const std::string& url,
           const std::string& path)
{
    task->SetSavePath(path);
    task->SetUrl(url);
    TPictureDownload::Start(std::move(task));
}

bool HasLine(const TRecordingWindow& window, const std::string& line)
{
    return std::find(window.lines.begin(), window.lines.end(), line) != window.lines.end();
}

TEST(TaskFault, AStepThatThrowsFailsItsPictureWithTheReason)
{
    const struct {
        const char* name;
        int placedStep;  // 0: the step before any place at the gate
    } cases[] = {
        {"before it asks for a place", 0},
        {"holding its place, before the request", 1},
        {"holding its place, with the answer in hand", 2},
    };
    TTestHttpServer server([](const TRecordedRequest&) { return TScriptedResponse::Ok(kPng); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        TTestEngine test;
        const auto run = test.NewRun();
        Start(std::make_unique<TThrowingDownload>(run, c.placedStep), server.Url("/a.png"),
              folder / "a.png");
        // The place at the gate comes back: a picture after it to the same server is saved.
        Start(std::make_unique<TPictureDownload>(run), server.Url("/b.png"), folder / "b.png");
        run->ReadingFinished();
        run->ReaderEnded();
        ASSERT_TRUE(test.ServeToEnd(run, seconds(20)));

        EXPECT_TRUE(HasLine(test.Window(), server.Url("/a.png") + " 下载失败：the disk caught fire"));
        EXPECT_EQ(test.Window().lines.back(), "已保存 1 张图片，失败 1 张");
        EXPECT_EQ(FolderContents(folder.Path()),
                  (std::map<std::string, std::string>{{"b.png", kPng}}));
    }
}

TEST(TaskFault, AReportTheHandOverRefusesEndsThePictureAsFailed)
{
    TTestHttpServer server([](const TRecordedRequest&) { return TScriptedResponse::Ok(kPng); });
    TTempFolder folder;
    TRefusingHandover ui;
    TRecordingWindow window;
    TNetwork network;
    TEngine engine{FastTestSettings(), ui, window, network};
    const auto run = std::make_shared<TCollectionRun>(engine, TRunRequest{"", folder.Path()});
    ui.passed_ = 1;  // the picture's start, to the window
    ui.refuse_ = true;
    Start(std::make_unique<TPictureDownload>(run), server.Url("/a.png"), folder / "a.png");
    run->ReadingFinished();
    run->ReaderEnded();

    ASSERT_TRUE(ui.ServeUntil([&] { return run->Ended() && run->TasksLeft() == 0; },
                              seconds(20)));
    EXPECT_TRUE(HasLine(window, server.Url("/a.png") + " 下载失败：the hand-over refused it"));
    EXPECT_EQ(window.lines.back(), "已保存 0 张图片，失败 1 张");
}

}  // namespace
