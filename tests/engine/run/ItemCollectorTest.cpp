/*
 * Drives whole collection runs against a local test server to check how an item page is recognised
 * and read: its number and title, its description address, and what the log, the save folder and
 * the picture counters show. Each test builds a TItemSite, serves page bodies at request targets
 * and starts a TItemRun at an address. It then compares the reader's log lines, the files under
 * Save() and the targets the server was asked for. The helpers build the hidden input fields the
 * reader takes number and title from, and the item line the log is expected to show.
 */
#include "ItemRunKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

std::string HiddenId(const std::string& id)
{
    return "<input type=\"hidden\" name=\"item_id\" value=\"" + id + "\" />\n";
}

std::string HiddenTitle(const std::string& title)
{
    return "<input type=\"hidden\" name=\"title\" value=\"" + title + "\" />\n";
}

std::string IdLine(const std::string& id, const std::string& title)
{
    // IdLine("42", "Kettle") gives "宝贝ID:42, 宝贝名称:Kettle"; an empty number or title leaves its
    // place after the colon empty.
    return "宝贝ID:" + id + ", 宝贝名称:" + title;
}

TEST(ItemPageTest, AddressAtTheItemHostReadsTheItemPage)
{
    TItemSite site;
    site.Serve(ItemTarget(), HiddenId("42") + HiddenTitle("Kettle"));
    TItemRun run;
    // ItemUrl names the item host, and the connect overrides still lead it to this server, so the
    // page served at "/item.htm" answers as an item page.
    run.Run(site.ItemUrl());

    // The page has no picture markers and no description source, so the expected log stops after a
    // count of 0 main pictures and a line for the missing description link.
    EXPECT_EQ(run.Lines(), (TLines{"正在读取链接...", "读取链接成功.", IdLine("42", "Kettle"),
                                   "准备下载图片...", "共有 0 张宝贝主图正在下载中...",
                                   "没有分析到宝贝描述链接."}));
    // Save() ends in "/", so plain concatenation gives the path. The main-picture list is written
    // even when it is empty, while the description folder is not made at all.
    const std::string list = run.Save() + "Item_42_宝贝主图/mainpiclist.txt";
    EXPECT_TRUE(IsFile(list));
    EXPECT_EQ(ReadBytes(list), "");
    EXPECT_FALSE(IsFolder(run.Save() + "Item_42_描述图片"));
    EXPECT_EQ(run.PicTotal(), 0);
}

// The item host named in another host's path or query makes no item page.
TEST(ItemPageTest, ItemHostNamedElsewhereInTheAddressReadsAnOrdinaryPage)
{
    // The item host appears only as a path segment or a query value, and the request goes to the
    // test server's own origin, so the run must not treat the page as an item.
    const std::string item = FastTestSettings().ItemHost;
    for (const std::string& target : {"/" + item + "/item.htm", "/item.htm?from=" + item}) {
        SCOPED_TRACE(target);
        TItemSite site;
        site.Serve(target, HiddenId("42") + HiddenTitle("Kettle"));
        TItemRun run;
        run.Run(site.Url(target));

        const TLines lines = run.Lines();
        ASSERT_FALSE(lines.empty());
        // The page still holds a hidden number and title, so the missing item line shows that the
        // host check alone decided.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), IdLine("42", "Kettle")), 0);
        EXPECT_FALSE(IsFolder(run.Save() + "Item_42_宝贝主图"));
    }
}

TEST(ItemPageTest, TitleAndNumberComeFromTheirMarkers)
{
    const std::string sixty(60, 'A');
    // Each case gives a page body and the number and title the item line must show. Together they
    // expect: a hidden title of up to 60 bytes is taken whole and untrimmed; a longer or blank one
    // gives way to the trimmed h3 of the first detail-hd division; a blank first division passes
    // to the next one; a first division without an h3 gives an empty title; the markers are
    // matched in capitals too.
    const struct {
        const char* name;
        std::string page;
        std::string id;
        std::string title;
    } cases[] = {
        {"hidden title of 60 bytes", HiddenId("101") + HiddenTitle(sixty), "101", sixty},
        {"hidden title of 61 bytes", HiddenId("102") + HiddenTitle(sixty + "A") +
             "<div class=\"detail-hd\"><h3>From heading</h3></div>", "102", "From heading"},
        {"blanks around hidden title", HiddenId("103") + HiddenTitle("  Blanks around  "),
         "103", "  Blanks around  "},
        {"blank hidden title", HiddenId("104") + HiddenTitle(" \t ") +
             "<div class=\"detail-hd\"><h3> \r\n Trimmed \r\n</h3></div>", "104", "Trimmed"},
        {"blank first division", HiddenId("105") + "<div class=\"detail-hd\"> \n </div>"
             "<div class=\"tb-detail-hd\"><h3>Second</h3></div>", "105", "Second"},
        {"first division without heading", HiddenId("106") +
             "<div class=\"detail-hd\"><span>x</span></div>"
             "<div class=\"tb-detail-hd\"><h3>Unused</h3></div>", "106", ""},
        {"capital markers", HiddenId("107") + "<DIV CLASS=\"DETAIL-HD\"><H3>Caps</H3></DIV>",
         "107", "Caps"},
        {"no title, no number", "<div id=\"description\"><p>nothing here</p></div>", "", ""},
        {"number from item_id=", "<a href=\"cart?item_id=678&n=1\">x</a>", "678", ""},
        {"blank hidden number", HiddenId(" ") + "<a href=\"?item_id=5&x\">", "5", ""},
        {"item_id= without &", "<a href=\"?item_id=999\">", "", ""},
        {"number kept untrimmed", HiddenId(" 77 "), " 77 ", ""},
        {"hidden number first", HiddenId("12345") + "<a href=\"?item_id=9&\">", "12345", ""},
    };
    // The number cases expect the hidden item_id value to be kept as it stands, spaces included. A
    // blank one gives way to the first "item_id=" value in the page, which counts only when an "&"
    // closes it. A page with neither leaves the number empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TItemSite site;
        site.Serve(ItemTarget(), c.page);
        TItemRun run;
        run.Run(site.ItemUrl());
        const TLines lines = run.Lines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], IdLine(c.id, c.title));
        // An empty number still makes a folder, named "Item__宝贝主图" with nothing between the
        // underscores.
        EXPECT_TRUE(IsFolder(run.Save() + "Item_" + c.id + "_宝贝主图"));
    }
}

TEST(ItemPageTest, GbTitleReachesTheLogByteForByte)
{
    // Two-byte characters (one with "\" as its second byte), a four-byte one, a space.
    const std::string title = "\xC4\xDA\xD2\xC2 \x95\x5C\x81\x30\x89\x38";
    // No charset is declared, so the expected line holds the title's exact bytes, and none may be
    // converted, dropped or split.
    TItemSite site;
    site.Serve(ItemTarget(), HiddenId("7") + HiddenTitle(title));
    TItemRun run;
    run.Run(site.ItemUrl());
    ASSERT_GE(run.Lines().size(), 3u);
    EXPECT_EQ(run.Lines()[2], IdLine("7", title));
}

TEST(ItemPageTest, DescriptionAddressComesFromTheFirstSourceThatNamesOne)
{
    // Cases that keep the build's prefixes rely on them not matching the test server's addresses,
    // so only the other sources can name the description.
    const std::string buildPrefix = FastTestSettings().DescPrefix;
    const std::string buildShort = FastTestSettings().DescShortPrefix;
    const struct {
        const char* name;
        std::string prefix;
        std::string shortPrefix;
        std::string page;
        std::string fetched;
    } cases[] = {
        {"server prefix", "{O}", "http://127", "<script>var d='{O}/d1.htm';</script>",
         "/d1.htm"},
        {"apiItemDesc", buildPrefix, buildShort, "g={\"apiItemDesc\":\"{O}/d2.htm\",\"n\":1}",
         "/d2.htm"},
        {"short prefix", buildPrefix, "http://127", "<script>var d='{O}/d3.htm  ';</script>",
         "/d3.htm"},
        {"script source", buildPrefix, buildShort, "<script>s.src = '{O}/d4.htm';</script>",
         "/d4.htm"},
        {"prefix before apiItemDesc", "{O}", "http://127",
         "var d='{O}/d1.htm'; g={\"apiItemDesc\":\"{O}/d2.htm\"}", "/d1.htm"},
        {"blank after prefix", "{O}", "http://127",
         "var a='{O}'; g={\"apiItemDesc\":\"{O}/d2.htm\"}", "/d2.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TItemSite site;
        site.Serve(ItemTarget(), HiddenId("5") + c.page);
        // Every candidate is served, so a wrong choice would still succeed and would show only in
        // the requested targets.
        for (const char* target : {"/d1.htm", "/d2.htm", "/d3.htm", "/d4.htm"})
            site.Serve(target, "");
        TSettings settings = FastTestSettings();
        // WithOrigin turns "{O}" into the same origin text that Serve puts into the page, so the
        // prefix and the page's address agree.
        settings.DescPrefix = WithOrigin(c.prefix, site.Origin());
        settings.DescShortPrefix = c.shortPrefix;
        TItemRun run(settings);
        run.Run(site.ItemUrl());

        // Exactly the item page and one description target are requested; no other candidate may
        // be asked for.
        EXPECT_EQ(site.Targets(), (TLines{ItemTarget(), c.fetched}));
        EXPECT_EQ(run.Lines(), (TLines{"正在读取链接...", "读取链接成功.", IdLine("5", ""),
                                       "准备下载图片...", "共有 0 张宝贝主图正在下载中...",
                                       "正在读取宝贝描述...",
                                       "读取宝贝描述成功,正在下载宝贝描述图片...",
                                       "共有 0 张描述图片正在下载中..."}));
        // The empty description page still leaves an empty list file in the description folder.
        const std::string list = run.Save() + "Item_5_描述图片/descpiclist.txt";
        EXPECT_TRUE(IsFile(list));
        EXPECT_EQ(ReadBytes(list), "");
    }
}

TEST(ItemPageTest, FailedPageFetchLogsTwoLinesAndMakesNoFolder)
{
    // Nothing is served, so the item page answers 404 and the run ends after two lines with the
    // save folder left empty.
    TItemSite site;
    TItemRun run;
    run.Run(site.ItemUrl());
    EXPECT_EQ(run.Lines(),
              (TLines{"正在读取链接...", "读取链接出错：HTTP/1.1 404 Not Found"}));
    EXPECT_TRUE(std::filesystem::is_empty(run.Save()));
}

// A short link that cannot be read, or whose page names no item, ends the page unread with
// why, and nothing else is asked for.
TEST(ItemPageTest, AShortLinkLeadingToNoItemSaysWhy)
{
    const struct {
        const char* name;
        const char* target;
        bool served;
        TLines lines;
    } cases[] = {
        {"its page names no item", "/h.None", true,
         {"正在读取短链接...", "短链接没有指向宝贝页面"}},
        {"it is gone", "/h.Gone", false,
         {"正在读取短链接...", "读取链接出错：HTTP/1.1 404 Not Found"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TItemSite site;
        // The served page holds a picture but no item markers. The expected two lines and the
        // empty save folder show that it is not collected as an ordinary page either.
        if (c.served)
            site.Serve(c.target, "<html><body><img src=/a.jpg>nothing here</body></html>");
        TItemRun run;
        // The short-link host is not the test server's, but the connect overrides lead every host
        // there, and the bare target then matches.
        run.Run("http://m.tb.cn" + std::string(c.target));
        EXPECT_EQ(run.Lines(), c.lines);
        // Only the short link itself is requested, so nothing after it is fetched.
        EXPECT_EQ(site.Targets(), TLines{c.target});
        EXPECT_TRUE(std::filesystem::is_empty(run.Save()));
    }
}

TEST(ItemPageTest, FailedDescriptionFetchKeepsTheMainPictures)
{
    TItemSite site;
    // With the description prefix set to the origin, the script's "{O}/gone.htm" becomes the
    // description address. gone.htm is never served, so it answers 404.
    site.Serve(ItemTarget(), "<script>var d='{O}/gone.htm';</script>" + HiddenId("8") +
                                 "<div class=\"tb-pic tb-s40\"><img src=\"{O}/m.jpg\"></div>");
    site.Serve("/m.jpg", PictureBytes("main picture"));
    TSettings settings = FastTestSettings();
    settings.DescPrefix = site.Origin();
    TItemRun run(settings);
    run.Run(site.ItemUrl());

    // Main pictures are saved as "<number>_<index>.jpg", here "8_1.jpg".
    const std::string mainFolder = run.Save() + "Item_8_宝贝主图/";
    EXPECT_EQ(run.Lines(), (TLines{"正在读取链接...", "读取链接成功.", IdLine("8", ""),
                                   "准备下载图片...",
                                   site.Origin() + "/m.jpg --> 8_1.jpg 下载中...",
                                   "共有 1 张宝贝主图正在下载中...", "正在读取宝贝描述...",
                                   "读取描述出错：HTTP/1.1 404 Not Found"}));
    EXPECT_EQ(ReadBytes(mainFolder + "8_1.jpg"), PictureBytes("main picture"));
    // The failed description makes no description folder, yet the picture total and the done
    // counter both stay at the one main picture.
    EXPECT_FALSE(IsFolder(run.Save() + "Item_8_描述图片"));
    EXPECT_EQ(run.PicTotal(), 1);
    EXPECT_EQ(run.Engine().Counters().PicDone, 1);
}

}  // namespace
