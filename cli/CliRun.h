#pragma once

#include "engine/CollectionRun.h"
#include "platform/QueueHandover.h"

#include <memory>

#include <ostream>
#include <string>

// Exit statuses of the command line.
constexpr int kExitAllSaved = 0;
constexpr int kExitIncomplete = 1;
constexpr int kExitRefused = 2;
constexpr int kExitPageNotRead = 3;

// One collection run from the command line. The thread that creates it plays the UI
// thread: it checks the input as the start button does, starts the reader task, prints
// the log and serves the hand-over until every task has ended.
class TCliRun : public IRunWindow {
public:
    TCliRun(TSettings settings, std::ostream& out, std::ostream& err, bool showProgress);
    ~TCliRun() override;  // waits for every task still running
    TCliRun(const TCliRun&) = delete;
    TCliRun& operator=(const TCliRun&) = delete;

    // Returns the exit status.
    int Run(const std::string& url, const std::string& folder);

    void AddLog(const std::string& text) override;
    void ReaderEnded() override {}
    void DownloadFinished(const TRunResult& result) override;
    void ProgressChanged(const TRunProgress&) override { UpdateProgress(); }

private:
    bool AcceptInput(const std::string& url, const std::string& folder);
    bool StartReader(const std::string& url, const std::string& folder);
    void ServeUntilAllEnded();
    int Finish();
    void UpdateProgress();
    void ClearProgress();

    TQueueHandover ui_;
    TEngine engine_;
    std::shared_ptr<TCollectionRun> run_;
    std::ostream& out_;
    std::ostream& err_;
    bool showProgress_;
    std::string progressShown_;
};
