// The window's login button under the offscreen platform: the login page opens in a web view
// whose profile keeps, in the user's data folder, the cookie the page set.
#include "app/LoginWindow.h"
#include "app/MainWindow.h"
#include "TestHttpServer.h"
#include "TestRun.h"
#include "WindowTestKit.h"

#include <QDir>
#include <QNetworkCookie>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(LoginWindowTest, LoginButtonKeepsTheLoginCookieInTheUsersDataFolder)
{
    // Clearing the stored settings first keeps values saved by an earlier run from changing how
    // the window starts.
    QSettings(QStringLiteral("Imgarner"), QStringLiteral("imgarner")).clear();
    // The login page sets an HttpOnly cookie in its headers, so page scripts cannot read it; the
    // test can only see it through the profile's cookie store.
    TTestHttpServer site(std::map<std::string, TScriptedResponse>{
        {"/member/login.jhtml",
         TScriptedResponse::Status(200, "OK", "<html><body><form id=\"login-form\"></form></body>"
                                   "</html>",
                                   "Content-Type: text/html; charset=utf-8\r\n"
                                   "Set-Cookie: cookie2=kept-login; Path=/; HttpOnly\r\n")}});
    auto network = std::make_unique<TNetwork>();
    TSettings settings = FastTestSettings();
    settings.MakerSite = site.Origin();
    settings.Render.LoginPage = site.Url("/member/login.jhtml");
    auto window = std::make_unique<TMainWindow>(settings, *network);
    window->show();
    // Waits until the download button is enabled and the engine idle before the login button is
    // clicked.
    ASSERT_TRUE(ServeUntilRunsEnded(*window));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Imgarner/login");
    // Pins the folder to the home-relative path that the generic data location gives on this
    // platform.
    EXPECT_EQ(QDir::homePath() + QStringLiteral("/.local/share/Imgarner/login"), folder);
    // Item pages render in that profile from the start.
    EXPECT_EQ(window->Engine().Settings.Render.Profile, folder.toStdString());

    auto* button = window->findChild<QPushButton*>(QStringLiteral("btnLogin"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("登录淘宝…"));
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);

    // The login window is a child of the main window found by object name, and it counts only once
    // visible.
    QWidget* login = nullptr;
    ASSERT_TRUE(ServeUntil([&] {
        login = window->findChild<QWidget*>(QStringLiteral("loginWindow"));
        return login != nullptr && login->isVisible();
    }));
    auto* view = login->findChild<QWebEngineView*>(QStringLiteral("loginView"));
    ASSERT_NE(view, nullptr);
    QWebEngineProfile* profile = view->page()->profile();
    // A stored, not off-the-record, profile in that folder with cookies forced persistent, so a
    // session cookie such as cookie2 is kept as well.
    EXPECT_FALSE(profile->isOffTheRecord());
    EXPECT_EQ(profile->persistentStoragePath(), folder);
    EXPECT_EQ(profile->persistentCookiesPolicy(), QWebEngineProfile::ForcePersistentCookies);

    bool kept = false;
    // The login window is the connection's context, so the connection ends with that window.
    // loadAllCookies then replays stored cookies through cookieAdded.
    QObject::connect(profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, login,
                     [&](const QNetworkCookie& cookie) {
                         kept = kept || (cookie.name() == "cookie2" &&
                                         cookie.value() == "kept-login");
                     });
    profile->cookieStore()->loadAllCookies();
    EXPECT_TRUE(ServeUntil([&] { return kept; }));
    // A single request shows the page was loaded once and not reloaded.
    EXPECT_EQ(site.CountRequests("/member/login.jhtml"), 1);

    login->close();
    // Closing the login window destroys it, as findChild no longer finding it shows, while the
    // profile folder stays on disk.
    ASSERT_TRUE(ServeUntil(
        [&] { return window->findChild<QWidget*>(QStringLiteral("loginWindow")) == nullptr; }));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(ServeUntilRunsEnded(*window));
    EndAsTheProgramDoes(window, network);
}

}  // namespace
