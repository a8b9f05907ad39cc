#include "TestRun.h"

#include "utReadItemThr.h"

void TRecordingWindow::AddLog(const std::string& text)
{
    lines.push_back(text);
}

void TRecordingWindow::DownloadFinished()
{
    ++finishedCount;
    lines.push_back(kFinishedLine);
}

TSettings FastTestSettings()
{
    TSettings settings = TSettings::FromBuild();
    TTimings& t = settings.Timings;
    t.ReaderReadTimeoutMs = 5000;
    t.PictureReadTimeoutMs = 5000;
    t.BlankTaskWaitMs = 10;
    t.RetryPauseMs = 20;
    t.ReportDelayMs = 10;
    t.UpdateReadTimeoutMs = 5000;
    t.UpdateSleepMs = 10;
    settings.Download.BackOffFirstMs = 10;
    settings.Download.BackOffMaxMs = 100;
    return settings;
}

TTestEngine::TTestEngine(TSettings settings)
    : engine_{std::move(settings), {}, ui_, window_}
{
}

TTestEngine::~TTestEngine()
{
    WaitForTasks();
}

bool TTestEngine::RunToEnd(const std::string& url, const std::string& saveDir,
                           std::chrono::milliseconds limit)
{
    engine_.Counters.Reset();
    auto* reader = new TReadItemThr(engine_);
    reader->SetUrl(url);
    reader->SetSaveDir(saveDir);
    reader->SetOnTerminate([this] { window_.DownloadFinished(); });
    reader->Start();
    return WaitForTasks(limit);
}

bool TTestEngine::WaitForTasks(std::chrono::milliseconds limit)
{
    return ui_.ServeUntil([] { return TThread::RunningCount() == 0; }, limit);
}
