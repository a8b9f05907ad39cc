/*
 * Runs an item page with six tb-pic thumbnails through TItemRun and checks the exact log lines,
 * the numbered files and mainpiclist.txt. ServePictures serves the item page and four distinct
 * picture addresses. Each test then adds its own twist: an existing file under no-clobber, or a
 * folder where the list file belongs.
 */
#include "ItemRunKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

// Six blocks: suffixes in several forms, one block with no img at all, and a last one in uppercase
// tags that names p1 again, so its address repeats the first.
const std::string kThumbnails =
    "<input type=\"hidden\" name=\"item_id\" value=\"1234\" />\n"
    "<div class=\"tb-pic tb-s40\"><a><img src=\"{O}/p1_40x40.jpg_q9.jpg\" /></a></div>\n"
    "<div class=\"tb-pic tb-s40\"><img src=\"{O}/p2.jpg_40x40.jpg\"></div>\n"
    "<div class=\"tb-pic tb-s40\"><img src=\"{O}/p3_40x40.png\"></div>\n"
    "<div class=\"tb-pic tb-s40\"><img src=\"{O}/p4_40x40.JPG_q9.JPG\"></div>\n"
    "<div class=\"tb-pic tb-s40\"><span>no picture</span></div>\n"
    "<DIV CLASS=\"TB-PIC TB-S40\">\n<IMG SRC=\"{O}/p1_40x40.jpg\"></DIV>\n";

// The addresses the thumbnails above stand for, in their order; the fifth has none.
const TLines kAddresses = {"/p1_310x310.jpg", "/p2.jpg", "/p3_310x310.png",
                           "/p4_310x310.JPG_q9.JPG", "", "/p1_310x310.jpg"};

// Only four pictures are served; the sixth thumbnail maps to the first's address, so files 1 and 6
// both hold "one".
void ServePictures(TItemSite& site)
{
    site.Serve(ItemTarget(), kThumbnails);
    site.Serve("/p1_310x310.jpg", PictureBytes("one"));
    site.Serve("/p2.jpg", PictureBytes("two"));
    site.Serve("/p3_310x310.png", PictureBytes("three"));
    site.Serve("/p4_310x310.JPG_q9.JPG", PictureBytes("four"));
}

TEST(MainPicturesTest, EveryThumbnailIsStartedNumberedAndListed)
{
    TItemSite site;
    ServePictures(site);
    TItemRun run;
    run.Run(site.ItemUrl());

    const std::string folder = run.Save() + "Item_1234_宝贝主图/";
    // The four lines logged before any picture line; the per-picture lines start at index 4.
    TLines expectedLines = {"正在读取链接...", "读取链接成功.", "宝贝ID:1234, 宝贝名称:",
                            "准备下载图片..."};
    std::string expectedList;
    for (size_t i = 0; i < kAddresses.size(); ++i) {
        // The fifth thumbnail has no address, so its line starts with " --> " and its list entry
        // with "=".
        const std::string address = kAddresses[i].empty() ? "" : site.Origin() + kAddresses[i];
        // Files are numbered by thumbnail position from 1 and always end in .jpg, even for the png
        // thumbnail.
        const std::string file = "1234_" + std::to_string(i + 1) + ".jpg";
        expectedLines.push_back(address + " --> " + file + " 下载中...");
        // List entries end with CRLF and pair the address with the full saved path.
        expectedList += address + "=" + folder + file + "\r\n";
    }
    // The count includes the fifth thumbnail, though it has no address and gives no file.
    expectedLines.push_back("共有 6 张宝贝主图正在下载中...");
    expectedLines.push_back("没有分析到宝贝描述链接.");

    EXPECT_EQ(run.Lines(), expectedLines);
    EXPECT_EQ(ReadBytes(folder + "mainpiclist.txt"), expectedList);
    EXPECT_EQ(run.PicTotal(), 6);
    const TLines bodies = {"one", "two", "three", "four", "", "one"};
    for (size_t i = 0; i < bodies.size(); ++i) {
        const std::string file = folder + "1234_" + std::to_string(i + 1) + ".jpg";
        SCOPED_TRACE(file);
        // The fifth file must not exist; each of the others holds the bytes of its address.
        EXPECT_EQ(IsFile(file), !bodies[i].empty());
        EXPECT_EQ(ReadBytes(file), bodies[i].empty() ? "" : PictureBytes(bodies[i]));
    }
}

TEST(MainPicturesTest, NoClobberKeepsAnExistingFileAndCountsOnlyWhatStarted)
{
    TItemSite site;
    ServePictures(site);
    TItemRun run;
    const std::string folder = run.Save() + "Item_1234_宝贝主图/";
    // The folder is made first so the existing file can be placed where the second picture goes.
    std::filesystem::create_directories(folder);
    WriteBytes(folder + "1234_2.jpg", "kept");
    run.Run(site.ItemUrl(), true);

    const TLines lines = run.Lines();
    // 4 opening lines, 6 picture lines and 2 closing lines; the skipped picture still has its own
    // line, at index 5.
    ASSERT_EQ(lines.size(), 4u + 6u + 2u);
    EXPECT_EQ(lines[5], site.Origin() + "/p2.jpg --> 1234_2.jpg 已存在，跳过");
    EXPECT_EQ(lines[6], site.Origin() + "/p3_310x310.png --> 1234_3.jpg 下载中...");
    // Only the five pictures actually started are counted, not the skipped one.
    EXPECT_EQ(lines[10], "共有 5 张宝贝主图正在下载中...");
    EXPECT_EQ(run.PicTotal(), 5);
    EXPECT_EQ(ReadBytes(folder + "1234_2.jpg"), "kept");
    EXPECT_EQ(ReadBytes(folder + "1234_3.jpg"), PictureBytes("three"));
    // The skipped picture is left out of the list file.
    EXPECT_EQ(ReadBytes(folder + "mainpiclist.txt").find("p2.jpg"), std::string::npos);
}

TEST(MainPicturesTest, AListThatCannotBeWrittenIsReportedAndTheDescriptionStillRead)
{
    TItemSite site;
    ServePictures(site);
    // Replaces the item page with one whose script names a description page on the same server.
    site.Serve(ItemTarget(), "<script>var d='{O}/desc/item.htm';</script>" + kThumbnails);
    site.Serve("/desc/item.htm", "");
    TSettings settings = FastTestSettings();
    settings.DescPrefix = site.Origin();
    TItemRun run(settings);
    // A folder where the list file belongs makes writing the list fail.
    std::filesystem::create_directories(run.Save() + "Item_1234_宝贝主图/mainpiclist.txt");
    run.Run(site.ItemUrl());

    const TLines lines = run.Lines();
    ASSERT_GE(lines.size(), 4u + 6u + 2u);
    // Index 9 is the last of the six picture lines, so the write error comes right after them and
    // before the count.
    EXPECT_EQ(lines[9], site.Origin() + "/p1_310x310.jpg --> 1234_6.jpg 下载中...");
    EXPECT_EQ(lines[10], "写入列表文件出错：" + run.Save()
                             + "Item_1234_宝贝主图/mainpiclist.txt: Is a directory");
    EXPECT_EQ(lines[11], "共有 6 张宝贝主图正在下载中...");
    EXPECT_EQ(run.PicTotal(), 6);
    EXPECT_FALSE(run.Engine().LastRun()->Result().PageRead);
    const TLines targets = site.Targets();
    // The list failure does not stop the description page from being requested, exactly once.
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "/desc/item.htm"), 1);
}

}  // namespace
