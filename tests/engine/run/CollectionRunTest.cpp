/*
 * Tests a collection run's bookkeeping through TTestEngine, whose recording window keeps the log
 * lines, the finished count and the last result. A run is told of pictures started, saved and
 * failed, of the reader finishing and ending, and of a stop. It ends, showing the finished line
 * and a closing summary exactly once, only when the reader has ended and every started picture has
 * reported. Later sections check that counts stay per run, that duplicate or unknown reports are
 * ignored, that a stop fails pictures still out, and which start addresses CheckUrl accepts.
 */
#include "TestRun.h"
#include "engine/run/StartAddress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

// Steps a case can feed to a run; ReaderEnds stands for the ReadingFinished and ReaderEnded pair.
enum class TEvent { Start, Save, Fail, ReaderEnds };

// The notice comes once, when the reader and every picture it started have ended.
TEST(CollectionRun, NoticeOnceWhenTheReaderAndEveryPictureHaveEnded)
{
    using E = TEvent;
    // Each case lists its steps, the step after which the notice should first show, and the
    // closing line that should follow it.
    const struct {
        const char* name;
        std::vector<TEvent> events;
        int noticeAfter;  // events run when the notice shows; -1: never
        std::string closing;
    } cases[] = {
        {"nothing started", {E::ReaderEnds}, 1, "已保存 0 张图片，失败 0 张"},
        {"saved before the reader ends", {E::Start, E::Save, E::ReaderEnds}, 3,
         "已保存 1 张图片，失败 0 张"},
        {"saved after the reader ends", {E::Start, E::Start, E::ReaderEnds, E::Save, E::Save}, 5,
         "已保存 2 张图片，失败 0 张"},
        {"a failed picture ends too", {E::Start, E::Start, E::ReaderEnds, E::Save, E::Fail}, 5,
         "已保存 1 张图片，失败 1 张"},
        {"a picture still running", {E::Start, E::Start, E::ReaderEnds, E::Save}, -1, ""},
        {"reader still running", {E::Start, E::Save}, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine per case, so finishedCount and the lines start empty.
        TTestEngine test;
        const auto run = test.NewRun();
        int noticeAfter = -1;
        for (size_t i = 0; i < c.events.size(); ++i) {
            switch (c.events[i]) {
            // Every start uses the same address, yet two starts wait for two reports: the run
            // counts starts, not distinct addresses.
            case E::Start: run->PictureStarted("http://x/a.jpg"); break;
            case E::Save: run->PictureSaved("http://x/a.jpg", "/f/a.jpg"); break;
            case E::Fail: run->PictureFailed("http://x/a.jpg", "/f/a.jpg", "HTTP/1.1 404 Not Found"); break;
            case E::ReaderEnds:
                run->ReadingFinished();
                run->ReaderEnded();
                break;
            }
            // Records the first step after which a notice shows. In "saved after the reader ends"
            // that is step 5: at step 3 two pictures are still out.
            if (noticeAfter < 0 && test.Window().finishedCount > 0)
                noticeAfter = static_cast<int>(i) + 1;
        }
        EXPECT_EQ(noticeAfter, c.noticeAfter);
        // The notice shows at most once in a run, so the count is 0 or 1.
        EXPECT_EQ(test.Window().finishedCount, c.noticeAfter < 0 ? 0 : 1);
        EXPECT_EQ(run->Ended(), c.noticeAfter >= 0);
        if (c.noticeAfter >= 0) {
            const auto& lines = test.Window().lines;
            ASSERT_GE(lines.size(), 2u);
            // The notice line comes second to last, then the saved and failed summary.
            EXPECT_EQ(lines[lines.size() - 2], TRecordingWindow::kFinishedLine);
            EXPECT_EQ(lines.back(), c.closing);
        }
    }
}

TEST(CollectionRun, EachRunCountsItsOwnPictures)
{
    TTestEngine test;
    const auto first = test.NewRun();
    // The first run's picture is still out when the second run starts, so its save arrives while
    // another run is open.
    first->PictureStarted("http://x/a.jpg");
    first->ReadingFinished();
    first->ReaderEnded();
    const auto second = test.NewRun();
    second->PictureStarted("http://x/b.jpg");
    second->PictureStarted("http://x/b.jpg");

    // Saving the first run's only picture ends it and leaves the second run's counts at zero.
    first->PictureSaved("http://x/a.jpg", "/f/a.jpg");
    EXPECT_TRUE(first->Ended());
    EXPECT_EQ(second->Progress().Saved, 0);
    second->ReadingFinished();
    second->ReaderEnded();
    // One of the second run's two starts is still out after this failure, so the run goes on; the
    // failure is logged as address, then the reason.
    second->PictureFailed("http://x/b.jpg", "/f/b.jpg", "Connection refused");
    EXPECT_FALSE(second->Ended());
    EXPECT_EQ(test.Window().lines.back(), "http://x/b.jpg 下载失败：Connection refused");
}

TEST(CollectionRun, ResultTellsAnUnreadPageAndAnInterruption)
{
    TTestEngine test;
    const auto run = test.NewRun();
    // An unread page and a stop both show in the result flags and as prefixes on the closing line.
    run->PageNotRead();
    run->Stop();
    run->ReadingFinished();
    run->ReaderEnded();
    const TRunResult result = test.Window().lastResult;
    EXPECT_FALSE(result.PageRead);
    EXPECT_TRUE(result.Interrupted);
    EXPECT_EQ(test.Window().lines.back(), "已中断，网页未能完整读取，已保存 0 张图片，失败 0 张");
}

// A picture ends once, and a stop ends the run a moment later even where a task never
// reports: that picture is failed as interrupted, and its late report counts nothing.
TEST(CollectionRun, EveryStartedPictureEndsOnceAndAStopEndsTheRun)
{
    TTestEngine test;
    const auto run = test.NewRun();
    // These starts also pass the file each picture would be saved to.
    run->PictureStarted("http://x/saved.jpg", "/f/saved.jpg");
    run->PictureStarted("http://x/astray.jpg", "/f/astray.jpg");
    run->ReadingFinished();
    run->ReaderEnded();
    run->PictureSaved("http://x/saved.jpg", "/f/saved.jpg");
    // A second report for an already saved picture changes nothing, nor does a save for an address
    // never started.
    run->PictureFailed("http://x/saved.jpg", "/f/saved.jpg", "a second report");
    run->PictureSaved("http://x/never-started.jpg", "/f/never-started.jpg");
    EXPECT_EQ(run->Progress().Saved, 1);
    EXPECT_EQ(run->Progress().Failed, 0);
    // The astray picture is still out, so the run has not ended.
    EXPECT_FALSE(run->Ended());

    const auto stopped = std::chrono::steady_clock::now();
    run->Stop();
    // ServeUntil serves the UI queue for up to 5 seconds, but the stop must end the run within one
    // second although astray never reports.
    ASSERT_TRUE(test.Ui().ServeUntil([&] { return run->Ended(); }, std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
    // A report arriving after the run ended counts nothing.
    run->PictureSaved("http://x/astray.jpg", "/f/astray.jpg");
    const TRunProgress progress = run->Progress();
    EXPECT_EQ(progress.Saved, 1);
    // The stop counted astray as failed with the interrupted reason, giving one saved and one
    // failed.
    EXPECT_EQ(progress.Failed, 1);
    const auto& lines = test.Window().lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "http://x/astray.jpg 下载失败：已中断"),
              lines.end());
    EXPECT_EQ(lines.back(), "已中断，已保存 1 张图片，失败 1 张");
    EXPECT_EQ(test.Window().finishedCount, 1);
}

TEST(CollectionRun, StartChecksTakeHttpAndHttpsInAnyCase)
{
    // Scheme capitals and leading whitespace are accepted; empty or whitespace-only text is not.
    // An http address within other text is accepted, while one inside an ftp address's query is
    // not.
    const std::pair<const char*, bool> cases[] = {
        {"http://a.example/", true},   {"https://a.example/", true}, {"HTTPS://A.example", true},
        {"Http://a.example", true},    {"  http://x", true},         {"ftp://a.example/", false},
        {"a.example/page.html", false}, {"", false},                 {" \t", false},
        {"ftp://a/?u=http://b", false}, {"see http://b/ here", true},
    };
    for (const auto& [address, accepted] : cases)
        EXPECT_EQ(CheckUrl(address, FastTestSettings()).HasValue(), accepted) << address;
}

}  // namespace
