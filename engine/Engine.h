#pragma once

#include "Settings.h"
#include "UiHandover.h"

#include <atomic>
#include <cstdint>
#include <string>

// What the engine needs of the window. Both run on the UI thread only.
class IRunWindow {
public:
    virtual ~IRunWindow() = default;
    virtual void AddLog(const std::string& text) = 0;
    virtual void DownloadFinished() = 0;
};

// Progress of the current collection run, shared by the UI thread and the tasks.
struct TRunCounters {
    std::atomic<int32_t> PicTotal{0};
    std::atomic<int32_t> PicDone{0};
    std::atomic<bool> ReadFinished{false};

    void Reset()
    {
        PicTotal = 0;
        PicDone = 0;
        ReadFinished = false;
    }
};

// What every task of the engine shares. The front end owns it and keeps it alive
// while tasks may run.
struct TEngine {
    TSettings Settings;
    TRunCounters Counters;
    IUiHandover& Ui;
    IRunWindow& Window;
};

// Completion report of a download task; runs on the UI thread.
void PicDownloaded(TEngine& engine);
