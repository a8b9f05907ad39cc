#pragma once

#include "cli/CliInput.h"
#include "cli/CliProgress.h"
#include "cli/CliReport.h"
#include "engine/run/CollectionRun.h"
#include "platform/QueueHandover.h"

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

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

// What one command line collects.
struct TCliJob {
    std::vector<std::string> Urls;
    std::string Folder;
    bool PageFolders = false;  // each page into a folder of its own inside Folder
    bool NoClobber = false;
    std::string ReportFile;    // JSON Lines; "-" for ReportStream; empty for none
    std::ostream* ReportStream = nullptr;  // none: the log's stream
};

// How many pages are read at once.
constexpr size_t kPagesAtOnce = 3;

// One collection run from the command line. The thread that creates it plays the UI
// thread: it checks the input as the start button does, starts the reader task, prints
// the log and serves the hand-over until every task has ended.
class TCliRun : public IRunWindow {
public:
    // network outlives the run.
    TCliRun(TSettings settings, TNetwork& network, std::ostream& out, std::ostream& err,
            bool showProgress);
    ~TCliRun() override;  // waits for every task still running
    TCliRun(const TCliRun&) = delete;
    TCliRun& operator=(const TCliRun&) = delete;

    // Returns the exit status. A SIGINT or SIGTERM noted by CatchInterrupts stops the run.
    int Run(const TCliJob& job);

    // Quiet: failed pictures are still named on err. The log on a terminal already shows
    // the closing count of a single page, so err does not repeat it.
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    void SetLogOnTerminal(bool onTerminal) { logOnTerminal_ = onTerminal; }
    // In list mode the addresses go to stream, one a line.
    void SetAddressStream(std::ostream* stream) { addresses_ = stream; }

    void AddLog(const std::string& text) override;
    void ReaderEnded() override {}
    void DownloadFinished(const TRunResult&) override {}
    void ProgressChanged(const TRunProgress&) override { UpdateProgress(); }
    void PictureEnded(const TPictureReport& report) override;
    void AddressListed(const std::string& address) override;

    static constexpr const char* kStopping =
        "imgarner-cli: stopping: the reads and pictures under way end now, the lists are written";

private:
    struct TPage {
        std::string Url;
        std::string Folder;
    };
    // Each gives the message that refuses the job.
    TResult<void> AcceptUrls(const std::vector<std::string>& urls);
    TResult<void> AcceptFolder(const std::string& folder, const std::string& absoluteFolder);
    void PlanPages(const TCliJob& job, const std::string& absoluteFolder);
    TResult<void> OpenReport(const std::string& path, std::ostream* stream);
    TResult<void> StartReader(const TPage& page, bool noClobber);
    void StartPagesUpTo(size_t running, bool noClobber);
    bool AllEnded() const;
    void ServeUntilAllEnded(bool noClobber);
    void CancelOnInterrupt();
    TRunResult Combined() const;
    int Finish();
    void UpdateProgress();
    void ClearProgress();

    TQueueHandover ui_;
    TEngine engine_;
    std::vector<TPage> checkedUrls_;
    std::deque<TPage> waiting_;
    std::vector<std::shared_ptr<TCollectionRun>> runs_;
    bool cancelled_ = false;
    std::unique_ptr<TCliReport> report_;
    std::ostream& out_;
    std::ostream& err_;
    bool showProgress_;
    bool quiet_ = false;
    bool logOnTerminal_ = false;
    std::ostream* addresses_ = nullptr;
    bool logStopped_ = false;
    std::string progressShown_;
    TProgressLine progressLine_;
    TProgressLine::TClock::time_point progressDrawn_{};
};
