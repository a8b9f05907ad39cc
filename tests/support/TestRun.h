#pragma once

#include "Engine.h"
#include "QueueHandover.h"
#include "Thread.h"

#include <chrono>
#include <string>
#include <vector>

// Stands in for the window: records log lines and completion notices in order.
class TRecordingWindow : public IRunWindow {
public:
    void AddLog(const std::string& text) override;
    void DownloadFinished() override;

    static constexpr const char* kFinishedLine = "全部下载完成，请到保存目录下查看。";

    std::vector<std::string> lines;  // log texts, completion notices as kFinishedLine
    int finishedCount = 0;
};

// Settings for tests: the build's hosts, every wait shortened.
TSettings FastTestSettings();

// An engine served by the test's own thread, as the command line serves it.
class TTestEngine {
public:
    explicit TTestEngine(TSettings settings = FastTestSettings());
    ~TTestEngine();  // waits for every task still running

    TEngine& Engine() { return engine_; }
    TRecordingWindow& Window() { return window_; }
    TQueueHandover& Ui() { return ui_; }

    // Starts a reader task as the start button does and serves the hand-over until every
    // task of the process has ended. Returns false on time-out.
    bool RunToEnd(const std::string& url, const std::string& saveDir,
                  std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Serves the hand-over until no task is left running.
    bool WaitForTasks(std::chrono::milliseconds limit = std::chrono::seconds(60));

private:
    TQueueHandover ui_;
    TRecordingWindow window_;
    TEngine engine_;
};
