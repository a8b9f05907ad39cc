// The built imgarner-cli against servers and folders that try to mislead it: what reaches
// the terminal, what a later run removes, what two runs in one folder keep.
#include "CliProcess.h"
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <regex>
#include <set>
#include <thread>

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

// A status line that would turn the rest of the log line around on a terminal.
TEST(CliHostileServer, BidiControlsOfAStatusLineNeverReachTheTerminal)
{
    const std::string override = "\xE2\x80\xAE";
    const std::string isolate = "\xE2\x81\xA6";
    TTestHttpServer server(std::map<std::string, TScriptedResponse>{
        {"/page.html",
         TScriptedResponse::Status(404, "Not " + override + "gpj.exe" + isolate + "x")}});
    TTempFolder temp;
    for (const bool onTerminal : {false, true}) {
        SCOPED_TRACE(onTerminal);
        const TCliResult result =
            TCliChild({server.Url("/page.html"), "out"}, temp.Path(), onTerminal).Wait();
        EXPECT_EQ(result.status, 3);
        const std::string all = result.out + result.err;
        EXPECT_EQ(all.find(override), std::string::npos) << all;
        EXPECT_EQ(all.find(isolate), std::string::npos) << all;
        EXPECT_NE(all.find("读取链接出错：HTTP/1.1 404 Not " + kReplacement + "gpj.exe" +
                           kReplacement + "x"),
                  std::string::npos)
            << all;
    }
}

// A page may name its pictures like the program's hidden part files; neither those pictures
// nor one an earlier run saved under such a name is ever cleaned away as a leftover (the
// second run keeps the first run's files, which hold the same bytes).
TEST(CliHostileServer, PicturesNamedLikePartFilesSurviveTheNextRun)
{
    TTestHttpServer server(std::map<std::string, TScriptedResponse>{
        {"/page.html", TScriptedResponse::Ok("<img src=\"/.imgarner-x.part\">"
                                             "<img src=\"/.imgarner-1-2-AbC123.part.jpg\">")},
        {"/.imgarner-x.part", TScriptedResponse::Ok(PictureBytes("picture x"))},
        {"/.imgarner-1-2-AbC123.part.jpg", TScriptedResponse::Ok(PictureBytes("picture abc"))}});
    TTempFolder temp;
    const std::string folder = temp / "out";
    std::filesystem::create_directory(folder);
    WriteBytes(folder + "/.imgarner-x.part", "an earlier run's picture");
    const std::string leftover = PartFileName(999999999, 1, "Dead01");
    WriteBytes(folder + "/" + leftover, "half a picture of a killed run");

    for (int run = 0; run < 2; ++run) {
        const TCliResult result = RunCli({server.Url("/page.html"), folder}, temp.Path());
        ASSERT_EQ(result.status, 0) << result.out << result.err;
    }

    std::map<std::string, std::string> kept;
    for (const auto& [name, bytes] : FolderContents(folder))
        if (name != "piclist.txt")
            kept[std::regex_replace(name, std::regex("^[0-9]{14}_"), "<stamp>_")] = bytes;
    EXPECT_EQ(kept, (std::map<std::string, std::string>{
                        {".imgarner-x.part", "an earlier run's picture"},
                        {"_imgarner-x.part.gif", PictureBytes("picture x")},
                        {"_imgarner-1-2-AbC123.part.jpg", PictureBytes("picture abc")},
                    }));
}

// Two runs, each from its own server, save pictures of the same names into one folder at
// the same time: every picture keeps a file of its own, and the list left in the folder
// names for each address the file holding that address's bytes.
TEST(CliHostileServer, TwoRunsIntoOneFolderLoseNothing)
{
    constexpr int kPictures = 20;
    std::string page;
    for (int i = 0; i < kPictures; ++i)
        page += "<img src=\"/p" + std::to_string(i) + ".jpg\">";
    // Pictures wait until both pages have gone out, so that both runs choose their names
    // before either has saved one.
    std::atomic<int> pagesServed{0};
    const auto handler = [&](const std::string& tag) {
        return [&, tag](const TRecordedRequest& request) {
            if (request.target == "/page.html") {
                ++pagesServed;
                return TScriptedResponse::Ok(page);
            }
            for (int waited = 0; pagesServed < 2 && waited < 30000; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return TScriptedResponse::Ok(PictureBytes(tag + request.target), "image/jpeg");
        };
    };
    TTestHttpServer first(handler("first"));
    TTestHttpServer second(handler("second"));
    TTempFolder temp;
    const std::string folder = temp / "out";
    std::filesystem::create_directory(folder);

    TCliChild firstRun({first.Url("/page.html"), folder}, temp.Path());
    TCliChild secondRun({second.Url("/page.html"), folder}, temp.Path());
    size_t renamed = 0;
    for (TCliChild* child : {&firstRun, &secondRun}) {
        const TCliResult result = child->Wait();
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(result.err, "已保存 20 张图片，失败 0 张\n");
        for (const std::string& text : LogTexts(result.out))
            renamed += text.find(" 原名已被占用，改存此名") != std::string::npos;
    }
    // Both chose the same names: one picture of each pair had to take another.
    EXPECT_EQ(renamed, static_cast<size_t>(kPictures));

    std::set<std::string> bodies;
    for (const auto& [name, bytes] : FolderContents(folder))
        if (name != "piclist.txt") {
            EXPECT_TRUE(bodies.insert(bytes).second) << name;
        }
    EXPECT_EQ(bodies.size(), 2u * kPictures);
    const std::string list = ReadBytes(folder + "/piclist.txt");
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), kPictures);
    for (size_t at = 0; at < list.size();) {
        const size_t end = list.find("\r\n", at);
        const std::string entry = list.substr(at, end - at);
        at = end + 2;
        const size_t equals = entry.find('=');
        const std::string address = entry.substr(0, equals);
        const std::string path = entry.substr(equals + 1);
        const std::string tag = address.rfind(first.Origin(), 0) == 0 ? "first" : "second";
        EXPECT_EQ(ReadBytes(path), PictureBytes(tag + address.substr(address.rfind('/')))) << entry;
    }
}

}  // namespace
