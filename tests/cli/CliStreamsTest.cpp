// The built imgarner-cli on a closed pipe and on a terminal.
#include "CliProcess.h"
#include "TempFolder.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <regex>

#include <future>

namespace {

std::string Picture(int number)
{
    return PictureBytes("picture " + std::to_string(number) + std::string(2000, '\xff'));
}

std::string PageOf(int pictures)
{
    std::string page;
    for (int i = 1; i <= pictures; ++i)
        page += "<img src=\"/p" + std::to_string(i) + ".jpg\">";
    return page;
}

// Serves PageOf(count) and its pictures; the page waits until release is set.
TTestHttpServer::THandler GatedSite(int count, std::shared_future<void> release)
{
    return [count, release](const TRecordedRequest& request) {
        if (request.target == "/page.html") {
            release.wait();
            return TScriptedResponse::Ok(PageOf(count));
        }
        for (int i = 1; i <= count; ++i)
            if (request.target == "/p" + std::to_string(i) + ".jpg")
                return TScriptedResponse::Ok(Picture(i), "image/jpeg");
        return TScriptedResponse::NotFound();
    };
}

// `imgarner-cli URL | head -1`: the reader of the log leaves after the first line, before
// the page has even arrived.
TEST(CliStreams, ClosedOutputStopsTheLogButNotTheRun)
{
    constexpr int kPictures = 40;
    std::promise<void> release;
    TTestHttpServer server(GatedSite(kPictures, release.get_future().share()));
    TTempFolder temp;
    TCliChild child({server.Url("/page.html"), "out"}, temp.Path());

    ASSERT_TRUE(child.ReadOutUntil("\n"));
    child.CloseOut();
    release.set_value();
    const TCliResult result = child.Wait();

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "imgarner-cli: standard output is closed; the log stops, the "
                          "collection goes on\n已保存 40 张图片，失败 0 张\n");
    EXPECT_EQ(LogTexts(result.out), std::vector<std::string>{"正在读取链接..."});
    std::string list;
    for (int i = 1; i <= kPictures; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        EXPECT_EQ(ReadBytes(temp / ("out/" + name)), Picture(i)) << name;
        list += server.Url("/" + name) + "=" + temp.Path() + "/out/" + name + "\r\n";
    }
    EXPECT_EQ(ReadBytes(temp / "out/piclist.txt"), list);
}

TEST(CliStreams, QuietPrintsNoLog)
{
    std::promise<void> release;
    release.set_value();
    TTestHttpServer server(GatedSite(3, release.get_future().share()));
    TTempFolder temp;

    for (const bool onTerminal : {false, true}) {
        const TCliResult result =
            TCliChild({"-q", server.Url("/page.html"), onTerminal ? "tty" : "out"}, temp.Path(),
                      onTerminal)
                .Wait();

        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out + result.err, "已保存 3 张图片，失败 0 张\n") << onTerminal;
    }
}

// On a terminal the progress line is drawn and wiped on standard error, between the log's
// lines, and nothing a page says may reach the terminal as a control sequence.
TEST(CliStreams, DrawsProgressOnATerminalAndKeepsPageControlsOff)
{
    // A server's reason phrase reaches the log as it came: here with an OSC title sequence,
    // a bell and a C1 control sequence introducer.
    const std::string hostileReason = "Gone\x1b]0;owned\x07\xc2\x9b" "31m";
    TTestHttpServer server({
        {"/page.html", TScriptedResponse::Ok(PageOf(3))},
        {"/p1.jpg", TScriptedResponse::Ok(Picture(1))},
        {"/p2.jpg", TScriptedResponse::Ok(Picture(2))},
        {"/p3.jpg", TScriptedResponse::Status(404, hostileReason)},
    });
    TTempFolder temp;

    const TCliResult result =
        TCliChild({server.Url("/page.html"), "out"}, temp.Path(), true).Wait();

    EXPECT_EQ(result.status, 1);
    const std::string& screen = result.out;
    EXPECT_TRUE(std::regex_search(
        screen, std::regex("\r已保存 [0-9]，失败 [01]，跳过 0，共 "
                           "[0-3]  [0-9.]+ [KM]?B  [0-9.]+ [KM]?B/s\033\\[K")))
        << screen;
    // Wiped before the closing lines, which are the last words on the screen; the log
    // shows the count, so it comes once.
    EXPECT_NE(screen.find("\033[K\r\033[K"), std::string::npos) << screen;
    const std::string ending = "  已保存 2 张图片，失败 1 张\n";
    EXPECT_EQ(screen.find("张\n已保存 2 张图片，失败 1 张"), std::string::npos) << screen;
    ASSERT_GE(screen.size(), ending.size());
    EXPECT_EQ(screen.substr(screen.size() - ending.size()), ending) << screen;
    // The only escapes are the program's own: "\033[K" after a carriage return.
    size_t escapesSeen = 0;
    for (size_t at = screen.find('\x1b'); at != std::string::npos;
         at = screen.find('\x1b', at + 1)) {
        EXPECT_EQ(screen.compare(at, 3, "\x1b[K"), 0) << screen.substr(at, 10);
        ++escapesSeen;
    }
    EXPECT_GT(escapesSeen, 0u);
    EXPECT_EQ(screen.find('\x07'), std::string::npos);
    EXPECT_EQ(screen.find("\xc2\x9b"), std::string::npos);
    EXPECT_NE(screen.find("Gone\xEF\xBF\xBD]0;owned\xEF\xBF\xBD\xEF\xBF\xBD" "31m"), std::string::npos)
        << screen;
}

// The progress names the picture that keeps the run waiting, with its seconds so far.
TEST(CliStreams, ProgressNamesTheSlowestPicture)
{
    TScriptedResponse slow = TScriptedResponse::Ok(Picture(2));
    slow.stallAfterBytes = slow.HeadBytes() + 10;
    slow.stallMs = 2600;
    TTestHttpServer server({
        {"/page.html", TScriptedResponse::Ok("<img src=\"/p1.jpg\"><img src=\"/slow.jpg\">")},
        {"/p1.jpg", TScriptedResponse::Ok(Picture(1))},
        {"/slow.jpg", slow},
    });
    TTempFolder temp;

    const TCliResult result =
        TCliChild({server.Url("/page.html"), "out"}, temp.Path(), true).Wait();

    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(std::regex_search(result.out, std::regex("\r已保存 1，失败 0，跳过 0，共 2  "
                                                         "[^\r]*  最慢：slow.jpg 2s\033\\[K")))
        << result.out;
}

}  // namespace
