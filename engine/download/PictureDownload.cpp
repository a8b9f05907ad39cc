#include "engine/download/PictureDownload.h"

#include "engine/download/PictureFetch.h"
#include "engine/download/PictureFileName.h"
#include "engine/download/PictureFormat.h"
#include "engine/RequestHeaders.h"
#include "engine/page/PageBehindThumbnail.h"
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
const char* const kWebPage = "是网页，不是图片";

std::string SystemReason(const char* prefix)
{
    return prefix + std::string(std::strerror(errno));
}

}  // namespace

// Holds a body's first bytes until they tell a picture, then writes the body to a part file;
// the picture's facts, when wanted, are taken from the bytes on their way to the file.
class TPictureBody {
public:
    // pageBytes: a body that is no picture is kept this far, for a page to be read from it.
    TPictureBody(std::string folder, bool wantFacts, int64_t pageBytes = 0)
        : folder_(std::move(folder)),
          pageBytes_(static_cast<size_t>(std::max<int64_t>(0, pageBytes)))
    {
        if (wantFacts)
            facts_.emplace();
    }

    // False stops the transfer: not a picture, or the file cannot be written.
    bool Take(const char* data, size_t size)
    {
        bytes_ += static_cast<int64_t>(size);
        if (!format_.empty())
            return Write(data, size);
        if (notPicture_)
            return KeepPage(data, size);
        head_.append(data, size);
        format_ = PictureFormatOf(head_);
        if (format_.empty()) {
            notPicture_ = head_.size() >= kPictureHeadBytes;
            return !notPicture_ || head_.size() < pageBytes_;
        }
        return WriteHead();
    }

    // At the body's end: whether it is a picture, its file then written whole.
    bool Finish()
    {
        if (!format_.empty())
            return Open();
        format_ = PictureFormatOf(head_);
        notPicture_ = format_.empty();
        return !notPicture_ && WriteHead();
    }

    // The part file, once the body is whole.
    TPartFile& Part() { return part_; }
    // What the bytes written said, once the body is whole; none when not wanted.
    std::optional<TPictureFacts> Facts()
    {
        if (!facts_)
            return std::nullopt;
        return facts_->Finish();
    }

    bool NotPicture() const { return notPicture_; }
    // The bytes of a body that is no picture, as far as they were kept.
    const std::string& Kept() const { return head_; }
    const std::string& WriteFailure() const { return writeFailure_; }
    int64_t Bytes() const { return bytes_; }

private:
    bool KeepPage(const char* data, size_t size)
    {
        head_.append(data, std::min(size, pageBytes_ - std::min(pageBytes_, head_.size())));
        return head_.size() < pageBytes_;
    }

    bool Open()
    {
        if (!part_.IsOpen() && !part_.Create(folder_))
            writeFailure_ = SystemReason("创建文件失败：");
        return writeFailure_.empty();
    }

    // The head goes out once; the bytes after it are written as they come, uncopied.
    bool WriteHead()
    {
        const bool written = Write(head_.data(), head_.size());
        std::string().swap(head_);
        return written;
    }

    bool Write(const char* data, size_t size)
    {
        if (!Open())
            return false;
        if (!part_.Write(data, size)) {
            writeFailure_ = SystemReason("写入文件失败：");
            return false;
        }
        if (facts_)
            facts_->Take(data, size);
        return true;
    }

    const std::string folder_;
    const size_t pageBytes_;
    TPartFile part_;
    std::string head_;
    std::string format_;
    std::optional<TPictureFactsReader> facts_;
    int64_t bytes_ = 0;
    bool notPicture_ = false;
    std::string writeFailure_;
};

namespace {

// "1,234"
std::string Grouped(int64_t number)
{
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

// "not a picture (text/html, 1,234 bytes)": the announced length, or what came.
std::string NotPictureReason(const std::string& type, int64_t announced,
                             const TPictureBody& body)
{
    const int64_t bytes = announced >= 0 ? announced : body.Bytes();
    return "not a picture (" + (type.empty() ? std::string("no type") : type) + ", " +
           Grouped(bytes) + (bytes == 1 ? " byte)" : " bytes)");
}

// An answer in HTML, by its type or, where a server names none or a wrong one, its markup.
bool IsPageAnswer(const std::string& type, const std::string& bytes)
{
    if (FindIgnoringAsciiCase(type, "html") != std::string::npos)
        return true;
    const std::string_view head = std::string_view(bytes).substr(0, 1024);
    return FindIgnoringAsciiCase(head, "<html") != std::string::npos
           || FindIgnoringAsciiCase(head, "<!doctype html") != std::string::npos;
}

// Spreads the returns of tasks turned away together.
int Jittered(int ms, double low)
{
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_real_distribution<double> factor(low, 1.0);
    return static_cast<int>(ms * factor(random));
}

}  // namespace

void RemoveLeftoverParts(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    std::string key = folder;
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!cleaned.insert(key).second)
            return;
    }
    RemoveLeftoverPartFiles(folder);
}

TPictureDownload::TPictureDownload(std::shared_ptr<TCollectionRun> run)
    : run_(std::move(run)), ofRun_(*run_)
{
}

TPictureDownload::~TPictureDownload() = default;

void TPictureDownload::SetSavePath(const std::string& path)
{
    SavePath = path;
    replaceable_ = FileIdAt(path);
}

void TPictureDownload::SetUrl(const std::string& url)
{
    chain_.Reset(url);
    Url = url;
    serverKey_ = ServerKeyOf(url);
}

void TPictureDownload::SetCandidates(std::vector<TFullSizeCandidate> candidates,
                                     std::shared_ptr<TNamedSizes> sizes)
{
    chain_.Reset(chain_.Shown(), std::move(candidates), &run_->FullSizeTally());
    chain_.SetNamedSizes(std::move(sizes));
    TakeCandidate();
}

void TPictureDownload::TakeCandidate()
{
    Url = chain_.Current();
    serverKey_ = ServerKeyOf(Url);
    failedAttempts_ = 0;
    busyAnswers_ = 0;
    quickConnectsLeft_ = 3;
}

void TPictureDownload::Start(std::unique_ptr<TPictureDownload> task)
{
    task->running_.emplace();
    const std::shared_ptr<TCollectionRun> run = task->run_;
    // Under the page's own address, the one every report of it carries.
    const std::string url = task->chain_.Shown();
    const std::string path = task->SavePath;
    // Known to the run before any report of it can come, so that its end counts once.
    run->PictureStarted(url, path);
    try {
        run->Engine().Network.Scheduler.Submit(std::move(task));
    } catch (const std::exception& error) {
        run->Engine().Ui.Post([run, url, path, reason = std::string(error.what())] {
            run->PictureFailed(url, path, reason);
        });
    }
}

int TPictureDownload::ServerCap() const
{
    return run_->Settings().Download.MaxConnectionsPerServer;
}

bool TPictureDownload::Stopping() const
{
    return run_->Cancelled();
}

bool TPictureDownload::ServerMultiplexes() const
{
    return run_->Engine().Network.Loop.Multiplexes(Url);
}

bool TPictureDownload::ShortStep() const
{
    switch (phase_) {
    case TPhase::Requesting:
        return true;
    case TPhase::Answered:
        // A link's page is parsed, and the same-bytes test may read files the folder held.
        return !chain_.OnLink()
               && (!run_->Settings().Keep.SkipRepeats
                   || (existingPath_.empty()
                       && !run_->Engine().Shared->Saved.HasEarlierFiles(FolderOfPath(SavePath))));
    default:
        return false;
    }
}

TTaskStep TPictureDownload::Step(TGatePlace* place, TGateReport& report)
{
    switch (phase_) {
    case TPhase::Begin:
        return Begin();
    case TPhase::Requesting:
        // A cancel ends a picture before its next attempt, also one that waited its turn.
        if (run_->Cancelled())
            return FailPicture(run_->WriteCapReached() ? kRunCapReached : kInterrupted);
        return place ? StartAttempt(*place) : AskForPlace();
    case TPhase::Answered:
        return AfterAttempt(FinishAttempt(*place, report));
    case TPhase::PageSizes:
        if (run_->Cancelled())
            return FailPicture(run_->WriteCapReached() ? kRunCapReached : kInterrupted);
        return FailPicture(failure_);
    case TPhase::ReportSaved:
    case TPhase::ReportSkipped:
    case TPhase::ReportFailed:
        break;
    }
    return Report();
}

TTaskStep TPictureDownload::Report()
{
    switch (phase_) {
    case TPhase::Begin:
    case TPhase::Requesting:
    case TPhase::Answered:
    case TPhase::PageSizes:
        break;
    case TPhase::ReportSaved:
        // Posted with copies: the task is gone by the time the window runs them.
        run_->Engine().Ui.Post([run = run_, url = Url, path = SavedPath(), savedAs = savedAs_,
                                listError = listError_, facts = facts_, shown = chain_.Shown()] {
            if (!savedAs.empty())
                run->Engine().Window.AddLog(url + " --> " + savedAs + kNameWasTaken);
            if (!listError.empty())
                run->Engine().Window.AddLog(listError);
            run->PictureSaved(shown, path, facts, url == shown ? std::string() : url);
        });
        break;
    case TPhase::ReportSkipped:
        run_->Engine().Ui.Post([run = run_, url = chain_.Shown(), reason = verdict_.Reason,
                                facts = facts_,
                                file = verdict_.File.empty() ? SavePath : verdict_.File] {
            run->PictureSkipped(url, file, reason, facts);
        });
        break;
    case TPhase::ReportFailed:
        run_->Engine().Ui.Post([run = run_, url = chain_.Shown(), path = SavePath,
                                reason = failure_] {
            run->PictureFailed(url, path, reason);
        });
        break;
    }
    return TTaskStep::End();
}

TTaskStep TPictureDownload::Abandon(const std::string& reason) noexcept
{
    // A failure that could not be handed over has no other way to the run.
    if (phase_ == TPhase::ReportFailed)
        return TTaskStep::End();
    Http.reset();
    body_.reset();
    outcome_.reset();
    return FailPicture(reason);
}

TTaskStep TPictureDownload::Begin()
{
    if (IsBlank(Url) || IsBlank(SavePath)) {
        failure_ = "没有地址或路径";
        phase_ = TPhase::ReportFailed;
        return TTaskStep::Wait(run_->Settings().Timings.BlankTaskWaitMs);
    }
    RemoveLeftoverParts(FolderOfPath(SavePath));
    if (run_->Settings().Keep.SkipRepeats)
        run_->Engine().Shared->Saved.NoteFolder(FolderOfPath(SavePath));
    if (chain_.SkipDropped())
        TakeCandidate();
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

TTaskStep TPictureDownload::AfterAttempt(TAttemptResult result)
{
    const TTimings& timings = run_->Settings().Timings;
    switch (result) {
    // A picture reports as soon as its file is in place.
    case TAttemptResult::Saved:
        chain_.Succeeded();
        phase_ = TPhase::ReportSaved;
        return Report();
    case TAttemptResult::Skipped:
        chain_.Succeeded();
        phase_ = TPhase::ReportSkipped;
        return Report();
    case TAttemptResult::Busy:
        phase_ = TPhase::Requesting;
        return WaitAfterBusy();
    case TAttemptResult::Reconnect:
        phase_ = TPhase::Requesting;
        return AskForPlace();
    case TAttemptResult::Final:
        if (!run_->Cancelled())
            return FailPicture(failure_);
        return FailPicture(run_->WriteCapReached() ? kRunCapReached : kInterrupted);
    case TAttemptResult::Failed:
        break;
    }
    phase_ = TPhase::Requesting;
    if (++failedAttempts_ >= std::max(1, run_->Settings().Requests.Attempts)
        || run_->WriteCapReached())
        return FailPicture(failure_);
    return TTaskStep::Wait(timings.RetryPauseMs);
}

// Each attempt has a client of its own, so a task that waits holds no descriptor;
// connections to the server are shared by all.
std::unique_ptr<THttpClient> TPictureDownload::NewClient(long connectTimeoutMs) const
{
    const TSettings& settings = run_->Settings();
    THttpLimits caps;
    caps.transferTimeoutMs = settings.Download.AttemptTimeLimitMs;
    caps.maxStreamedBytes = settings.MaxPictureBytes;
    caps.connectTo = settings.ConnectTo;
    caps.receiveBufferBytes =
        RateLimitedPieceBytes(settings.Requests.BytesPerSecond, ServerMultiplexes());
    caps.connectTimeoutMs = connectTimeoutMs;
    auto http = std::make_unique<THttpClient>(run_->Engine().Network.Loop,
                                              settings.Timings.PictureReadTimeoutMs, caps);
    http->SetExtras({settings.Requests.Headers, settings.Requests.CookieFile});
    http->SetRequestHeaders(PictureRequestHeaders(settings, run_->Request().Url));
    http->SetStopFlag(&run_->StopFlag());
    http->AddCookies(cookies_);
    return http;
}

TTaskStep TPictureDownload::StartAttempt(TGatePlace& place)
{
    // While this task waited its turn, other pictures' answers may have dropped its rule.
    if (chain_.SkipDroppedOn(serverKey_))
        TakeCandidate();
    paced_ = false;
    attemptStart_ = TClock::now();
    firstByte_.reset();
    capFailure_.clear();
    // Over plain http every connection is the picture's own; https ones are shared and
    // take their handshake on top.
    quickConnectMs_ = quickConnectsLeft_ > 0 && StartsWithIgnoringAsciiCase(Url, "http://")
                          ? place.QuickConnectLimitMs()
                          : 0;
    try {
        Http = NewClient(quickConnectMs_);
    } catch (const std::exception& error) {
        failure_ = error.what();
        return AfterAttempt(TAttemptResult::Failed);
    }
    // A larger candidate is measured against the page's own picture, whose size may be
    // learnt while this one is under way.
    const bool wantFacts = run_->Settings().Keep.Active() || !chain_.OnLast();
    // A link may answer with a page about the picture, which names the picture in turn.
    const int64_t pageBytes = chain_.OnLink() ? run_->Settings().MaxLinkPageBytes : 0;
    body_ = std::make_unique<TPictureBody>(FolderOfPath(SavePath), wantFacts, pageBytes);
    phase_ = TPhase::Answered;
    // The end may come before this returns, on another thread: nothing of the task is
    // touched here after the start.
    StartPictureFetch(
        *Http, Url, [this](const char* data, size_t size) { return TakeBody(data, size); },
        [this, &place](TFetchOutcome outcome) {
            outcome_ = std::make_unique<TFetchOutcome>(std::move(outcome));
            place.HandBack(*this);
        });
    return TTaskStep::InFlight();
}

bool TPictureDownload::TakeBody(const char* data, size_t size)
{
    if (!firstByte_)
        firstByte_ = TClock::now() - attemptStart_;
    run_->Engine().Shared->Rate.Take(static_cast<int64_t>(size),
                                     run_->Settings().Requests.BytesPerSecond, run_->StopFlag());
    run_->AddBytes(static_cast<int64_t>(size));
    if (!run_->WriteAllowed(static_cast<int64_t>(size))) {
        capFailure_ = kRunCapReached;
        return false;
    }
    return body_->Take(data, size);
}

TPictureDownload::TAttemptResult TPictureDownload::FinishAttempt(const TGatePlace& place,
                                                                 TGateReport& report)
{
    const TFetchOutcome outcome = std::move(*outcome_);
    outcome_.reset();
    cookies_ = Http->Cookies();
    report.answerTime = firstByte_.value_or(TClock::now() - attemptStart_);
    report.connectTime = Http->ConnectTime();
    report.multiplexed = Http->Multiplexed();
    const bool whole = outcome.kind == TFetchOutcome::TKind::Whole;
    if (const auto refused = RefuseBody(whole, report))
        return *refused;
    Http.reset();
    const std::unique_ptr<TPictureBody> body = std::move(body_);
    failure_ = !capFailure_.empty()            ? capFailure_
               : body->WriteFailure().empty() ? outcome.reason
                                              : body->WriteFailure();
    if (whole) {
        const TAttemptResult kept = KeepOrSkip(*body);
        if (kept != TAttemptResult::Saved) {
            report.signal = TServerSignal::Good;
            return kept;
        }
    }
    return Judge(outcome, place, report);
}

std::optional<TPictureDownload::TAttemptResult> TPictureDownload::RefuseBody(
    bool whole, TGateReport& report)
{
    TPictureBody& body = *body_;
    if (!body.NotPicture() && !(whole && !body.Finish()))
        return std::nullopt;
    failure_ = body.WriteFailure().empty()
                   ? NotPictureReason(Http->ContentType(), Http->ContentLength(), body)
                   : body.WriteFailure();
    report.signal = TServerSignal::Good;
    const bool notPicture = body.WriteFailure().empty();
    const bool page =
        notPicture && chain_.OnLink() && IsPageAnswer(Http->ContentType(), body.Kept());
    const std::string pageUrl = Http->EffectiveUrl().empty() ? Url : Http->EffectiveUrl();
    Http.reset();
    if (page && !TakePageOfLink(body.Kept(), pageUrl)) {
        body_.reset();
        return TAttemptResult::Skipped;
    }
    body_.reset();
    return notPicture ? TAttemptResult::Final : TAttemptResult::Failed;
}

bool TPictureDownload::TakePageOfLink(const std::string& page, const std::string& pageUrl)
{
    const TPagePicture picture = FullSizePictureOfPage(page, pageUrl);
    const bool http = StartsWithIgnoringAsciiCase(picture.address, "http:")
                      || StartsWithIgnoringAsciiCase(picture.address, "https:");
    if (http) {
        chain_.InsertNext(picture.address);
        return true;
    }
    // Not a failed picture: the link leads to a page, and nothing else stands behind it.
    chain_.TakeNamedSizes();
    if (!chain_.OnLast())
        return true;
    facts_ = TPictureFacts{};
    verdict_ = TPictureVerdict{};
    verdict_.Reason = kWebPage;
    return false;
}

TPictureDownload::TAttemptResult TPictureDownload::Judge(const TFetchOutcome& outcome,
                                                         const TGatePlace& place,
                                                         TGateReport& report)
{
    using TKind = TFetchOutcome::TKind;
    retryAfterMs_ = -1;
    switch (outcome.kind) {
    case TKind::Whole:
        report.signal = TServerSignal::Good;
        return TAttemptResult::Saved;
    case TKind::BusyStatus:
        report.signal = outcome.status == 503 ? TServerSignal::Full : TServerSignal::Busy;
        if (outcome.retryAfterSeconds >= 0)
            retryAfterMs_ = static_cast<int>(
                std::min<int64_t>(int64_t(outcome.retryAfterSeconds) * 1000,
                                  run_->Settings().Download.RetryAfterCapMs));
        return TAttemptResult::Busy;
    case TKind::ConnectFailure: {
        // A connection far slower than this server's usual: its SYN was dropped by a full
        // listen queue. Asked for afresh at once, a new SYN finds room where TCP's own
        // resend would come a second later.
        if (outcome.connectTimedOut && quickConnectMs_ > 0) {
            --quickConnectsLeft_;
            report.signal = TServerSignal::Refused;
            return TAttemptResult::Reconnect;
        }
        // A server that has answered and now refuses is shedding load; a dead one is not.
        if (!place.HasAnswered())
            return TAttemptResult::Failed;
        const bool busy = place.ClosedRecently();
        report.signal = TServerSignal::Refused;
        return busy ? TAttemptResult::Busy : TAttemptResult::Failed;
    }
    case TKind::Permanent:
        report.signal = TServerSignal::Neutral;
        return TAttemptResult::Final;
    case TKind::Stopped:
    case TKind::Failed:
        // A 404, a cut body or a full disk says nothing of the server's load.
        report.signal = TServerSignal::Neutral;
        return run_->Cancelled() ? TAttemptResult::Final : TAttemptResult::Failed;
    }
    return TAttemptResult::Failed;
}

TPictureDownload::TAttemptResult TPictureDownload::KeepOrSkip(TPictureBody& body)
{
    TPartFile& part = body.Part();
    const std::optional<TPictureFacts> facts = body.Facts();
    facts_ = facts.value_or(TPictureFacts{});
    if (SmallerThanShown(part))
        return TAttemptResult::Final;
    const TPictureRules& rules = run_->Settings().Keep;
    if (facts && rules.Active()) {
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

bool TPictureDownload::SmallerThanShown(TPartFile& part)
{
    chain_.TakeNamedSizes();
    if (!chain_.ChecksSize() || !chain_.Smaller(facts_.Width, facts_.Height))
        return false;
    failure_ = "smaller than the page's own picture (" + std::to_string(facts_.Width) + "x" +
               std::to_string(facts_.Height) + ")";
    part.Discard();
    facts_ = TPictureFacts{};
    return true;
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
    // The sizes the page names are all known once its read has ended.
    const TFullSizeSettings& fullSize = run_->Settings().FullSize;
    if (!run_->Cancelled() && chain_.PageSizeNext() && !run_->Counters().ReadFinished &&
        pageWaitedMs_ < fullSize.PagePatienceMs) {
        failure_ = reason;
        phase_ = TPhase::PageSizes;
        pageWaitedMs_ += fullSize.PageWaitMs;
        return TTaskStep::Wait(fullSize.PageWaitMs);
    }
    // A larger version that is not there costs the picture nothing: the next is asked.
    if (!run_->Cancelled() && chain_.Next()) {
        TakeCandidate();
        phase_ = TPhase::Requesting;
        return AskForPlace();
    }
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
