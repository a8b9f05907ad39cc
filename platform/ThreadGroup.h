#pragma once

#include <pthread.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// The threads its owner's tasks run on: each is joined, at the latest when the group goes,
// so no thread outlives what it uses.
class TThreadGroup {
public:
    TThreadGroup() = default;
    ~TThreadGroup();  // joins what JoinAll has not
    TThreadGroup(const TThreadGroup&) = delete;
    TThreadGroup& operator=(const TThreadGroup&) = delete;

    // Runs body on a new thread with a small stack. Throws std::system_error when no thread
    // can be made.
    void Spawn(std::function<void()> body);
    // On a thread of the group: sleeps for milliseconds, or till JoinAll.
    void Sleep(int milliseconds);
    // Ends every sleep and waits for every thread to end; a thread spawned meanwhile too.
    void JoinAll();

private:
    struct TStart;
    static void* ThreadMain(void* start);
    void JoinEnded();  // with mutex_ held

    std::mutex mutex_;
    std::condition_variable leaving_;
    bool left_ = false;  // the group is going: sleeps end
    std::vector<pthread_t> threads_;
    std::vector<pthread_t> ended_;  // done with their work, not yet joined
};
