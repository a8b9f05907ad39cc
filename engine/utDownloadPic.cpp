#include "utDownloadPic.h"

#include "FileSystem.h"
#include "HttpClient.h"
#include "PictureFetch.h"
#include "utTextScan.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <set>

namespace {

// Part files a killed run left behind are removed the first time a folder is written to.
void RemoveLeftoversOnce(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!cleaned.insert(folder).second)
            return;
    }
    RemoveLeftoverPartFiles(folder);
}

// Spreads the returns of tasks turned away together.
int Jittered(int ms, double low)
{
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_real_distribution<double> factor(low, 1.0);
    return static_cast<int>(ms * factor(random));
}

}  // namespace

TDownloadPic::TDownloadPic(TEngine& engine) : engine_(engine) {}

TDownloadPic::~TDownloadPic() = default;

void TDownloadPic::SetUrl(const std::string& url)
{
    Url = url;
    serverKey_ = ServerKeyOf(url);
}

void TDownloadPic::Start()
{
    running_.emplace();
    try {
        TDownloadScheduler::Instance().Submit(this);
    } catch (...) {
        running_.reset();
        throw;
    }
}

TTaskStep TDownloadPic::Step(const TGatePlace* place, TGateReport& report)
{
    switch (phase_) {
    case TPhase::Begin:
        return Begin();
    case TPhase::Requesting:
        return place ? Request(*place, report) : TTaskStep::Request();
    case TPhase::Reporting:
        engine_.Ui.Run([this] { PicDownloaded(engine_); });
        return TTaskStep::End();
    case TPhase::Ending:
        break;
    }
    return TTaskStep::End();
}

TTaskStep TDownloadPic::Begin()
{
    if (IsBlank(Url) || IsBlank(SavePath)) {
        phase_ = TPhase::Ending;
        return TTaskStep::Wait(engine_.Settings.Timings.BlankTaskWaitMs);
    }
    RemoveLeftoversOnce(FolderOfPath(SavePath));
    phase_ = TPhase::Requesting;
    return TTaskStep::Request();
}

TTaskStep TDownloadPic::Request(const TGatePlace& place, TGateReport& report)
{
    const TTimings& timings = engine_.Settings.Timings;
    switch (Attempt(place, report)) {
    case TAttemptResult::Saved:
        phase_ = TPhase::Reporting;
        return TTaskStep::Wait(timings.ReportDelayMs);
    case TAttemptResult::Busy:
        return WaitAfterBusy(place);
    case TAttemptResult::Failed:
        break;
    }
    if (++failedAttempts_ >= kAttempts)
        return FailPicture();
    return TTaskStep::Wait(timings.RetryPauseMs);
}

TDownloadPic::TAttemptResult TDownloadPic::Attempt(const TGatePlace& place,
                                                   TGateReport& report)
{
    const TDownloadLimits& limits = engine_.Settings.Download;
    const std::string folder = FolderOfPath(SavePath);
    const auto start = TClock::now();
    std::optional<TClock::duration> firstByte;
    TPartFile part;
    bool written = true;
    const auto sink = [&](const char* data, size_t size) {
        if (!firstByte)
            firstByte = TClock::now() - start;
        written = (part.IsOpen() || part.Create(folder)) && part.Write(data, size);
        return written;
    };

    // A client per attempt: a task that waits keeps no connection or descriptor open.
    THttpLimits caps;
    caps.transferTimeoutMs = limits.AttemptTimeLimitMs;
    caps.maxStreamedBytes = engine_.Settings.MaxPictureBytes;
    Http = std::make_unique<THttpClient>(engine_.Settings.Timings.PictureReadTimeoutMs, caps);
    const TFetchOutcome outcome = FetchPicture(*Http, Url, sink);
    Http.reset();
    report.answerTime = firstByte.value_or(TClock::now() - start);

    using TKind = TFetchOutcome::TKind;
    retryAfterMs_ = -1;
    switch (outcome.kind) {
    case TKind::Whole:
        report.signal = TServerSignal::Good;
        if ((part.IsOpen() || part.Create(folder)) && part.Commit(SavePath))
            return TAttemptResult::Saved;
        return TAttemptResult::Failed;
    case TKind::BusyStatus:
        report.signal = TServerSignal::Busy;
        if (outcome.retryAfterSeconds >= 0)
            retryAfterMs_ = static_cast<int>(std::min<int64_t>(
                int64_t(outcome.retryAfterSeconds) * 1000, limits.RetryAfterCapMs));
        return TAttemptResult::Busy;
    case TKind::ConnectFailure: {
        // A server that has answered and now refuses is shedding load; a dead one is not.
        if (!place.HasAnswered())
            return TAttemptResult::Failed;
        const bool busy = place.ClosedRecently();
        report.signal = TServerSignal::Busy;
        return busy ? TAttemptResult::Busy : TAttemptResult::Failed;
    }
    case TKind::Stopped:
    case TKind::Failed:
        report.signal = outcome.answered && written ? TServerSignal::Good
                                                    : TServerSignal::Neutral;
        return TAttemptResult::Failed;
    }
    return TAttemptResult::Failed;
}

TTaskStep TDownloadPic::WaitAfterBusy(const TGatePlace& place)
{
    const TDownloadLimits& limits = engine_.Settings.Download;
    const auto now = TClock::now();
    if (busyAnswers_++ == 0)
        firstBusy_ = now;
    if (busyAnswers_ >= limits.BusyPatienceAnswers ||
        now - firstBusy_ >= std::chrono::milliseconds(limits.BusyPatienceMs))
        return FailPicture();
    if (retryAfterMs_ >= 0)
        return TTaskStep::Wait(retryAfterMs_ + Jittered(limits.BackOffFirstMs, 0.0));
    const int streak = std::min(place.BusyStreak(), 16);
    const int64_t backOff = std::min<int64_t>(int64_t(limits.BackOffFirstMs) << streak,
                                              limits.BackOffMaxMs);
    return TTaskStep::Wait(Jittered(static_cast<int>(backOff), 0.5));
}

TTaskStep TDownloadPic::FailPicture()
{
    phase_ = TPhase::Ending;
    return TTaskStep::End();
}
