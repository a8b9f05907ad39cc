#include "app/QtUiHandover.h"
#include "WindowTestKit.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

TEST(QtUiHandoverTest, RunsATaskOperationOnTheUiThreadWhileTheTaskWaits)
{
    QObject context;
    TQtUiHandover handover(context);
    QThread* ranOn = nullptr;
    std::atomic<bool> returned{false};
    std::string error;
    std::thread task([&] {
        handover.Run([&] { ranOn = QThread::currentThread(); });
        try {
            handover.Run([] { throw std::runtime_error("from the UI thread"); });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        returned = true;
    });
    EXPECT_TRUE(ServeUntil([&] { return returned.load(); }));
    task.join();
    EXPECT_EQ(ranOn, QThread::currentThread());
    EXPECT_EQ(error, "from the UI thread");
}

TEST(QtUiHandoverTest, RunsAtOnceWhenCalledOnTheUiThread)
{
    QObject context;
    TQtUiHandover handover(context);
    bool ran = false;
    handover.Run([&] { ran = true; });
    EXPECT_TRUE(ran);
}

}  // namespace
