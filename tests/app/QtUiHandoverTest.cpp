#include "app/QtUiHandover.h"
#include "TestHttpServer.h"
#include "TestRun.h"
#include "WindowTestKit.h"
#include "app/MainWindow.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Only a worker that waits for the blocked window takes this long, and then fails.
constexpr std::chrono::seconds kPatience(60);

TEST(QtUiHandoverTest, WorkerSendsThousandsOfLinesPastABlockedWindowAndAllArriveInOrder)
{
    constexpr int kLines = 5000;
    // The maker's site here, so that the notice and the banner stay on this machine.
    const TTestHttpServer maker(std::map<std::string, TScriptedResponse>{});
    TSettings settings = FastTestSettings();
    settings.MakerSite = maker.Origin();
    TNetwork network;
    TMainWindow window(settings, network);
    TEngine& engine = window.Engine();
    std::promise<void> allSent;
    std::future<void> sent = allSent.get_future();
    std::thread worker([&engine, &allSent] {
        for (int i = 0; i < kLines; ++i)
            engine.Ui.Post([&engine, i] { engine.Window.AddLog("line " + std::to_string(i)); });
        allSent.set_value();
    });
    // The window's thread is held here, serving nothing, until the worker has sent all.
    EXPECT_EQ(sent.wait_for(kPatience), std::future_status::ready);
    EXPECT_FALSE(engine.Ui.Idle());
    EXPECT_TRUE(ServeUntil([&engine] { return engine.Ui.Idle(); }));
    worker.join();

    // The log empties itself past its limit: what it shows is the latest lines, in order.
    const QStringList shown = window.findChild<QPlainTextEdit*>(QStringLiteral("mmoLog"))
                                  ->toPlainText()
                                  .split(QLatin1Char('\n'));
    const QRegularExpression numbered(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  line (\\d+)$"));
    std::vector<int> numbers;
    for (const QString& line : shown) {
        const QRegularExpressionMatch match = numbered.match(line);
        if (match.hasMatch())
            numbers.push_back(match.captured(1).toInt());
    }
    ASSERT_GE(numbers.size(), 1000u);
    for (size_t i = 1; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "at " << i;
    EXPECT_EQ(numbers.back(), kLines - 1);
}

TEST(QtUiHandoverTest, LongBurstLetsOtherEventsInBetweenAndKeepsItsOwnOrder)
{
    QObject context;
    TQtUiHandover handover(context);
    std::vector<std::string> seen;
    // Each operation outlasts the window's slice, so the drain pauses after each.
    const auto slow = [&seen](const char* name) {
        return [&seen, name] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            seen.push_back(name);
        };
    };
    handover.Post(slow("first"));
    handover.Post(slow("second"));
    QMetaObject::invokeMethod(
        &context, [&seen] { seen.push_back("other event"); }, Qt::QueuedConnection);
    EXPECT_TRUE(ServeUntil([&handover] { return handover.Idle(); }));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "other event", "second"}));
}

TEST(QtUiHandoverTest, WhatIsLeftWhenTheWindowGoesIsDroppedUnrun)
{
    QObject context;
    bool ran = false;
    std::weak_ptr<int> heldByOperation;
    {
        TQtUiHandover handover(context);
        auto held = std::make_shared<int>(0);
        heldByOperation = held;
        handover.Post([held, &ran] { ran = true; });
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(heldByOperation.expired());
}

}  // namespace
