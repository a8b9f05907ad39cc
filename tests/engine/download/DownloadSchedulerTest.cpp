#include "engine/download/DownloadScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono;

constexpr auto kDeadline = seconds(60);

// Stands in for the transfer loop: hands each task back from a thread of its own, as a
// transfer's end does.
class TFakeLoop {
public:
    TFakeLoop() : thread_([this] { Run(); }) {}
    std::thread::id Thread() const { return thread_.get_id(); }
    ~TFakeLoop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void Start(TGatePlace& place, TScheduledTask& task)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        started_.push_back({&place, &task});
        changed_.notify_all();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || !started_.empty(); });
            if (stopping_)
                return;
            const auto [place, task] = started_.front();
            started_.pop_front();
            lock.unlock();
            place->HandBack(*task);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<TGatePlace*, TScheduledTask*>> started_;
    bool stopping_ = false;
    std::thread thread_;
};

// What the tasks of one server saw.
struct TServerCount {
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> endsOnLoop{0};  // ends run on the thread that handed them back
};

// Asks for a place at its server's gate, starts a "transfer" there that the fake loop
// hands back, and ends holding the place: the path every picture takes.
class TGateTask : public TScheduledTask {
public:
    TGateTask(std::string server, int cap, TServerCount& count, TFakeLoop& loop,
              std::atomic<int>& ended, bool shortSteps)
        : server_(std::move(server)), cap_(cap), count_(count), loop_(loop), ended_(ended),
          shortSteps_(shortSteps)
    {}
    ~TGateTask() override { ++ended_; }

    const std::string& ServerKey() const override { return server_; }
    int ServerCap() const override { return cap_; }
    bool ShortStep() const override { return shortSteps_; }

    TTaskStep Step(TGatePlace* place, TGateReport& report) override
    {
        static_cast<void>(report);
        if (place == nullptr)
            return TTaskStep::Request();
        if (!started_) {
            started_ = true;
            const int inside = ++count_.inside;
            int most = count_.most.load();
            while (inside > most && !count_.most.compare_exchange_weak(most, inside)) {
            }
            loop_.Start(*place, *this);
            return TTaskStep::InFlight();
        }
        if (std::this_thread::get_id() == loop_.Thread())
            ++count_.endsOnLoop;
        --count_.inside;
        return TTaskStep::End();
    }

private:
    const std::string server_;
    const int cap_;
    TServerCount& count_;
    TFakeLoop& loop_;
    std::atomic<int>& ended_;
    const bool shortSteps_;
    bool started_ = false;
};

}  // namespace

// Each task's end lets the next one in at its server's gate: every one of them must run to its
// end, and no server ever has more of them inside than its cap. Only tasks of short steps run
// their end on the loop's thread that handed them back.
TEST(DownloadScheduler, EveryTaskLetInAtAGateRunsToItsEndWithinTheCap)
{
    struct TCase {
        int servers;
        int cap;
        int tasks;
        bool shortSteps;
    };
    for (const TCase& c :
         {TCase{1, 1, 300, false}, TCase{3, 2, 600, false}, TCase{1, 8, 2000, false},
          TCase{5, 1, 500, false}, TCase{1, 1, 300, true}, TCase{3, 2, 600, true},
          TCase{1, 8, 2000, true}}) {
        SCOPED_TRACE("servers " + std::to_string(c.servers) + ", cap " + std::to_string(c.cap) +
                     ", tasks " + std::to_string(c.tasks) + (c.shortSteps ? ", short" : ""));
        std::atomic<int> ended{0};
        std::vector<std::unique_ptr<TServerCount>> counts;
        for (int s = 0; s < c.servers; ++s)
            counts.push_back(std::make_unique<TServerCount>());
        {
            // The scheduler outlives the loop, which may still hand a task back to it.
            TDownloadScheduler scheduler;
            TFakeLoop loop;
            for (int t = 0; t < c.tasks; ++t) {
                const int s = t % c.servers;
                ASSERT_TRUE(scheduler.Submit(std::make_unique<TGateTask>(
                    "http://server" + std::to_string(s) + ":80", c.cap, *counts[s], loop, ended,
                    c.shortSteps)));
            }
            const auto until = steady_clock::now() + kDeadline;
            while (ended.load() < c.tasks && steady_clock::now() < until)
                std::this_thread::sleep_for(milliseconds(2));
            EXPECT_EQ(ended.load(), c.tasks);
            scheduler.Stop();
        }
        int endsOnLoop = 0;
        for (const auto& count : counts) {
            EXPECT_LE(count->most.load(), c.cap);
            EXPECT_GE(count->most.load(), 1);
            endsOnLoop += count->endsOnLoop.load();
        }
        EXPECT_EQ(endsOnLoop, c.shortSteps ? c.tasks : 0);
    }
}

// A stopped scheduler refuses a task with the reason and frees it, and runs none of it.
TEST(DownloadScheduler, AStoppedSchedulerRefusesATaskWithItsReason)
{
    std::atomic<int> ended{0};
    TServerCount count;
    TFakeLoop loop;
    TDownloadScheduler scheduler;
    scheduler.Stop();
    const TResult<void> submitted = scheduler.Submit(
        std::make_unique<TGateTask>("http://server:80", 1, count, loop, ended, false));
    ASSERT_FALSE(submitted);
    EXPECT_EQ(submitted.Error().reason, "Downloads are shutting down");
    EXPECT_EQ(ended.load(), 1);
    EXPECT_EQ(count.most.load(), 0);
}
