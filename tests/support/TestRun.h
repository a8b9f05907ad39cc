#pragma once

#include "engine/run/CollectionRun.h"
#include "platform/QueueHandover.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Stands in for the window: records log lines and run ends in order.
class TRecordingWindow : public IRunWindow {
public:
    void AddLog(const std::string& text) override;
    void ReaderEnded() override;
    void DownloadFinished(const TRunResult& result) override;

    static constexpr const char* kFinishedLine = "全部下载完成，请到保存目录下查看。";

    std::vector<std::string> lines;  // log texts, the completion notice among them
    int readerEndedCount = 0;
    int finishedCount = 0;
    TRunResult lastResult;
};

// A line the run's reports write, not the reader: a failed picture, the notice, the count.
bool IsRunReport(const std::string& line);

// Settings for tests: the build's hosts, every wait shortened.
TSettings FastTestSettings();

// Starts one picture task of run: url saved at savePath.
void StartDownload(const std::shared_ptr<TCollectionRun>& run, const std::string& url,
                   const std::string& savePath);

// An engine served by the test's own thread, as the command line serves it.
class TTestEngine {
public:
    explicit TTestEngine(TSettings settings = FastTestSettings());
    ~TTestEngine();  // waits for every task still running

    TEngine& Engine() { return engine_; }
    TRecordingWindow& Window() { return window_; }
    TQueueHandover& Ui() { return ui_; }
    TNetwork& Network() { return network_; }

    // Starts a run as the start button does and serves the hand-over until the run has
    // ended and every task of it with it. Returns false on time-out.
    bool RunToEnd(const std::string& url, const std::string& saveDir,
                  std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Starts a run and returns at once.
    std::shared_ptr<TCollectionRun> Start(const std::string& url, const std::string& saveDir);
    std::shared_ptr<TCollectionRun> Start(TRunRequest request);
    // Serves the hand-over until run has ended, every task of it with it, and all they
    // posted has run.
    bool ServeToEnd(const std::shared_ptr<TCollectionRun>& run,
                    std::chrono::milliseconds limit = std::chrono::seconds(60));
    // A run without a reader task, for tasks that a test starts itself.
    std::shared_ptr<TCollectionRun> NewRun();
    // Serves the hand-over until no task of the runs started here is left and all they
    // posted has run.
    bool WaitForTasks(std::chrono::milliseconds limit = std::chrono::seconds(60));

    // The counters of the run started last.
    const TRunCounters& Counters() const { return run_->Counters(); }
    const std::shared_ptr<TCollectionRun>& LastRun() const { return run_; }

private:
    TQueueHandover ui_;
    TRecordingWindow window_;
    TNetwork network_;  // its threads are joined once every task has ended
    TEngine engine_;
    std::shared_ptr<TCollectionRun> run_;
    std::vector<std::shared_ptr<TCollectionRun>> runs_;  // every run started here
};
