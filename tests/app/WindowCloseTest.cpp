// The window closed while a run and the update notice are under way: its runs stop, and the
// network's end joins every thread it started, promptly.
#include "TestHttpServer.h"
#include "TestRun.h"
#include "WindowTestKit.h"
#include "app/MainWindow.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

TEST(WindowClose, ClosingDuringARunJoinsEveryThread)
{
    QSettings(QStringLiteral("Imgarner"), QStringLiteral("imgarner")).clear();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // A sanitizer starts a helper thread of its own with the first thread made: made here.
    std::thread([] {}).join();
    const int before = OwnThreadCount();
    QElapsedTimer clock;
    {
        std::promise<void> released;
        const std::shared_future<void> release = released.get_future().share();
        std::string page;
        for (int i = 0; i < 12; ++i)
            page += "<img src=\"/held" + std::to_string(i) + ".jpg\">";
        // Pictures and the notice are held back: the close comes while they are asked for.
        TTestHttpServer site([&](const TRecordedRequest& request) {
            if (request.target == "/page.html")
                return TScriptedResponse::Ok(page);
            release.wait();
            return TScriptedResponse::NotFound();
        });
        auto network = std::make_unique<TNetwork>();
        TSettings settings = FastTestSettings();
        settings.MakerSite = site.Origin();
        // The notice's sleep after its check ends with the network, not after its minute.
        settings.Timings.UpdateSleepMs = 60000;
        auto window = std::make_unique<TMainWindow>(settings, *network);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->findChild<QLineEdit*>(QStringLiteral("edturl"))
            ->setText(QString::fromStdString(site.Url("/page.html")));
        window->findChild<QLineEdit*>(QStringLiteral("edtSavePath"))->setText(temp.path());
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnDownload")),
                          Qt::LeftButton);
        ASSERT_TRUE(ServeUntil([&] { return site.Requests().size() >= 5; }));
        EXPECT_GT(OwnThreadCount(), before);

        clock.start();
        window->close();
        network.reset();
        window.reset();
        released.set_value();
    }
    // Generous: nothing waits for a held answer or a sleeping notice.
    EXPECT_LT(clock.elapsed(), 5000);
    // A thread the web engine starts is unnamed for a moment: it is not ours.
    ServeUntil([&] { return OwnThreadCount() == before; }, 2000);
    EXPECT_EQ(OwnThreadCount(), before);
}

}  // namespace
