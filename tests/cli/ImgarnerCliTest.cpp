// The built imgarner-cli against a local HTTP server: exit status, log, files, messages.
#include "CliProcess.h"
#include "TempFolder.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

const std::string kBadUrl = "请先输入正确的网页地址\n";
const std::string kFolderFailed = "创建保存目录失败,请检查。\n";
const std::string kNoFolder = "Unable to create directory.\n";
const std::string kFinished = "全部下载完成，请到保存目录下查看。";
const std::string kPng("\x89PNG\r\n\x1a\n\0\x01", 10);

std::string Picture(const std::string& name)
{
    return "picture " + name + std::string("\0\xff", 2);
}

std::map<std::string, TScriptedResponse> Routes()
{
    return {
        {"/page.html", TScriptedResponse::Ok(
                           "<html><body><img src=\"/pics/a.jpg\">"
                           "<IMG SRC='b.png' alt=x><div background=\"/pics/c.gif\"></div>"
                           "<img src=\"/pics/a.jpg\"></body></html>")},
        {"/empty.html", TScriptedResponse::Ok("<html><body>no pictures</body></html>")},
        {"/mixed.html", TScriptedResponse::Ok("<img src=\"/pics/a.jpg\"><img src=\"/lost.jpg\">")},
        {"/pics/a.jpg", TScriptedResponse::Ok(Picture("a"), "image/jpeg")},
        {"/b.png", TScriptedResponse::Ok(kPng, "image/png")},
        {"/pics/c.gif", TScriptedResponse::Ok(Picture("c"), "image/gif")},
    };
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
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
        std::vector<std::string> filled;
        for (const std::string& arg : args)
            filled.push_back(
                Replace(Replace(arg, "{origin}", server.Origin()), "{temp}", temp.Path()));
        return RunCli(filled, temp.Path());
    }
    std::string Out(const std::string& name) const { return temp.Path() + "/out/" + name; }

    TTestHttpServer server{Routes()};
    TTempFolder temp;
};

TEST_F(ImgarnerCli, RefusesBadInputAndStartsNothing)
{
    const std::string usage = "Usage: imgarner-cli URL [FOLDER]\n"
                              "Try 'imgarner-cli --help' for more information.\n";
    struct TCase {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"blank url", {" \t ", "{temp}/out"}, kBadUrl},
        {"empty url", {"", "{temp}/out"}, kBadUrl},
        {"no scheme", {"127.0.0.1/page.html", "{temp}/out"}, kBadUrl},
        {"scheme in capitals", {"HTTP://127.0.0.1/page.html", "{temp}/out"}, kBadUrl},
        {"other scheme", {"https://127.0.0.1/page.html", "{temp}/out"}, kBadUrl},
        {"folder under a file", {"{origin}/page.html", "{temp}/file.txt/out"}, kFolderFailed},
        {"folder is a file", {"{origin}/page.html", "{temp}/file.txt"}, kFolderFailed},
        {"relative folder", {"{origin}/page.html", "pictures"}, kNoFolder},
        {"empty folder", {"{origin}/page.html", ""}, kNoFolder},
        {"no arguments", {}, usage},
        {"three arguments", {"{origin}/page.html", "{temp}/a", "{temp}/b"}, usage},
    };
    WriteWholeFile(temp.Path() + "/file.txt", "keep");
    for (const TCase& c : cases) {
        const TCliResult result = Run(c.args);
        EXPECT_EQ(result.status, 2) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(temp.Tree(), std::vector<std::string>{"file.txt"}) << c.name;
    }
    EXPECT_EQ(ReadWholeFile(temp.Path() + "/file.txt"), "keep");
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ImgarnerCli, HelpExplainsUsageAndExitStatus)
{
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"{origin}/page.html", "-h"}}) {
        const TCliResult result = Run(args);
        EXPECT_EQ(result.status, 0) << args[0];
        EXPECT_EQ(result.out.rfind("Usage: imgarner-cli URL [FOLDER]\n", 0), 0u) << args[0];
        EXPECT_NE(result.out.find("Exit status"), std::string::npos) << args[0];
        EXPECT_EQ(result.err, "") << args[0];
    }
    EXPECT_TRUE(temp.Tree().empty());
}

TEST_F(ImgarnerCli, SavesEveryPictureOfAPage)
{
    const TCliResult result = Run({"  {origin}/page.html \t", "{temp}/out/deep"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "已保存 3 张图片，失败 0 张\n");
    const std::string origin = server.Origin();
    std::vector<std::string> texts = LogTexts(result.out);
    ASSERT_GE(texts.size(), 6u) << result.out;
    const std::vector<std::string> head(texts.begin(), texts.begin() + 5);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "正在读取链接...",
                        origin + "/pics/a.jpg --> a.jpg 下载中...",
                        origin + "/b.png --> b.png 下载中...",
                        origin + "/pics/c.gif --> c.gif 下载中...",
                        "共有 3 张图片正在下载中...",
                    }));
    // The notice comes when the reader ends, and again when the last picture is saved
    // after that.
    const std::vector<std::string> tail(texts.begin() + 5, texts.end());
    EXPECT_LE(tail.size(), 2u);
    for (const std::string& text : tail)
        EXPECT_EQ(text, kFinished);

    const std::string dir = temp.Path() + "/out/deep/";
    EXPECT_EQ(ReadWholeFile(dir + "a.jpg"), Picture("a"));
    EXPECT_EQ(ReadWholeFile(dir + "b.png"), kPng);
    EXPECT_EQ(ReadWholeFile(dir + "c.gif"), Picture("c"));
    EXPECT_EQ(temp.Tree(), (std::vector<std::string>{"out", "out/deep", "out/deep/a.jpg",
                                                     "out/deep/b.png", "out/deep/c.gif",
                                                     "out/deep/piclist.txt"}));
    EXPECT_EQ(server.CountRequests("/pics/a.jpg"), 1);
}

TEST_F(ImgarnerCli, PageWithoutPicturesGoesIntoATimeStampedFolder)
{
    const TCliResult result = Run({"{origin}/empty.html"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "已保存 0 张图片，失败 0 张\n");
    EXPECT_EQ(LogTexts(result.out), (std::vector<std::string>{
                                        "正在读取链接...",
                                        "共有 0 张图片正在下载中...",
                                        kFinished,
                                        kFinished,
                                    }));
    const std::vector<std::string> tree = temp.Tree();
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_TRUE(std::regex_match(tree[0], std::regex("20[0-9]{12}"))) << tree[0];
    EXPECT_EQ(tree[1], tree[0] + "/piclist.txt");
    EXPECT_EQ(ReadWholeFile(temp.Path() + "/" + tree[1]), "");
}

TEST_F(ImgarnerCli, FailsWhenAPictureIsNotSaved)
{
    const TCliResult result = Run({"{origin}/mixed.html", "{temp}/out"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "已保存 1 张图片，失败 1 张\n");
    const std::string origin = server.Origin();
    EXPECT_EQ(LogTexts(result.out), (std::vector<std::string>{
                                        "正在读取链接...",
                                        origin + "/pics/a.jpg --> a.jpg 下载中...",
                                        origin + "/lost.jpg --> lost.jpg 下载中...",
                                        "共有 2 张图片正在下载中...",
                                        kFinished,
                                    }));
    EXPECT_EQ(ReadWholeFile(Out("a.jpg")), Picture("a"));
    EXPECT_FALSE(std::filesystem::exists(Out("lost.jpg")));
    EXPECT_EQ(server.CountRequests("/lost.jpg"), 3);
}

// Nothing lost is no success when the page was not read or its list not written.
TEST_F(ImgarnerCli, FailsWhenThePageIsNotReadInFull)
{
    struct TCase {
        const char* name;
        std::string target;
        std::vector<std::string> texts;
    } cases[] = {
        {"page missing", "/gone.html",
         {"正在读取链接...", "读取链接出错：HTTP/1.1 404 Not Found", kFinished}},
        {"list not writable", "/empty.html",
         {"正在读取链接...", "共有 0 张图片正在下载中...", kFinished}},
    };
    for (const TCase& c : cases) {
        TTempFolder folder;
        std::filesystem::create_directory(folder.Path() + "/piclist.txt");
        const TCliResult result = RunCli({server.Url(c.target), folder.Path()}, folder.Path());

        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, "网页未能完整读取，已保存 0 张图片，失败 0 张\n") << c.name;
        EXPECT_EQ(LogTexts(result.out), c.texts) << c.name;
    }
}

}  // namespace
