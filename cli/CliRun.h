#pragma once

#include "CliInput.h"
#include "Engine.h"
#include "QueueHandover.h"

#include <ostream>
#include <string>

// Exit statuses of the command line.
constexpr int kExitAllSaved = 0;
constexpr int kExitIncomplete = 1;
constexpr int kExitRefused = 2;
constexpr int kExitPageUnread = 3;
// 128 plus the signal's number, as a shell reports a command a signal has ended.
constexpr int kExitInterrupted = 130;
constexpr int kExitTerminated = 143;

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
    void DownloadFinished() override;

    static constexpr const char* kFinishedLine = "全部下载完成，请到保存目录下查看。";

private:
    bool AcceptInput(const TCheckedUrl& url, const std::string& folder,
                     const std::string& absoluteFolder);
    bool StartReader(const std::string& url, const std::string& folder);
    void ServeUntilAllEnded();
    int Finish();
    void UpdateProgress();
    void ClearProgress();

    TQueueHandover ui_;
    TEngine engine_;
    std::ostream& out_;
    std::ostream& err_;
    bool showProgress_;
    bool readerEnded_ = false;
    bool fetchFailed_ = false;
    bool logStopped_ = false;
    std::string progressShown_;
};
