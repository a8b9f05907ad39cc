#pragma once

#include "engine/run/CollectionRun.h"
#include "engine/download/DownloadScheduler.h"
#include "platform/Thread.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class THttpClient;

// Part files a killed run left behind are removed the first time a run uses a folder
// (written as it is given, with or without its trailing "/").
void RemoveLeftoverParts(const std::string& folder);

// Fetches one picture into a hidden part file and renames it into place when whole and a
// picture by its first bytes, with up to three attempts for failures of the moment; an
// answer that asking again would not change ends it at once, and a busy server's answers
// send it back to wait its turn instead. Runs in steps on the download scheduler, so that
// waiting holds no thread. Reports the saved or failed picture to its run.
class TPictureDownload : public TScheduledTask {
public:
    explicit TPictureDownload(std::shared_ptr<TCollectionRun> run);
    ~TPictureDownload() override;

    void SetSavePath(const std::string& path) { SavePath = path; }
    void SetUrl(const std::string& url);
    // Hands the task to the scheduler, which frees it when it ends. Throws
    // std::system_error when no thread can run it.
    static void Start(std::unique_ptr<TPictureDownload> task);

    const std::string& ServerKey() const override { return serverKey_; }
    int ServerCap() const override;
    bool Stopping() const override;
    TTaskStep Step(const TGatePlace* place, TGateReport& report) override;

private:
    using TClock = std::chrono::steady_clock;
    enum class TPhase { Begin, Requesting, ReportSaved, ReportFailed };
    enum class TAttemptResult { Saved, Busy, Failed, Final };

    static constexpr int kAttempts = 3;

    TTaskStep Begin();
    TTaskStep Request(const TGatePlace& place, TGateReport& report);
    TAttemptResult Attempt(const TGatePlace& place, TGateReport& report);
    TAttemptResult Judge(const struct TFetchOutcome& outcome, const TGatePlace& place,
                         TGateReport& report);
    TTaskStep WaitAfterBusy();
    TTaskStep FailPicture(const std::string& reason);

    // First member, so the task counts as running until the rest of it is gone.
    std::optional<TRunningMark> running_;
    const std::shared_ptr<TCollectionRun> run_;
    std::unique_ptr<THttpClient> Http;
    std::string Url;
    std::string SavePath;
    std::string serverKey_;
    TPhase phase_ = TPhase::Begin;
    int failedAttempts_ = 0;
    int busyAnswers_ = 0;
    int retryAfterMs_ = -1;
    std::string failure_;
    std::vector<std::string> cookies_;  // carried from one attempt's client to the next
    TClock::time_point firstBusy_{};
};
