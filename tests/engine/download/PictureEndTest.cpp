// A picture's end as its run hears of it: the lines before its own, its count, once.
#include "engine/download/PictureEnd.h"

#include "TempFolder.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PictureEnd, EachEndReachesTheRunWithItsLinesInOrder)
{
    TTempFolder folder;
    TTestEngine engine;
    const std::shared_ptr<TCollectionRun> run = engine.NewRun();
    const std::string own = "http://127.0.0.1:1/own.png";
    const std::string renamed = "http://127.0.0.1:1/renamed.png";
    const std::string larger = "http://127.0.0.1:1/renamed-large.png";
    const std::string skipped = "http://127.0.0.1:1/tiny.png";
    const std::string failed = "http://127.0.0.1:1/gone.png";
    for (const std::string& url : {own, renamed, skipped, failed})
        run->PictureStarted(url, folder / "x.png");
    TPictureFacts facts;
    facts.Bytes = 1234;
    facts.Format = "png";
    PostPictureSaved(run, {own, own, folder / "own.png", "", "", facts});
    PostPictureSaved(run,
                     {renamed, larger, folder / "20260101120000_renamed.png",
                      "20260101120000_renamed.png", "list.txt: No space left on device", facts});
    PostPictureSkipped(run, skipped, folder / "tiny.png", "太小", facts);
    PostPictureFailed(run, failed, folder / "gone.png", "HTTP 404");
    // No reader: the run's page counts as not read, and its closing line says so.
    run->ReaderEnded();
    ASSERT_TRUE(engine.Ui().ServeUntil([&] { return run->Ended(); }, std::chrono::seconds(10)));
    // A file under its own name says nothing of itself; one under another name says where,
    // by the address it came from, before the list's trouble.
    const std::vector<std::string> lines = {
        larger + " --> 20260101120000_renamed.png 原名已被占用，改存此名",
        "list.txt: No space left on device",
        skipped + " 已跳过：太小",
        failed + " 下载失败：HTTP 404",
        TRecordingWindow::kFinishedLine,
        "网页未能完整读取，已保存 2 张图片，失败 1 张，跳过 1 张",
    };
    EXPECT_EQ(engine.Window().lines, lines);
    EXPECT_EQ(engine.Window().finishedCount, 1);
    const TRunProgress& pictures = engine.Window().lastResult.Pictures;
    EXPECT_EQ(pictures.Saved, 2);
    EXPECT_EQ(pictures.Failed, 1);
    EXPECT_EQ(pictures.Skipped, 1);
}

}  // namespace
