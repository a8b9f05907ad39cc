/*
 * Starts task threads with pthreads and joins each one: a thread whose body has returned or thrown
 * records itself in ended_, which Spawn reaps before starting another, while JoinAll marks the
 * group as leaving, wakes sleepers and joins whatever is listed. The lists and the leaving flag
 * are guarded by mutex_.
 */
#include "platform/ThreadGroup.h"

#include "platform/ExceptionText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>

namespace {
// A task's thread needs little stack; a small one lets many runs' readers stand at once.
constexpr size_t kTaskStackBytes = 512 * 1024;
}  // namespace

struct TThreadGroup::TStart {
    TThreadGroup* group;
    std::function<void()> body;
};

TThreadGroup::~TThreadGroup()
{
    JoinAll();
}

void TThreadGroup::JoinAll()
{
    for (;;) {
        std::vector<pthread_t> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // left_ is never reset, so once JoinAll has run every later Sleep returns at once.
            left_ = true;
            threads.swap(threads_);
            // Each thread in ended_ is also in the swapped list and gets joined below; clearing
            // keeps JoinEnded from joining it twice.
            ended_.clear();
        }
        leaving_.notify_all();
        // The loop repeats until a pass finds no threads, catching any spawned while the previous
        // batch was being joined.
        if (threads.empty())
            return;
        for (const pthread_t thread : threads)
            pthread_join(thread, nullptr);
        // A thread joined here may have said it ended after the list was emptied.
        std::lock_guard<std::mutex> lock(mutex_);
        ended_.erase(std::remove_if(ended_.begin(), ended_.end(),
                                    [&](pthread_t ended) {
                                        return std::any_of(
                                            threads.begin(), threads.end(),
                                            [&](pthread_t t) { return pthread_equal(t, ended); });
                                    }),
                     ended_.end());
    }
}

void TThreadGroup::Spawn(std::function<void()> body)
{
    auto start = std::make_unique<TStart>(TStart{this, std::move(body)});
    std::lock_guard<std::mutex> lock(mutex_);
    JoinEnded();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kTaskStackBytes);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, &TThreadGroup::ThreadMain, start.get());
    pthread_attr_destroy(&attributes);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "Thread creation failed");
    // From here the new thread owns TStart and frees it in ThreadMain; if creation failed, the
    // unique_ptr frees it.
    start.release();
    threads_.push_back(thread);
}

void TThreadGroup::Sleep(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    leaving_.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)),
                      [this] { return left_; });
}

void* TThreadGroup::ThreadMain(void* started)
{
    std::unique_ptr<TStart> start(static_cast<TStart*>(started));
    try {
        start->body();
    } catch (...) {
        std::fprintf(stderr, "imgarner: a thread ended early: %s\n",
                     ExceptionText(std::current_exception()).c_str());
    }
    TThreadGroup* group = start->group;
    // The body and its captures are destroyed before the thread reports itself ended, so a joiner
    // that finds it in ended_ has little left to wait for.
    start.reset();
    std::lock_guard<std::mutex> lock(group->mutex_);
    group->ended_.push_back(pthread_self());
    return nullptr;
}

// Threads that said they ended have at most their last steps left: joining is quick.
void TThreadGroup::JoinEnded()
{
    for (const pthread_t thread : ended_) {
        pthread_join(thread, nullptr);
        threads_.erase(std::remove_if(threads_.begin(), threads_.end(),
                                      [&](pthread_t t) { return pthread_equal(t, thread); }),
                       threads_.end());
    }
    ended_.clear();
}
