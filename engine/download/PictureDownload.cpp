#include "engine/download/PictureDownload.h"

#include "engine/download/PictureFetch.h"
#include "engine/download/PictureFileName.h"
#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <set>

namespace {

const char* const kInterrupted = "已中断";
const char* const kRunCapReached = "已达到本次运行的写入上限";
const char* const kNameWasTaken = " 原名已被占用，改存此名";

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

std::string SystemReason(const char* prefix)
{
    return prefix + std::string(std::strerror(errno));
}

}  // namespace

TPictureDownload::TPictureDownload(std::shared_ptr<TCollectionRun> run) : run_(std::move(run)) {}

TPictureDownload::~TPictureDownload() = default;

void TPictureDownload::SetSavePath(const std::string& path)
{
    SavePath = path;
    replaceable_ = FileIdAt(path);
}

void TPictureDownload::SetUrl(const std::string& url)
{
    Url = url;
    serverKey_ = ServerKeyOf(url);
}

void TPictureDownload::Start()
{
    running_.emplace();
    try {
        TDownloadScheduler::Instance().Submit(this);
    } catch (...) {
        running_.reset();
        throw;
    }
}

TTaskStep TPictureDownload::Step(const TGatePlace* place, TGateReport& report)
{
    switch (phase_) {
    case TPhase::Begin:
        return Begin();
    case TPhase::Requesting:
        // A cancel ends a picture before its next attempt, also one that waited its turn.
        if (run_->Cancelled())
            return FailPicture(run_->WriteCapReached() ? kRunCapReached : kInterrupted);
        return place ? Request(*place, report) : AskForPlace();
    case TPhase::ReportSaved:
        run_->Engine().Ui.Run([this] {
            if (!savedAs_.empty())
                run_->Engine().Window.AddLog(Url + " --> " + savedAs_ + kNameWasTaken);
            if (!listError_.empty())
                run_->Engine().Window.AddLog(listError_);
            run_->PictureSaved(Url, SavedPath(), facts_);
        });
        break;
    case TPhase::ReportSkipped:
        run_->Engine().Ui.Run([this] {
            const std::string& file = verdict_.File.empty() ? SavePath : verdict_.File;
            run_->PictureSkipped(Url, file, verdict_.Reason, facts_);
        });
        break;
    case TPhase::ReportFailed:
        run_->Engine().Ui.Run([this] { run_->PictureFailed(Url, SavePath, failure_); });
        break;
    }
    return TTaskStep::End();
}

TTaskStep TPictureDownload::Begin()
{
    if (IsBlank(Url) || IsBlank(SavePath)) {
        failure_ = "没有地址或路径";
        phase_ = TPhase::ReportFailed;
        return TTaskStep::Wait(run_->Settings().Timings.BlankTaskWaitMs);
    }
    RemoveLeftoversOnce(FolderOfPath(SavePath));
    phase_ = TPhase::Requesting;
    return AskForPlace();
}

TTaskStep TPictureDownload::AskForPlace()
{
    // The user's wait between requests to one server comes before the gate's turn.
    if (!paced_) {
        paced_ = true;
        const int waitMs = run_->Settings().Requests.WaitMs;
        if (const int ms = run_->Engine().Shared->Pacing.ReserveMs(serverKey_, waitMs))
            return TTaskStep::Wait(ms);
    }
    return TTaskStep::Request();
}

TTaskStep TPictureDownload::Request(const TGatePlace& place, TGateReport& report)
{
    const TTimings& timings = run_->Settings().Timings;
    paced_ = false;
    switch (Attempt(place, report)) {
    case TAttemptResult::Saved:
        phase_ = TPhase::ReportSaved;
        return TTaskStep::Wait(timings.ReportDelayMs);
    case TAttemptResult::Skipped:
        phase_ = TPhase::ReportSkipped;
        return TTaskStep::Wait(timings.ReportDelayMs);
    case TAttemptResult::Busy:
        return WaitAfterBusy();
    case TAttemptResult::Failed:
        break;
    }
    if (++failedAttempts_ >= std::max(1, run_->Settings().Requests.Attempts)
        || run_->WriteCapReached())
        return FailPicture(failure_);
    return TTaskStep::Wait(timings.RetryPauseMs);
}

TPictureDownload::TAttemptResult TPictureDownload::Attempt(const TGatePlace& place,
                                                   TGateReport& report)
{
    const TSettings& settings = run_->Settings();
    const std::string folder = FolderOfPath(SavePath);
    const auto start = TClock::now();
    std::optional<TClock::duration> firstByte;
    TPartFile part;
    std::string writeFailure;
    const auto sink = [&](const char* data, size_t size) {
        if (!firstByte)
            firstByte = TClock::now() - start;
        run_->Engine().Shared->Rate.Take(static_cast<int64_t>(size),
                                         settings.Requests.BytesPerSecond);
        run_->AddBytes(static_cast<int64_t>(size));
        if (!run_->WriteAllowed(static_cast<int64_t>(size)))
            writeFailure = kRunCapReached;
        else if (!part.IsOpen() && !part.Create(folder))
            writeFailure = SystemReason("创建文件失败：");
        else if (!part.Write(data, size))
            writeFailure = SystemReason("写入文件失败：");
        return writeFailure.empty();
    };

    THttpLimits caps;
    caps.transferTimeoutMs = settings.Download.AttemptTimeLimitMs;
    caps.maxStreamedBytes = settings.MaxPictureBytes;
    caps.connectTo = settings.ConnectTo;
    // Each attempt has a client of its own, so a task that waits holds no descriptor;
    // connections to the server are shared by all.
    try {
        Http = std::make_unique<THttpClient>(settings.Timings.PictureReadTimeoutMs, caps);
    } catch (const std::exception& error) {
        failure_ = error.what();
        return TAttemptResult::Failed;
    }
    Http->SetExtras({settings.Requests.Headers, settings.Requests.CookieFile});
    Http->AddCookies(cookies_);
    const TFetchOutcome outcome = FetchPicture(*Http, Url, sink);
    cookies_ = Http->Cookies();
    Http.reset();
    report.answerTime = firstByte.value_or(TClock::now() - start);
    failure_ = writeFailure.empty() ? outcome.reason : writeFailure;

    using TKind = TFetchOutcome::TKind;
    retryAfterMs_ = -1;
    switch (outcome.kind) {
    case TKind::Whole:
        report.signal = TServerSignal::Good;
        if (!part.IsOpen() && !part.Create(folder)) {
            failure_ = SystemReason("创建文件失败：");
            return TAttemptResult::Failed;
        }
        return KeepOrSkip(part);
    case TKind::BusyStatus:
        report.signal = outcome.status == 503 ? TServerSignal::Full : TServerSignal::Busy;
        if (outcome.retryAfterSeconds >= 0)
            retryAfterMs_ = static_cast<int>(std::min<int64_t>(
                int64_t(outcome.retryAfterSeconds) * 1000, settings.Download.RetryAfterCapMs));
        return TAttemptResult::Busy;
    case TKind::ConnectFailure: {
        // A server that has answered and now refuses is shedding load; a dead one is not.
        if (!place.HasAnswered())
            return TAttemptResult::Failed;
        const bool busy = place.ClosedRecently();
        report.signal = TServerSignal::Refused;
        return busy ? TAttemptResult::Busy : TAttemptResult::Failed;
    }
    case TKind::Stopped:
    case TKind::Failed:
        // A 404, a cut body or a full disk says nothing of the server's load.
        report.signal = TServerSignal::Neutral;
        return TAttemptResult::Failed;
    }
    return TAttemptResult::Failed;
}

TPictureDownload::TAttemptResult TPictureDownload::KeepOrSkip(TPartFile& part)
{
    const TPictureRules& rules = run_->Settings().Keep;
    if (rules.Active()) {
        facts_ = ReadPictureFacts(part.Path());
        verdict_ = JudgePicture(facts_, rules, run_->Engine().Shared->Saved, SavePath,
                                existingPath_);
        if (!verdict_.Keep) {
            part.Discard();
            return TAttemptResult::Skipped;
        }
    }
    if (!ClaimName(part)) {
        failure_ = SystemReason("写入文件失败：");
        return TAttemptResult::Failed;
    }
    return TAttemptResult::Saved;
}

TTaskStep TPictureDownload::WaitAfterBusy()
{
    const TDownloadLimits& limits = run_->Settings().Download;
    const auto now = TClock::now();
    if (busyAnswers_++ == 0)
        firstBusy_ = now;
    if (busyAnswers_ >= limits.BusyPatienceAnswers ||
        now - firstBusy_ >= std::chrono::milliseconds(limits.BusyPatienceMs))
        return FailPicture(failure_);
    if (retryAfterMs_ >= 0)
        return TTaskStep::Wait(retryAfterMs_ + Jittered(limits.BackOffFirstMs, 0.0));
    // Doubles with this picture's own busy answers: one crowded moment of the server
    // turns many pictures away once each, and none of them should wait long for it.
    const int doublings = std::min(busyAnswers_ - 1, 16);
    const int64_t backOff = std::min<int64_t>(int64_t(limits.BackOffFirstMs) << doublings,
                                              limits.BackOffMaxMs);
    return TTaskStep::Wait(Jittered(static_cast<int>(backOff), 0.5));
}

TTaskStep TPictureDownload::FailPicture(const std::string& reason)
{
    failure_ = reason;
    phase_ = TPhase::ReportFailed;
    return TTaskStep::Wait(0);
}

std::string TPictureDownload::SavedPath() const
{
    return savedAs_.empty() ? SavePath : FolderOfPath(SavePath) + savedAs_;
}

// Gives the part file its name: SavePath, or, when another writer has put a file there since
// the name was chosen, the next free name by the collector's rule, and the list follows.
bool TPictureDownload::ClaimName(TPartFile& part)
{
    using TClaim = TPartFile::TClaim;
    switch (part.Claim(SavePath, replaceable_)) {
    case TClaim::Claimed:
        return true;
    case TClaim::Failed:
        return false;
    case TClaim::Taken:
        break;
    }
    const std::string folder = FolderOfPath(SavePath);
    bool failed = false;
    const TNameTaken taken = [&](const std::string& name) {
        if (failed)
            return false;
        switch (part.Claim(folder + name)) {
        case TClaim::Claimed:
            return false;
        case TClaim::Taken:
            return true;
        case TClaim::Failed:
            break;
        }
        failed = true;
        return false;
    };
    const std::string name = FreeFileName(SavePath.substr(folder.size()),
                                          MaxFileNameBytes(folder), taken, TimeStamp);
    if (failed)
        return false;
    savedAs_ = name;
    listError_ = listEntry_.MovedTo(folder + name);
    return true;
}
