/*
 * Tests the item page's description pictures with the ItemRunKit site and run. The site serves an
 * item page whose script names the description address and whose hidden input gives item id 55,
 * then the description HTML, then one picture per expected address. After the run, the tests check
 * the log, the files 55_desc_N.jpg and descpiclist.txt in the Item_55_描述图片 folder, PicTotal, and
 * which addresses the site was asked for.
 */
#include "ItemRunKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

const std::string kDescTarget = "/desc/item.htm";

const std::string kDescription =
    "<p><img src=\"{O}/d1.jpg\" alt=\"a b\"></p>\n"
    "<img alt='x' src='{O}/d2.jpg' width=3>\n"
    "<img src={O}/d3.jpg width=750 height=20>\n"
    "<img src={O}/d4.jpg>\n"
    "<img src=\"\"><img src=\"http://\"><img alt=\"no source\">\n"
    "<table background=\"{O}/d5.jpg\"><tr><td>\n"
    "<img src=\"{O}/d6.jpg\" background=\"{O}/d7.jpg\">\n"
    "<td BACKGROUND=\"{O}/d8.jpg\">\n"
    "<img src=\"{O}/D1.JPG\"><img src=\"{O}/d1.jpg\">\n"
    "<img src=\"pics/d9.jpg\">\n";

// Addresses started, in their order: capitals make another picture, as on image hosts.
const TLines kStarted = {"/d1.jpg", "/d2.jpg", "/d3.jpg", "/d4.jpg",
                         "/d5.jpg", "/d7.jpg", "/D1.JPG", "/desc/pics/d9.jpg"};

// Every kStarted address is served with a body derived from its own path, so each saved file can
// be matched to the address it came from.
void ServeDescription(TItemSite& site)
{
    site.Serve(ItemTarget(), "<script>var d='{O}" + kDescTarget + "';</script>"
                             "<input type=\"hidden\" name=\"item_id\" value=\"55\" />");
    site.Serve(kDescTarget, kDescription);
    for (const std::string& target : kStarted)
        site.Serve(target, PictureBytes("body of " + target));
}

TSettings DescriptionSettings(const TItemSite& site)
{
    TSettings settings = FastTestSettings();
    // DescPrefix is set to the test site's origin.
    settings.DescPrefix = site.Origin();
    return settings;
}

TEST(DescPicturesTest, EachDistinctPictureIsStartedOnceWithoutGaps)
{
    TItemSite site;
    ServeDescription(site);
    TItemRun run(DescriptionSettings(site));
    run.Run(site.ItemUrl());

    const std::string folder = run.Save() + "Item_55_描述图片/";
    TLines expectedLines = {"正在读取链接...", "读取链接成功.", "宝贝ID:55, 宝贝名称:",
                            "准备下载图片...", "共有 0 张宝贝主图正在下载中...",
                            "正在读取宝贝描述...", "读取宝贝描述成功,正在下载宝贝描述图片..."};
    std::string expectedList;
    for (size_t i = 0; i < kStarted.size(); ++i) {
        const std::string address = site.Origin() + kStarted[i];
        // Files are numbered from 1 in start order with no gaps, although some references were
        // skipped or repeated.
        const std::string file = "55_desc_" + std::to_string(i + 1) + ".jpg";
        expectedLines.push_back(address + " --> " + file + " 下载中...");
        // Each list entry is address=path, ended by CRLF.
        expectedList += address + "=" + folder + file + "\r\n";
        EXPECT_EQ(ReadBytes(folder + file), PictureBytes("body of " + kStarted[i]));
    }
    expectedLines.push_back("共有 8 张描述图片正在下载中...");

    EXPECT_EQ(run.Lines(), expectedLines);
    EXPECT_EQ(ReadBytes(folder + "descpiclist.txt"), expectedList);
    EXPECT_EQ(run.PicTotal(), 8);
    // Eight pictures give no ninth file.
    EXPECT_FALSE(IsFile(folder + "55_desc_9.jpg"));
    const TLines targets = site.Targets();
    // d6 and d8 were never requested, and d1.jpg was requested once despite its two references.
    for (const char* skipped : {"/d6.jpg", "/d8.jpg"})
        EXPECT_EQ(std::count(targets.begin(), targets.end(), skipped), 0) << skipped;
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "/d1.jpg"), 1);
}

TEST(DescPicturesTest, AListThatCannotBeWrittenIsReportedWithItsReason)
{
    TItemSite site;
    ServeDescription(site);
    TItemRun run(DescriptionSettings(site));
    // A folder where the list file belongs makes writing the list fail.
    std::filesystem::create_directories(run.Save() + "Item_55_描述图片/descpiclist.txt");
    run.Run(site.ItemUrl());

    const TLines lines = run.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "共有 8 张描述图片正在下载中...");
    // The error line carries the list path and the file system's reason.
    EXPECT_EQ(lines.back(), "写入列表文件出错：" + run.Save()
                                + "Item_55_描述图片/descpiclist.txt: Is a directory");
    // A list that cannot be written marks the page as not read, yet the eight pictures still
    // started.
    EXPECT_FALSE(run.Engine().LastRun()->Result().PageRead);
    EXPECT_EQ(run.PicTotal(), 8);
}

}  // namespace
