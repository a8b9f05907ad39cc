#pragma once

#include "engine/download/ServerGate.h"
#include "platform/Result.h"
#include "platform/UrlParts.h"

#include <condition_variable>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TScheduledTask;

// What a task does next, given back by each of its steps. InFlight: the step, holding a
// place at the gate, has started a transfer whose end hands the task back (HandBack); till
// then the task is the transfer's and holds no thread.
struct TTaskStep {
    enum class TKind { Request, Wait, InFlight, End };
    TKind kind = TKind::End;
    int waitMs = 0;

    static TTaskStep Request() { return {TKind::Request, 0}; }
    static TTaskStep Wait(int ms) { return {TKind::Wait, ms}; }
    static TTaskStep InFlight() { return {TKind::InFlight, 0}; }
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
    virtual int QuickConnectLimitMs() const = 0;
    // From any thread, once the transfer of a step that went InFlight has ended: the task's
    // next step runs holding this place still.
    virtual void HandBack(TScheduledTask& task) = 0;
};

// Work that runs in steps on the scheduler's threads: a step asks for a place at its
// server's gate, for a wait that holds no thread, starts a transfer that holds none, or
// ends the task (which is then deleted).
class TScheduledTask {
public:
    virtual ~TScheduledTask() = default;
    // The server its requests go to: scheme, host and port.
    virtual const std::string& ServerKey() const = 0;
    // Most requests in flight to that server over HTTP/1.1; 0 leaves it to the scheduler.
    virtual int ServerCap() const { return 0; }
    // The task's run is stopping: its waits end now.
    virtual bool Stopping() const { return false; }
    // Its server has answered over HTTP/2 already (the page, say).
    virtual bool ServerMultiplexes() const { return false; }
    // Its next step neither waits nor reads files but its own, so the thread that hands
    // it back (a transfer loop's) may run it, and the step it lets in at its gate, itself.
    virtual bool ShortStep() const { return false; }
    // One step. place is set when the step runs holding a place at the gate; it then
    // fills report.
    virtual TTaskStep Step(TGatePlace* place, TGateReport& report) = 0;
    // A step threw, reason being what: the task ends by its own rules (a picture is failed
    // with it) through the step it gives back; by default it just ends. Started no
    // transfer that is still under way.
    virtual TTaskStep Abandon(const std::string& reason) noexcept
    {
        static_cast<void>(reason);
        return TTaskStep::End();
    }
};

// A fixed pool of threads, a timer thread and one gate per server, shared by the download
// tasks of its owner. Requests in flight are bounded by what the soft limit of open files
// allows, and to each server by its tasks' cap (raised to what the transfer loop's HTTP/2
// connections carry once the server answers over HTTP/2); a task that waits, is in flight
// or is beyond the cap holds no thread. Stop (and the destructor) joins every thread.
class TDownloadScheduler {
public:
    TDownloadScheduler();
    ~TDownloadScheduler();
    TDownloadScheduler(const TDownloadScheduler&) = delete;
    TDownloadScheduler& operator=(const TDownloadScheduler&) = delete;

    // Takes the task over; fails (and frees it) once stopping or when no thread can run it.
    TResult<void> Submit(std::unique_ptr<TScheduledTask> task);
    // Tasks whose run is stopping leave their waits (timers and gates) for their next
    // step at once.
    void WakeStopping();
    // Joins the threads and frees the tasks waiting; a task handed back later is freed.
    void Stop();

private:
    using TClock = TServerGate::TClock;
    struct TGateQueue;
    struct TJob {
        TScheduledTask* task;
        TGateQueue* gate;  // set when the step holds a place at it
    };

    void WorkerLoop();
    void TimerLoop();
    void RunJob(TJob job);
    void HandBack(TJob job);
    // On the thread that handed job back: job, then one step it let in at its gate.
    void RunHandedBack(TJob job);
    void Enqueue(TScheduledTask* task, TTaskStep step);  // with mutex_ held
    // With mutex_ held; selfTaken: steps the calling worker runs itself, unwoken.
    void Admit(int selfTaken);
    void StartThreads();                                 // with mutex_ held

    const int maxInFlight_;
    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable timerChanged_;
    std::deque<TJob> ready_;
    std::map<std::string, std::unique_ptr<TGateQueue>> gates_;
    std::multimap<TClock::time_point, TScheduledTask*> timers_;  // none: admit again
    int inFlight_ = 0;
    bool stopping_ = false;
    int handedBackRunning_ = 0;  // jobs run by the threads that handed them back
    std::condition_variable handedBackDone_;
    std::vector<std::thread> workers_;
    std::thread timer_;
};
