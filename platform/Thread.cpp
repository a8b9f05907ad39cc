#include "platform/Thread.h"

#include "platform/ExceptionText.h"
#include "platform/ThreadGroup.h"
#include "platform/UiHandover.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>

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
    try {
        group_.Spawn([this] { Run(); });
    } catch (...) {
        started_ = false;
        throw;
    }
}

void TThread::Run()
{
    try {
        Execute();
    } catch (...) {
        Escaped(ExceptionText(std::current_exception()));
    }
    // The event holds the task it frees: the task lives until the event has run, and the
    // thread waits for no UI thread. Nothing of the task is touched after the post.
    std::shared_ptr<TThread> owned(freeOnTerminate_ ? this : nullptr);
    if (onTerminate_) {
        try {
            ui_.Post([handler = std::move(onTerminate_), owned] { handler(); });
        } catch (...) {
            // No UI thread will hear of the end: the terminal at least does.
            std::fprintf(stderr, "imgarner: a task's end was not handed over: %s\n",
                         ExceptionText(std::current_exception()).c_str());
        }
    }
    owned.reset();
}

void TThread::Escaped(const std::string& reason)
{
    std::fprintf(stderr, "imgarner: a task ended early: %s\n", reason.c_str());
}

void TThread::Sleep(int milliseconds)
{
    group_.Sleep(milliseconds);
}
