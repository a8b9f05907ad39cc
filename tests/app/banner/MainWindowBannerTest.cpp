// The banner as the window starts it: loaded into the strip across its top.
#include "TestHttpServer.h"
#include "TestRun.h"
#include "WindowTestKit.h"
#include "app/MainWindow.h"

#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MainWindowStartupTest, LoadsTheBannerIntoTheTopStripAboutASecondAfterCreation)
{
    TTestHttpServer maker(std::map<std::string, TScriptedResponse>{
        {"/gg/zorvane_gg.html", TScriptedResponse::Ok("<html><body>banner</body></html>")}});
    TSettings settings = FastTestSettings();
    settings.MakerSite = maker.Origin();
    auto network = std::make_unique<TNetwork>();
    auto window = std::make_unique<TMainWindow>(settings, *network);
    window->show();
    auto* banner = window->findChild<QWebEngineView*>(QStringLiteral("wbGG"));
    auto* timer = window->findChild<QTimer*>(QStringLiteral("tmrGG"));
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(timer, nullptr);
    // Shut until a banner page has loaded, then across the whole top.
    EXPECT_EQ(banner->height(), 0);
    EXPECT_TRUE(banner->url().isEmpty());
    EXPECT_EQ(timer->interval(), 1000);

    // The window's own timer drives this load about a second after creation; ServeUntil keeps the
    // event loop running so the timer can fire.
    ASSERT_TRUE(ServeUntil([&] { return maker.CountRequests("/gg/zorvane_gg.html") == 1; }));
    const QString address = QString::fromStdString(maker.Url("/gg/zorvane_gg.html"));
    EXPECT_TRUE(ServeUntil([&] { return banner->url().toString() == address; }));
    // The strip opens to 113 pixels only once the page is in, across the window's full width, and
    // the timer then slows to 180000 ms.
    EXPECT_TRUE(ServeUntil([&] { return banner->height() == 113; }));
    EXPECT_EQ(banner->geometry(), QRect(0, 0, window->width(), 113));
    EXPECT_EQ(timer->interval(), 180000);
    // Closes the window, then destroys the network while the window object still exists, and the
    // window last.
    EndAsTheProgramDoes(window, network);
}

}  // namespace
