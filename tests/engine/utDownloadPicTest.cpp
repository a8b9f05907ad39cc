/*
 * Tests TDownloadPic, the task that fetches one picture to one path. Each case starts a task
 * through StartDownload, waits for the engine's tasks, then checks the requests seen, the done and
 * failed counters, the window lines and the folder's contents. Scripted servers drive the
 * attempts: not-found answers, redirects, cut-off bodies and empty bodies. One test uses the
 * build's real pauses, and one runs a download in a child process under a file size limit.
 */
#include "utDownloadPic.h"

#include "FileSystem.h"
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace std::chrono;
using TAnswers = std::vector<TScriptedResponse>;

// The explicit length 10 keeps the embedded NUL and the byte after it; without it the string would
// end at the NUL.
const std::string kBody = std::string("\x89PNG\r\n\x1a\n\0\xff", 10) + "picture bytes";

// Answers the n-th request with the n-th answer; the last one repeats.
TTestHttpServer ServerAnswering(TAnswers answers)
{
    // The counter lives behind a shared_ptr so every copy of the handler shares one count.
    auto served = std::make_shared<std::atomic<size_t>>(0);
    return TTestHttpServer([answers = std::move(answers), served](const TRecordedRequest&) {
        const size_t n = (*served)++;
        // With {NotFound, Ok}, request 0 gets NotFound and request 1 and later get Ok. Answers
        // must hold at least one entry, and every case gives one or more.
        return answers[std::min(n, answers.size() - 1)];
    });
}

void StartDownload(TTestEngine& engine, const std::string& url, const std::string& savePath)
{
    // No pointer is kept after Start; results are read only through the engine's counters, window
    // and the folder.
    auto* task = new TDownloadPic(engine.NewRun());
    task->SetSavePath(savePath);
    task->SetUrl(url);
    task->Start();
}

TEST(DownloadPic, AttemptsAndWhatTheyLeave)
{
    enum TUrl { Served, Blank, Unreachable };
    enum TPath { InFolder, BlankPath, MissingFolder };
    const struct {
        const char* name;
        TAnswers answers;
        TUrl url;
        TPath path;
        std::optional<std::string> before;  // file at the path before the task starts
        int gets;                           // requests the server saw
        std::optional<std::string> after;   // file at the path afterwards
        // Expected PicDone count, either 0 or 1; the failed count is expected to be 1 minus this.
        int reports;
    } cases[] = {
        {"saved at once", {TScriptedResponse::Ok(kBody)}, Served, InFolder, {}, 1, kBody, 1},
        {"blank address", {TScriptedResponse::Ok(kBody)}, Blank, InFolder, {}, 0, {}, 0},
        {"blank path", {TScriptedResponse::Ok(kBody)}, Served, BlankPath, {}, 0, {}, 0},
        {"not found", {TScriptedResponse::NotFound()}, Served, InFolder, {}, 3, {}, 0},
        // Each attempt follows ten redirects, then gives up.
        {"endless redirects", {TScriptedResponse::Redirect("/elsewhere.jpg")}, Served, InFolder,
         {}, 33, {}, 0},
        {"redirect to the picture",
         {TScriptedResponse::Redirect("/elsewhere.jpg"), TScriptedResponse::Ok(kBody)}, Served,
         InFolder, {}, 2, kBody, 1},
        {"unreachable", {TScriptedResponse::Ok(kBody)}, Unreachable, InFolder, {}, 0, {}, 0},
        {"cut off three times", {TScriptedResponse::CutOff(kBody, 5)}, Served, InFolder, {}, 3,
         {}, 0},
        {"fails once", {TScriptedResponse::NotFound(), TScriptedResponse::Ok(kBody)}, Served,
         InFolder, {}, 2, kBody, 1},
        {"cut off, then whole",
         {TScriptedResponse::CutOff(std::string(4000, 'x'), 3000),
          TScriptedResponse::Ok(kBody)},
         Served, InFolder, {}, 2, kBody, 1},
        {"fails twice", {TScriptedResponse::NotFound(), TScriptedResponse::CutOff(kBody, 3),
                         TScriptedResponse::Ok(kBody)},
         Served, InFolder, {}, 3, kBody, 1},
        {"empty body", {TScriptedResponse::Ok("")}, Served, InFolder, {}, 1, "", 1},
        {"replaces a file", {TScriptedResponse::Ok(kBody)}, Served, InFolder,
         std::string(500, 'o'), 1, kBody, 1},
        {"missing folder", {TScriptedResponse::Ok(kBody)}, Served, MissingFolder, {}, 3, {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        TTestHttpServer server = ServerAnswering(c.answers);
        // The blank path is whitespace only; no request is sent for it.
        const std::string path =
            c.path == InFolder ? folder / "pic.jpg"
            : c.path == BlankPath ? " \t\r\n"
                                  : folder / "missing/pic.jpg";
        const std::string url = c.url == Served ? server.Url("/pic.jpg")
                                : c.url == Blank ? "  "
                                                 : "http://127.0.0.1:1/pic.jpg";
        // Only "replaces a file" writes a file first, to show a save overwrites it.
        if (c.before)
            WriteBytes(path, *c.before);
        TTestEngine run;
        StartDownload(run, url, path);
        ASSERT_TRUE(run.WaitForTasks());

        // Counts every request, redirects included. Endless redirects give 3 attempts of 11
        // requests each, 33 in all.
        EXPECT_EQ(static_cast<int>(server.Requests().size()), c.gets);
        EXPECT_EQ(run.Counters().PicDone.load(), c.reports);
        // A picture that is not saved says so once.
        ASSERT_EQ(run.Window().lines.size(), c.reports == 1 ? 0u : 1u);
        if (c.reports == 0) {
            // A failure line starts with the address followed by the failure marker.
            EXPECT_EQ(run.Window().lines[0].rfind(url + " 下载失败：", 0), 0u);
        }
        EXPECT_EQ(run.Counters().PicFailed.load(), 1 - c.reports);
        const std::map<std::string, std::string> expected =
            c.after ? std::map<std::string, std::string>{{"pic.jpg", *c.after}}
                    : std::map<std::string, std::string>{};
        // Failed attempts, cut-off bodies included, leave nothing in the folder; a saved picture
        // leaves exactly pic.jpg.
        EXPECT_EQ(FolderContents(folder.Path()), expected);
    }
}

// Two pauses of 3000 ms and the 1000 ms before the report, with the program's own waits.
TEST(DownloadPic, RetriesWithTheRealPauses)
{
    std::mutex mutex;
    std::vector<steady_clock::time_point> arrivals;
    // The first two requests get NotFound and the third gets the picture, with each arrival time
    // recorded under the mutex.
    TTestHttpServer server([&](const TRecordedRequest&) {
        std::lock_guard<std::mutex> lock(mutex);
        arrivals.push_back(steady_clock::now());
        return arrivals.size() < 3 ? TScriptedResponse::NotFound() : TScriptedResponse::Ok(kBody);
    });
    TTempFolder folder;
    // Build settings rather than FastTestSettings, so the real retry and report pauses apply.
    TTestEngine run(TSettings::FromBuild());
    const auto start = steady_clock::now();
    StartDownload(run, server.Url("/pic.jpg"), folder / "pic.jpg");
    // Serves the UI queue until the done report arrives; the report time is taken just after.
    ASSERT_TRUE(run.Ui().ServeUntil([&] { return run.Counters().PicDone == 1; },
                                    seconds(60)));
    const auto reported = steady_clock::now();
    ASSERT_TRUE(run.WaitForTasks());

    // The handler writes arrivals under the same mutex.
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_GE(arrivals[1] - arrivals[0], milliseconds(3000));
    EXPECT_GE(arrivals[2] - arrivals[1], milliseconds(3000));
    EXPECT_GE(reported - arrivals[2], milliseconds(1000));
    // 3000 + 3000 + 1000 = 7000 ms at the least, from start to report.
    EXPECT_GE(reported - start, milliseconds(7000));
    EXPECT_EQ(ReadBytes(folder / "pic.jpg"), kBody);
}

// A picture larger than a file may grow: the task's writes are cut short every time.
bool DownloadBeyondFileSizeLimit()
{
    // With SIGXFSZ ignored, a write past the limit fails instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    // A soft limit of 4096 bytes, below the 10000-byte picture.
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);

    const std::string big(10000, 'b');
    TTempFolder folder;
    const std::string probe = folder / "probe";
    // The probe confirms the limit works here: the exclusive write must report WriteFailed and
    // leave exactly 4096 bytes, else the child reports failure.
    if (WriteExclusiveFile(probe, big) != TWriteResult::WriteFailed ||
        ReadBytes(probe).size() != 4096)
        return false;
    std::remove(probe.c_str());
    TTestHttpServer server(std::map<std::string, TScriptedResponse>{
        {"/pic.jpg", TScriptedResponse::Ok(big)}});
    TTestEngine run;
    StartDownload(run, server.Url("/pic.jpg"), folder / "pic.jpg");
    // Success means no picture counted as done, all three attempts made, and no partial file left.
    return run.WaitForTasks() && run.Counters().PicDone == 0 &&
           server.CountRequests("/pic.jpg") == 3 && FolderContents(folder.Path()).empty();
}

// Runs in a child process, which the file size limit must not outlive.
[[noreturn]] void ExitWithDownloadBeyondFileSizeLimit()
{
    const bool ok = DownloadBeyondFileSizeLimit();
    std::fprintf(stderr, ok ? "nothing left behind\n" : "partial picture or wrong attempts\n");
    std::fflush(stderr);
    // _Exit ends the child without running destructors or atexit handlers; its code and stderr
    // line are what EXPECT_EXIT checks.
    std::_Exit(ok ? 0 : 1);
}

TEST(DownloadPic, WriteCutShortLeavesNoPicture)
{
    // The threadsafe style re-runs the test binary for the child instead of forking the current
    // process as it is.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithDownloadBeyondFileSizeLimit(), testing::ExitedWithCode(0),
                "nothing left behind");
}

}  // namespace
