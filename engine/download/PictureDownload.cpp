#include "engine/download/PictureDownload.h"

#include "engine/download/PictureBody.h"
#include "engine/download/PictureEnd.h"
#include "engine/download/PictureFetch.h"
#include "engine/RequestHeaders.h"
#include "engine/page/PageBehindThumbnail.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"
#include "platform/UrlParts.h"

#include <mutex>
#include <random>
#include <set>

namespace {

const char* const kInterrupted = "已中断";
const char* const kRunCapReached = "已达到本次运行的写入上限";
const char* const kWebPage = "是网页，不是图片";

// A draw in [0, 1) that spreads the returns of tasks turned away together.
double Jitter()
{
    thread_local std::mt19937 random{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(random);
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
    retry_ = TRetryState{};
}

void TPictureDownload::Start(std::unique_ptr<TPictureDownload> task)
{
    const std::shared_ptr<TCollectionRun> run = task->run_;
    // Under the page's own address, the one every report of it carries.
    const std::string url = task->chain_.Shown();
    const std::string path = task->name_.Chosen();
    // Known to the run before any report of it can come, so that its end counts once.
    run->PictureStarted(url, path);
    const TResult<void> submitted = run->Engine().Network.Scheduler.Submit(std::move(task));
    if (!submitted)
        PostPictureFailed(run, url, path, submitted.Error().reason);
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
                   || (name_.Existing().empty()
                       && !run_->Engine().Shared->Saved.HasEarlierFiles(FolderOfPath(name_.Chosen()))));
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
            return FailPicture(StopReason());
        return place ? StartAttempt(*place) : AskForPlace();
    case TPhase::Answered: {
        const TFetchJudgement judged = FinishAttempt(*place, report);
        report.signal = judged.signal;
        return AfterAttempt(judged);
    }
    case TPhase::PageSizes:
        if (run_->Cancelled())
            return FailPicture(StopReason());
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
        PostPictureSaved(run_, {chain_.Shown(), Url, name_.SavedPath(), name_.TakenName(),
                                name_.ListError(), facts_});
        break;
    case TPhase::ReportSkipped:
        PostPictureSkipped(run_, chain_.Shown(),
                           verdict_.File.empty() ? name_.Chosen() : verdict_.File,
                           verdict_.Reason, facts_);
        break;
    case TPhase::ReportFailed:
        PostPictureFailed(run_, chain_.Shown(), name_.Chosen(), failure_);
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
    const std::string& savePath = name_.Chosen();
    if (IsBlank(Url) || IsBlank(savePath)) {
        failure_ = "没有地址或路径";
        phase_ = TPhase::ReportFailed;
        return TTaskStep::Wait(run_->Settings().Timings.BlankTaskWaitMs);
    }
    RemoveLeftoverParts(FolderOfPath(savePath));
    if (run_->Settings().Keep.SkipRepeats)
        run_->Engine().Shared->Saved.NoteFolder(FolderOfPath(savePath));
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

TTaskStep TPictureDownload::AfterAttempt(const TFetchJudgement& judged)
{
    TRetryMoment moment;
    moment.now = TClock::now();
    moment.jitter = Jitter();
    moment.cancelled = run_->Cancelled();
    moment.writeCapReached = run_->WriteCapReached();
    const TNextTry next = NextTry(judged, retry_, moment, run_->Settings());
    retry_ = next.state;
    phase_ = TPhase::Requesting;
    switch (next.action) {
    // A picture reports as soon as its file is in place.
    case TNextTry::TAction::Report:
        chain_.Succeeded();
        phase_ = judged.result == TAttemptResult::Saved ? TPhase::ReportSaved
                                                         : TPhase::ReportSkipped;
        return Report();
    case TNextTry::TAction::AskNow:
        return AskForPlace();
    case TNextTry::TAction::Wait:
        return TTaskStep::Wait(next.waitMs);
    case TNextTry::TAction::GiveUp:
        break;
    }
    switch (next.reason) {
    case TGiveUpReason::Interrupted:
        return FailPicture(kInterrupted);
    case TGiveUpReason::RunCapReached:
        return FailPicture(kRunCapReached);
    case TGiveUpReason::Failure:
        break;
    }
    return FailPicture(failure_);
}

const char* TPictureDownload::StopReason() const
{
    return run_->WriteCapReached() ? kRunCapReached : kInterrupted;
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
    if (const int64_t rate = settings.Requests.BytesPerSecond; rate > 0) {
        TByteRate& shared = run_->Engine().Shared->Rate;
        http->SetBodyPace({[&shared, rate] { return shared.HoldMs(rate); },
                           [&shared, rate](size_t bytes) {
                               shared.Took(static_cast<int64_t>(bytes), rate);
                           }});
    }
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
    quickConnectMs_ = retry_.quickConnectsLeft > 0 && HasPlainHttpScheme(Url)
                          ? place.QuickConnectLimitMs()
                          : 0;
    try {
        Http = NewClient(quickConnectMs_);
    } catch (const std::exception& error) {
        failure_ = error.what();
        return AfterAttempt(TFetchJudgement{});
    }
    // A larger candidate is measured against the page's own picture, whose size may be
    // learnt while this one is under way.
    const bool wantFacts = run_->Settings().Keep.Active() || !chain_.OnLast();
    // A link may answer with a page about the picture, which names the picture in turn.
    const int64_t pageBytes = chain_.OnLink() ? run_->Settings().MaxLinkPageBytes : 0;
    body_ = std::make_unique<TPictureBody>(FolderOfPath(name_.Chosen()), wantFacts, pageBytes,
                                           run_->Settings().Keep.WantSha256);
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
    run_->AddBytes(static_cast<int64_t>(size));
    if (!run_->WriteAllowed(static_cast<int64_t>(size))) {
        capFailure_ = kRunCapReached;
        return false;
    }
    return body_->Take(data, size);
}

TFetchJudgement TPictureDownload::FinishAttempt(const TGatePlace& place, TGateReport& report)
{
    const TFetchOutcome outcome = std::move(*outcome_);
    outcome_.reset();
    cookies_ = Http->Cookies();
    report.answerTime = firstByte_.value_or(TClock::now() - attemptStart_);
    report.connectTime = Http->ConnectTime();
    report.multiplexed = Http->Multiplexed();
    // An answer whose body decides says the server copes, whatever the picture comes to.
    TFetchJudgement byBody;
    byBody.signal = TServerSignal::Good;
    const bool whole = outcome.kind == TFetchOutcome::TKind::Whole;
    if (const auto refused = RefuseBody(whole)) {
        byBody.result = *refused;
        return byBody;
    }
    Http.reset();
    const std::unique_ptr<TPictureBody> body = std::move(body_);
    failure_ = !capFailure_.empty()            ? capFailure_
               : body->WriteFailure().empty() ? outcome.reason
                                              : body->WriteFailure();
    if (whole) {
        byBody.result = KeepOrSkip(*body);
        if (byBody.result != TAttemptResult::Saved)
            return byBody;
    }
    TAttemptContext context;
    context.quickConnect = quickConnectMs_ > 0;
    context.serverAnswered = place.HasAnswered();
    context.serverClosedRecently = place.ClosedRecently();
    context.cancelled = run_->Cancelled();
    return JudgeFetch(outcome, context, run_->Settings());
}

std::optional<TAttemptResult> TPictureDownload::RefuseBody(bool whole)
{
    TPictureBody& body = *body_;
    if (!body.NotPicture() && !(whole && !body.Finish()))
        return std::nullopt;
    failure_ = body.WriteFailure().empty()
                   ? NotPictureReason(Http->ContentType(), Http->ContentLength(), body)
                   : body.WriteFailure();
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
    if (HasWebScheme(picture.address)) {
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

TAttemptResult TPictureDownload::KeepOrSkip(TPictureBody& body)
{
    TPartFile& part = body.Part();
    const std::optional<TPictureFacts> facts = body.Facts();
    facts_ = facts.value_or(TPictureFacts{});
    if (SmallerThanShown(part))
        return TAttemptResult::Final;
    const TPictureRules& rules = run_->Settings().Keep;
    if (facts && rules.Active()) {
        verdict_ = JudgePicture(facts_, rules, run_->Engine().Shared->Saved, part,
                                name_.Chosen(), name_.Existing());
        if (!verdict_.Keep) {
            part.Discard();
            return TAttemptResult::Skipped;
        }
    }
    const TResult<void> claimed = name_.Claim(part);
    if (!claimed) {
        failure_ = WriteFailureReason(claimed.Error());
        return TAttemptResult::Failed;
    }
    // A repeat of these bytes is then compared with the file they went to.
    if (facts && rules.SkipRepeats && name_.SavedPath() != name_.Chosen())
        run_->Engine().Shared->Saved.Placed(facts_, name_.Chosen(), name_.SavedPath());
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
