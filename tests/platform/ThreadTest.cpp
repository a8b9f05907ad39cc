#include "platform/QueueHandover.h"
#include "platform/Thread.h"
#include "platform/ThreadGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::chrono::seconds kPatience(20);

// What a probe task saw. Every step is handed on by the hand-over or the task's end, so
// the test thread reads it safely once the task has ended.
struct TRecord {
    std::vector<std::string> events;
    std::thread::id executeThread;
    std::thread::id terminateThread;
    int terminations = 0;
};

// The probes' threads, joined as the program ends.
TThreadGroup& Group()
{
    static TThreadGroup group;
    return group;
}

class TProbe : public TThread {
public:
    using TBody = std::function<void(TProbe&)>;

    TProbe(IUiHandover& ui, TRecord& record, TBody body, bool freeSelf)
        : TThread(ui, Group()), record_(record), body_(std::move(body)), freeSelf_(freeSelf)
    {
        SetOnTerminate([this] {
            record_.events.push_back("terminate");
            record_.terminateThread = std::this_thread::get_id();
            ++record_.terminations;
        });
    }
    ~TProbe() override { record_.events.push_back("destroyed"); }

    using TThread::Ui;

protected:
    void Execute() override
    {
        SetFreeOnTerminate(freeSelf_);
        record_.executeThread = std::this_thread::get_id();
        record_.events.push_back("execute");
        body_(*this);
    }

private:
    TRecord& record_;
    TBody body_;
    bool freeSelf_;
};

bool ServeUntilNoTaskRuns(TQueueHandover& ui)
{
    return ui.ServeUntil([] { return TThread::RunningCount() == 0; }, kPatience);
}

}  // namespace

TEST(Thread, ExecuteRunsOnItsOwnThreadAndEndsQuietlyWhateverEscapes)
{
    struct TCase {
        const char* name;
        TProbe::TBody body;
    };
    const TCase cases[] = {
        {"returns", [](TProbe&) {}},
        {"throws an error", [](TProbe&) { throw std::runtime_error("lost"); }},
        {"throws anything", [](TProbe&) { throw 42; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TQueueHandover ui;
        TRecord record;
        (new TProbe(ui, record, c.body, true))->Start();
        ASSERT_TRUE(ServeUntilNoTaskRuns(ui));

        EXPECT_NE(record.executeThread, std::this_thread::get_id());
        EXPECT_EQ(record.terminateThread, std::this_thread::get_id());
        EXPECT_EQ(record.events, (std::vector<std::string>{"execute", "terminate", "destroyed"}));
        EXPECT_EQ(TThread::RunningCount(), 0);
    }
}

TEST(Thread, TaskNotMarkedToFreeItselfOutlivesItsThread)
{
    TQueueHandover ui;
    TRecord record;
    auto* probe = new TProbe(ui, record, [](TProbe&) {}, false);
    probe->Start();
    ASSERT_TRUE(ServeUntilNoTaskRuns(ui));
    EXPECT_EQ(record.events, (std::vector<std::string>{"execute", "terminate"}));
    delete probe;
    EXPECT_EQ(record.terminations, 1);
}

TEST(Thread, PostedOperationsWaitForTheUiThreadInOrderWhileTheTaskEndsAtOnce)
{
    TQueueHandover ui;
    TRecord record;
    std::vector<std::thread::id> ranOn;
    auto body = [&](TProbe& task) {
        task.Ui().Post([&] { ranOn.push_back(std::this_thread::get_id()); });
        task.Ui().Post([] { throw std::runtime_error("refused on the UI thread"); });
        task.Ui().Post([&] { ranOn.push_back(std::this_thread::get_id()); });
    };
    (new TProbe(ui, record, body, true))->Start();
    // Nothing is served yet: a task that waited for the UI thread would never end.
    for (int waited = 0; TThread::RunningCount() != 0; ++waited) {
        ASSERT_LT(waited, kPatience.count() * 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The termination event holds the task until it has run.
    EXPECT_EQ(record.events, std::vector<std::string>{"execute"});
    EXPECT_FALSE(ui.Idle());

    EXPECT_THROW(ui.ServeFor(std::chrono::milliseconds(0)), std::runtime_error);
    EXPECT_EQ(ranOn.size(), 1u);
    EXPECT_EQ(ui.ServeFor(std::chrono::milliseconds(0)), 2);
    EXPECT_TRUE(ui.Idle());
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(2, std::this_thread::get_id()));
    EXPECT_EQ(record.events, (std::vector<std::string>{"execute", "terminate", "destroyed"}));
}

TEST(Thread, PostOnTheUiThreadRunsAtTheNextServe)
{
    TQueueHandover ui;
    bool ran = false;
    ui.Post([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_FALSE(ui.Idle());
    EXPECT_EQ(ui.ServeFor(std::chrono::milliseconds(0)), 1);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ui.Idle());
    EXPECT_EQ(ui.ServeFor(std::chrono::milliseconds(0)), 0);
}

TEST(Thread, ManyTasksEachHandOverAndEndOnce)
{
    constexpr int kTasks = 200;
    TQueueHandover ui;
    std::vector<TRecord> records(kTasks);
    int handedOver = 0;
    for (TRecord& record : records) {
        auto body = [&](TProbe& task) { task.Ui().Post([&] { ++handedOver; }); };
        (new TProbe(ui, record, body, true))->Start();
    }
    ASSERT_TRUE(ServeUntilNoTaskRuns(ui));
    EXPECT_EQ(handedOver, kTasks);
    for (const TRecord& record : records)
        EXPECT_EQ(record.events, (std::vector<std::string>{"execute", "terminate", "destroyed"}));
    EXPECT_EQ(TThread::RunningCount(), 0);
}
