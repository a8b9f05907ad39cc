// Item pages as the marketplace serves them today: drawn by script (read here from the DOM
// its script drew, saved from the render helper), behind a login, or of no form known.
#include "ItemRunKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TLines = std::vector<std::string>;

// The address names this number, while the rendered page's own links name other items; the run is
// expected to use this one.
const std::string kId = "756390128844";
// The fixture folder is laid out like the picture host's paths, so a file's path under it, put
// after the host segment, is also its request target.
const std::string kModel = "item-today/static/img.alicdn.com";

std::string TodayTarget()
{
    return "/item.htm?id=" + kId;
}

bool HasLine(const TLines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The entries of a list file, "address=path" a line.
TLines ListLines(const std::string& path)
{
    // Splits on "\r\n" only. "a=x\r\nb=y\r\n" gives "a=x" and "b=y" with no empty last entry, a
    // last line without "\r\n" is still taken whole, and an empty file gives no entries.
    TLines lines;
    const std::string text = ReadBytes(path);
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

TEST(ItemTodayRunTest, RenderedPageGoesIntoTheItemsFoldersAsOriginals)
{
    // The page's quoted "//img.alicdn.com/" addresses become "{O}/img.alicdn.com/", so each
    // picture is requested here with the host as its first path segment. The appended cart link
    // names item 111, which checks that the address decides the number.
    TItemSite site;
    // The model's picture server stands on the test server, its paths kept.
    // Links of the drawn page name other items; the address names this one.
    site.Serve(TodayTarget(),
               Replaced(FixtureBytes("item-pages/today-taobao-756390128844.rendered.html"),
                        "\"//img.alicdn.com/", "\"{O}/img.alicdn.com/") +
                   "<a href=\"/cart?item_id=111&amp;n=1\">x</a>");
    // Each fixture file is served as image/jpeg at "/img.alicdn.com" plus its path under kModel,
    // so every picture the page names gets an answer.
    for (const auto& entry : fs::recursive_directory_iterator(
             fs::path(IMGARNER_TEST_FIXTURES) / kModel)) {
        if (!entry.is_regular_file())
            continue;
        const std::string path = entry.path().string();
        const std::string target =
            "/img.alicdn.com" + path.substr(path.find(kModel) + kModel.size());
        site.Serve(target, TScriptedResponse::Ok(ReadBytes(path), "image/jpeg"));
    }
    TItemRun run;
    run.Run(TItemSite::AtOwnHost("/" + FastTestSettings().ItemHost + TodayTarget()));

    const TLines lines = run.Lines();
    EXPECT_TRUE(HasLine(lines, "宝贝ID:" + kId + ", 宝贝名称:云南普洱茶熟茶饼357g七子饼勐海古树茶叶礼盒装"));
    EXPECT_TRUE(HasLine(lines, "共有 7 张宝贝主图正在下载中..."));
    EXPECT_TRUE(HasLine(lines, "共有 4 张规格图片正在下载中..."));
    EXPECT_TRUE(HasLine(lines, "共有 12 张描述图片正在下载中..."));
    // PageRead marks that the run read the page, unlike the login case below.
    EXPECT_TRUE(run.Engine().Window().lastResult.PageRead);
    const struct {
        const char* folder;
        const char* list;
        std::string firstFile;
        size_t count;
    } folders[] = {
        {"_宝贝主图", "mainpiclist.txt", kId + "_1.jpg", 7},
        {"_规格图片", "skupiclist.txt", kId + "_sku_1.png", 4},
        {"_描述图片", "descpiclist.txt", kId + "_desc_1.jpg", 12},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.folder);
        const std::string folder = run.Save() + "Item_" + kId + f.folder + "/";
        const TLines list = ListLines(folder + f.list);
        ASSERT_EQ(list.size(), f.count);
        // The part after "=" is the saved file's full path, and the first entry must be the first
        // file of its folder.
        EXPECT_EQ(list[0].substr(list[0].find('=') + 1), folder + f.firstFile);
        for (const std::string& entry : list) {
            const size_t mark = entry.find('=');
            const std::string address = entry.substr(0, mark);
            SCOPED_TRACE(address);
            // Every one is an original: nothing behind its first picture extension.
            EXPECT_EQ(address.find("_.webp"), std::string::npos);
            EXPECT_EQ(address.find("_q50"), std::string::npos);
            // "/img.alicdn.com/" is 16 characters, so adding 15 keeps its last slash, and the rest
            // then joins kModel as a path.
            const std::string file = address.substr(address.find("/img.alicdn.com/") + 15);
            // Each saved file must equal, byte for byte, the fixture at the same path.
            EXPECT_EQ(ReadBytes(entry.substr(mark + 1)),
                      ReadBytes(std::string(IMGARNER_TEST_FIXTURES) + "/" + kModel + file));
        }
    }
}

TEST(ItemTodayRunTest, LoginPageIsNoItemAndTheRunIsNotRead)
{
    const std::string login = FixtureBytes("item-today/pages/login.html");
    const std::string loginTarget = "/member/login.jhtml?redirectURL=item";
    // A redirect to the login host and a login form served at the item's own address must both end
    // the run the same way. The login target is served bare, so the redirect is answered whatever
    // its host.
    const struct {
        const char* name;
        TScriptedResponse item;
    } cases[] = {
        {"sent to the login host",
         TScriptedResponse::Redirect("http://login.taobao.com" + loginTarget)},
        {"the login form on the item's address", TScriptedResponse::Ok(login)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TItemSite site;
        site.Serve(TodayTarget(), c.item);
        site.Serve(loginTarget, login);
        TItemRun run;
        run.Run(TItemSite::AtOwnHost("/" + FastTestSettings().ItemHost + TodayTarget()));

        // Only two lines are expected: once the login is recognised, nothing else is logged,
        // counted or saved.
        EXPECT_EQ(run.Lines(), (TLines{"正在读取链接...", "需要登录淘宝后才能读取此宝贝页面"}));
        EXPECT_FALSE(run.Engine().Window().lastResult.PageRead);
        EXPECT_EQ(run.PicTotal(), 0);
        EXPECT_FALSE(fs::exists(run.Save() + "Item_" + kId + "_宝贝主图"));
        EXPECT_TRUE(fs::is_empty(run.Save()));
    }
}

TEST(ItemTodayRunTest, PageOfNoKnownFormIsCollectedAsAnyPage)
{
    TItemSite site;
    // The page has one img and one CSS background url but no item form, so both pictures are
    // expected to be saved directly in Save() under their own names.
    site.Serve(TodayTarget(), "<html><body><h2>x</h2><img src=\"/p/a.jpg\">"
                              "<div style=\"background:url(/p/b.png)\"></div></body></html>");
    site.Serve("/p/a.jpg", TScriptedResponse::Ok("\xFF\xD8\xFF a", "image/jpeg"));
    // The length is given explicitly so that all 10 bytes are kept.
    const std::string png("\x89PNG\r\n\x1A\n b", 10);
    site.Serve("/p/b.png", TScriptedResponse::Ok(png, "image/png"));
    TItemRun run;
    run.Run(TItemSite::AtOwnHost("/" + FastTestSettings().ItemHost + TodayTarget()));

    const TLines lines = run.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "未能识别宝贝页面，按普通网页采集");
    EXPECT_EQ(ReadBytes(run.Save() + "a.jpg"), "\xFF\xD8\xFF a");
    EXPECT_EQ(ReadBytes(run.Save() + "b.png"), png);
    EXPECT_EQ(ListLines(run.Save() + "piclist.txt").size(), 2u);
    for (const auto& entry : fs::directory_iterator(run.Save()))
        EXPECT_NE(entry.path().filename().string().rfind("Item_", 0), 0u) << entry.path();
}

// The address box takes a share text as it was pasted: the run reads its address.
TEST(ItemTodayRunTest, SharedTextStartsTheRunOfItsAddress)
{
    TItemSite site;
    site.Serve("/p/gallery.html", "<img src=\"/p/a.jpg\">");
    site.Serve("/p/a.jpg", TScriptedResponse::Ok("\xFF\xD8\xFF a", "image/jpeg"));
    TItemRun run;
    // The address sits between other text and is ended by a space. The run must read only the
    // address, as the exact two requested targets show.
    run.Run("【淘宝】" + site.Url("/p/gallery.html") + " 「好看的图」点击链接直接打开");

    EXPECT_EQ(site.Targets(), (TLines{"/p/gallery.html", "/p/a.jpg"}));
    EXPECT_EQ(ReadBytes(run.Save() + "a.jpg"), "\xFF\xD8\xFF a");
    EXPECT_TRUE(run.Engine().Window().lastResult.PageRead);
}

// A deploy that draws its title in another element: the document's title, without the
// site's name, stands in.
TEST(ItemTodayRunTest, TitleFallsBackToTheDocumentsTitle)
{
    TItemSite site;
    std::string page = FixtureBytes("item-pages/today-taobao-756390128844.rendered.html");
    // Turning the h1 title element into a div removes the heading that the title is normally read
    // from.
    page = Replaced(page, "<h1 class=\"mainTitle--", "<div class=\"heading--");
    site.Serve(TodayTarget(), Replaced(page, "\"//img.alicdn.com/", "\"{O}/img.alicdn.com/"));
    TItemRun run;
    run.Run(TItemSite::AtOwnHost("/" + FastTestSettings().ItemHost + TodayTarget()));

    const TLines lines = run.Lines();
    EXPECT_TRUE(HasLine(lines, "宝贝ID:" + kId + ", 宝贝名称:云南普洱茶熟茶饼357g七子饼勐海古树茶叶礼盒装"));
    EXPECT_TRUE(HasLine(lines, "共有 7 张宝贝主图正在下载中..."));
}

}  // namespace
