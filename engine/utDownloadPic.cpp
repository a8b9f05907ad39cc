#include "utDownloadPic.h"

#include "FileSystem.h"
#include "HttpClient.h"
#include "utTextScan.h"

#include <cstdio>
#include <exception>

TDownloadPic::TDownloadPic(TEngine& engine) : TThread(engine.Ui), engine_(engine) {}

TDownloadPic::~TDownloadPic() = default;

void TDownloadPic::Execute()
{
    SetFreeOnTerminate(true);
    const TTimings& timings = engine_.Settings.Timings;
    if (IsBlank(Url) || IsBlank(SavePath)) {
        Sleep(timings.BlankTaskWaitMs);
        return;
    }
    std::string buffer;
    Http = std::make_unique<THttpClient>(timings.PictureReadTimeoutMs);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (attempt > 1)
            Sleep(timings.RetryPauseMs);
        if (Attempt(buffer)) {
            Sleep(timings.ReportDelayMs);
            Synchronize([this] { PicDownloaded(engine_); });
            break;
        }
    }
    Http.reset();
}

bool TDownloadPic::Attempt(std::string& buffer)
{
    buffer.clear();
    try {
        Http->Get(Url, buffer);
    } catch (const std::exception&) {  // a body too large for memory fails the attempt too
        return false;
    }
    switch (WriteExclusiveFile(SavePath, buffer)) {
    case TWriteResult::Written:
        return true;
    case TWriteResult::WriteFailed:
        std::remove(SavePath.c_str());  // no half-written picture stays behind
        return false;
    case TWriteResult::OpenFailed:
        return false;
    }
    return false;
}
