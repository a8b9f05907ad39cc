#include "platform/QueueHandover.h"
#include "platform/Thread.h"
#include "platform/ThreadGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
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

class TProbe : public TThread {
public:
    using TBody = std::function<void(TProbe&)>;

    TProbe(IUiHandover& ui, TThreadGroup& group, TRecord& record, TBody body, bool freeSelf)
        : TThread(ui, group), record_(record), body_(std::move(body)), freeSelf_(freeSelf)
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

// Serves the hand-over until each record has heard its task's end, then joins the tasks'
// threads, so that all they did is seen here and none of them is left.
bool ServeUntilEnded(TQueueHandover& ui, TThreadGroup& group, const std::vector<TRecord*>& records)
{
    const bool ended = ui.ServeUntil(
        [&] {
            for (const TRecord* record : records)
                if (record->terminations == 0)
                    return false;
            return true;
        },
        kPatience);
    if (ended)
        group.JoinAll();
    return ended;
}

// Joins the group's threads without serving the hand-over: false when they were still going
// after the patience (they are let go by serving it then).
bool JoinedUnserved(TQueueHandover& ui, TThreadGroup& group)
{
    std::promise<void> joined;
    std::future<void> done = joined.get_future();
    std::thread joiner([&] {
        group.JoinAll();
        joined.set_value();
    });
    const bool unserved = done.wait_for(kPatience) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        try {
            ui.ServeFor(std::chrono::milliseconds(0));
        } catch (const std::exception&) {
            // A probe's own refusal: served on.
        }
    }
    joiner.join();
    return unserved;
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
        TThreadGroup group;
        TRecord record;
        (new TProbe(ui, group, record, c.body, true))->Start();
        ASSERT_TRUE(ServeUntilEnded(ui, group, {&record}));

        EXPECT_NE(record.executeThread, std::this_thread::get_id());
        EXPECT_EQ(record.terminateThread, std::this_thread::get_id());
        EXPECT_EQ(record.events, (std::vector<std::string>{"execute", "terminate", "destroyed"}));
        EXPECT_EQ(record.terminations, 1);
    }
}

TEST(Thread, TaskNotMarkedToFreeItselfOutlivesItsThread)
{
    TQueueHandover ui;
    TThreadGroup group;
    TRecord record;
    auto* probe = new TProbe(ui, group, record, [](TProbe&) {}, false);
    probe->Start();
    ASSERT_TRUE(ServeUntilEnded(ui, group, {&record}));
    EXPECT_EQ(record.events, (std::vector<std::string>{"execute", "terminate"}));
    delete probe;
    EXPECT_EQ(record.terminations, 1);
}

TEST(Thread, PostedOperationsWaitForTheUiThreadInOrderWhileTheTaskEndsAtOnce)
{
    TQueueHandover ui;
    TThreadGroup group;
    TRecord record;
    std::vector<std::thread::id> ranOn;
    auto body = [&](TProbe& task) {
        task.Ui().Post([&] { ranOn.push_back(std::this_thread::get_id()); });
        task.Ui().Post([] { throw std::runtime_error("refused on the UI thread"); });
        task.Ui().Post([&] { ranOn.push_back(std::this_thread::get_id()); });
    };
    (new TProbe(ui, group, record, body, true))->Start();
    // Nothing is served yet: a task that waited for the UI thread would never end.
    ASSERT_TRUE(JoinedUnserved(ui, group));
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
    TThreadGroup group;
    std::vector<TRecord> records(kTasks);
    std::vector<TRecord*> all;
    int handedOver = 0;
    for (TRecord& record : records) {
        auto body = [&](TProbe& task) { task.Ui().Post([&] { ++handedOver; }); };
        (new TProbe(ui, group, record, body, true))->Start();
        all.push_back(&record);
    }
    ASSERT_TRUE(ServeUntilEnded(ui, group, all));
    EXPECT_EQ(ui.ServeFor(std::chrono::milliseconds(0)), 0);
    EXPECT_EQ(handedOver, kTasks);
    for (const TRecord& record : records) {
        EXPECT_EQ(record.events, (std::vector<std::string>{"execute", "terminate", "destroyed"}));
        EXPECT_EQ(record.terminations, 1);
    }
}
