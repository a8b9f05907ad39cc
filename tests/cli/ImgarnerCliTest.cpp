// The built imgarner-cli against a local HTTP server: exit status, log, files, messages.
#include "CliProcess.h"
#include "TempFolder.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <regex>
#include <unistd.h>

namespace {

// Messages are compared exactly with stderr, spaces and punctuation included.
const std::string kNoAddress = "请先输入正确的网页地址: no address\n";
const std::string kBadScheme = "请先输入正确的网页地址: only http:// and https:// addresses\n";
const std::string kFolderFailed = "创建保存目录失败,请检查。 ";
const std::string kFinished = "全部下载完成，请到保存目录下查看。";
// The length is given because the literal holds a NUL; these ten bytes are b.png's content.
const std::string kPng("\x89PNG\r\n\x1a\n\0\x01", 10);

std::string Picture(const std::string& name)
{
    return PictureBytes("picture " + name + std::string("\0\xff", 2));
}

// page.html names a.jpg twice, b.png relatively in upper-case tag and attribute with single
// quotes, and c.gif through a background attribute. gallery.html has an og:image, a link wrapped
// around an img, and a link to a film.
std::map<std::string, TScriptedResponse> Routes()
{
    return {
        {"/page.html", TScriptedResponse::Ok(
                           "<html><body><img src=\"/pics/a.jpg\">"
                           "<IMG SRC='b.png' alt=x><div background=\"/pics/c.gif\"></div>"
                           "<img src=\"/pics/a.jpg\"></body></html>")},
        {"/empty.html", TScriptedResponse::Ok("<html><body>no pictures</body></html>")},
        {"/mixed.html", TScriptedResponse::Ok("<img src=\"/pics/a.jpg\"><img src=\"/lost.jpg\">")},
        {"/gallery.html",
         TScriptedResponse::Ok("<meta property=\"og:image\" content=\"/b.png\">"
                               "<a href=\"/pics/c.gif\"><img src=\"/pics/a.jpg\"></a>"
                               "<a href=\"/film.mp4\">film</a>")},
        {"/pics/a.jpg", TScriptedResponse::Ok(Picture("a"), "image/jpeg")},
        {"/b.png", TScriptedResponse::Ok(kPng, "image/png")},
        {"/pics/c.gif", TScriptedResponse::Ok(Picture("c"), "image/gif")},
    };
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that itself contains `from` is
    // not replaced again.
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ImgarnerCli : public ::testing::Test {
protected:
    // Fills in {origin} and {temp} in every argument.
    TCliResult Run(const std::vector<std::string>& args)
    {
        // Placeholders are filled in every argument, and the run's working folder is temp, so
        // relative folders land there.
        std::vector<std::string> filled;
        for (const std::string& arg : args)
            filled.push_back(
                Replace(Replace(arg, "{origin}", server.Origin()), "{temp}", temp.Path()));
        return RunCli(filled, temp.Path());
    }
    std::string Out(const std::string& name) const { return temp / ("out/" + name); }

    TTestHttpServer server{Routes()};
    TTempFolder temp;
};

TEST_F(ImgarnerCli, RefusesBadInputAndStartsNothing)
{
    const std::string usage = "Usage: imgarner-cli [OPTION]... URL... [FOLDER]\n"
                              "Try 'imgarner-cli --help' for more information.\n";
    // Every case must exit with 2, print exactly its message and nothing on stdout, and leave temp
    // holding only file.txt and locked. "empty list" reads file.txt, whose one line "keep" has no
    // scheme.
    struct TCase {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"blank url", {" \t ", "{temp}/out"}, kNoAddress},
        {"empty url", {"", "{temp}/out"}, kNoAddress},
        {"no scheme", {"127.0.0.1/page.html", "{temp}/out"}, kBadScheme},
        {"other scheme", {"ftp://127.0.0.1/page.html", "{temp}/out"}, kBadScheme},
        {"text without an address", {"see 127.0.0.1/page.html", "{temp}/out"}, kBadScheme},
        {"folder under a file", {"{origin}/page.html", "{temp}/file.txt/out"},
         kFolderFailed + "{temp}/file.txt/out: Not a directory\n"},
        {"folder is a file", {"{origin}/page.html", "file.txt"},
         kFolderFailed + "{temp}/file.txt: Not a directory\n"},
        {"folder in a locked folder", {"{origin}/page.html", "locked/a/b"},
         kFolderFailed + "{temp}/locked/a: Permission denied\n"},
        {"empty folder", {"{origin}/page.html", ""}, kFolderFailed + "no folder\n"},
        {"empty output dir", {"--output-dir=", "{origin}/page.html"},
         kFolderFailed + "no folder\n"},
        {"no arguments", {}, "imgarner-cli: no address\n" + usage},
        {"missing cookie file", {"--load-cookies=none.txt", "{origin}/page.html", "{temp}/out"},
         "imgarner-cli: none.txt: No such file or directory\n"},
        {"missing list", {"-i", "none.txt", "{temp}/out"},
         "imgarner-cli: none.txt: No such file or directory\n"},
        {"empty list", {"-i", "file.txt", "{temp}/out"}, kBadScheme},
        {"report in a missing folder",
         {"--report", "{temp}/none/report.jsonl", "{origin}/page.html", "{temp}"},
         "imgarner-cli: cannot write the report: {temp}/none/report.jsonl: "
         "No such file or directory\n"},
        {"address as the folder", {"-o", "{origin}/x", "{origin}/page.html"},
         "imgarner-cli: '{origin}/x' is an address, not a folder\n" + usage},
        {"three arguments", {"{origin}/page.html", "{temp}/a", "{temp}/b"},
         "imgarner-cli: too many arguments\n" + usage},
        {"unknown option", {"{origin}/page.html", "--fast"},
         "imgarner-cli: unknown option '--fast'\n" + usage},
        {"option without its value", {"{origin}/page.html", "-o"},
         "imgarner-cli: option '-o' needs a value\n" + usage},
    };
    WriteBytes(temp / "file.txt", "keep");
    std::filesystem::create_directory(temp / "locked");
    // locked keeps read and search rights but not write, so creating locked/a inside it fails with
    // "Permission denied".
    std::filesystem::permissions(temp / "locked", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_exec);
    const bool asRoot = geteuid() == 0;
    for (const TCase& c : cases) {
        if (asRoot && std::string(c.name) == "folder in a locked folder")
            continue;  // root makes folders anywhere
        const TCliResult result = Run(c.args);
        EXPECT_EQ(result.status, 2) << c.name;
        const std::string err = Replace(c.err, "{origin}", server.Origin());
        EXPECT_EQ(result.err, Replace(err, "{temp}", temp.Path())) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        // Checked after every case, so no refused run may leave a folder behind.
        EXPECT_EQ(temp.Tree(), (std::vector<std::string>{"file.txt", "locked"})) << c.name;
    }
    EXPECT_EQ(ReadBytes(temp / "file.txt"), "keep");
    // No refused run ever sent a request.
    EXPECT_TRUE(server.Requests().empty());
}

// A shell user's folders: relative to the working folder, "." and ".." by name; the scheme
// in any case; the folder as an option.
TEST_F(ImgarnerCli, TakesFoldersAndAddressesAsAShellUserMeansThem)
{
    // The scheme is written in mixed case and must still be accepted.
    const std::string shouting = Replace(server.Origin(), "http://", "HtTp://");
    // "./x/../y/z/" must resolve to y/z without x ever being created. "--" ends the options, so
    // the address after it is taken as an address.
    struct TCase {
        std::vector<std::string> args;
        std::string folder;
    } cases[] = {
        {{"{origin}/page.html", "pictures"}, "pictures"},
        {{"{origin}/page.html", "./x/../y/z/"}, "y/z"},
        {{shouting + "/page.html", "-o", "loud"}, "loud"},
        {{"--output-dir={temp}/abs", "--", "{origin}/page.html"}, "abs"},
    };
    for (const TCase& c : cases) {
        const TCliResult result = Run(c.args);
        EXPECT_EQ(result.status, 0) << c.folder << "\n" << result.err;
        EXPECT_EQ(ReadBytes(temp / (c.folder + "/b.png")), kPng) << c.folder;
        EXPECT_TRUE(std::filesystem::is_regular_file(temp / (c.folder + "/piclist.txt")))
            << c.folder;
    }
    // The folder path is resolved before any folder is made, so x never existed.
    EXPECT_FALSE(std::filesystem::exists(temp / "x"));
}

TEST_F(ImgarnerCli, HelpAndVersionStartNothing)
{
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"{origin}/page.html", "-h"}}) {
        const TCliResult result = Run(args);
        EXPECT_EQ(result.status, 0) << args[0];
        EXPECT_EQ(result.out.rfind("Usage: imgarner-cli [OPTION]... URL... [FOLDER]\n", 0), 0u)
            << args[0];
        // The help text lists the exit statuses 0 to 3 and 130, each on its own indented line.
        for (const char* status : {"\n    0  ", "\n    1  ", "\n    2  ", "\n    3  ", "\n  130  "})
            EXPECT_NE(result.out.find(status), std::string::npos) << args[0] << status;
        EXPECT_EQ(result.err, "") << args[0];
    }
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--version"}, {"-V", "{origin}/page.html"}}) {
        const TCliResult result = Run(args);
        EXPECT_EQ(result.status, 0) << args[0];
        // The version line is the program name and a dotted number, and nothing else.
        EXPECT_TRUE(std::regex_match(result.out, std::regex("imgarner-cli [0-9]+\\.[0-9.]+\n")))
            << result.out;
    }
    EXPECT_TRUE(temp.Tree().empty());
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ImgarnerCli, SavesEveryPictureOfAPage)
{
    // Spaces and a tab around the address are trimmed, and the nested folder out/deep is created
    // with its parent.
    const TCliResult result = Run({"  {origin}/page.html \t", "{temp}/out/deep"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "已保存 3 张图片，失败 0 张\n");
    const std::string origin = server.Origin();
    std::vector<std::string> texts = LogTexts(result.out);
    ASSERT_GE(texts.size(), 6u) << result.out;
    // The first five lines come in a fixed order: page read, the three pictures in page order,
    // then the count. a.jpg appears once although the page names it twice.
    const std::vector<std::string> head(texts.begin(), texts.begin() + 5);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "正在读取链接...",
                        origin + "/pics/a.jpg --> a.jpg 下载中...",
                        origin + "/b.png --> b.png 下载中...",
                        origin + "/pics/c.gif --> c.gif 下载中...",
                        "共有 3 张图片正在下载中...",
                    }));
    // The notice comes once, when the last picture is saved, followed by the count.
    const std::vector<std::string> tail(texts.begin() + 5, texts.end());
    // The completion notice comes once, then the summary.
    EXPECT_EQ(tail, (std::vector<std::string>{kFinished, "已保存 3 张图片，失败 0 张"}));

    const std::string dir = temp / "out/deep/";
    EXPECT_EQ(ReadBytes(dir + "a.jpg"), Picture("a"));
    EXPECT_EQ(ReadBytes(dir + "b.png"), kPng);
    EXPECT_EQ(ReadBytes(dir + "c.gif"), Picture("c"));
    // The tree must hold exactly these entries, so no temporary or duplicate file may remain.
    EXPECT_EQ(temp.Tree(), (std::vector<std::string>{"out", "out/deep", "out/deep/a.jpg",
                                                     "out/deep/b.png", "out/deep/c.gif",
                                                     "out/deep/piclist.txt"}));
    // The repeated a.jpg reference costs no second request.
    EXPECT_EQ(server.CountRequests("/pics/a.jpg"), 1);
}

TEST_F(ImgarnerCli, NoClobberFetchesNoPictureThatIsThere)
{
    // With --no-clobber, an existing file of the picture's name is kept and the picture is never
    // requested.
    std::filesystem::create_directory(temp / "out");
    WriteBytes(temp / "out/b.png", "mine");

    const TCliResult result = Run({"--no-clobber", "{origin}/page.html", "out"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(Out("b.png")), "mine");
    EXPECT_EQ(ReadBytes(Out("a.jpg")), Picture("a"));
    EXPECT_EQ(server.CountRequests("/b.png"), 0);
    // The kept file is not counted as saved, so only a.jpg and c.gif make up the 2.
    EXPECT_EQ(result.err, "已保存 2 张图片，失败 0 张\n");
}

TEST_F(ImgarnerCli, NoLinkedLeavesOutWhatThePageOnlyLinksTo)
{
    // --keep-thumbnails saves all three pictures: b.png from the og:image, c.gif from the link,
    // and a.jpg from the img.
    const TCliResult linked = Run({"--keep-thumbnails", "{origin}/gallery.html", "out"});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_EQ(linked.err, "已保存 3 张图片，失败 0 张\n");
    EXPECT_EQ(ReadBytes(Out("b.png")), kPng);
    EXPECT_EQ(ReadBytes(Out("c.gif")), Picture("c"));
    const std::string origin = server.Origin();
    EXPECT_EQ(ReadBytes(Out("piclist.txt")),
              origin + "/b.png=" + Out("b.png") + "\r\n" + origin + "/pics/a.jpg=" + Out("a.jpg")
                  + "\r\n" + origin + "/pics/c.gif=" + Out("c.gif") + "\r\n");

    // One picture a thumbnail: the one its link leads to, listed under the thumbnail.
    const int thumbnailAsked = server.CountRequests("/pics/a.jpg");
    // By default a.jpg is treated as a thumbnail of c.gif. c.gif is saved in its place, and the
    // list maps a.jpg's address to the c.gif file.
    const TCliResult one = Run({"{origin}/gallery.html", "one"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.err, "已保存 2 张图片，失败 0 张\n");
    EXPECT_EQ(ReadBytes(temp / "one/c.gif"), Picture("c"));
    EXPECT_EQ(ReadBytes(temp / "one/piclist.txt"),
              origin + "/b.png=" + (temp / "one/b.png") + "\r\n" + origin
                  + "/pics/a.jpg=" + (temp / "one/c.gif") + "\r\n");
    // The thumbnail itself is not asked for again, so its request count stays where it was.
    EXPECT_EQ(server.CountRequests("/pics/a.jpg"), thumbnailAsked);
    const int shareAsked = server.CountRequests("/b.png");
    const int linkAsked = server.CountRequests("/pics/c.gif");

    // --no-linked keeps only the img. Neither the og:image nor the linked picture is requested,
    // and the film never is in any run.
    const TCliResult plain = Run({"--no-linked", "{origin}/gallery.html", "plain"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "已保存 1 张图片，失败 0 张\n");
    EXPECT_EQ(ReadBytes(temp / "plain/a.jpg"), Picture("a"));
    EXPECT_EQ(server.CountRequests("/b.png"), shareAsked);
    EXPECT_EQ(server.CountRequests("/pics/c.gif"), linkAsked);
    EXPECT_EQ(server.CountRequests("/film.mp4"), 0);
}

TEST_F(ImgarnerCli, PageWithoutPicturesGoesIntoATimeStampedFolder)
{
    // With no folder given, the run saves into a time-stamped folder under the working folder.
    const TCliResult result = Run({"{origin}/empty.html"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "已保存 0 张图片，失败 0 张\n");
    EXPECT_EQ(LogTexts(result.out), (std::vector<std::string>{
                                        "正在读取链接...",
                                        "共有 0 张图片正在下载中...",
                                        kFinished,
                                        "已保存 0 张图片，失败 0 张",
                                    }));
    const std::vector<std::string> tree = temp.Tree();
    ASSERT_EQ(tree.size(), 2u);
    // The folder name is "20" followed by twelve digits, and it holds only an empty piclist.txt.
    EXPECT_TRUE(std::regex_match(tree[0], std::regex("20[0-9]{12}"))) << tree[0];
    EXPECT_EQ(tree[1], tree[0] + "/piclist.txt");
    EXPECT_EQ(ReadBytes(temp / tree[1]), "");
}

TEST_F(ImgarnerCli, FailsWhenAPictureIsNotSaved)
{
    const TCliResult result = Run({"{origin}/mixed.html", "{temp}/out"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "已保存 1 张图片，失败 1 张\n");
    const std::string origin = server.Origin();
    std::vector<std::string> texts = LogTexts(result.out);
    // The failed picture's line comes whenever its last attempt fails.
    const std::string failure = origin + "/lost.jpg 下载失败：HTTP/1.1 404 Not Found";
    // The failure line's position depends on when the last attempt fails, so it is found and taken
    // out before the remaining lines are compared in order.
    const auto failed = std::find(texts.begin(), texts.end(), failure);
    ASSERT_NE(failed, texts.end()) << result.out;
    texts.erase(failed);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "正在读取链接...",
                         origin + "/pics/a.jpg --> a.jpg 下载中...",
                         origin + "/lost.jpg --> lost.jpg 下载中...",
                         "共有 2 张图片正在下载中...",
                         kFinished,
                         "已保存 1 张图片，失败 1 张",
                     }));
    EXPECT_EQ(ReadBytes(Out("a.jpg")), Picture("a"));
    EXPECT_FALSE(std::filesystem::exists(Out("lost.jpg")));
    // A missing picture is asked for once: asking again would not bring it.
    EXPECT_EQ(server.CountRequests("/lost.jpg"), 1);
}

// Nothing lost is no success when the page was not read or its list not written.
TEST_F(ImgarnerCli, FailsWhenThePageIsNotReadInFull)
{
    // Both cases must end with status 3 and the incomplete-page summary, even though no picture
    // was lost.
    struct TCase {
        const char* name;
        std::string target;
        std::vector<std::string> texts;
    } cases[] = {
        {"page missing", "/gone.html",
         {"正在读取链接...", "读取链接出错：HTTP/1.1 404 Not Found", kFinished,
          "网页未能完整读取，已保存 0 张图片，失败 0 张"}},
        {"list not writable", "/empty.html",
         {"正在读取链接...", "共有 0 张图片正在下载中...", "{list}", kFinished,
          "网页未能完整读取，已保存 0 张图片，失败 0 张"}},
    };
    for (TCase& c : cases) {
        TTempFolder folder;
        // Making piclist.txt a folder means the list cannot be written. For the missing page, the
        // run fails before it ever gets to the list.
        std::filesystem::create_directory(folder / "piclist.txt");
        const TCliResult result = RunCli({server.Url(c.target), folder.Path()}, folder.Path());
        // The list message names this case's own temporary folder, so it is filled in here.
        for (std::string& text : c.texts)
            if (text == "{list}")
                text = "写入列表文件出错：" + folder.Path() + "/piclist.txt: Is a directory";

        EXPECT_EQ(result.status, 3) << c.name;
        EXPECT_EQ(result.err, "网页未能完整读取，已保存 0 张图片，失败 0 张\n") << c.name;
        EXPECT_EQ(LogTexts(result.out), c.texts) << c.name;
    }
}

}  // namespace

namespace {

// An item page whose title is in GB18030 ("测试"), two thumbnails and a description.
std::string ItemPage(const std::string& origin)
{
    // The page holds a title in GB18030, an item_id, two thumbnails with a _40x40 part in their
    // names, and a script that points to the description at desc.js.
    return "<html><input type=\"hidden\" name=\"title\" value=\"\xb2\xe2\xca\xd4\" />\n"
           "<input type=\"hidden\" name=\"item_id\" value=\"123456\" />\n"
           "<div class=\"tb-pic tb-s40\"><img src=\"" + origin + "/t/a_40x40.jpg_.webp\"></div>\n"
           "<div class=\"tb-pic tb-s40\"><img src=\"" + origin + "/t/b_40x40.jpg\"></div>\n"
           "<script>var g={\"apiItemDesc\":\"" + origin + "/desc.js\"};</script></html>";
}

std::string ItemDescription(const std::string& origin)
{
    return "var desc='<p><img src=\"" + origin + "/d/1.jpg\" width=750>"
           "<td background=" + origin + "/d/2.gif></td></p>';";
}

}  // namespace

TEST(ImgarnerCliItem, CollectsAnItemPageIntoItsTwoFolders)
{
    // The server's own origin, from the request: the test thread learns it only after the
    // server runs, and the child process in between is no ordering a race detector sees.
    TTestHttpServer server([](const TRecordedRequest& request) {
        // The origin is taken from the request's Host header, so the addresses the page names
        // point back at whatever host the client used.
        const std::string origin = "http://" + request.Header("Host");
        if (request.target == "/item.htm?id=1")
            return TScriptedResponse::Ok(ItemPage(origin));
        if (request.target == "/desc.js")
            return TScriptedResponse::Ok(ItemDescription(origin));
        // Each picture's bytes embed its request target, so a saved file shows which address was
        // actually fetched. For example, 123456_1.jpg equal to Picture("/t/a.jpg") shows that
        // /t/a.jpg was asked for.
        if (request.target.rfind("/t/", 0) == 0 || request.target.rfind("/d/", 0) == 0)
            return TScriptedResponse::Ok(Picture(request.target), "image/jpeg");
        return TScriptedResponse::NotFound();
    });
    // The item page and its pictures all at the item host.
    const TItemHostAt itemHost(server.Port());
    const std::string origin = "http://" + std::string(kItemHost);
    TTempFolder temp;

    // The item page is asked for at the item host's name, not at 127.0.0.1.
    const TCliResult result = RunCli({origin + "/item.htm?id=1", temp / "out"}, temp.Path());

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "已保存 4 张图片，失败 0 张\n");
    const std::vector<std::string> texts = LogTexts(result.out);
    ASSERT_GE(texts.size(), 13u) << result.out;
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 12),
              (std::vector<std::string>{
                  "正在读取链接...",
                  "读取链接成功.",
                  "宝贝ID:123456, 宝贝名称:测试",
                  "准备下载图片...",
                  origin + "/t/a_310x310.jpg --> 123456_1.jpg 下载中...",
                  origin + "/t/b_310x310.jpg --> 123456_2.jpg 下载中...",
                  "共有 2 张宝贝主图正在下载中...",
                  "正在读取宝贝描述...",
                  "读取宝贝描述成功,正在下载宝贝描述图片...",
                  origin + "/d/1.jpg --> 123456_desc_1.jpg 下载中...",
                  origin + "/d/2.gif --> 123456_desc_2.jpg 下载中...",
                  "共有 2 张描述图片正在下载中...",
              }));
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 12, texts.end()),
              (std::vector<std::string>{kFinished, "已保存 4 张图片，失败 0 张"}));

    // Main pictures and description pictures go into two folders named after the item id. Each
    // folder has its own list file, numbered in page order.
    const std::string mainDir = temp / "out/Item_123456_宝贝主图/";
    const std::string descDir = temp / "out/Item_123456_描述图片/";
    EXPECT_EQ(ReadBytes(mainDir + "123456_1.jpg"), Picture("/t/a.jpg"));
    EXPECT_EQ(ReadBytes(mainDir + "123456_2.jpg"), Picture("/t/b.jpg"));
    EXPECT_EQ(ReadBytes(descDir + "123456_desc_1.jpg"), Picture("/d/1.jpg"));
    EXPECT_EQ(ReadBytes(descDir + "123456_desc_2.jpg"), Picture("/d/2.gif"));
    EXPECT_EQ(ReadBytes(mainDir + "mainpiclist.txt"),
              origin + "/t/a_310x310.jpg=" + mainDir + "123456_1.jpg\r\n" +
              origin + "/t/b_310x310.jpg=" + mainDir + "123456_2.jpg\r\n");
    EXPECT_EQ(ReadBytes(descDir + "descpiclist.txt"),
              origin + "/d/1.jpg=" + descDir + "123456_desc_1.jpg\r\n" +
              origin + "/d/2.gif=" + descDir + "123456_desc_2.jpg\r\n");
}

// Without the render helper, --render is refused before anything is fetched.
TEST(ImgarnerCliRender, RefusedWithoutItsHelper)
{
    TTestHttpServer server({{"/page.html", TScriptedResponse::Ok("<img src=\"a.gif\">")}});
    TTempFolder temp;
    // An empty value means no render helper; the variable is set only around this one run so later
    // tests see the default.
    setenv("IMGARNER_TEST_RENDER_HELPER", "", 1);
    const TCliResult result = RunCli({"--render", server.Url("/page.html"), "out"}, temp.Path());
    unsetenv("IMGARNER_TEST_RENDER_HELPER");

    // --render is refused with status 2. The server saw no request and no output folder was made.
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--render needs imgarner-render"), std::string::npos) << result.err;
    EXPECT_EQ(server.Requests().size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(temp / "out"));
}
