#include "platform/Thread.h"

#include "platform/UiHandover.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {
// Pages with thousands of pictures run a task per picture: keep each stack small.
constexpr size_t kTaskStackBytes = 512 * 1024;
}

std::atomic<int> TThread::running_{0};

TThread::TThread(IUiHandover& ui) : ui_(ui) {}

TThread::~TThread() = default;

void TThread::SetOnTerminate(std::function<void()> handler)
{
    onTerminate_ = std::move(handler);
}

void TThread::Start()
{
    if (started_)
        throw std::logic_error("Thread already started");
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kTaskStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    started_ = true;
    ++running_;
    pthread_t handle;
    const int error = pthread_create(&handle, &attributes, &TThread::ThreadMain, this);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        started_ = false;
        --running_;
        throw std::system_error(error, std::generic_category(), "Thread creation failed");
    }
}

int TThread::RunningCount()
{
    return running_.load();
}

void* TThread::ThreadMain(void* self)
{
    static_cast<TThread*>(self)->Run();
    return nullptr;
}

void TThread::Run()
{
    try {
        Execute();
    } catch (...) {
    }
    // The event holds the task it frees: the task lives until the event has run, and the
    // thread waits for no UI thread. Nothing of the task is touched after the post.
    std::shared_ptr<TThread> owned(freeOnTerminate_ ? this : nullptr);
    if (onTerminate_) {
        try {
            ui_.Post([handler = std::move(onTerminate_), owned] { handler(); });
        } catch (...) {
        }
    }
    owned.reset();
    --running_;
}

void TThread::Sleep(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
