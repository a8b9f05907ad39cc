// What the window starts by itself: the notice, fetched beside it and logged when it comes.
#include "TestHttpServer.h"
#include "TestRun.h"
#include "WindowTestKit.h"
#include "app/MainWindow.h"
#include "engine/download/Network.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

constexpr const char* kNoticeTarget = "/update/getsoftinfo.asp?softname=zorvane&ver=100";

TEST(MainWindowStartupTest, ShowsTheNoticeWhenItComesWithoutEverBlockingTheWindow)
{
    std::atomic<bool> released{false};
    TTestHttpServer maker([&released](const TRecordedRequest& request) {
        if (request.target != kNoticeTarget)
            return TScriptedResponse::NotFound();
        // Hold the answer until the test has used the window meanwhile (10 s at most, so
        // a window that waited for it fails instead of hanging).
        for (int waited = 0; !released && waited < 10000; waited += 5)
            QThread::msleep(5);
        return TScriptedResponse::Ok(" 第一行 \r\n第二行");
    });
    TSettings settings = FastTestSettings();
    settings.MakerSite = maker.Origin();
    auto network = std::make_unique<TNetwork>();
    auto window = std::make_unique<TMainWindow>(settings, *network);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* log = window->findChild<QPlainTextEdit*>(QStringLiteral("mmoLog"));
    auto* url = window->findChild<QLineEdit*>(QStringLiteral("edturl"));
    const QString introduction = log->toPlainText();

    ASSERT_TRUE(ServeUntil([&] { return maker.CountRequests(kNoticeTarget) == 1; }));
    url->setFocus();
    url->clear();
    QTest::keyClicks(url, QStringLiteral("typed while waiting"));
    EXPECT_EQ(url->text(), QStringLiteral("typed while waiting"));
    EXPECT_EQ(log->toPlainText(), introduction);

    released = true;
    ASSERT_TRUE(ServeUntil([&] { return log->toPlainText() != introduction; }));
    const QStringList added =
        log->toPlainText().mid(introduction.size() + 1).split(QLatin1Char('\n'));
    ASSERT_EQ(added.size(), 2) << added.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(added[0].contains(
        QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d   第一行 $"))))
        << added[0].toStdString();
    EXPECT_EQ(added[1], QStringLiteral("第二行"));

    // Once the network has joined the notice's thread, no second request can come.
    EndAsTheProgramDoes(window, network);
    EXPECT_EQ(maker.CountRequests(kNoticeTarget), 1);
}

}  // namespace
