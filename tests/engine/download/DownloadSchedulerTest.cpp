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
};

// Asks for a place at its server's gate, starts a "transfer" there that the fake loop
// hands back, and ends holding the place: the path every picture takes.
class TGateTask : public TScheduledTask {
public:
    TGateTask(std::string server, int cap, TServerCount& count, TFakeLoop& loop,
              std::atomic<int>& ended)
        : server_(std::move(server)), cap_(cap), count_(count), loop_(loop), ended_(ended)
    {}
    ~TGateTask() override { ++ended_; }

    const std::string& ServerKey() const override { return server_; }
    int ServerCap() const override { return cap_; }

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
        --count_.inside;
        return TTaskStep::End();
    }

private:
    const std::string server_;
    const int cap_;
    TServerCount& count_;
    TFakeLoop& loop_;
    std::atomic<int>& ended_;
    bool started_ = false;
};

}  // namespace

// Each task's end lets the next one in at its server's gate: every one of them must run to its
// end, and no server ever has more of them inside than its cap.
TEST(DownloadScheduler, EveryTaskLetInAtAGateRunsToItsEndWithinTheCap)
{
    struct TCase {
        int servers;
        int cap;
        int tasks;
    };
    for (const TCase& c :
         {TCase{1, 1, 300}, TCase{3, 2, 600}, TCase{1, 8, 2000}, TCase{5, 1, 500}}) {
        SCOPED_TRACE("servers " + std::to_string(c.servers) + ", cap " + std::to_string(c.cap) +
                     ", tasks " + std::to_string(c.tasks));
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
                scheduler.Submit(std::make_unique<TGateTask>(
                    "http://server" + std::to_string(s) + ":80", c.cap, *counts[s], loop, ended));
            }
            const auto until = steady_clock::now() + kDeadline;
            while (ended.load() < c.tasks && steady_clock::now() < until)
                std::this_thread::sleep_for(milliseconds(2));
            EXPECT_EQ(ended.load(), c.tasks);
            scheduler.Stop();
        }
        for (const auto& count : counts) {
            EXPECT_LE(count->most.load(), c.cap);
            EXPECT_GE(count->most.load(), 1);
        }
    }
}
