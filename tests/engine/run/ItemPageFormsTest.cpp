/*
 * Checks the item reader against fuller page forms: a saved mall page, a later marketplace page in
 * GBK with its description file, and small pages that declare their charset in different ways.
 * Each test rewrites outside addresses onto the test server, serves the page, its description and
 * its pictures, then compares the full log, the saved picture files and the requested targets.
 * Requested targets are compared sorted, so only which targets were fetched matters, not their
 * order.
 */
#include "ItemRunKit.h"
#include "display/DisplayText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

std::string IdLine(const std::string& id, const std::string& title)
{
    return "宝贝ID:" + id + ", 宝贝名称:" + title;
}

// Sorts a copy of the lines, for checks where the order of requests is not part of what is tested.
TLines Sorted(TLines lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The saved mall page of 2014: UTF-8 with a byte order mark, yet declaring gbk.
const std::string kMallPage = "item-pages/02-tmall-36976652258.html";
// It is served under "/host/rest", the form TItemSite answers when the bare target has no page, so
// AtOwnHost of it reaches the page with its own host.
const std::string kMallTarget = "/detail.tmall.com/item.htm?id=36976652258";
const std::string kMallTitle = "Apple/苹果 iMac 27 英寸 3.4GHz";
// Routes are looked up by exact target, so this must match the description request the engine
// sends, character for character.
const std::string kMallDescTarget =
    "/dsc.taobaocdn.com/i8/361/760/36976652258/TB12DxJFVXXXXbNXpXX8qtpFXXX.desc%7Cvar%5Edesc"
    "%3Bsign%5E21c9ebfb3a2d739b423090556453282b%3Blang%5Egbk%3Bt%5E1404807726";
// The large picture behind each of its three thumbnails, in their order.
const TLines kMallPictures = {
    "/gi4.md.alicdn.com/bao/uploaded/i4/TB1dJRLFVXXXXaSXXXXXXXXXXXX_!!0-item_pic.jpg",
    "/gi3.md.alicdn.com/imgextra/i3/1917047079/T2S4aMXDpaXXXXXXXX_!!1917047079.jpg",
    "/gi4.md.alicdn.com/imgextra/i4/1917047079/T2dzVEXbxOXXXXXXXX_!!1917047079.jpg",
};
// Its description is not saved with it; this one is written as the description server wrote.
const std::string kMallDescription =
    "var desc='<P><IMG align=middle src=\"http://img01.taobaocdn.com/imgextra/i1/1917047079/"
    "T2a.jpg\"></P>\\r\\n<P><IMG src=\"http://img02.taobaocdn.com/imgextra/i2/1917047079/"
    "T2b.jpg\"></P>';";
const TLines kMallDescPictures = {"/img01.taobaocdn.com/imgextra/i1/1917047079/T2a.jpg",
                                  "/img02.taobaocdn.com/imgextra/i2/1917047079/T2b.jpg"};

// Settings whose description server is the test server's stand-in for the real one.
TSettings MallSettings(const TItemSite& site)
{
    TSettings settings = FastTestSettings();
    // PointedAtTestServer turns the page's description host into a path under the origin, so both
    // prefixes must be rewritten the same way to still match it.
    settings.DescPrefix = site.Origin() + "/dsc.taobaocdn.com";
    settings.DescShortPrefix = site.Origin() + "/dsc";
    return settings;
}

TEST(ItemPageFormsTest, SavedMallPageGivesItsNumberTitleThumbnailsAndDescription)
{
    TItemSite site;
    // PointedAtTestServer leaves "{O}" in place and Serve then fills in the origin, so every
    // outside address in the page becomes a path on this server.
    site.Serve(kMallTarget, PointedAtTestServer(FixtureBytes(kMallPage)));
    site.Serve(kMallDescTarget, PointedAtTestServer(kMallDescription));
    for (const std::string& target : kMallPictures)
        site.Serve(target, PictureBytes("large " + target));
    for (const std::string& target : kMallDescPictures)
        site.Serve(target, PictureBytes("desc " + target));
    TItemRun run(MallSettings(site));
    run.Run(TItemSite::AtOwnHost(kMallTarget));

    const std::string id = "36976652258";
    const std::string mainFolder = run.Save() + "Item_" + id + "_宝贝主图/";
    const std::string descFolder = run.Save() + "Item_" + id + "_描述图片/";
    TLines expected = {"正在读取链接...", "读取链接成功.", IdLine(id, kMallTitle),
                       "准备下载图片..."};
    for (size_t i = 0; i < kMallPictures.size(); ++i) {
        // Main pictures are numbered from 1 in page order, so the first is "36976652258_1.jpg";
        // description pictures put "_desc_" before their index.
        const std::string file = id + "_" + std::to_string(i + 1) + ".jpg";
        expected.push_back(site.Origin() + kMallPictures[i] + " --> " + file + " 下载中...");
        EXPECT_EQ(ReadBytes(mainFolder + file), PictureBytes("large " + kMallPictures[i]));
    }
    expected.insert(expected.end(), {"共有 3 张宝贝主图正在下载中...", "正在读取宝贝描述...",
                                     "读取宝贝描述成功,正在下载宝贝描述图片..."});
    for (size_t i = 0; i < kMallDescPictures.size(); ++i) {
        const std::string file = id + "_desc_" + std::to_string(i + 1) + ".jpg";
        expected.push_back(site.Origin() + kMallDescPictures[i] + " --> " + file + " 下载中...");
        EXPECT_EQ(ReadBytes(descFolder + file), PictureBytes("desc " + kMallDescPictures[i]));
    }
    expected.push_back("共有 2 张描述图片正在下载中...");
    EXPECT_EQ(run.Lines(), expected);
    // DisplayText is expected to leave the already converted line unchanged.
    EXPECT_EQ(DisplayText(run.Lines()[2]), IdLine(id, kMallTitle));
    // Three main pictures and two description pictures make the total of 5.
    EXPECT_EQ(run.PicTotal(), 5);

    TLines fetched = {kMallTarget, kMallDescTarget};
    fetched.insert(fetched.end(), kMallPictures.begin(), kMallPictures.end());
    fetched.insert(fetched.end(), kMallDescPictures.begin(), kMallDescPictures.end());
    EXPECT_EQ(Sorted(site.Targets()), Sorted(fetched));
}

TEST(ItemPageFormsTest, SavedMallPageNamesItsItemWhereverTheNumberAndTitleStand)
{
    // The same number and title are expected in every case: with or without the number in the
    // address, without the hidden title, and without the h1 headings as well (they become h2).
    const struct {
        const char* name;
        std::string target;
        TLines replaced;  // pairs of texts: what the page holds, what it holds instead
    } cases[] = {
        {"as saved", kMallTarget, {}},
        {"address without the number", "/detail.tmall.com/item.htm", {}},
        {"no hidden title", kMallTarget, {"name=\"title\"", "name=\"x_title\""}},
        {"no hidden title, no heading", kMallTarget,
         {"name=\"title\"", "name=\"x_title\"", "<h1", "<h2", "</h1>", "</h2>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string page = FixtureBytes(kMallPage);
        // Pairs are applied in order, one pair at a time; an odd last entry has no partner and is
        // skipped.
        for (size_t i = 0; i + 1 < c.replaced.size(); i += 2)
            page = Replaced(page, c.replaced[i], c.replaced[i + 1]);
        TItemSite site;
        site.Serve(c.target, PointedAtTestServer(page));
        TItemRun run(MallSettings(site));
        run.Run(TItemSite::AtOwnHost(c.target));
        ASSERT_GE(run.Lines().size(), 3u);
        EXPECT_EQ(run.Lines()[2], IdLine("36976652258", kMallTitle));
        EXPECT_TRUE(IsFile(run.Save() + "Item_36976652258_宝贝主图/mainpiclist.txt"));
    }
}

// A marketplace page of the later kind, in GBK: thumbnails in <ul id="J_UlThumb"> with
// data-src and protocol-relative _50x50 / _60x60q90 / .webp sizes, the number in g_config
// only, a descUrl chosen by scheme, a description served as var desc='...';, and the
// description inline in the page as well.
const std::string kLaterPage = "item-pages/2018-style-taobao-gbk.html";
const std::string kLaterDesc = "item-pages/2018-style-taobao-gbk.desc.js";
const std::string kLaterTarget = "/item.taobao.com/item.htm?spm=a1z10.1-c.w4004.1";
const std::string kLaterDescTarget = "/dscnew.taobao.com/i3/520/000/520000000001/desc.js";
const std::string kPictures = "/img.alicdn.com/imgextra/";

// The two cases differ only in whether the description file is served. When it answers 404, the
// run must log that and fall back to the description inline in the page, which names two of the
// three description pictures.
TEST(ItemPageFormsTest, LaterMarketplacePageGivesEveryNewForm)
{
    const struct {
        const char* name;
        bool descriptionServed;
        TLines descLines;     // the log lines between the main pictures and the description's
        TLines descPictures;  // in their order
    } cases[] = {
        {"description fetched", true,
         {"正在读取宝贝描述...", "读取宝贝描述成功,正在下载宝贝描述图片..."},
         {"i4/70000001/TB2d.jpg", "i4/70000001/TB2e.jpg", "i4/70000001/TB2f.gif"}},
        {"description address fails", false,
         {"正在读取宝贝描述...", "读取描述出错：HTTP/1.1 404 Not Found",
          "改用页面内的宝贝描述,正在下载宝贝描述图片..."},
         {"i4/70000001/TB2d.jpg", "i4/70000001/TB2e.jpg"}},
    };
    // A .png main picture is still saved under a .jpg name: "i2/70000001/TB1b.png" becomes
    // "520000000001_2.jpg".
    const TLines mainPictures = {"i1/70000001/TB1a.jpg", "i2/70000001/TB1b.png",
                                 "i3/70000001/TB1c.jpg"};
    const std::string id = "520000000001";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TItemSite site;
        site.Serve(kLaterTarget, PointedAtTestServer(FixtureBytes(kLaterPage)));
        if (c.descriptionServed)
            site.Serve(kLaterDescTarget, PointedAtTestServer(FixtureBytes(kLaterDesc)));
        // Looping over pointers serves both lists in one loop without copying them.
        for (const TLines* pictures : {&mainPictures, &c.descPictures})
            for (const std::string& picture : *pictures)
                site.Serve(kPictures + picture, PictureBytes(picture));
        // No prefixes are overridden here, yet the description target is still expected to be
        // requested.
        TItemRun run;
        run.Run(TItemSite::AtOwnHost(kLaterTarget));

        const std::string mainFolder = run.Save() + "Item_" + id + "_宝贝主图/";
        const std::string descFolder = run.Save() + "Item_" + id + "_描述图片/";
        TLines expected = {"正在读取链接...", "读取链接成功.", IdLine(id, "2014 女装 连衣裙"),
                           "准备下载图片..."};
        // The description target is expected among the requests in both cases, since a failed
        // fetch still asks for it.
        TLines fetched = {kLaterTarget, kLaterDescTarget};
        for (size_t i = 0; i < mainPictures.size(); ++i) {
            const std::string file = id + "_" + std::to_string(i + 1) + ".jpg";
            const std::string target = kPictures + mainPictures[i];
            expected.push_back(site.Origin() + target + " --> " + file + " 下载中...");
            EXPECT_EQ(ReadBytes(mainFolder + file), PictureBytes(mainPictures[i]));
            fetched.push_back(target);
        }
        expected.push_back("共有 3 张宝贝主图正在下载中...");
        expected.insert(expected.end(), c.descLines.begin(), c.descLines.end());
        for (size_t i = 0; i < c.descPictures.size(); ++i) {
            // Description pictures are named .jpg as well, so the third one, a .gif, becomes
            // "520000000001_desc_3.jpg".
            const std::string file = id + "_desc_" + std::to_string(i + 1) + ".jpg";
            const std::string target = kPictures + c.descPictures[i];
            expected.push_back(site.Origin() + target + " --> " + file + " 下载中...");
            EXPECT_EQ(ReadBytes(descFolder + file), PictureBytes(c.descPictures[i]));
            fetched.push_back(target);
        }
        // The count follows the case: 3 when the description is fetched, 2 when the inline copy is
        // used.
        expected.push_back("共有 " + std::to_string(c.descPictures.size()) +
                           " 张描述图片正在下载中...");
        EXPECT_EQ(run.Lines(), expected);
        EXPECT_EQ(Sorted(site.Targets()), Sorted(fetched));
    }
}

std::string HiddenFields(const std::string& title)
{
    // The number is fixed at 9, so only the title varies between cases.
    return "<input type=\"hidden\" name=\"item_id\" value=\"9\" />\n"
           "<input type=\"hidden\" name=\"title\" value=\"" + title + "\" />\n";
}

TEST(ItemPageFormsTest, TitleIsReadInThePagesCharset)
{
    // These are kept as raw bytes so the page can declare their charset or leave it out.
    const std::string gbkTitle = "2014 \xC5\xAE\xD7\xB0 \xC1\xAC\xD2\xC2\xC8\xB9";
    const std::string gbkSuffix = "-\xCC\xD4\xB1\xA6\xCD\xF8";  // "-淘宝网"
    // Each case declares its charset by meta charset, by http-equiv, by byte order mark or not at
    // all, and names the title the log must show. A byte order mark is expected to outrank a gbk
    // meta, and a big5 page's data-title on the main-title heading to be read. The document title
    // loses its site suffix even when no charset is declared. A mall heading's inner tags are
    // dropped and its whitespace collapsed. An unknown charset leaves the bytes as they are.
    const struct {
        const char* name;
        std::string page;
        std::string title;  // as the log shows it
    } cases[] = {
        {"gbk", "<meta charset=\"gbk\">" + HiddenFields(gbkTitle), "2014 女装 连衣裙"},
        {"gb18030 in http-equiv",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=GB18030\">" +
             HiddenFields("\xD0\xC2\xBF\xEE\x94\x39\xFC\x36"),
         "新款😀"},
        {"utf-8", "<meta charset=\"utf-8\">" + HiddenFields("2014 女装 连衣裙"),
         "2014 女装 连衣裙"},
        {"byte order mark before a gbk meta",
         "\xEF\xBB\xBF<meta charset=\"gbk\">" + HiddenFields("2014 女装 连衣裙"),
         "2014 女装 连衣裙"},
        {"big5 newer heading",
         "<meta charset=big5><input type=\"hidden\" name=\"item_id\" value=\"9\" />"
         "<h3 class=\"tb-main-title\" data-title=\"\xB3\x73\xA6\xE7\xB8\xC8\">x</h3>",
         "連衣裙"},
        {"gb2312 document title without its suffix",
         "<meta http-equiv=Content-Type content=\"text/html;charset=gb2312\">"
         "<title>" + gbkTitle + gbkSuffix + "</title>" + HiddenFields(""),
         "2014 女装 连衣裙"},
        {"mall heading of a utf-8 page",
         "<meta charset=\"utf-8\"><title>x-tmall.com天猫</title>" + HiddenFields("") +
             "<div class=\"tb-detail-hd\">\n<h1 data-spm=\"1\">\n  女装 <b>新款</b>\n</h1></div>",
         "女装 新款"},
        {"undeclared gbk title without its suffix",
         "<title>" + gbkTitle + gbkSuffix + "</title>" + HiddenFields(""), gbkTitle},
        {"unknown charset keeps the bytes",
         "<meta charset=\"x-no-such-set\">" + HiddenFields(gbkTitle), gbkTitle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TItemSite site;
        site.Serve(ItemTarget(), c.page);
        TItemRun run;
        run.Run(site.ItemUrl());
        ASSERT_GE(run.Lines().size(), 3u);
        // The number is 9 in every case, so the folder check also confirms the page was read as an
        // item.
        EXPECT_EQ(run.Lines()[2], IdLine("9", c.title));
        EXPECT_TRUE(IsFolder(run.Save() + "Item_9_宝贝主图"));
    }
    // The window and the command line show a converted title as it stands.
    EXPECT_EQ(DisplayText(IdLine("9", "2014 女装 连衣裙")), IdLine("9", "2014 女装 连衣裙"));
}

}  // namespace
