// The front end in-process: how log texts are printed, and the progress line.
#include "CliProcess.h"
#include "cli/CliRun.h"
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

namespace {

// Each text goes through AddLog once, into a string stream with progress off. Lines after the
// first of a multi-line text are printed without a time and come back behind "(no time) ":
// "第一行\r\n第二行\r\n" gives three lines, the last one empty. GBK bytes are printed as their UTF-8
// "错误". ESC, a carriage return and the C1 controls U+0080 to U+009F each become U+FFFD, while
// U+00A0 stays as it is.
TEST(CliRun, PrintsLogTextsAsTheWindowShowsThem)
{
    struct TCase {
        const char* name;
        std::string text;
        std::vector<std::string> printed;
    } cases[] = {
        {"plain", "正在读取链接...", {"正在读取链接..."}},
        {"line breaks", "第一行\r\n第二行\r\n", {"第一行", "(no time) 第二行", "(no time) "}},
        {"gbk bytes", "读取链接出错：HTTP/1.1 500 \xB4\xED\xCE\xF3", {"读取链接出错：HTTP/1.1 500 错误"}},
        {"control bytes", "a\x1b[2Jb\rc", {"a\xEF\xBF\xBD[2Jb\xEF\xBF\xBD" "c"}},
        {"c1 controls", "a\xC2\x9B" "2J b\xC2\x80 c\xC2\x9F d\xC2\xA0",
         {"a\xEF\xBF\xBD" "2J b\xEF\xBF\xBD c\xEF\xBF\xBD d\xC2\xA0"}},
    };
    for (const TCase& c : cases) {
        std::ostringstream out, err;
        TNetwork network;
        TCliRun run(FastTestSettings(), network, out, err, false);
        run.AddLog(c.text);
        EXPECT_EQ(LogTexts(out.str()), c.printed) << c.name;
        // Every printed text ends with a newline, even when the text has no line break of its own.
        EXPECT_EQ(out.str().back(), '\n') << c.name;
        // Logging alone writes nothing to standard error.
        EXPECT_EQ(err.str(), "") << c.name;
    }
}

TEST(CliRun, ShowsProgressOnlyWhenAskedTo)
{
    TTestHttpServer server({
        {"/page.html", TScriptedResponse::Ok("<img src=\"/a.jpg\"><img src=\"/b.jpg\">")},
        {"/a.jpg", TScriptedResponse::Ok(PictureBytes("a"))},
        {"/b.jpg", TScriptedResponse::Ok(PictureBytes("b"))},
    });
    // Each pass gets its own folder, so the second run never meets the files of the first.
    for (const bool showProgress : {false, true}) {
        TTempFolder temp;
        std::ostringstream out, err;
        TNetwork network;
        TCliRun run(FastTestSettings(), network, out, err, showProgress);

        TCliJob job;
        job.Urls = {server.Url("/page.html")};
        job.Folder = temp.Path();
        EXPECT_EQ(run.Run(job), kExitAllSaved);

        const std::string closing = "已保存 2 张图片，失败 0 张\n";
        if (showProgress) {
            // With progress on, standard error carries "\r已保存 " updates and ends by wiping the
            // line with "\r\033[K" just before the closing count. Without progress, standard error
            // holds only that count. Standard output has no carriage return in either case.
            EXPECT_NE(err.str().find("\r已保存 "), std::string::npos) << err.str();
            const std::string ending = "\r\033[K" + closing;
            // The closing line is also the log's last line.
            EXPECT_NE(out.str().find("已保存 2 张图片，失败 0 张\n"), std::string::npos);
            ASSERT_GE(err.str().size(), ending.size());
            EXPECT_EQ(err.str().substr(err.str().size() - ending.size()), ending);
        } else {
            EXPECT_EQ(err.str(), closing);
        }
        EXPECT_EQ(out.str().find('\r'), std::string::npos);
    }
}

}  // namespace

namespace {

// ExitStatus maps a result and the signal that was received to a status. A page that was not read
// outranks a failed picture, a run with nothing to save counts as all saved, and the signal
// matters only when Interrupted is set: a signal after the end still gives kExitAllSaved.
TEST(CliRun, ExitStatusComesFromTheRunsResult)
{
    struct TCase {
        const char* name;
        int saved, failed;
        bool pageRead, interrupted;
        int signal;
        int status;
    } cases[] = {
        {"all saved", 3, 0, true, false, 0, kExitAllSaved},
        {"nothing to save", 0, 0, true, false, 0, kExitAllSaved},
        {"a picture failed", 2, 1, true, false, 0, kExitIncomplete},
        {"page not read", 0, 0, false, false, 0, kExitPageNotRead},
        {"description not read, a picture failed", 1, 1, false, false, 0, kExitPageNotRead},
        {"ctrl-c", 1, 1, true, true, SIGINT, kExitInterrupted},
        {"sigterm", 1, 0, false, true, SIGTERM, kExitTerminated},
        {"signal after the end", 3, 0, true, false, SIGINT, kExitAllSaved},
    };
    for (const TCase& c : cases) {
        TRunResult result;
        // Started is set to saved plus failed, so the counts agree with each other as they would
        // after a real run.
        result.Pictures.Started = c.saved + c.failed;
        result.Pictures.Saved = c.saved;
        result.Pictures.Failed = c.failed;
        result.PageRead = c.pageRead;
        result.Interrupted = c.interrupted;
        EXPECT_EQ(ExitStatus(result, c.signal), c.status) << c.name;
    }
}

}  // namespace
