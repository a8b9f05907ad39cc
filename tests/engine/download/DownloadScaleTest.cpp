#include "engine/download/PictureDownload.h"

#include "NginxServer.h"
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sys/resource.h>

namespace {

using namespace std::chrono;

constexpr int kPictures = 5000;
constexpr rlim_t kSoftOpenFiles = 1024;
// Threads a run of thousands may have beyond those a run of one picture started.
constexpr int kFewThreads = 8;

int EntriesOf(const char* folderPath)
{
    int count = 0;
    if (DIR* folder = opendir(folderPath)) {
        while (const dirent* entry = readdir(folder))
            count += entry->d_name[0] != '.';
        closedir(folder);
    }
    return count;
}

int ThreadsNow()
{
    return EntriesOf("/proc/self/task");
}

int OpenFilesNow()
{
    return EntriesOf("/proc/self/fd");
}

void SetSoftOpenFileLimit(rlim_t files)
{
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = std::min(limit.rlim_max, files);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
}

// A served folder of count small pictures, "/p0.jpg" on, each padded by so many bytes.
void WritePictures(const TTempFolder& site, int count, size_t padding = 0)
{
    for (int i = 0; i < count; ++i)
        WriteBytes(site / ("p" + std::to_string(i) + ".jpg"),
                   PictureBytes("picture " + std::to_string(i)) + std::string(padding, 'x'));
}

void StartPictures(const std::shared_ptr<TCollectionRun>& run, const TNginxServer& server,
                   const TTempFolder& saved, int count)
{
    for (int i = 0; i < count; ++i) {
        auto task = std::make_unique<TPictureDownload>(run);
        task->SetSavePath(saved / ("p" + std::to_string(i) + ".jpg"));
        task->SetUrl(server.Url("/p" + std::to_string(i) + ".jpg"));
        TPictureDownload::Start(std::move(task));
    }
}

// The threads the process has once the network runs: one picture starts its pool and loops.
int ThreadsOnceRunning(TTestEngine& run, const TNginxServer& server)
{
    TTempFolder saved;
    StartPictures(run.NewRun(), server, saved, 1);
    EXPECT_TRUE(run.WaitForTasks());
    return ThreadsNow();
}

// Thousands of pictures at once under Debian's usual soft limit of open files: all saved,
// with threads and requests in flight bounded by what that limit allows.
TEST(DownloadScale, ThousandsOfPicturesUnderTheUsualOpenFileLimit)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    SetSoftOpenFileLimit(kSoftOpenFiles);  // before the scheduler exists

    TTempFolder site;
    WritePictures(site, kPictures);
    // Each answer takes a moment, so that the server's log shows the requests that overlap.
    TNginxServer::TConfig config =
        TNginxServer::TConfig::Serving(site.Path(), "", "", DelayedFileLines(20));
    config.logFormat = "$msec $request_time";
    TNginxServer server(config);
    TTempFolder saved;
    // With the cap per server lifted, the open files are what bounds the requests in flight.
    TSettings settings = FastTestSettings();
    settings.Download.MaxConnectionsPerServer = kPictures;
    TTestEngine run(settings);
    const int running = ThreadsOnceRunning(run, server);
    StartPictures(run.NewRun(), server, saved, kPictures);
    int peakThreads = 0;
    int peakFiles = 0;
    ASSERT_TRUE(run.Ui().ServeUntil(
        [&] {
            peakThreads = std::max(peakThreads, ThreadsNow());
            peakFiles = std::max(peakFiles, OpenFilesNow());
            return run.LastRun()->TasksLeft() == 0;
        },
        minutes(5)));

    EXPECT_EQ(run.Counters().PicDone.load(), kPictures);
    EXPECT_EQ(FolderContents(saved.Path()).size(), static_cast<size_t>(kPictures));
    const int peakInFlight = MostRequestsAtOnce(server.AccessLogOf(kPictures + 1));
    EXPECT_LE(peakInFlight, static_cast<int>(kSoftOpenFiles) / 4);
    EXPECT_LE(peakThreads, running + kFewThreads);
    EXPECT_LT(peakFiles, static_cast<int>(kSoftOpenFiles));
    std::printf("threads %d (%d with one picture), open files %d, in flight %d\n", peakThreads,
                running, peakFiles, peakInFlight);
}

// No thread waits inside a transfer: with thousands of pictures in flight on a slow server,
// the process keeps the pool's threads and a few more.
TEST(DownloadScale, ThreadsStayNearThePoolWhileThousandsAreInFlight)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    constexpr int kSlowPictures = 2000;
    SetSoftOpenFileLimit(RLIM_INFINITY);  // the open files then allow the most in flight
    TTempFolder site;
    // Each body drips at a thousand bytes a second, so requests stay in flight a while.
    WritePictures(site, kSlowPictures, 1000);
    TNginxServer::TConfig config =
        TNginxServer::TConfig::Serving(site.Path(), "", "", "    limit_rate 1000;\n");
    config.logFormat = "$msec $request_time";
    TNginxServer server(config);
    TTempFolder saved;
    TSettings settings = FastTestSettings();
    settings.Download.MaxConnectionsPerServer = kSlowPictures;
    TTestEngine run(settings);
    const int running = ThreadsOnceRunning(run, server);
    StartPictures(run.NewRun(), server, saved, kSlowPictures);
    int peakThreads = 0;
    ASSERT_TRUE(run.Ui().ServeUntil(
        [&] {
            peakThreads = std::max(peakThreads, ThreadsNow());
            return run.LastRun()->TasksLeft() == 0;
        },
        minutes(5)));
    EXPECT_EQ(run.Counters().PicDone.load(), kSlowPictures);
    // Far more requests in flight than threads: none holds a thread of its own.
    const int peakInFlight = MostRequestsAtOnce(server.AccessLogOf(kSlowPictures + 1));
    EXPECT_GT(peakInFlight, 2 * (running + kFewThreads));
    EXPECT_LE(peakThreads, running + kFewThreads);
    std::printf("threads %d (%d with one picture) with %d requests in flight\n", peakThreads,
                running, peakInFlight);
}

// Destroying the network joins every thread it started, the page reader's among them: the
// process has as many threads after a run as before.
TEST(DownloadScale, NetworkJoinsEveryThreadWhenDestroyed)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    constexpr int kFewPictures = 5;
    TTempFolder site;
    WritePictures(site, kFewPictures);
    std::string page;
    for (int i = 0; i < kFewPictures; ++i)
        page += "<img src=\"p" + std::to_string(i) + ".jpg\">";
    WriteBytes(site / "page.html", page);
    TNginxServer server(TNginxServer::TConfig::Serving(site.Path()));
    TTempFolder saved;
    const int before = ThreadsNow();
    {
        TTestEngine run;
        ASSERT_TRUE(run.RunToEnd(server.Url("/page.html"), saved.Path()));
        EXPECT_EQ(run.Counters().PicDone.load(), kFewPictures);
        EXPECT_GT(ThreadsNow(), before);
    }
    EXPECT_EQ(ThreadsNow(), before);
}

}  // namespace
