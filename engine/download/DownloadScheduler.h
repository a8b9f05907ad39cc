#pragma once

#include "engine/download/ServerGate.h"

#include <condition_variable>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class TScheduledTask;

// What a task does next, given back by each of its steps.
struct TTaskStep {
    enum class TKind { Request, Wait, End };
    TKind kind = TKind::End;
    int waitMs = 0;

    static TTaskStep Request() { return {TKind::Request, 0}; }
    static TTaskStep Wait(int ms) { return {TKind::Wait, ms}; }
    static TTaskStep End() { return {TKind::End, 0}; }
};

// What a step that held a place at its server's gate tells the gate.
struct TGateReport {
    TServerSignal signal = TServerSignal::Neutral;
    TServerGate::TClock::duration answerTime{};
    TServerGate::TClock::duration connectTime{};  // zero on a connection kept alive
    bool multiplexed = false;  // the answer came over HTTP/2
};

// The gate as a step sees it while it holds a place there.
class TGatePlace {
public:
    virtual ~TGatePlace() = default;
    virtual bool ClosedRecently() const = 0;
    virtual bool HasAnswered() const = 0;
};

// Work that runs in steps on the scheduler's threads: a step asks for a place at its
// server's gate, for a wait that holds no thread, or ends the task (which is then deleted).
class TScheduledTask {
public:
    virtual ~TScheduledTask() = default;
    // The server its requests go to: scheme, host and port.
    virtual const std::string& ServerKey() const = 0;
    // Most requests in flight to that server over HTTP/1.1; 0 leaves it to the scheduler.
    virtual int ServerCap() const { return 0; }
    // The task's run is stopping: its waits end now.
    virtual bool Stopping() const { return false; }
    // One step. place is set when the step runs holding a place at the gate; it then
    // fills report.
    virtual TTaskStep Step(const TGatePlace* place, TGateReport& report) = 0;
};

// One per process: a bounded pool of threads, a timer queue and one gate per server,
// shared by every download task. Requests in flight are bounded by what the soft limit of
// open files allows, and to each server by its tasks' cap (raised to what one or two
// HTTP/2 connections carry once the server answers over HTTP/2); a task that waits, also
// one beyond the cap, holds no thread.
class TDownloadScheduler {
public:
    static TDownloadScheduler& Instance();

    // Takes the task over; throws std::system_error when no thread can run it.
    void Submit(std::unique_ptr<TScheduledTask> task);
    // Tasks whose run is stopping leave their waits (timers and gates) for their next
    // step at once.
    void WakeStopping();

    int MaxInFlight() const { return maxInFlight_; }

    // Requests in flight now, over every server (for tests and benchmarks).
    int InFlight();

private:
    using TClock = TServerGate::TClock;
    struct TGateQueue;
    struct TJob {
        TScheduledTask* task;
        TGateQueue* gate;  // set when the step holds a place at it
    };

    TDownloadScheduler();
    void WorkerLoop();
    void TimerLoop();
    void RunJob(TJob job);
    void Enqueue(TScheduledTask* task, TTaskStep step);  // with mutex_ held
    void Admit();                                        // with mutex_ held
    void AddWorkers(bool mustHaveOne);                   // with mutex_ held

    const int maxInFlight_;
    const int maxWorkers_;
    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable timerChanged_;
    std::deque<TJob> ready_;
    std::map<std::string, std::unique_ptr<TGateQueue>> gates_;
    std::multimap<TClock::time_point, TScheduledTask*> timers_;  // none: admit again
    int inFlight_ = 0;
    int workers_ = 0;
    int idleWorkers_ = 0;
    bool timerRunning_ = false;
};

// The gate key of an address: lower-case scheme, host and port ("http://a:80"); the address
// itself when libcurl cannot read it.
std::string ServerKeyOf(const std::string& url);
