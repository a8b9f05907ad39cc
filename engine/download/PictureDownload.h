#pragma once

#include "engine/download/CandidateChain.h"
#include "engine/run/CollectionRun.h"
#include "engine/download/DownloadScheduler.h"
#include "engine/download/PictureList.h"
#include "engine/download/RetryPolicy.h"
#include "engine/download/SaveName.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class THttpClient;
class TPictureBody;

// Part files a killed run left behind are removed the first time a run of the process uses
// a folder (written as it is given, with or without its trailing "/").
void RemoveLeftoverParts(const std::string& folder);

// Fetches one picture into a hidden part file and renames it into place when whole and a
// picture by its first bytes, with up to three attempts for failures of the moment; an
// answer that asking again would not change ends it at once, and a busy server's answers
// send it back to wait its turn instead. Runs in steps on the download scheduler, so that
// neither waiting nor a transfer under way holds a thread: the body is written from the
// transfer loop's thread. Reports the saved or failed picture to its run.
class TPictureDownload : public TScheduledTask {
public:
    explicit TPictureDownload(std::shared_ptr<TCollectionRun> run);
    ~TPictureDownload() override;

    // The file that stands at path now may be replaced; any other file later put there is
    // another writer's and stays: the picture then takes the next free name.
    void SetSavePath(const std::string& path) { name_.Choose(path); }
    // The file under the picture's own name when the save path had to be another one.
    void SetExistingPath(const std::string& path) { name_.SetExisting(path); }
    void SetUrl(const std::string& url);
    // Larger versions to ask first, ending with the address SetUrl gave; each that fails
    // (an answer that asking again would not change, no picture, fewer pixels than the
    // page's own) gives way to the next.
    // sizes: those the page names later, the fall-backs before the page's own address.
    void SetCandidates(std::vector<TFullSizeCandidate> candidates,
                       std::shared_ptr<TNamedSizes> sizes = {});
    // The list entry that names the picture's file.
    void SetListEntry(TListedPicture entry) { name_.SetListEntry(std::move(entry)); }
    // Tells the run of the picture and hands the task to the scheduler, which frees it when
    // it ends; a picture no thread can run fails with the reason.
    static void Start(std::unique_ptr<TPictureDownload> task);

    const std::string& ServerKey() const override { return serverKey_; }
    int ServerCap() const override;
    bool Stopping() const override;
    bool ServerMultiplexes() const override;
    bool ShortStep() const override;
    TTaskStep Step(TGatePlace* place, TGateReport& report) override;
    // Fails the picture with reason.
    TTaskStep Abandon(const std::string& reason) noexcept override;

private:
    using TClock = std::chrono::steady_clock;
    enum class TPhase {
        Begin,
        Requesting,
        Answered,
        ReportSaved,
        ReportFailed,
        ReportSkipped,
        PageSizes,  // a larger version failed; the page's read is waited for
    };
    TTaskStep Begin();
    TTaskStep AskForPlace();
    // Starts an attempt's request; its end hands the task back to the gate's place.
    TTaskStep StartAttempt(TGatePlace& place);
    std::unique_ptr<THttpClient> NewClient(long connectTimeoutMs) const;
    // On the transfer loop's thread: a piece of the body.
    bool TakeBody(const char* data, size_t size);
    TFetchJudgement FinishAttempt(const TGatePlace& place, TGateReport& report);
    // What follows an attempt: its report, a wait for the next one, or the picture's end.
    TTaskStep AfterAttempt(const TFetchJudgement& judged);
    // A body that is no picture, or could not be written; nothing when neither.
    std::optional<TAttemptResult> RefuseBody(bool whole);
    // A link answered with page: its picture is asked next; false when the picture is
    // skipped, as the link names no picture and nothing else is left to ask.
    bool TakePageOfLink(const std::string& page, const std::string& pageUrl);
    // The whole body is in part: kept and put in place, or turned away by the rules.
    TAttemptResult KeepOrSkip(TPictureBody& body);
    TTaskStep FailPicture(const std::string& reason);
    // Why a picture of a stopped run ends.
    const char* StopReason() const;
    // Hands the picture's end to its run, on the front end's thread.
    TTaskStep Report();
    // The chain's current address becomes the one asked, with attempts afresh.
    void TakeCandidate();
    // A larger candidate smaller than the page's own picture is no larger version.
    bool SmallerThanShown(TPartFile& part);

    const std::shared_ptr<TCollectionRun> run_;
    const TCollectionRun::TTaskMark ofRun_;
    std::unique_ptr<THttpClient> Http;
    std::string Url;
    std::string serverKey_;
    TSaveName name_;
    TCandidateChain chain_;
    int pageWaitedMs_ = 0;
    TPhase phase_ = TPhase::Begin;
    TRetryState retry_;
    long quickConnectMs_ = 0;  // of the attempt under way; 0: the usual time-out
    std::string failure_;
    bool paced_ = false;  // this attempt has had its turn after the user's wait
    TPictureFacts facts_;
    TPictureVerdict verdict_;
    std::vector<std::string> cookies_;  // carried from one attempt's client to the next
    // Of the attempt under way.
    std::unique_ptr<TPictureBody> body_;
    std::unique_ptr<TFetchOutcome> outcome_;
    TClock::time_point attemptStart_{};
    std::optional<TClock::duration> firstByte_;
    std::string capFailure_;
};
