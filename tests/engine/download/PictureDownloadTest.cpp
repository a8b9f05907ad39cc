#include "engine/download/PictureDownload.h"
#include "PartFiles.h"

#include "platform/FileSystem.h"
#include "Gzip.h"
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <mutex>
#include <optional>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::chrono;
using TAnswers = std::vector<TScriptedResponse>;

const std::string kBody = std::string("\x89PNG\r\n\x1a\n\0\xff", 10) + "picture bytes";
// A failure of the moment, asked again.
const TScriptedResponse kServerError =
    TScriptedResponse::Status(500, "Internal Server Error", "oops");

// Answers the n-th request with the n-th answer; the last one repeats.
TTestHttpServer ServerAnswering(TAnswers answers)
{
    auto served = std::make_shared<std::atomic<size_t>>(0);
    return TTestHttpServer([answers = std::move(answers), served](const TRecordedRequest&) {
        const size_t n = (*served)++;
        return answers[std::min(n, answers.size() - 1)];
    });
}

void StartDownload(TTestEngine& engine, const std::string& url, const std::string& savePath)
{
    StartDownload(engine.NewRun(), url, savePath);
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
        int reports;
    } cases[] = {
        {"saved at once", {TScriptedResponse::Ok(kBody)}, Served, InFolder, {}, 1, kBody, 1},
        {"blank address", {TScriptedResponse::Ok(kBody)}, Blank, InFolder, {}, 0, {}, 0},
        {"blank path", {TScriptedResponse::Ok(kBody)}, Served, BlankPath, {}, 0, {}, 0},
        {"not found", {TScriptedResponse::NotFound()}, Served, InFolder, {}, 1, {}, 0},
        {"server error", {kServerError}, Served, InFolder, {}, 3, {}, 0},
        // Each attempt follows ten redirects, then gives up.
        {"endless redirects", {TScriptedResponse::Redirect("/elsewhere.jpg")}, Served, InFolder,
         {}, 33, {}, 0},
        {"redirect to the picture",
         {TScriptedResponse::Redirect("/elsewhere.jpg"), TScriptedResponse::Ok(kBody)}, Served,
         InFolder, {}, 2, kBody, 1},
        {"unreachable", {TScriptedResponse::Ok(kBody)}, Unreachable, InFolder, {}, 0, {}, 0},
        {"cut off three times", {TScriptedResponse::CutOff(kBody, 5)}, Served, InFolder, {}, 3,
         {}, 0},
        {"fails once", {kServerError, TScriptedResponse::Ok(kBody)}, Served,
         InFolder, {}, 2, kBody, 1},
        {"cut off, then whole",
         {TScriptedResponse::CutOff(std::string(4000, 'x'), 3000),
          TScriptedResponse::Ok(kBody)},
         Served, InFolder, {}, 2, kBody, 1},
        {"fails twice", {kServerError, TScriptedResponse::CutOff(kBody, 3),
                         TScriptedResponse::Ok(kBody)},
         Served, InFolder, {}, 3, kBody, 1},
        {"empty body", {TScriptedResponse::Ok("")}, Served, InFolder, {}, 1, {}, 0},
        {"replaces a file", {TScriptedResponse::Ok(kBody)}, Served, InFolder,
         std::string(500, 'o'), 1, kBody, 1},
        {"missing folder", {TScriptedResponse::Ok(kBody)}, Served, MissingFolder, {}, 3, {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        TTestHttpServer server = ServerAnswering(c.answers);
        const std::string path =
            c.path == InFolder ? folder / "pic.jpg"
            : c.path == BlankPath ? " \t\r\n"
                                  : folder / "missing/pic.jpg";
        const std::string url = c.url == Served ? server.Url("/pic.jpg")
                                : c.url == Blank ? "  "
                                                 : "http://127.0.0.1:1/pic.jpg";
        if (c.before)
            WriteBytes(path, *c.before);
        TTestEngine run;
        StartDownload(run, url, path);
        ASSERT_TRUE(run.WaitForTasks());

        EXPECT_EQ(static_cast<int>(server.Requests().size()), c.gets);
        EXPECT_EQ(run.Counters().PicDone.load(), c.reports);
        // A picture that is not saved says so once.
        ASSERT_EQ(run.Window().lines.size(), c.reports == 1 ? 0u : 1u);
        if (c.reports == 0) {
            EXPECT_EQ(run.Window().lines[0].rfind(url + " 下载失败：", 0), 0u);
        }
        EXPECT_EQ(run.Counters().PicFailed.load(), 1 - c.reports);
        const std::map<std::string, std::string> expected =
            c.after ? std::map<std::string, std::string>{{"pic.jpg", *c.after}}
                    : std::map<std::string, std::string>{};
        EXPECT_EQ(FolderContents(folder.Path()), expected);
    }
}

// Two pauses of 3000 ms, with the program's own waits; the report follows the file at once.
TEST(DownloadPic, RetriesWithTheRealPauses)
{
    std::mutex mutex;
    std::vector<steady_clock::time_point> arrivals;
    TTestHttpServer server([&](const TRecordedRequest&) {
        std::lock_guard<std::mutex> lock(mutex);
        arrivals.push_back(steady_clock::now());
        return arrivals.size() < 3 ? kServerError : TScriptedResponse::Ok(kBody);
    });
    TTempFolder folder;
    TTestEngine run(TSettings::FromBuild());
    const auto start = steady_clock::now();
    StartDownload(run, server.Url("/pic.jpg"), folder / "pic.jpg");
    ASSERT_TRUE(run.Ui().ServeUntil([&] { return run.Counters().PicDone == 1; },
                                    seconds(60)));
    const auto reported = steady_clock::now();
    ASSERT_TRUE(run.WaitForTasks());

    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_GE(arrivals[1] - arrivals[0], milliseconds(3000));
    EXPECT_GE(arrivals[2] - arrivals[1], milliseconds(3000));
    EXPECT_LT(reported - arrivals[2], milliseconds(500));
    EXPECT_GE(reported - start, milliseconds(6000));
    EXPECT_EQ(ReadBytes(folder / "pic.jpg"), kBody);
}

system_clock::time_point ChangedAt(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    return system_clock::time_point(duration_cast<system_clock::duration>(
        seconds(info.st_ctim.tv_sec) + nanoseconds(info.st_ctim.tv_nsec)));
}

// Each picture reports as its file takes its name, so the run ends with its last file, not
// a second later; the completion notice still comes once. The aim is a few milliseconds; the
// bound leaves room for sanitized builds and still shows a wait of a second.
TEST(DownloadPic, ARunEndsAsItsLastFileIsInPlace)
{
    TScriptedResponse late = TScriptedResponse::Ok(kBody, "image/png");
    late.stallAfterBytes = 0;
    late.stallMs = 200;
    TScriptedResponse later = TScriptedResponse::Ok(kBody + "2", "image/png");
    later.stallAfterBytes = 0;
    later.stallMs = 400;
    TTestHttpServer server(std::map<std::string, TScriptedResponse>{
        {"/page.html", TScriptedResponse::Ok("<img src=\"a.png\"><img src=\"b.png\">")},
        {"/a.png", late},
        {"/b.png", later}});
    TTempFolder folder;
    TTestEngine run;
    ASSERT_TRUE(run.RunToEnd(server.Url("/page.html"), folder.Path() + "/"));
    const auto ended = system_clock::now();

    EXPECT_EQ(run.Counters().PicDone.load(), 2);
    const auto lastFile = std::max(ChangedAt(folder / "a.png"), ChangedAt(folder / "b.png"));
    ASSERT_NE(lastFile, system_clock::time_point{});
    EXPECT_LT(ended - lastFile, milliseconds(500));
    EXPECT_EQ(run.Window().finishedCount, 1);
    EXPECT_EQ(std::count(run.Window().lines.begin(), run.Window().lines.end(),
                         TRecordingWindow::kFinishedLine),
              1);
}

// The names of the files in the watched folder that were opened only to be read.
std::vector<std::string> FilesOpenedForReading(int watch)
{
    std::vector<std::string> read;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if ((event->mask & IN_CLOSE_NOWRITE) && !(event->mask & IN_ISDIR) && event->len > 0)
                read.emplace_back(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    }
    return read;
}

// Size, format, header and hash come from the bytes on their way to the file: no picture,
// nor its part file, is opened again to be read, the rules' skips included. A repeat alone
// is confirmed byte for byte, by opening the one file that holds the first of its bytes (its
// part file while it is being placed); its own part is read through its write descriptor.
TEST(DownloadPic, NoFileIsReadAgainAfterItIsWritten)
{
    const std::string big = kBody + std::string(300000, 'b');
    TTestHttpServer server(std::map<std::string, TScriptedResponse>{
        {"/page.html", TScriptedResponse::Ok("<img src=\"a.png\"><img src=\"b.png\">"
                                             "<img src=\"c.png\"><img src=\"d.gif\">")},
        {"/a.png", TScriptedResponse::Ok(big, "image/png")},
        {"/b.png", TScriptedResponse::Ok(big, "image/png")},
        {"/c.png", TScriptedResponse::Ok(kBody + "c", "image/png")},
        {"/d.gif", TScriptedResponse::Ok(std::string("GIF89a\1\0\1\0\0\0\0;", 13))}});
    TTempFolder folder;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.Path().c_str(),
                                IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE),
              0);
    TSettings settings = FastTestSettings();
    settings.Keep.SkipRepeats = true;
    settings.Keep.SkipTiny = true;
    settings.Keep.WantFacts = true;
    TTestEngine run(settings);
    ASSERT_TRUE(run.RunToEnd(server.Url("/page.html"), folder.Path() + "/"));

    EXPECT_EQ(run.Counters().PicDone.load(), 2);
    EXPECT_EQ(run.Counters().PicSkipped.load(), 2);
    const std::vector<std::string> read = FilesOpenedForReading(watch);
    ASSERT_EQ(read.size(), 1u) << ::testing::PrintToString(read);
    EXPECT_TRUE(read[0] == "a.png" || read[0] == "b.png" || IsPartFileName(read[0])) << read[0];
    close(watch);
}

// A picture larger than a file may grow: the task's writes are cut short every time.
bool DownloadBeyondFileSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);

    const std::string big = kBody + std::string(10000, 'b');
    TTempFolder folder;
    const std::string probe = folder / "probe";
    // Where the limit holds, a write past it stops at it.
    std::ofstream(probe, std::ios::binary).write(big.data(), static_cast<long>(big.size()));
    if (ReadBytes(probe).size() != 4096)
        return false;
    std::remove(probe.c_str());
    TTestHttpServer server(std::map<std::string, TScriptedResponse>{
        {"/pic.jpg", TScriptedResponse::Ok(big)}});
    TTestEngine run;
    StartDownload(run, server.Url("/pic.jpg"), folder / "pic.jpg");
    return run.WaitForTasks() && run.Counters().PicDone == 0 &&
           server.CountRequests("/pic.jpg") == 3 && FolderContents(folder.Path()).empty();
}

// Runs in a child process, which the file size limit must not outlive.
[[noreturn]] void ExitWithDownloadBeyondFileSizeLimit()
{
    const bool ok = DownloadBeyondFileSizeLimit();
    std::fprintf(stderr, ok ? "nothing left behind\n" : "partial picture or wrong attempts\n");
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

TEST(DownloadPic, WriteCutShortLeavesNoPicture)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithDownloadBeyondFileSizeLimit(), testing::ExitedWithCode(0),
                "nothing left behind");
}

const TScriptedResponse kBusy = TScriptedResponse::Status(503, "Service Unavailable", "busy");

// Busy answers send the picture back to wait; they use none of its three attempts.
// A cookie the server sets on a failed attempt goes back with the next attempt.
TEST(DownloadPic, KeepsItsCookiesFromAttemptToAttempt)
{
    std::mutex mutex;
    std::vector<std::string> cookies;
    TTestHttpServer server([&](const TRecordedRequest& request) {
        std::lock_guard<std::mutex> lock(mutex);
        cookies.push_back(request.Header("Cookie"));
        return cookies.size() == 1
                   ? TScriptedResponse::Status(500, "Oops", "", "Set-Cookie: visit=1\r\n")
                   : TScriptedResponse::Ok(kBody);
    });
    TTempFolder folder;
    TTestEngine run;
    StartDownload(run, server.Url("/pic.jpg"), folder / "pic.jpg");
    ASSERT_TRUE(run.WaitForTasks());

    EXPECT_EQ(ReadBytes(folder / "pic.jpg"), kBody);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(cookies, (std::vector<std::string>{"", "visit=1"}));
}

// Pictures of one server fetched one after another go over one kept-alive connection.
TEST(DownloadPic, PicturesOfOneServerReuseAConnection)
{
    TTestServerOptions keepAlive;
    keepAlive.keepAlive = true;
    TTestHttpServer server(
        [](const TRecordedRequest& request) {
            return TScriptedResponse::KeepAlive(kBody + request.target);
        },
        keepAlive);
    TTempFolder folder;
    TTestEngine run;
    for (const std::string name : {"a.jpg", "b.jpg", "c.jpg"}) {
        StartDownload(run, server.Url("/" + name), folder / name);
        ASSERT_TRUE(run.WaitForTasks());
        EXPECT_EQ(ReadBytes(folder / name), kBody + "/" + name);
    }
    EXPECT_EQ(server.AcceptedConnections(), 1);
}

TEST(DownloadPic, BusyAnswersAreNotAttempts)
{
    const struct {
        const char* name;
        TAnswers answers;
        int gets;
        int reports;
    } cases[] = {
        {"503 five times, then whole", {kBusy, kBusy, kBusy, kBusy, kBusy,
                                        TScriptedResponse::Ok(kBody)}, 6, 1},
        {"429 between real failures",
         {kServerError, TScriptedResponse::Status(429, "Too Many Requests", "slow down"),
          kServerError, kBusy, TScriptedResponse::Ok(kBody)},
         5, 1},
        {"three real failures among busy answers",
         {kBusy, kServerError, kBusy, kServerError, kBusy, kServerError,
          TScriptedResponse::Ok(kBody)},
         6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        TTestHttpServer server = ServerAnswering(c.answers);
        TTestEngine run;
        StartDownload(run, server.Url("/pic.jpg"), folder / "pic.jpg");
        ASSERT_TRUE(run.WaitForTasks());
        EXPECT_EQ(static_cast<int>(server.Requests().size()), c.gets);
        EXPECT_EQ(run.Counters().PicDone.load(), c.reports);
        EXPECT_EQ(run.Counters().PicFailed.load(), 1 - c.reports);
        EXPECT_EQ(FolderContents(folder.Path()).size(), static_cast<size_t>(c.reports));
    }
}

TEST(DownloadPic, WaitsAsLongAsRetryAfterSays)
{
    std::mutex mutex;
    std::vector<steady_clock::time_point> arrivals;
    TTestHttpServer server([&](const TRecordedRequest&) {
        std::lock_guard<std::mutex> lock(mutex);
        arrivals.push_back(steady_clock::now());
        return arrivals.size() == 1
                   ? TScriptedResponse::Status(429, "Too Many Requests", "", "Retry-After: 2\r\n")
                   : TScriptedResponse::Ok(kBody);
    });
    TTempFolder folder;
    TTestEngine run;
    StartDownload(run, server.Url("/pic.jpg"), folder / "pic.jpg");
    ASSERT_TRUE(run.WaitForTasks());
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_GE(arrivals[1] - arrivals[0], milliseconds(2000));
    EXPECT_EQ(run.Counters().PicDone.load(), 1);
}

// A server that is always busy still ends the run: each picture's patience runs out.
TEST(DownloadPic, PatienceWithABusyServerRunsOut)
{
    const struct {
        const char* name;
        int answers;
        int ms;
        int expectedGets;  // per picture; 0: only bounded
    } cases[] = {
        {"by busy answers", 4, 600000, 4},
        {"by time", 100000, 300, 0},
    };
    constexpr int kPictures = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        TTestHttpServer server = ServerAnswering({kBusy});
        TSettings settings = FastTestSettings();
        settings.Download.BusyPatienceAnswers = c.answers;
        settings.Download.BusyPatienceMs = c.ms;
        TTestEngine run(settings);
        const auto collection = run.NewRun();
        for (int i = 0; i < kPictures; ++i)
            StartDownload(collection, server.Url("/" + std::to_string(i) + ".jpg"),
                          folder / (std::to_string(i) + ".jpg"));
        ASSERT_TRUE(run.WaitForTasks());
        EXPECT_EQ(run.Counters().PicDone.load(), 0);
        EXPECT_EQ(run.Counters().PicFailed.load(), kPictures);
        EXPECT_TRUE(FolderContents(folder.Path()).empty());
        for (int i = 0; i < kPictures; ++i) {
            const int gets = server.CountRequests("/" + std::to_string(i) + ".jpg");
            if (c.expectedGets > 0)
                EXPECT_EQ(gets, c.expectedGets);
            else
                EXPECT_GE(gets, 1);
        }
    }
}

// A server that has answered and then resets every connection is down, not busy for good:
// each picture makes its three attempts and fails.
TEST(DownloadPic, AServerThatRefusesForGoodEndsEachPictureAfterThreeAttempts)
{
    TScriptedResponse reset = TScriptedResponse::Ok(kBody);
    reset.cutAfterBytes = 0;
    reset.resetAtCut = true;
    TTestHttpServer server([&](const TRecordedRequest& request) {
        return request.target == "/first.png" ? TScriptedResponse::Ok(kBody) : reset;
    });
    TTempFolder folder;
    TTestEngine run;
    StartDownload(run, server.Url("/first.png"), folder / "first.png");
    ASSERT_TRUE(run.WaitForTasks());
    constexpr int kPictures = 4;
    const auto collection = run.NewRun();
    for (int i = 0; i < kPictures; ++i)
        StartDownload(collection, server.Url("/" + std::to_string(i) + ".png"),
                      folder / (std::to_string(i) + ".png"));
    ASSERT_TRUE(run.WaitForTasks());
    EXPECT_EQ(run.Counters().PicFailed.load(), kPictures);
    for (int i = 0; i < kPictures; ++i)
        EXPECT_EQ(server.CountRequests("/" + std::to_string(i) + ".png"), 3) << i;
}

// Bodies that never end or only drip fail their attempt at the caps; nothing stays behind.
TEST(DownloadPic, EndlessAndDrippingBodiesFailTheirAttempts)
{
    std::string chunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string firstChunk = kBody + std::string(1000 - kBody.size(), 'e');
    for (int i = 0; i < 50; ++i)
        chunks += "3e8\r\n" + (i == 0 ? firstChunk : std::string(1000, 'e')) + "\r\n";
    TScriptedResponse endless;
    endless.raw = chunks;  // no last chunk: the connection just closes
    TScriptedResponse dripping = TScriptedResponse::Ok(kBody + std::string(5000, 'd'));
    dripping.stallAfterBytes = dripping.raw.size() - 4000;
    dripping.stallMs = 3000;
    const struct {
        const char* name;
        TScriptedResponse answer;
    } cases[] = {{"longer than the size cap", endless}, {"slower than the time cap", dripping}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        TTestHttpServer server = ServerAnswering({c.answer});
        TSettings settings = FastTestSettings();
        settings.MaxPictureBytes = 20000;
        settings.Download.AttemptTimeLimitMs = 300;
        TTestEngine run(settings);
        StartDownload(run, server.Url("/pic.jpg"), folder / "pic.jpg");
        ASSERT_TRUE(run.WaitForTasks());
        EXPECT_EQ(server.CountRequests("/pic.jpg"), 3);
        EXPECT_EQ(run.Counters().PicDone.load(), 0);
        EXPECT_EQ(run.Counters().PicFailed.load(), 1);
        EXPECT_TRUE(FolderContents(folder.Path()).empty());
    }
}

// A picture a server sends in a gzip transfer coding it was never asked for may not grow
// past a hundred times the bytes that arrived: it fails, and leaves no file.
TEST(DownloadPic, AnUnaskedGzipBombFailsWithoutAFile)
{
    TScriptedResponse bomb;
    bomb.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n" +
               Gzipped(PictureBytes(std::string(64 << 20, '\0')));
    TTestHttpServer server = ServerAnswering({bomb});
    TTempFolder folder;
    TTestEngine run;
    StartDownload(run, server.Url("/pic.jpg"), folder / "pic.jpg");
    ASSERT_TRUE(run.WaitForTasks());
    EXPECT_EQ(run.Counters().PicFailed.load(), 1);
    EXPECT_EQ(run.Window().lines, std::vector<std::string>{
                                      server.Url("/pic.jpg") +
                                      " 下载失败：compressed body too large"});
    EXPECT_TRUE(FolderContents(folder.Path()).empty());
}

// A run writes no more than its cap: the pictures that would pass it fail, none starts
// after it, the run ends without counting as interrupted, and only whole pictures stay.
TEST(DownloadPic, ARunStopsAtItsWriteCap)
{
    constexpr int kPictures = 6;
    const std::string body = PictureBytes(std::string(10000, 'w'));
    TTestHttpServer server = ServerAnswering({TScriptedResponse::Ok(body)});
    TTempFolder folder;
    TSettings settings = FastTestSettings();
    settings.MaxRunBytes = 25000;
    TTestEngine run(settings);
    const auto collection = run.NewRun();
    for (int i = 0; i < kPictures; ++i)
        StartDownload(collection, server.Url("/" + std::to_string(i) + ".jpg"),
                      folder / (std::to_string(i) + ".jpg"));
    ASSERT_TRUE(run.WaitForTasks());
    StartDownload(collection, server.Url("/late.jpg"), folder / "late.jpg");
    ASSERT_TRUE(run.WaitForTasks());

    const int saved = run.Counters().PicDone;
    EXPECT_LE(saved, 2);
    EXPECT_EQ(run.Counters().PicFailed.load(), kPictures + 1 - saved);
    for (const std::string& line : run.Window().lines)
        EXPECT_NE(line.find(" 下载失败：已达到本次运行的写入上限"), std::string::npos) << line;
    EXPECT_EQ(server.CountRequests("/late.jpg"), 0);
    const auto files = FolderContents(folder.Path());
    EXPECT_EQ(files.size(), static_cast<size_t>(saved));
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(bytes, body) << name;
    EXPECT_FALSE(collection->Result().Interrupted);
}

// A part file a dead run left is removed when the folder is written again; one that a living
// writer holds stays; neither is ever a picture. A picture an earlier run saved under a
// name like a part file's is no leftover.
TEST(DownloadPic, LeftoverPartFilesAreRemoved)
{
    TTempFolder folder;
    WriteBytes(folder / PartFileName(999999999, 1, "AbC123"), "half a picture");
    WriteBytes(folder / ".imgarner-x.part", "a picture");
    TPartFile living;
    ASSERT_TRUE(living.Create(folder.Path()));
    ASSERT_TRUE(living.Write("x", 1));
    TTestHttpServer server = ServerAnswering({TScriptedResponse::Ok(kBody)});
    TTestEngine run;
    StartDownload(run, server.Url("/pic.jpg"), folder / "pic.jpg");
    ASSERT_TRUE(run.WaitForTasks());
    const std::string livingName = living.Path().substr(folder.Path().size() + 1);
    EXPECT_EQ(FolderContents(folder.Path()),
              (std::map<std::string, std::string>{
                  {livingName, "x"}, {"pic.jpg", kBody}, {".imgarner-x.part", "a picture"}}));
}

constexpr const char* kKillFolderVariable = "IMGARNER_TEST_KILL_FOLDER";
constexpr const char* kKillUrlVariable = "IMGARNER_TEST_KILL_URL";

// Run only in the child that the next test starts and kills while its picture is half written.
TEST(DownloadPic, ChildKilledMidWrite)
{
    const char* folder = std::getenv(kKillFolderVariable);
    const char* url = std::getenv(kKillUrlVariable);
    if (!folder || !url)
        GTEST_SKIP() << "started by KillDuringWriteLeavesNoPicture";
    TTestEngine run;
    StartDownload(run, url, std::string(folder) + "/pic.jpg");
    for (int waited = 0; waited < 10000; waited += 10) {
        for (const auto& [name, bytes] : FolderContents(folder))
            if (IsPartFileName(name) && !bytes.empty())
                raise(SIGKILL);
        run.Ui().ServeUntil([] { return false; }, milliseconds(10));
    }
    FAIL() << "no part file appeared";
}

TEST(DownloadPic, KillDuringWriteLeavesNoPicture)
{
    TTempFolder folder;
    TScriptedResponse stalling = TScriptedResponse::Ok(kBody + std::string(20000, 'k'));
    stalling.stallAfterBytes = stalling.raw.size() - 15000;
    stalling.stallMs = 20000;
    TTestHttpServer server = ServerAnswering({stalling});

    // Everything the child needs is made before fork: other threads may hold the heap.
    std::vector<std::string> environment = {
        std::string(kKillFolderVariable) + "=" + folder.Path(),
        std::string(kKillUrlVariable) + "=" + server.Url("/pic.jpg")};
    for (char** variable = environ; *variable; ++variable)
        environment.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string name = "utDownloadPicTest";
    std::string filter = "--gtest_filter=DownloadPic.ChildKilledMidWrite";
    char* argv[] = {name.data(), filter.data(), nullptr};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execve("/proc/self/exe", argv, envp.data());
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    const auto left = FolderContents(folder.Path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(IsPartFileName(left.begin()->first));

    TTestHttpServer whole = ServerAnswering({TScriptedResponse::Ok(kBody)});
    TTestEngine run;
    StartDownload(run, whole.Url("/pic.jpg"), folder / "pic.jpg");
    ASSERT_TRUE(run.WaitForTasks());
    EXPECT_EQ(FolderContents(folder.Path()),
              (std::map<std::string, std::string>{{"pic.jpg", kBody}}));
}

}  // namespace
