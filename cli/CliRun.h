#pragma once

#include "cli/CliInput.h"
#include "engine/run/CollectionRun.h"
#include "platform/QueueHandover.h"

#include <memory>
#include <ostream>
#include <string>

// Exit statuses of the command line.
constexpr int kExitAllSaved = 0;
constexpr int kExitIncomplete = 1;
constexpr int kExitRefused = 2;
constexpr int kExitPageNotRead = 3;
// 128 plus the signal's number, as a shell reports a command a signal has ended.
constexpr int kExitInterrupted = 130;
constexpr int kExitTerminated = 143;

// The exit status of an ended run; signal is the one that asked it to stop, or 0.
int ExitStatus(const TRunResult& result, int signal);

// One collection run from the command line. The thread that creates it plays the UI
// thread: it checks the input as the start button does, starts the reader task, prints
// the log and serves the hand-over until every task has ended.
class TCliRun : public IRunWindow {
public:
    TCliRun(TSettings settings, std::ostream& out, std::ostream& err, bool showProgress);
    ~TCliRun() override;  // waits for every task still running
    TCliRun(const TCliRun&) = delete;
    TCliRun& operator=(const TCliRun&) = delete;

    // Returns the exit status. A SIGINT or SIGTERM noted by CatchInterrupts stops the run.
    int Run(const std::string& url, const std::string& folder, bool noClobber = false);

    void AddLog(const std::string& text) override;
    void ReaderEnded() override {}
    void DownloadFinished(const TRunResult& result) override;
    void ProgressChanged(const TRunProgress&) override { UpdateProgress(); }

    static constexpr const char* kStopping =
        "imgarner-cli: stopping: the reads and pictures under way end now, the lists are written";

private:
    bool AcceptInput(const TCheckedUrl& url, const std::string& folder,
                     const std::string& absoluteFolder);
    bool StartReader(const std::string& url, const std::string& folder, bool noClobber);
    void ServeUntilAllEnded();
    void CancelOnInterrupt();
    int Finish();
    void UpdateProgress();
    void ClearProgress();

    TQueueHandover ui_;
    TEngine engine_;
    std::shared_ptr<TCollectionRun> run_;
    std::ostream& out_;
    std::ostream& err_;
    bool showProgress_;
    bool logStopped_ = false;
    std::string progressShown_;
};
