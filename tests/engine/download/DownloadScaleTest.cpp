#include "engine/download/DownloadScheduler.h"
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

int ThreadsNow()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return 0;
}

int OpenFilesNow()
{
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(folder))
            count += entry->d_name[0] != '.';
        closedir(folder);
    }
    return count;
}

// Thousands of pictures at once under Debian's usual soft limit of open files: all saved,
// with threads and requests in flight bounded by what that limit allows.
TEST(DownloadScale, ThousandsOfPicturesUnderTheUsualOpenFileLimit)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = std::min(limit.rlim_max, kSoftOpenFiles);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);  // before the scheduler exists

    TTempFolder site;
    for (int i = 0; i < kPictures; ++i)
        WriteBytes(site / ("p" + std::to_string(i) + ".jpg"),
                   PictureBytes("picture " + std::to_string(i)));
    TNginxServer server(TNginxServer::TConfig::Serving(site.Path()));
    TTempFolder saved;
    // With the cap per server lifted, the open files are what bounds the requests in flight.
    TSettings settings = FastTestSettings();
    settings.Download.MaxConnectionsPerServer = kPictures;
    TTestEngine run(settings);
    const auto collection = run.NewRun();
    for (int i = 0; i < kPictures; ++i) {
        auto task = std::make_unique<TPictureDownload>(collection);
        task->SetSavePath(saved / ("p" + std::to_string(i) + ".jpg"));
        task->SetUrl(server.Url("/p" + std::to_string(i) + ".jpg"));
        TPictureDownload::Start(std::move(task));
    }
    TDownloadScheduler& scheduler = TDownloadScheduler::Instance();
    int peakThreads = 0;
    int peakFiles = 0;
    int peakInFlight = 0;
    ASSERT_TRUE(run.Ui().ServeUntil(
        [&] {
            peakThreads = std::max(peakThreads, ThreadsNow());
            peakFiles = std::max(peakFiles, OpenFilesNow());
            peakInFlight = std::max(peakInFlight, scheduler.InFlight());
            return TThread::RunningCount() == 0;
        },
        minutes(5)));

    EXPECT_EQ(run.Counters().PicDone.load(), kPictures);
    EXPECT_EQ(FolderContents(saved.Path()).size(), static_cast<size_t>(kPictures));
    EXPECT_LE(scheduler.MaxInFlight(), static_cast<int>(kSoftOpenFiles) / 4);
    EXPECT_LE(peakInFlight, scheduler.MaxInFlight());
    EXPECT_LE(peakThreads, scheduler.MaxInFlight() + 32);
    EXPECT_LT(peakFiles, static_cast<int>(kSoftOpenFiles));
    std::printf("threads %d, open files %d, in flight %d of %d\n", peakThreads, peakFiles,
                peakInFlight, scheduler.MaxInFlight());
}

}  // namespace
