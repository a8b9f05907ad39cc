#include "TestRun.h"

#include "HttpTestEnvironment.h"
#include "engine/download/PictureDownload.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A port of this machine that refuses every connection: bound for the whole process, never
// listening.
int RefusingPort()
{
    // Set once per process. The socket is bound to a kernel-chosen port but never listens and is
    // never closed, so the port stays taken and connections to it are refused.
    static const int port = [] {
        const int sock = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&address), length) != 0
            || getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no refusing port");
        return static_cast<int>(ntohs(address.sin_port));
    }();
    return port;
}

// The scoped overrides, then 127.0.0.1 as it is and every other name sent to the refusing
// port: a page's outside addresses (style sheets on CDNs, say) are never looked up.
std::vector<std::string> OnlyThisMachine()
{
    std::vector<std::string> entries = ScopedConnectOverrides();
    entries.push_back("127.0.0.1::127.0.0.1:");
    entries.push_back("::127.0.0.1:" + std::to_string(RefusingPort()));
    return entries;
}

}  // namespace

void TRecordingWindow::AddLog(const std::string& text)
{
    lines.push_back(text);
}

void TRecordingWindow::ReaderEnded()
{
    ++readerEndedCount;
}

void TRecordingWindow::DownloadFinished(const TRunResult& result)
{
    ++finishedCount;
    lastResult = result;
}

bool IsRunReport(const std::string& line)
{
    // A line counts when it equals kFinishedLine, contains the failure marker anywhere, or starts
    // with either of two prefixes; rfind at position 0 only tests for a prefix.
    return line == TRecordingWindow::kFinishedLine || line.find(" 下载失败：") != std::string::npos
           || line.rfind("已保存 ", 0) == 0 || line.rfind("网页未能完整读取，", 0) == 0;
}

TSettings FastTestSettings()
{
    TSettings settings = TSettings::FromBuild();
    TTimings& t = settings.Timings;
    t.ReaderReadTimeoutMs = 5000;
    t.PictureReadTimeoutMs = 5000;
    t.BlankTaskWaitMs = 10;
    t.RetryPauseMs = 20;
    t.UpdateReadTimeoutMs = 5000;
    settings.Download.BackOffFirstMs = 10;
    settings.Download.BackOffMaxMs = 100;
    // Whatever ConnectTo FromBuild gave is replaced by the list from OnlyThisMachine.
    settings.ConnectTo = OnlyThisMachine();
    return settings;
}

// engine_ is declared after ui_, window_ and network_, so those are constructed before it receives
// them.
TTestEngine::TTestEngine(TSettings settings) : engine_{std::move(settings), ui_, window_, network_} {}

TTestEngine::~TTestEngine()
{
    // Runs before any member is destroyed, so tasks still using engine_ and network_ end first.
    WaitForTasks();
}

std::shared_ptr<TCollectionRun> TTestEngine::Start(const std::string& url,
                                                   const std::string& saveDir)
{
    return Start(TRunRequest{url, saveDir});
}

std::shared_ptr<TCollectionRun> TTestEngine::Start(TRunRequest request)
{
    run_ = StartCollectionRun(engine_, std::move(request));
    runs_.push_back(run_);
    return run_;
}

bool TTestEngine::ServeToEnd(const std::shared_ptr<TCollectionRun>& run,
                             std::chrono::milliseconds limit)
{
    // ui_.Idle() is part of the predicate, so work the run posted has been handled before it
    // counts as finished.
    return ui_.ServeUntil([&] { return run->Ended() && run->TasksLeft() == 0 && ui_.Idle(); },
                          limit);
}

std::shared_ptr<TCollectionRun> TTestEngine::NewRun()
{
    // Built directly rather than through StartCollectionRun, yet still kept in runs_ so
    // WaitForTasks covers it.
    run_ = std::make_shared<TCollectionRun>(engine_, TRunRequest{});
    runs_.push_back(run_);
    return run_;
}

bool TTestEngine::RunToEnd(const std::string& url, const std::string& saveDir,
                           std::chrono::milliseconds limit)
{
    return ServeToEnd(Start(url, saveDir), limit);
}

bool TTestEngine::WaitForTasks(std::chrono::milliseconds limit)
{
    return ui_.ServeUntil(
        [this] {
            return std::all_of(runs_.begin(), runs_.end(),
                               [](const auto& run) { return run->TasksLeft() == 0; })
                   && ui_.Idle();
        },
        limit);
}

void StartDownload(const std::shared_ptr<TCollectionRun>& run, const std::string& url,
                   const std::string& savePath)
{
    // The task holds the run. Start takes ownership through the move, so task must not be used
    // afterwards.
    auto task = std::make_unique<TPictureDownload>(run);
    task->SetSavePath(savePath);
    task->SetUrl(url);
    TPictureDownload::Start(std::move(task));
}
