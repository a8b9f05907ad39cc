/*
 * Tests the generic page collection end to end against a local TTestHttpServer. It covers which
 * references on a page become pictures and in what order, their file names, the piclist.txt
 * entries, the log lines, and when the completion notice shows. TGate holds picture answers until
 * the reader has ended, so their reports arrive afterwards. MaskStamps hides the 14-digit time
 * stamps that clash-avoiding names and lines carry, and AnsweringHelper writes a script that plays
 * the render helper's part.
 */
#include "engine/run/PageReader.h"

#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"
#include "platform/FileSystem.h"
#include "platform/QueueHandover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

namespace {

using namespace std::chrono;
using namespace std::string_literals;

const char* const kFinished = TRecordingWindow::kFinishedLine;
// The page sits two folders deep, so relative and ../ references resolve below the root.
const std::string kPageTarget = "/deep/dir/page.htm";

// Names and lines carry the time of the run; tests compare them with it masked.
std::string MaskStamps(const std::string& text)
{
    // Built once; any run of 14 digits is masked.
    static const std::regex stamp("[0-9]{14}");
    return std::regex_replace(text, stamp, "<stamp>");
}

std::vector<std::string> MaskStamps(std::vector<std::string> lines)
{
    for (std::string& line : lines)
        line = MaskStamps(line);
    return lines;
}

std::map<std::string, std::string> MaskedContents(const std::string& folder)
{
    std::map<std::string, std::string> masked;
    // Masking must not make two names equal, or one file would hide another: emplace failing flags
    // that.
    for (const auto& [name, bytes] : FolderContents(folder))
        EXPECT_TRUE(masked.emplace(MaskStamps(name), bytes).second) << name;
    return masked;
}

std::string PictureBody(const std::string& target)
{
    // The body holds NUL, 0xff and CRLF bytes (the s suffix keeps the NUL), so any change to saved
    // bytes shows.
    return PictureBytes("picture " + target + "\0\xff\r\n"s);
}

// Holds picture answers back until the test lets them go.
class TGate {
public:
    // call_once lets Open be called more than once without setting the promise twice.
    void Open() { std::call_once(opened_, [this] { promise_.set_value(); }); }
    // Waits at most 30 seconds, then returns whether or not the gate opened.
    void Wait() const { future_.wait_for(seconds(30)); }

private:
    std::promise<void> promise_;
    // Initialized from promise_, which is declared before it; shared so each server thread can
    // wait on it.
    std::shared_future<void> future_ = promise_.get_future().share();
    std::once_flag opened_;
};

// Serves the page and, once the gate opens, every picture of pictures.
TTestHttpServer::THandler PageServer(const std::string& page,
                                     const std::vector<std::string>& pictures, TGate& gate)
{
    // page and pictures are copied, but gate is captured by reference and must outlive the server.
    return [page, pictures, &gate](const TRecordedRequest& request) {
        if (request.target == kPageTarget)
            return TScriptedResponse::Ok(page);
        // The page answers at once; everything else waits for the gate.
        gate.Wait();
        for (const std::string& picture : pictures)
            if (request.target == picture)
                return TScriptedResponse::Ok(PictureBody(picture), "image/jpeg");
        // Targets not in pictures get 404, and only after the gate opens.
        return TScriptedResponse::NotFound();
    };
}

// Runs a reader task as the start button does; pictures answer only after it has ended.
void RunWithLatePictures(TTestEngine& run, const std::string& url, const std::string& dir,
                         TGate& gate)
{
    const auto started = run.Start(url, dir);
    // Opens the gate only once the reader has ended, so each picture's report comes after the
    // count line.
    ASSERT_TRUE(run.Ui().ServeUntil([&] { return run.Window().readerEndedCount > 0; },
                                    seconds(60)));
    gate.Open();
    ASSERT_TRUE(run.Ui().ServeUntil([&] { return started->Ended(); }, seconds(60)));
    // Also waits for the download tasks themselves to finish.
    ASSERT_TRUE(run.WaitForTasks());
}

TEST(GenericPage, CollectsEveryPictureOfAPage)
{
    // Tag and attribute capitals, any quoting and a tab before src are all accepted. An img with
    // src and background starts both, each name is cut from its path, and a name already taken
    // gets a stamp prefix. Names without a picture extension gain .gif, and a name-less folder
    // becomes just a stamp. Case-different paths are two pictures, while the repeated show.php is
    // one.
    const std::string page =
        "<html><body>\r\n"
        "<IMG SRC=\"/Caps/Big.JPG\">\r\n"
        "<img src='single.png' alt=\"x\">\r\n"
        "<img src=/unquoted.gif width=10>\r\n"
        "<table><tr><td background=\"/bg/tile.bmp\">x</td></tr></table>\r\n"
        "<img src=\"/never.jpg\" background=\"../back.jpg\">\r\n"
        "<img src=\"rel/pic.jpeg\">\r\n"
        "<img src=\"/caps/big.jpg\">\r\n"
        "<img src=\"/show.php?id=3\"><img src=\"/show.php?id=3\">\r\n"
        "<img src=\"/nodot\"><img src=\"/script.asp\">\r\n"
        "<img src=\"/old.jpg\">\r\n"
        "<img src=\"/a/same.jpg\"><img src=\"/b/same.jpg\">\r\n"
        "<img src=\"/folder/\">\r\n"
        "<img alt=\"no source\"><img\tsrc=\"/tab.jpg\">\r\n"
        "</body></html>\r\n";
    const struct {
        std::string target;
        std::string name;
    } started[] = {
        {"/Caps/Big.JPG", "Big.JPG"},
        {"/deep/dir/single.png", "single.png"},
        {"/unquoted.gif", "unquoted.gif"},
        {"/bg/tile.bmp", "tile.bmp"},
        {"/never.jpg", "never.jpg"},
        {"/deep/back.jpg", "back.jpg"},
        {"/deep/dir/rel/pic.jpeg", "pic.jpeg"},
        {"/caps/big.jpg", "big.jpg"},
        {"/show.php?id=3", "show.php.gif"},
        {"/nodot", "nodot.gif"},
        {"/script.asp", "script.asp.gif"},
        {"/old.jpg", "<stamp>_old.jpg"},
        {"/a/same.jpg", "same.jpg"},
        {"/b/same.jpg", "<stamp>_same.jpg"},
        {"/folder/", "<stamp>.gif"},
        {"/tab.jpg", "tab.jpg"},
    };
    std::vector<std::string> targets;
    for (const auto& picture : started)
        targets.push_back(picture.target);
    TGate gate;
    TTestHttpServer server(PageServer(page, targets, gate));
    TTempFolder folder;
    // A file already named old.jpg forces the stamped name for /old.jpg.
    WriteBytes(folder / "old.jpg", "earlier picture");
    TTestEngine run;

    RunWithLatePictures(run, server.Url(kPageTarget), folder.Path(), gate);

    const std::string root = server.Origin() + "/";
    std::vector<std::string> lines = {"正在读取链接..."};
    std::string list;
    std::map<std::string, std::string> files = {{"old.jpg", "earlier picture"}};
    for (const auto& picture : started) {
        const std::string address = root + picture.target.substr(1);
        lines.push_back(address + " --> " + picture.name + " 下载中...");
        list += address + "=" + (folder / picture.name) + "\r\n";
        files[picture.name] = PictureBody(picture.target);
    }
    // After the 16 start lines come the count, the notice and the summary.
    lines.insert(lines.end(),
                 {"共有 16 张图片正在下载中...", kFinished, "已保存 16 张图片，失败 0 张"});
    EXPECT_EQ(MaskStamps(run.Window().lines), lines);
    EXPECT_EQ(MaskStamps(ReadBytes(folder / "piclist.txt")), list);
    files["piclist.txt"] = ReadBytes(folder / "piclist.txt");
    EXPECT_EQ(MaskedContents(folder.Path()), files);
    EXPECT_EQ(server.CountRequests("/show.php?id=3"), 1);
    EXPECT_EQ(server.CountRequests("/Caps/Big.JPG"), 1);
    EXPECT_EQ(server.CountRequests("/caps/big.jpg"), 1);
    // 17 requests: the page and each of the 16 pictures once.
    EXPECT_EQ(server.Requests().size(), 17u);
}

// Addresses that differ only in the capitals of their path are two pictures, as on image
// hosts whose ids are case-sensitive; spellings of one address in normal form are one.
TEST(GenericPage, AddressesAsWritten)
{
    // Filled in after the server starts, because the page needs its port.
    std::string page;
    TTestHttpServer server([&](const TRecordedRequest& request) {
        if (request.target == kPageTarget)
            return TScriptedResponse::Ok(page);
        return TScriptedResponse::Ok(PictureBytes("picture " + request.target), "image/jpeg");
    });
    const std::string port = std::to_string(server.Port());
    // aBc9 and AbC9 are two pictures, and aBc9's repeat is dropped. The scheme's capitals and the
    // three spellings of the tilde, encoded in two cases or literal, are one address.
    page = "<img src=\"/cs/aBc9.jpg\"><img src=\"/cs/AbC9.jpg\"><img src=\"/cs/aBc9.jpg\">"
           "<img src=\"HTTP://127.0.0.1:" + port + "/a%7Eb.jpg\">"
           "<img src=\"http://127.0.0.1:" + port + "/a~b.jpg\">"
           "<img src=\"http://127.0.0.1:" + port + "/a%7eb.jpg\">";
    TTempFolder folder;
    TTestEngine run;

    ASSERT_TRUE(run.RunToEnd(server.Url(kPageTarget), folder.Path()));

    EXPECT_EQ(server.CountRequests("/cs/aBc9.jpg"), 1);
    EXPECT_EQ(server.CountRequests("/cs/AbC9.jpg"), 1);
    EXPECT_EQ(server.CountRequests("/a%7Eb.jpg") + server.CountRequests("/a~b.jpg")
                  + server.CountRequests("/a%7eb.jpg"),
              1);
    // The page plus three pictures.
    EXPECT_EQ(server.Requests().size(), 4u);
    EXPECT_EQ(ReadBytes(folder / "aBc9.jpg"), PictureBytes("picture /cs/aBc9.jpg"));
    EXPECT_EQ(ReadBytes(folder / "AbC9.jpg"), PictureBytes("picture /cs/AbC9.jpg"));
    EXPECT_EQ(FolderContents(folder.Path()).size(), 4u);  // three pictures and the list
    EXPECT_EQ(run.Window().lines.back(), "已保存 3 张图片，失败 0 张");
}

// Full-size pictures behind a gallery's links come after their thumbnails, the page's
// og:image and twitter:image too; links to films, pages and maps are left alone. Without
// linked pictures the thumbnails come, and what data- attributes name as ever.
TEST(GenericPage, PicturesBehindLinks)
{
    // og:image:secure_url repeats og:image and is started once; twitter:image is taken without an
    // extension. Links to gm1 and gm2 (either attribute order) and gm3's data-full give full-size
    // pictures. Links to vimeo, a film, an anchor, a map and an HTML page do not, and the second
    // gm1 link is not repeated.
    const std::string page =
        "<html><head><meta property=\"og:image\" content=\"/share/og.png\">"
        "<meta name=\"twitter:image\" content=\"/share/tw\">"
        "<meta property=\"og:image:secure_url\" content=\"/share/og.png\"></head><body>"
        "<a href=\"img/large/gm1.jpg\" class=glightbox><img src=\"img/small/gm1.jpg\"></a>"
        "<a class=glightbox\n href=\"img/large/gm2.JPG\"><img src=\"img/small/gm2.jpg\"></a>"
        "<a href=\"/photo/3\" data-full=\"img/large/gm3.webp\"><img src=\"img/small/gm3.jpg\"></a>"
        "<a href=\"https://vimeo.com/115041822\"><img src=\"img/small/v.jpg\"></a>"
        "<a href=\"./clip.mp4\">film</a><a href=\"#inline\">box</a>"
        "<a href=\"https://maps.google.com/?q=1\">map</a><a href=\"about.html\">about</a>"
        "<a href=\"img/large/gm1.jpg\">again</a><a href=\"/poster.png\">poster</a>"
        "</body></html>";
    // Without linked pictures only the thumbnails and the data-full picture come.
    const std::vector<std::string> withoutLinks = {
        "/deep/dir/img/small/gm1.jpg", "/deep/dir/img/small/gm2.jpg",
        "/deep/dir/img/small/gm3.jpg", "/deep/dir/img/large/gm3.webp",
        "/deep/dir/img/small/v.jpg"};
    // The list order is: share pictures, then each thumbnail followed by its link, then the linked
    // poster.
    const std::vector<std::string> everything = {
        "/share/og.png",
        "/share/tw",
        "/deep/dir/img/small/gm1.jpg",
        "/deep/dir/img/large/gm1.jpg",
        "/deep/dir/img/small/gm2.jpg",
        "/deep/dir/img/large/gm2.JPG",
        "/deep/dir/img/small/gm3.jpg",
        "/deep/dir/img/large/gm3.webp",
        "/deep/dir/img/small/v.jpg",
        "/poster.png"};
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "linked pictures" : "no linked pictures");
        TTestHttpServer server([&](const TRecordedRequest& request) {
            if (request.target == kPageTarget)
                return TScriptedResponse::Ok(page);
            return TScriptedResponse::Ok(PictureBytes("picture " + request.target), "image/png");
        });
        TTempFolder folder;
        TSettings settings = FastTestSettings();
        settings.LinkedPictures = linked;
        // Every address a picture of its own, as a thumbnail and its link are with it.
        settings.FullSize.KeepThumbnails = true;
        TTestEngine run(settings);

        ASSERT_TRUE(run.RunToEnd(server.Url(kPageTarget), folder.Path()));

        std::vector<std::string> requested;
        for (const TRecordedRequest& request : server.Requests())
            if (request.target != kPageTarget)
                requested.push_back(request.target);
        std::vector<std::string> listed;
        std::istringstream list(ReadBytes(folder / "piclist.txt"));
        // Keeps each entry's path between the origin and the '='.
        for (std::string entry; std::getline(list, entry);)
            listed.push_back(entry.substr(server.Origin().size(),
                                          entry.find('=') - server.Origin().size()));
        const std::vector<std::string>& wanted = linked ? everything : withoutLinks;
        EXPECT_EQ(listed, wanted);
        // Requests arrive in any order, so only the sorted sets are compared.
        std::sort(requested.begin(), requested.end());
        std::vector<std::string> sorted = wanted;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(requested, sorted);
        // One file per wanted picture, plus the list.
        EXPECT_EQ(FolderContents(folder.Path()).size(), wanted.size() + 1);
    }
}

// Whatever the names on a page, every file lands in the save folder, each picture in a file
// of its own, with a name the file system takes.
TEST(GenericPage, HostileNamesStayInTheSaveFolder)
{
    TTempFolder top;
    const std::string saveDir = top / "save";
    std::filesystem::create_directory(saveDir);
    // A folder already named taken.jpg and a symlink named link.jpg pointing outside the save
    // folder must both be left alone.
    std::filesystem::create_directory(saveDir + "/taken.jpg");
    std::filesystem::create_symlink("../outside.jpg", saveDir + "/link.jpg");
    const size_t maxName = MaxFileNameBytes(saveDir);
    // A stem 50 bytes over the file system's limit forces names to be cut.
    const std::string longStem(maxName + 50, 'n');
    // ".." and "." collapse to the root, backslashes are dropped from the path, and the NUL is
    // replaced so the name can no longer equal piclist.txt. Control bytes are percent-encoded, and
    // the newline in a src is dropped.
    const std::string page = "<img src=\"/..\"><img src=\"/.\"><img src=\"/..\\..\\evil.jpg\">"
                             "<img src=\"/piclist.txt\0.jpg\"><img src=\"/ctl\x01.png\">"
                             "<img src=\"/taken.jpg\"><img src=\"/link.jpg\">"
                             "<img\n src=\"/multi\nline.jpg\"\n><p style=\"background:url("
                             "'/sty\x02le.png')\">"s +
                             "<img src=\"/l1/" + longStem + ".jpg\"><img src=\"/l2/" + longStem +
                             ".jpg\">";
    const struct {
        std::string target;
        std::string name;
    } started[] = {
        {"/", "<stamp>.gif"},
        {"/evil.jpg", "evil.jpg"},
        {"/piclist.txt%EF%BF%BD.jpg", "piclist.txt%EF%BF%BD.jpg"},
        {"/ctl%01.png", "ctl%01.png"},
        {"/multiline.jpg", "multiline.jpg"},
        {"/sty%02le.png", "sty%02le.png"},
        {"/taken.jpg", "<stamp>_taken.jpg"},
        {"/link.jpg", "<stamp>_link.jpg"},
        {"/l1/" + longStem + ".jpg", std::string(maxName - 4, 'n') + ".jpg"},
        {"/l2/" + longStem + ".jpg", "<stamp>_" + std::string(maxName - 19, 'n') + ".jpg"},
    };
    std::vector<std::string> targets;
    for (const auto& picture : started)
        targets.push_back(picture.target);
    TGate gate;
    TTestHttpServer server(PageServer(page, targets, gate));
    TTestEngine run;

    RunWithLatePictures(run, server.Url(kPageTarget), saveDir, gate);

    std::map<std::string, std::string> files = {{"taken.jpg", "<folder>"},
                                                 {"link.jpg", "<link>"}};
    for (const auto& picture : started)
        files[picture.name] = PictureBody(picture.target);
    files["piclist.txt"] = ReadBytes(saveDir + "/piclist.txt");
    EXPECT_EQ(MaskedContents(saveDir), files);
    // The top folder holds only save, so nothing was written beside it, not even through the
    // symlink.
    EXPECT_EQ(FolderContents(top.Path()).size(), 1u);
    // Ten started pictures, ten list entries.
    EXPECT_EQ(std::count(files["piclist.txt"].begin(), files["piclist.txt"].end(), '\n'), 10);
}

// A page in a sub-folder, reached through a redirect: its relative references count from the
// folder it came from, with their capitals.
TEST(GenericPage, RelativeReferencesFollowTheRedirect)
{
    // /go redirects to /wedding/index.html, and relative references resolve against that final
    // address.
    TTestHttpServer server(std::map<std::string, TScriptedResponse>{
        {"/go", TScriptedResponse::Redirect("/wedding/index.html")},
        {"/wedding/index.html",
         TScriptedResponse::Ok("<img\n src=\"img/C.jpg\"><img srcset=\"../Big.webp 2x\">")},
        {"/wedding/img/C.jpg", TScriptedResponse::Ok(PictureBytes("capital C"))},
        {"/Big.webp", TScriptedResponse::Ok(PictureBytes("webp"))}});
    TTempFolder folder;
    TTestEngine run;

    ASSERT_TRUE(run.RunToEnd(server.Url("/go"), folder.Path()));

    const std::string root = server.Origin();
    EXPECT_EQ(run.Window().lines,
              (std::vector<std::string>{"正在读取链接...",
                                        root + "/wedding/img/C.jpg --> C.jpg 下载中...",
                                        root + "/Big.webp --> Big.webp 下载中...",
                                        "共有 2 张图片正在下载中...", kFinished,
                                        "已保存 2 张图片，失败 0 张"}));
    EXPECT_EQ(ReadBytes(folder / "C.jpg"), PictureBytes("capital C"));
    EXPECT_EQ(ReadBytes(folder / "Big.webp"), PictureBytes("webp"));
}

// Pictures named by another scheme are logged once each and never started; a data: src
// (the page reader takes it for a stand-in), a link and a broken http address say nothing.
TEST(GenericPage, AddressesOfOtherSchemesAreSkippedOnceEach)
{
    const std::string dot = "data:image/gif;base64,R0lGODlhAQABAAAAACw=";
    // javascript: appears twice but is logged once. data: is silent, and its img's data-src
    // lazy.png is taken in its place. The mailto link and the unparsable http address log nothing.
    TTestHttpServer server(std::map<std::string, TScriptedResponse>{
        {"/page.html",
         TScriptedResponse::Ok("<img src=\"" + dot + "\"><img src=\"javascript:void(0)\">"
                               "<img src=\"javascript:void(0)\"><img src=\"blob:http://h/1-2\">"
                               "<img src=\"" + dot + "\" data-src=\"lazy.png\">"
                               "<a href=\"mailto:a@b.png\">x</a><img src=\"http://[::1/x.png\">"
                               "<img src=\"real.png\">")},
        {"/lazy.png", TScriptedResponse::Ok(PictureBytes("lazy"))},
        {"/real.png", TScriptedResponse::Ok(PictureBytes("real"))}});
    TTempFolder folder;
    TTestEngine run;

    ASSERT_TRUE(run.RunToEnd(server.Url("/page.html"), folder.Path()));

    const std::string root = server.Origin();
    const std::string skipped = " 不是 http 或 https 图片地址，跳过";
    EXPECT_EQ(run.Window().lines,
              (std::vector<std::string>{"正在读取链接...", "javascript:void(0)" + skipped,
                                        "blob:http://h/1-2" + skipped,
                                        root + "/lazy.png --> lazy.png 下载中...",
                                        root + "/real.png --> real.png 下载中...",
                                        "共有 2 张图片正在下载中...", kFinished,
                                        "已保存 2 张图片，失败 0 张"}));
    // No skipped address reaches the list file.
    EXPECT_EQ(ReadBytes(folder / "piclist.txt").find(":void"), std::string::npos);
}

// A render helper that prints answer, as a real one prints the page it rendered.
std::string AnsweringHelper(const TTempFolder& folder, const std::string& answer)
{
    WriteBytes(folder / "answer", answer);
    const std::string helper = folder / "imgarner-render";
    // The script only prints the answer file, so the engine reads answer as the helper's output.
    WriteBytes(helper, "#!/bin/sh\nexec cat '" + (folder / "answer") + "'\n");
    // owner_all includes execute, so the script can run.
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    return helper;
}

// The pictures only the rendered page's requests showed come out of the page's one budget,
// after the scan's; what is left is counted once, both kinds together.
TEST(GenericPage, RenderedPicturesShareThePagesBudget)
{
    const std::vector<std::string> all = {"/a.png", "/b.png", "/c.png", "/d.png", "/e.png"};
    std::map<std::string, TScriptedResponse> routes{{"/page.html", TScriptedResponse::Ok("")}};
    for (const std::string& picture : all)
        routes.emplace(picture, TScriptedResponse::Ok(PictureBytes(picture)));
    TTestHttpServer server(routes);
    // The rendered DOM names a and b, which the scan finds; c, d and e come only from the helper's
    // picture lines.
    const std::string dom = "<img src=a.png><img src=b.png>";
    std::string answer = "imgarner-render 1\npage " + server.Url("/page.html") + "\nscreens 1\n";
    for (const char* picture : {"/c.png", "/d.png", "/e.png"})
        answer += "picture " + server.Url(picture) + "\n";
    // The dom line gives the byte length of the markup that follows.
    answer += "dom " + std::to_string(dom.size()) + "\n" + dom;
    TTempFolder helperFolder;
    const std::string helper = AnsweringHelper(helperFolder, answer);

    // One budget of maxPictures covers both kinds, scan first. With a limit of 3, a, b and c are
    // saved and the remaining 2 are reported in one line.
    const struct {
        int maxPictures;
        size_t saved;
        std::string tooMany;  // "" when none is skipped
    } cases[] = {
        {3, 3, "图片地址过多，跳过其余 2 个"},
        {2, 2, "图片地址过多，跳过其余 3 个"},
        {1, 1, "图片地址过多，跳过其余 4 个"},
        {5, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxPictures);
        TSettings settings = FastTestSettings();
        settings.Render.Enabled = true;
        settings.Render.Helper = helper;
        settings.MaxPageReferences = c.maxPictures;
        TTempFolder folder;
        TTestEngine run(settings);

        ASSERT_TRUE(run.RunToEnd(server.Url("/page.html"), folder.Path()));

        const std::vector<std::string>& lines = run.Window().lines;
        const auto tooMany = [](const std::string& line) {
            return line.rfind("图片地址过多", 0) == 0;
        };
        // The too-many line appears exactly once when something is skipped, and never otherwise.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), tooMany), c.tooMany.empty() ? 0 : 1);
        if (!c.tooMany.empty()) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.tooMany), lines.end());
        }
        std::map<std::string, std::string> expected;
        for (size_t i = 0; i < c.saved; ++i)
            expected.emplace(all[i].substr(1), PictureBytes(all[i]));
        expected.emplace("piclist.txt", ReadBytes(folder / "piclist.txt"));
        // Only the first saved pictures in all's order, plus the list, are in the folder.
        EXPECT_EQ(FolderContents(folder.Path()), expected);
    }
}

// Hostile references, a base pointing elsewhere and a large hostile style sheet: every file
// still lands in the save folder, no name or list entry holds a control byte.
TEST(GenericPage, HostileReferencesWriteOnlyIntoTheSaveFolder)
{
    // 2 << 20 is 2 MiB of spaces before the style rules; the last url is left unclosed.
    std::string sheet(2 << 20, ' ');
    sheet += "a{background:url(\"/s\x05t\nyle.png\")} b{background:url(../../../../up.png)}"
             "c{background:url(\"/open.png";
    std::string page;
    TTestHttpServer server([&](const TRecordedRequest& request) {
        if (request.target == kPageTarget)
            return TScriptedResponse::Ok(page);
        if (request.target == "/huge.css")
            return TScriptedResponse::Ok(sheet, "text/css");
        return TScriptedResponse::Ok(PictureBytes("picture " + request.target), "image/png");
    });
    // The base climbs above the root. The srcset mixes a climbing path, a plain picture and
    // control bytes, and the src uses backslashes and encoded dots.
    page = "<base href=\"" + server.Origin() + "/a/b/../../../../../\">"
           "<img srcset=\"../../../../etc/passwd 9000w, x.jpg 1w, \x01\x02 2x\">"
           "<img src=\"..\\..\\..\\win.jpg\"><link rel=stylesheet href=\"/huge.css\">"
           "<p style=\"background:url('/c&#10;t&#9;l&#1;.png')\">"
           "<img src=\"/%2e%2e/%2E%2E/enc.jpg\"><img src=\"/./.\">";
    TTempFolder top;
    const std::string saveDir = top / "save";
    TTestEngine run;

    ASSERT_TRUE(run.RunToEnd(server.Url(kPageTarget), saveDir));

    // Nothing outside the save folder.
    EXPECT_EQ(FolderContents(top.Path()).size(), 1u);
    const auto files = FolderContents(saveDir);
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(std::count_if(name.begin(), name.end(),
                                [](char c) { return c < 0x20 || c == 0x7f; }), 0) << name;
    const std::string list = ReadBytes(saveDir + "/piclist.txt");
    const auto started = std::count_if(run.Window().lines.begin(), run.Window().lines.end(),
                                       [](const std::string& line) {
                                           return line.find(" 下载中...") != std::string::npos;
                                       });
    // Six pictures started, each with one CRLF-ended list entry and one file, plus the list
    // itself.
    EXPECT_EQ(started, 6);
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), started);
    EXPECT_EQ(std::count(list.begin(), list.end(), '\r'), started);
    EXPECT_EQ(files.size(), static_cast<size_t>(started) + 1);
    // No control byte reaches the server in a request target.
    for (const TRecordedRequest& request : server.Requests())
        EXPECT_EQ(request.target.find_first_of("\t\n\r\x01\x02\x05"), std::string::npos);
}

// At the count line, serves the hand-over until every started picture has reported, so that
// all reports arrive before the reader ends.
class TWaitAtCountWindow : public TRecordingWindow {
public:
    explicit TWaitAtCountWindow(TQueueHandover& ui) : ui_(ui) {}
    // Must be set before the count line reaches AddLog, which reads it.
    const TRunCounters* counters = nullptr;

    void AddLog(const std::string& text) override
    {
        TRecordingWindow::AddLog(text);
        // At the count line, serves the hand-over until every started picture has reported, so
        // that all the reports come before the reader ends.
        if (text.rfind("共有 ", 0) == 0)
            ui_.ServeUntil([this] { return counters->PicDone >= counters->PicTotal; },
                           seconds(60));
    }

private:
    TQueueHandover& ui_;
};

TEST(GenericPage, PicturesSavedBeforeTheReaderEnds)
{
    TTestHttpServer server(std::map<std::string, TScriptedResponse>{
        {kPageTarget, TScriptedResponse::Ok("<img src=/a.jpg><img src=/b.jpg>")},
        {"/a.jpg", TScriptedResponse::Ok(PictureBytes("a"))},
        {"/b.jpg", TScriptedResponse::Ok(PictureBytes("b"))}});
    TTempFolder folder;
    TQueueHandover ui;
    TWaitAtCountWindow window(ui);
    TNetwork network;
    // The engine is built directly with this window and hand-over, instead of through TTestEngine.
    TEngine engine{FastTestSettings(), ui, window, network};
    // The reader's lines reach the window only through this thread, so none comes earlier.
    const auto run = StartCollectionRun(engine, TRunRequest{server.Url(kPageTarget),
                                                            folder.Path()});
    window.counters = &run->Counters();
    ASSERT_TRUE(
        ui.ServeUntil([&] { return run->Ended() && run->TasksLeft() == 0; }, seconds(60)));

    // Both pictures reported, and the notice came once, after the reports.
    EXPECT_EQ(run->Counters().PicDone.load(), 2);
    EXPECT_EQ(window.finishedCount, 1);
    const std::vector<std::string> end(window.lines.end() - 2, window.lines.end());
    EXPECT_EQ(end, (std::vector<std::string>{kFinished, "已保存 2 张图片，失败 0 张"}));
}

// How often the completion notice shows, and what the log and the list file hold.
TEST(GenericPage, EndOfTheReader)
{
    // A list left by an earlier run, to show whether this run replaces it.
    const std::string earlier = "earlier run\r\n";
    const struct {
        const char* name;
        std::optional<std::string> page;  // none: the page answers 404
        bool listIsFolder;
        std::vector<std::string> lines;   // the reader's; "{root}" stands for the site root
        std::string closing;              // the run's last line, after the notice
        bool readFinished;
        std::optional<std::string> list;  // piclist.txt afterwards; "{dir}" for the folder
    } cases[] = {
        {"page without pictures", "<html><p>no pictures</p></html>", false,
         {"正在读取链接...", "共有 0 张图片正在下载中..."}, "已保存 0 张图片，失败 0 张", true,
         ""},
        {"a picture that never arrives", "<img src=\"/gone.jpg\">", false,
         {"正在读取链接...", "{root}gone.jpg --> gone.jpg 下载中...",
          "共有 1 张图片正在下载中..."},
         "已保存 0 张图片，失败 1 张", true, "{root}gone.jpg={dir}/gone.jpg\r\n"},
        {"list file cannot be written", "<html></html>", true,
         {"正在读取链接...", "共有 0 张图片正在下载中...",
          "写入列表文件出错：{dir}/piclist.txt: Is a directory"},
         "网页未能完整读取，已保存 0 张图片，失败 0 张", true, {}},
        {"page cannot be read", {}, false,
         {"正在读取链接...", "读取链接出错：HTTP/1.1 404 Not Found"},
         "网页未能完整读取，已保存 0 张图片，失败 0 张", true, earlier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestHttpServer server([&](const TRecordedRequest& request) {
            // With no page, every target answers 404.
            return request.target == kPageTarget && c.page ? TScriptedResponse::Ok(*c.page)
                                                           : TScriptedResponse::NotFound();
        });
        TTempFolder folder;
        const std::string listFile = folder / "piclist.txt";
        if (c.listIsFolder)
            std::filesystem::create_directory(listFile);
        else
            WriteBytes(listFile, earlier);
        TTestEngine run;

        ASSERT_TRUE(run.RunToEnd(server.Url(kPageTarget), folder.Path()));

        const auto fill = [&](std::string text) {
            text = std::regex_replace(text, std::regex("\\{root\\}"), server.Origin() + "/");
            return std::regex_replace(text, std::regex("\\{dir\\}"), folder.Path());
        };
        std::vector<std::string> expected;
        for (const std::string& line : c.lines)
            expected.push_back(fill(line));
        std::vector<std::string> readerLines;
        std::vector<std::string> failures;
        for (const std::string& line : run.Window().lines)
            (line.find(" 下载失败：") == std::string::npos ? readerLines : failures).push_back(line);
        ASSERT_GE(readerLines.size(), 2u);
        const std::vector<std::string> end(readerLines.end() - 2, readerLines.end());
        // The last two reader lines are the notice and the closing line; the rest must match the
        // case's lines.
        readerLines.resize(readerLines.size() - 2);
        EXPECT_EQ(readerLines, expected);
        EXPECT_EQ(end, (std::vector<std::string>{kFinished, c.closing}));
        // A failure line shows only when the closing line counts one failed picture.
        EXPECT_EQ(failures.size(), c.closing.find("失败 1 张") != std::string::npos ? 1u : 0u);
        EXPECT_EQ(run.Counters().ReadFinished.load(), c.readFinished);
        if (c.list) {
            EXPECT_EQ(ReadBytes(listFile), fill(*c.list));
        } else {
            // A list that was a folder is left a folder.
            EXPECT_TRUE(std::filesystem::is_directory(listFile));
        }
    }
}

}  // namespace
