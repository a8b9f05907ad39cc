/*
 * Runs one picture download on its own thread: Execute checks the address and path, tries up to
 * kAttempts times to fetch the body into memory and write it to a new file, and reports the
 * outcome to the run through Synchronize. The task frees itself when it ends and holds the run
 * through a shared pointer, so the run outlives it.
 */
#include "engine/utDownloadPic.h"

#include "engine/utTextScan.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

const char* const kInterrupted = "已中断";

}  // namespace

TDownloadPic::TDownloadPic(std::shared_ptr<TCollectionRun> run)
    : TThread(run->Engine().Ui), run_(std::move(run))
{
}

TDownloadPic::~TDownloadPic() = default;

void TDownloadPic::Execute()
{
    SetFreeOnTerminate(true);
    const TTimings& timings = run_->Settings().Timings;
    if (IsBlank(Url) || IsBlank(SavePath)) {
        Sleep(timings.BlankTaskWaitMs);
        ReportFailed("没有地址或路径");
        return;
    }
    std::string buffer;
    std::string failure;
    Http = std::make_unique<THttpClient>(timings.PictureReadTimeoutMs);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (attempt > 1)
            Sleep(timings.RetryPauseMs);
        // Cancellation is checked before every attempt, the first included, and ends the loop with
        // the interrupted reason in place of the last attempt's.
        if (run_->Cancelled()) {
            failure = kInterrupted;
            break;
        }
        failure = Attempt(buffer);
        if (failure.empty()) {
            // The picture is on disk: a page of thousands would otherwise hold every
            // body and connection through the wait before the report.
            std::string().swap(buffer);
            Http.reset();
            Sleep(timings.ReportDelayMs);
            ReportSaved();
            return;
        }
    }
    // After the last failed attempt, failure holds that attempt's reason; the buffer and client
    // are freed before the report, as on success.
    std::string().swap(buffer);
    Http.reset();
    ReportFailed(failure);
}

std::string TDownloadPic::Attempt(std::string& buffer)
{
    buffer.clear();
    try {
        Http->Get(Url, buffer);
    } catch (const std::exception& error) {  // a body too large for memory fails it too
        return error.what();
    }
    switch (WriteExclusiveFile(SavePath, buffer)) {
    case TWriteResult::Written:
        return std::string();
    case TWriteResult::WriteFailed: {
        // errno is read before std::remove, which may change it.
        const std::string reason = std::strerror(errno);
        std::remove(SavePath.c_str());  // no half-written picture stays behind
        return "写入文件失败：" + reason;
    }
    case TWriteResult::OpenFailed:
        return "创建文件失败：" + std::string(std::strerror(errno));
    }
    // Reached only by a result outside the three cases handled above.
    return "写入文件失败";
}

void TDownloadPic::ReportSaved()
{
    Synchronize([this] { run_->PictureSaved(); });
}

void TDownloadPic::ReportFailed(const std::string& reason)
{
    Synchronize([this, &reason] { run_->PictureFailed(Url, reason); });
}
