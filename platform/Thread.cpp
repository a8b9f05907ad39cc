#include "platform/Thread.h"

#include "platform/ThreadGroup.h"
#include "platform/UiHandover.h"

#include <chrono>
#include <stdexcept>
#include <thread>

std::atomic<int> TThread::running_{0};

TThread::TThread(IUiHandover& ui, TThreadGroup& group) : ui_(ui), group_(group) {}

TThread::~TThread() = default;

void TThread::SetOnTerminate(std::function<void()> handler)
{
    onTerminate_ = std::move(handler);
}

void TThread::Start()
{
    if (started_)
        throw std::logic_error("Thread already started");
    started_ = true;
    ++running_;
    try {
        group_.Spawn([this] { Run(); });
    } catch (...) {
        started_ = false;
        --running_;
        throw;
    }
}

int TThread::RunningCount()
{
    return running_.load();
}

void TThread::Run()
{
    try {
        Execute();
    } catch (...) {
    }
    if (onTerminate_) {
        try {
            ui_.Run(onTerminate_);
        } catch (...) {
        }
    }
    if (freeOnTerminate_)
        delete this;
    --running_;
}

void TThread::Synchronize(const std::function<void()>& operation)
{
    ui_.Run(operation);
}

void TThread::Sleep(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
