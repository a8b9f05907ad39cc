#include "engine/download/DownloadScheduler.h"

#include "platform/ExceptionText.h"
#include "platform/OpenFileLimit.h"
#include "platform/TransferLoop.h"
#include "platform/UrlParts.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <thread>

namespace {

// Files the process keeps apart from downloads: the UI, logs, the list file, libraries.
constexpr long kReservedFiles = 64;
// A request in flight holds its socket, its part file and the resolver's descriptors, with
// room to spare for connections kept alive between requests.
constexpr long kFilesPerRequest = 4;
// Beyond this many requests at once a 2-core machine gains nothing.
constexpr long kMostInFlight = 512;
// A new server starts with this many requests in flight.
constexpr int kInitialWindow = 4;
// Steps write part files, judge pictures and wait for the front end to take reports; no
// step waits for a transfer.
constexpr int kWorkers = 16;

// Set while this thread runs a job it handed back: what that job hands back in turn goes
// to the pool, so no thread's stack grows with a chain of quick ends.
thread_local bool runningHandedBack = false;

int InFlightAllowedByOpenFiles()
{
    const long allowed = (SoftOpenFileLimit() - kReservedFiles) / kFilesPerRequest;
    return static_cast<int>(std::clamp(allowed, 4L, kMostInFlight));
}

}  // namespace

struct TDownloadScheduler::TGateQueue : TGatePlace {
    TGateQueue(int maxWindow, TDownloadScheduler& scheduler)
        : gate(kInitialWindow, maxWindow), scheduler_(scheduler) {}

    bool ClosedRecently() const override
    {
        std::lock_guard<std::mutex> lock(scheduler_.mutex_);
        return gate.ClosedRecently(TClock::now());
    }
    bool HasAnswered() const override
    {
        std::lock_guard<std::mutex> lock(scheduler_.mutex_);
        return gate.HasAnswered();
    }
    int QuickConnectLimitMs() const override
    {
        std::lock_guard<std::mutex> lock(scheduler_.mutex_);
        return gate.QuickConnectLimitMs();
    }
    void HandBack(TScheduledTask& task) override { scheduler_.HandBack({&task, this}); }

    TServerGate gate;
    std::deque<TScheduledTask*> waiting;
    TClock::time_point wakeAt{};
    TDownloadScheduler& scheduler_;
};

TDownloadScheduler::TDownloadScheduler() : maxInFlight_(InFlightAllowedByOpenFiles()) {}

TDownloadScheduler::~TDownloadScheduler()
{
    Stop();
}

void TDownloadScheduler::Stop()
{
    std::vector<TScheduledTask*> left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        workReady_.notify_all();
        timerChanged_.notify_all();
    }
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
    if (timer_.joinable())
        timer_.join();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        handedBackDone_.wait(lock, [this] { return handedBackRunning_ == 0; });
    }
    // Threads gone, nothing else touches the queues.
    for (const TJob& job : ready_)
        left.push_back(job.task);
    ready_.clear();
    for (const auto& [due, task] : timers_)
        if (task)
            left.push_back(task);
    timers_.clear();
    for (auto& [key, queue] : gates_) {
        left.insert(left.end(), queue->waiting.begin(), queue->waiting.end());
        queue->waiting.clear();
    }
    for (TScheduledTask* task : left)
        delete task;
}

TResult<void> TDownloadScheduler::Submit(std::unique_ptr<TScheduledTask> task)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_)
        return Failed("Downloads are shutting down");
    try {
        StartThreads();
    } catch (const std::system_error& error) {
        return Failed(error.what());
    }
    ready_.push_back({task.release(), nullptr});
    workReady_.notify_one();
    return {};
}

void TDownloadScheduler::HandBack(TJob job)
{
    TScheduledTask* stopped = nullptr;
    // The task is this thread's until it is queued.
    const bool here = !runningHandedBack && job.task->ShortStep();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_ && here) {
            ++handedBackRunning_;
        } else if (!stopping_) {
            ready_.push_back(job);
            workReady_.notify_one();
            return;
        } else {
            --inFlight_;
            stopped = job.task;
        }
    }
    if (stopped) {
        delete stopped;
        return;
    }
    RunHandedBack(job);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--handedBackRunning_ == 0 && stopping_)
        handedBackDone_.notify_all();
}

void TDownloadScheduler::RunHandedBack(TJob job)
{
    runningHandedBack = true;
    // Its answer's end goes on to the next request at once, with no thread woken between.
    RunJob(job);
    std::unique_lock<std::mutex> lock(mutex_);
    const auto next = std::find_if(ready_.begin(), ready_.end(), [](const TJob& ready) {
        return ready.gate != nullptr && ready.task->ShortStep();
    });
    if (!stopping_ && next != ready_.end()) {
        const TJob taken = *next;
        ready_.erase(next);
        lock.unlock();
        RunJob(taken);
        lock.lock();
    }
    // The steps let in counted on this thread taking the first of them.
    if (!ready_.empty())
        workReady_.notify_one();
    runningHandedBack = false;
}

void TDownloadScheduler::WakeStopping()
{
    std::lock_guard<std::mutex> lock(mutex_);
    size_t woken = 0;
    for (auto timer = timers_.begin(); timer != timers_.end();) {
        if (timer->second && timer->second->Stopping()) {
            ready_.push_back({timer->second, nullptr});
            timer = timers_.erase(timer);
            ++woken;
        } else {
            ++timer;
        }
    }
    for (auto& [key, queue] : gates_) {
        auto& waiting = queue->waiting;
        for (auto task = waiting.begin(); task != waiting.end();) {
            if ((*task)->Stopping()) {
                ready_.push_back({*task, nullptr});
                task = waiting.erase(task);
                ++woken;
            } else {
                ++task;
            }
        }
    }
    if (woken > 0)
        workReady_.notify_all();
}

void TDownloadScheduler::StartThreads()
{
    if (!timer_.joinable())
        timer_ = std::thread(&TDownloadScheduler::TimerLoop, this);
    while (static_cast<int>(workers_.size()) < kWorkers) {
        try {
            workers_.emplace_back(&TDownloadScheduler::WorkerLoop, this);
        } catch (const std::system_error&) {
            if (workers_.empty())
                throw;
            return;  // the threads there are serve the queue in turn
        }
    }
}

void TDownloadScheduler::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
        if (stopping_)
            return;
        TJob job = ready_.front();
        ready_.pop_front();
        lock.unlock();
        RunJob(job);
        lock.lock();
    }
}

void TDownloadScheduler::RunJob(TJob job)
{
    TGateReport report;
    TTaskStep step;
    try {
        step = job.task->Step(job.gate, report);
    } catch (...) {
        step = job.task->Abandon(ExceptionText(std::current_exception()));
    }
    // The task is the transfer's now: its end hands it back, maybe already has.
    if (step.kind == TTaskStep::TKind::InFlight)
        return;
    if (step.kind == TTaskStep::TKind::End && job.gate == nullptr) {
        delete job.task;
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (job.gate) {
        TServerGate& gate = job.gate->gate;
        if (report.multiplexed)
            gate.RaiseMaxWindow(std::min(maxInFlight_, TTransferLoop::MultiplexedMost()),
                                TTransferLoop::StreamsPerConnection());
        gate.Leave(report.signal, report.answerTime, TClock::now(), report.connectTime);
        --inFlight_;
    }
    if (step.kind == TTaskStep::TKind::End) {
        Admit(1);
        lock.unlock();
        delete job.task;
        return;
    }
    Enqueue(job.task, step);
    Admit(1);
}

void TDownloadScheduler::Enqueue(TScheduledTask* task, TTaskStep step)
{
    // A task whose run stopped while its transfer was under way waits for nothing.
    if (task->Stopping()) {
        ready_.push_back({task, nullptr});
        workReady_.notify_one();
        return;
    }
    if (step.kind == TTaskStep::TKind::Wait) {
        const auto due = TClock::now() + std::chrono::milliseconds(std::max(0, step.waitMs));
        const bool first = timers_.empty() || due < timers_.begin()->first;
        timers_.emplace(due, task);
        if (first)
            timerChanged_.notify_one();
        return;
    }
    auto& queue = gates_[task->ServerKey()];
    if (!queue) {
        const int cap = task->ServerCap();
        queue = std::make_unique<TGateQueue>(cap > 0 ? std::min(cap, maxInFlight_) : maxInFlight_,
                                             *this);
        // No first answer time at the start window for a server known to multiplex.
        if (task->ServerMultiplexes())
            queue->gate.RaiseMaxWindow(std::min(maxInFlight_, TTransferLoop::MultiplexedMost()),
                                       TTransferLoop::MultiplexedMost());
    }
    queue->waiting.push_back(task);
}

void TDownloadScheduler::Admit(int selfTaken)
{
    const auto now = TClock::now();
    int admitted = 0;
    for (auto& [key, queue] : gates_) {
        while (inFlight_ < maxInFlight_ && !queue->waiting.empty() &&
               queue->gate.CanEnter(now)) {
            queue->gate.Enter();
            ++inFlight_;
            ready_.push_back({queue->waiting.front(), queue.get()});
            queue->waiting.pop_front();
            ++admitted;
        }
        // A held gate with nothing in flight has no answer to wake it: the timer does.
        const auto held = queue->gate.HeldUntil();
        if (!queue->waiting.empty() && held > now && queue->wakeAt != held) {
            queue->wakeAt = held;
            const bool first = timers_.empty() || held < timers_.begin()->first;
            timers_.emplace(held, nullptr);
            if (first)
                timerChanged_.notify_one();
        }
    }
    // A thread for each step let in, not the whole pool for every answer; a worker that
    // admits goes on to the first of them itself.
    for (int woken = selfTaken; woken < std::min(admitted, kWorkers); ++woken)
        workReady_.notify_one();
}

void TDownloadScheduler::TimerLoop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (timers_.empty()) {
            timerChanged_.wait(lock);
            continue;
        }
        const auto due = timers_.begin()->first;
        if (TClock::now() < due) {
            timerChanged_.wait_until(lock, due);
            continue;
        }
        size_t woken = 0;
        bool admit = false;
        while (!timers_.empty() && timers_.begin()->first <= TClock::now()) {
            if (TScheduledTask* task = timers_.begin()->second) {
                ready_.push_back({task, nullptr});
                ++woken;
            } else {
                admit = true;
            }
            timers_.erase(timers_.begin());
        }
        if (admit)
            Admit(0);
        if (woken == 1)
            workReady_.notify_one();
        else
            workReady_.notify_all();
    }
}
