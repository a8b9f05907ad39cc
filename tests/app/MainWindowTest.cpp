#include "app/Dialogs.h"
#include "HttpTestEnvironment.h"
#include "NginxServer.h"
#include "app/RunProgressBar.h"
#include "TempFolder.h"
#include "TestCertificates.h"
#include "TestHttpServer.h"
#include "TestTlsNginx.h"
#include "TestRun.h"
#include "app/UrlLabel.h"
#include "WindowTestKit.h"
#include "engine/page/TextScan.h"
#include "platform/FileSystem.h"
#include "app/MainWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

const QString kNotice = QStringLiteral("全部下载完成，请到保存目录下查看。");
const QString kBadAddress = QStringLiteral("请先输入正确的网页地址");
const char* const kPage = "/page.html";
constexpr bool kWithBanner = IMGARNER_WITH_BANNER;

QString OwnFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

// "hh:mm:ss", two blanks, then the text.
QRegularExpression TimedLine(const QString& text)
{
    return QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  ")
                              + QRegularExpression::escape(text) + QLatin1Char('$'));
}

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        TSettings settings = FastTestSettings();
        settings.MakerSite = maker_.Origin();
        settings.MakerShop = "http://shop.example.test/shop123";
        settings.MakerContact = "QQ:123456 旺旺:maker_chat";
        window_ = std::make_unique<TMainWindow>(settings);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        // The start-up notice runs a task of its own; let it end before counting tasks.
        ASSERT_TRUE(ServeUntilTasksEnded());
    }

    void TearDown() override
    {
        EXPECT_TRUE(ServeUntilTasksEnded());
        window_.reset();
    }

    template <typename TControl>
    TControl* Find(const char* name)
    {
        return window_->findChild<TControl*>(QString::fromLatin1(name));
    }

    QLineEdit* Url() { return Find<QLineEdit>("edturl"); }
    QLineEdit* Folder() { return Find<QLineEdit>("edtSavePath"); }
    QPushButton* Start() { return Find<QPushButton>("btnDownload"); }
    QPlainTextEdit* Log() { return Find<QPlainTextEdit>("mmoLog"); }
    QStringList LogLines() { return Log()->toPlainText().split(QLatin1Char('\n')); }
    QString PageUrl() { return QString::fromStdString(maker_.Url(kPage)); }
    QString TempPath(const char* name) { return temp_.filePath(QString::fromLatin1(name)); }

    void FocusOn(QWidget* control)
    {
        control->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(ServeUntil([control] { return control->hasFocus(); }));
    }

    // Waits for the run's completion notice to enable the start button again.
    void ExpectRunFinishes()
    {
        EXPECT_TRUE(ServeUntil([this] { return Start()->isEnabled(); }));
        const QStringList lines = LogLines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[lines.size() - 2].contains(TimedLine(kNotice)));
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("已保存 0 张图片，失败 0 张")));
        EXPECT_TRUE(ServeUntilTasksEnded());
    }

    TTestHttpServer maker_{std::map<std::string, TScriptedResponse>{
        {kPage, TScriptedResponse::Ok("<html><body>no pictures</body></html>")}}};
    QTemporaryDir temp_;
    std::unique_ptr<TMainWindow> window_;
};

TEST_F(MainWindowTest, CreationFillsCaptionBoxesStatusLinksAndIntroduction)
{
    const QString site = QString::fromStdString(maker_.Origin());
    EXPECT_EQ(window_->windowTitle(),
              QStringLiteral("Velmora软件-Imgarner(支持采集淘宝宝贝) v2.0 【免费版】 QQ:123456"));
    EXPECT_EQ(Url()->text(), site + "/");
    EXPECT_EQ(Folder()->text(), OwnFolder());
    EXPECT_EQ(Find<QLabel>("statPanel")->text(),
              QStringLiteral("Velmora软件-Imgarner(支持采集淘宝宝贝) v1.5 QQ:123456 旺旺:maker_chat"));
    const QStringList intro = {
        QStringLiteral("Velmora软件-Imgarner(支持采集淘宝宝贝) v1.5 "),
        QStringLiteral("QQ:123456 旺旺:maker_chat  网站: ") + site,
        QString(),
        QStringLiteral("程序说明:"),
        QStringLiteral("当您喜欢某个网页里的图片时，不需要手工一个个点保存了，使用本程序，"
                       "全自动帮您采集下来！"),
        QString(),
        QStringLiteral("复制一个网页地址到地址栏，点开始采集，程序即能全自动采集网页里的所有图片"
                       "到指定目录下。"),
        QStringLiteral("同时支持采集淘宝宝贝图片，复制宝贝地址到地址栏，点击开始采集,程序即能全自动"
                       "采集该宝贝所有图片。"),
        QStringLiteral("本程序无视淘宝的图片防盗功能哦！不管什么样的宝贝,都能一键采集所有图片!"),
        QString(),
    };
    EXPECT_EQ(LogLines(), intro);

    auto* credit = Find<TUrlLabel>("lbl3");
    auto* shop = Find<TUrlLabel>("lbl4");
    ASSERT_TRUE(credit && shop);
    EXPECT_EQ(credit->text(), QStringLiteral("Velmora工作室出品 127.0.0.1  "));
    EXPECT_EQ(credit->Target(), site + "/");
    EXPECT_EQ(shop->text(), QStringLiteral("淘宝店铺  http://shop.example.test/shop123  "));
    EXPECT_EQ(shop->Target(), QStringLiteral("http://shop.example.test/shop123"));
}

TEST_F(MainWindowTest, ControlsKeepTheirPlacesWhileBannerAndStatusBarSpanTheWidth)
{
    struct TPlace {
        const char* name;
        QRect at572x471;
        QRect at700x560;
    };
    std::vector<TPlace> places = {
        {"lbl1", {24, 136, 65, 13}, {24, 136, 65, 13}},
        {"edturl", {80, 128, 465, 24}, {80, 128, 465, 24}},
        {"lbl2", {24, 168, 65, 13}, {24, 168, 65, 13}},
        {"edtSavePath", {80, 160, 465, 24}, {80, 160, 465, 24}},
        {"btnDownload", {80, 200, 113, 25}, {80, 200, 113, 25}},
        {"mmoLog", {24, 232, 521, 201}, {24, 232, 521, 201}},
        {"btnClose", {454, 200, 91, 25}, {454, 200, 91, 25}},
        {"lbl3", {40, 436, 233, 13}, {40, 436, 233, 13}},
        {"lbl4", {328, 436, 209, 13}, {328, 436, 209, 13}},
        {"stat", {0, 452, 572, 19}, {0, 541, 700, 19}},
    };
    if (kWithBanner)
        places.push_back({"wbGG", {0, 0, 572, 113}, {0, 0, 700, 113}});
    EXPECT_EQ(window_->size(), QSize(572, 471));
    for (const TPlace& place : places)
        EXPECT_EQ(Find<QWidget>(place.name)->geometry(), place.at572x471) << place.name;

    window_->resize(700, 560);
    ASSERT_TRUE(ServeUntil([this] { return window_->size() == QSize(700, 560); }));
    for (const TPlace& place : places)
        EXPECT_EQ(Find<QWidget>(place.name)->geometry(), place.at700x560) << place.name;

    const Qt::WindowFlags flags = window_->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(Find<QStatusBar>("stat")->findChildren<QLabel*>().size(), 1);
}

TEST_F(MainWindowTest, BoxesShowLimeOnBlackAndButtonsCarryPictures)
{
    for (const char* name : {"edturl", "edtSavePath", "mmoLog"}) {
        QWidget* box = Find<QWidget>(name);
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::black)) << name;
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(0, 255, 0)) << name;
        EXPECT_EQ(box->font().pointSize(), 10) << name;
    }
    EXPECT_TRUE(Log()->isReadOnly());
    EXPECT_EQ(Log()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    for (const char* name : {"btnDownload", "btnClose"}) {
        auto* button = Find<QPushButton>(name);
        EXPECT_EQ(button->iconSize(), QSize(18, 18)) << name;
        const QIcon& icon = button->icon();
        EXPECT_NE(icon.pixmap(18, QIcon::Normal).toImage(),
                  icon.pixmap(18, QIcon::Disabled).toImage()) << name;
    }
}

TEST_F(MainWindowTest, LinksAreDrawnInTheHighlightColourAndInPurpleOnceVisited)
{
    TUrlOpenRecorder browser(QStringLiteral("http"));
    for (const char* name : {"lbl3", "lbl4"}) {
        SCOPED_TRACE(name);
        auto* link = Find<TUrlLabel>(name);
        const QColor highlight = link->palette().color(QPalette::Highlight);
        ASSERT_NE(highlight, TUrlLabel::VisitedColor());
        EXPECT_GT(CountPixels(link->grab().toImage(), highlight), 0);
        EXPECT_EQ(CountPixels(link->grab().toImage(), TUrlLabel::VisitedColor()), 0);

        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_EQ(CountPixels(link->grab().toImage(), highlight), 0);
        EXPECT_GT(CountPixels(link->grab().toImage(), TUrlLabel::VisitedColor()), 0);
    }
    EXPECT_EQ(browser.Opened().size(), 2);
}

TEST_F(MainWindowTest, StatusBarIsDrawnWholeOverTheLogInALowWindow)
{
    QWidget* bar = Find<QWidget>("stat");
    const QImage atFullHeight = window_->grab(bar->geometry()).toImage();
    window_->resize(572, 400);
    ASSERT_TRUE(ServeUntil([this] { return window_->size() == QSize(572, 400); }));
    ASSERT_EQ(bar->geometry(), QRect(0, 381, 572, 19));
    EXPECT_EQ(window_->grab(bar->geometry()).toImage(), atFullHeight);
}

TEST_F(MainWindowTest, AssistiveTechnologySeesAWindowWithEveryControlNamed)
{
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(window_.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), window_->windowTitle());

    QStringList controls = {"lbl1", "edturl", "lbl2", "edtSavePath", "btnDownload", "mmoLog",
                            "btnClose", "lbl3", "lbl4", "stat", "statPanel", "prgRun"};
    if (kWithBanner)
        controls << "wbGG";
    for (const QString& name : controls) {
        SCOPED_TRACE(name.toStdString());
        QWidget* control = window_->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr);
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(spoken, nullptr);
        EXPECT_FALSE(spoken->text(QAccessible::Name).trimmed().isEmpty());
    }
    // No control of the client area is left out of the list above.
    for (QWidget* control : window_->centralWidget()->findChildren<QWidget*>(
             Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(controls.contains(control->objectName())) << control->metaObject()->className();
}

TEST_F(MainWindowTest, FocusStartsInTheAddressAndTabsInLayoutOrder)
{
    ASSERT_EQ(QApplication::focusWidget(), Url());
    QStringList expected = {"edtSavePath", "btnDownload", "mmoLog", "btnClose"};
    if (kWithBanner)
        expected << "wbGG";
    QStringList visited;
    for (int step = 0; step < expected.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // The web view hands its focus to a render widget inside it.
        while (focused->objectName().isEmpty() && focused->parentWidget())
            focused = focused->parentWidget();
        visited << focused->objectName();
    }
    EXPECT_EQ(visited, expected);
}

TEST_F(MainWindowTest, StartRefusesBadInputWithItsMessageAndStartsNothing)
{
    std::ofstream(TempPath("file.txt").toStdString()) << "a file, not a folder";
    struct TCase {
        QString address;
        QString folder;
        QString text;
        QMessageBox::Icon icon;
    };
    const QString page = PageUrl();
    const QString temp = temp_.path();
    const TCase cases[] = {
        {"   ", temp, kBadAddress, QMessageBox::NoIcon},
        {"127.0.0.1/page.html", temp, kBadAddress, QMessageBox::NoIcon},
        {"ftp://127.0.0.1/page.html", temp, kBadAddress, QMessageBox::NoIcon},
        {page, TempPath("file.txt/sub"), QStringLiteral("创建保存目录失败,请检查。"),
         QMessageBox::NoIcon},
        {page, "", "Unable to create directory.", QMessageBox::Critical},
        {page, "no-such-folder-made", "Unable to create directory.", QMessageBox::Critical},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.address.toStdString() + " | " + c.folder.toStdString());
        Url()->setText(c.address);
        Folder()->setText(c.folder);
        const auto runBefore = window_->CurrentRun();
        const QString logBefore = Log()->toPlainText();
        TBoxCloser closer;
        QTest::mouseClick(Start(), Qt::LeftButton);

        ASSERT_EQ(closer.Seen().size(), 1u);
        const TSeenBox& box = closer.Seen().front();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_EQ(box.title, QStringLiteral("Mainwindowtest"));
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(window_->CurrentRun(), runBefore);
        EXPECT_TRUE(Start()->isEnabled());
        EXPECT_EQ(TThread::RunningCount(), 0);
        EXPECT_EQ(Log()->toPlainText(), logBefore);
    }
    EXPECT_FALSE(std::filesystem::is_directory("no-such-folder-made"));
    EXPECT_TRUE(Url()->isEnabled() && window_->isVisible());
}

TEST_F(MainWindowTest, StartRunsAgainstALocalPageUntilTheCompletionNotice)
{
    const QString folder = TempPath("new/sub");
    Url()->setText("  see " + PageUrl() + "  ");
    Folder()->setText(folder);
    TBoxCloser closer;
    QTest::mouseClick(Start(), Qt::LeftButton);

    EXPECT_FALSE(Start()->isEnabled());
    ASSERT_NE(window_->CurrentRun(), nullptr);
    // The reader gets both texts without the blanks around them.
    EXPECT_EQ(window_->CurrentRun()->Request().Url, "see " + PageUrl().toStdString());
    EXPECT_EQ(window_->CurrentRun()->Request().SaveDir, folder.toStdString());
    EXPECT_TRUE(std::filesystem::is_directory(folder.toStdString()));
    ExpectRunFinishes();
    EXPECT_TRUE(closer.Seen().empty());
}

TEST_F(MainWindowTest, ProgressBarCountsSavedFailedAndStartedWhileTheRunGoes)
{
    std::atomic<bool> released{false};
    TTestHttpServer site([&released](const TRecordedRequest& request) {
        if (request.target == "/pictures.html")
            return TScriptedResponse::Ok(
                "<img src=\"/a.jpg\"><img src=\"/b.jpg\"><img src=\"/gone.jpg\">");
        if (request.target == "/a.jpg")
            return TScriptedResponse::Ok("picture a", "image/jpeg");
        if (request.target == "/b.jpg") {
            // Held until the test has seen the run part-way (4 s at most, below the read limit).
            for (int waited = 0; !released && waited < 4000; waited += 5)
                QThread::msleep(5);
            return TScriptedResponse::Ok("picture b", "image/jpeg");
        }
        return TScriptedResponse::NotFound();
    });
    auto* progress = Find<TRunProgressBar>("prgRun");
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
    Url()->setText(QString::fromStdString(site.Url("/pictures.html")));
    Folder()->setText(TempPath("pictures"));
    QTest::mouseClick(Start(), Qt::LeftButton);

    const QString partWay = QStringLiteral("已保存 1 / 失败 1 / 共 3");
    EXPECT_TRUE(ServeUntil([&] { return progress->isVisible() && progress->text() == partWay; }))
        << progress->text().toStdString();
    EXPECT_EQ(progress->value(), 2);
    EXPECT_EQ(progress->maximum(), 3);
    released = true;
    EXPECT_TRUE(ServeUntil([this] {
        return LogLines().last().endsWith(QStringLiteral("已保存 2 张图片，失败 1 张"));
    }));
    EXPECT_EQ(progress->text(), QStringLiteral("已保存 2 / 失败 1 / 共 3"));
    EXPECT_EQ(progress->value(), 3);
    EXPECT_TRUE(ServeUntilTasksEnded());
}

// nginx holding at most two requests of a client at once, 503 beyond: the window's run
// saves every picture all the same.
TEST_F(MainWindowTest, EveryPictureArrivesFromAServerThatTurnsRequestsAway)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    constexpr int kPictures = 20;
    const auto nameOf = [](int i) { return "p" + std::to_string(i) + ".png"; };
    const auto pictureOf = [](int i) { return "\x89PNG " + std::string(100 + i * 53, 'a' + i % 26); };
    TTempFolder site;
    std::string page;
    for (int i = 0; i < kPictures; ++i) {
        WriteBytes(site / nameOf(i), pictureOf(i));
        page += "<img src=\"" + nameOf(i) + "\">";
    }
    WriteBytes(site / "index.html", page);
    TNginxServer server(TNginxServer::TConfig::Serving(
        site.Path(), "  limit_conn_zone $binary_remote_addr zone=conn:1m;\n",
        "    limit_conn conn 2;\n    limit_conn_status 503;\n", DelayedFileLines(100)));
    const QString folder = TempPath("busy");
    Url()->setText(QString::fromStdString(server.Url("/index.html")));
    Folder()->setText(folder);
    QTest::mouseClick(Start(), Qt::LeftButton);

    const QString saved = QStringLiteral("已保存 %1 张图片，失败 0 张").arg(kPictures);
    EXPECT_TRUE(ServeUntil([&] { return LogLines().last().endsWith(saved); }))
        << LogLines().last().toStdString();
    for (int i = 0; i < kPictures; ++i)
        EXPECT_EQ(ReadBytes(folder.toStdString() + "/" + nameOf(i)), pictureOf(i)) << nameOf(i);
    EXPECT_NE(server.AccessLog().find("503 "), std::string::npos);
    EXPECT_TRUE(ServeUntilTasksEnded());
}

// An http address that redirects to an https page (nginx with the tests' own CA): the
// window's run saves its pictures from where the page really is.
TEST_F(MainWindowTest, CollectsAnHttpsPageReachedThroughARedirect)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    TTempFolder site;
    WriteBytes(site / "index.html", "<img src=\"img/A.png\"><img\nsrc=\"/b.webp\">");
    std::filesystem::create_directories(site.Path() + "/img");
    WriteBytes(site / "img/A.png", "\x89PNG picture A");
    WriteBytes(site / "b.webp", "RIFF picture b");
    TTestTlsNginx nginx(site.Path());
    TTestHttpServer start(std::map<std::string, TScriptedResponse>{
        {"/old", TScriptedResponse::Redirect(nginx.Url("/index.html"))}});
    const QString folder = TempPath("secure");
    Url()->setText(QString::fromStdString(start.Url("/old")));
    Folder()->setText(folder);
    QTest::mouseClick(Start(), Qt::LeftButton);

    EXPECT_TRUE(ServeUntil([this] {
        return LogLines().last().endsWith(QStringLiteral("已保存 2 张图片，失败 0 张"));
    })) << LogLines().last().toStdString();
    EXPECT_EQ(ReadBytes(folder.toStdString() + "/A.png"), "\x89PNG picture A");
    EXPECT_EQ(ReadBytes(folder.toStdString() + "/b.webp"), "RIFF picture b");
    EXPECT_EQ(ReadBytes(folder.toStdString() + "/piclist.txt"),
              nginx.Url("/img/A.png") + "=" + folder.toStdString() + "/A.png\r\n" +
                  nginx.Url("/b.webp") + "=" + folder.toStdString() + "/b.webp\r\n");
    EXPECT_TRUE(ServeUntilTasksEnded());
}

TEST_F(MainWindowTest, FolderOfAFinishedRunOpensFromTheLogsFinalLineAndMenu)
{
    TUrlOpenRecorder desktop(QStringLiteral("file"));
    const TMenuChoice before = ChooseFromContextMenu(Log()->viewport(), QPoint(10, 10),
                                                     QStringLiteral("打开保存目录"));
    EXPECT_FALSE(before.chosen);

    const QString folder = TempPath("run");
    Url()->setText(PageUrl());
    Folder()->setText(folder);
    QTest::mouseClick(Start(), Qt::LeftButton);
    ExpectRunFinishes();
    const QUrl opened = QUrl::fromLocalFile(folder);

    QTextCursor finalLine(Log()->document()->lastBlock());
    QTest::mouseClick(Log()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Log()->cursorRect(finalLine).center() + QPoint(8, 0));
    EXPECT_EQ(desktop.Opened(), QList<QUrl>({opened}));
    // The line before it, the completion notice, opens nothing.
    QTextCursor lineBefore(Log()->document()->lastBlock().previous());
    QTest::mouseClick(Log()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Log()->cursorRect(lineBefore).center() + QPoint(8, 0));
    EXPECT_EQ(desktop.Opened(), QList<QUrl>({opened}));

    EXPECT_TRUE(ChooseFromContextMenu(Log()->viewport(), QPoint(10, 10),
                                      QStringLiteral("打开保存目录")).chosen);
    EXPECT_EQ(desktop.Opened(), QList<QUrl>({opened, opened}));
}

TEST_F(MainWindowTest, EnterInAnEditBoxStartsARunUnlessShiftCtrlOrAltIsHeld)
{
    struct TCase {
        const char* box;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool starts;
    };
    const TCase cases[] = {
        {"edturl", Qt::Key_Return, Qt::NoModifier, true},
        {"edtSavePath", Qt::Key_Return, Qt::NoModifier, true},
        {"edturl", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"edturl", Qt::Key_Return, Qt::ShiftModifier, false},
        {"edturl", Qt::Key_Return, Qt::ControlModifier, false},
        {"edtSavePath", Qt::Key_Enter, Qt::KeypadModifier | Qt::AltModifier, false},
    };
    Url()->setText(PageUrl());
    Folder()->setText(temp_.path());
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " key " + std::to_string(c.key));
        QWidget* box = Find<QWidget>(c.box);
        FocusOn(box);
        QTest::keyClick(box, c.key, c.modifiers);
        EXPECT_EQ(Start()->isEnabled(), !c.starts);
        if (!c.starts)
            continue;
        // While the run is on, Enter must not start a second one.
        const auto run = window_->CurrentRun();
        QTest::keyClick(box, c.key, c.modifiers);
        EXPECT_EQ(window_->CurrentRun(), run);
        ExpectRunFinishes();
    }
}

TEST_F(MainWindowTest, LeavingTheAddressStampsTheDefaultFolderOnce)
{
    struct TCase {
        std::string address;
        bool stamped;
    };
    const TCase cases[] = {
        {maker_.Origin() + "/", true},
        {"http://" + FastTestSettings().MallHost + "/item.htm?id=1", true},
        {"http://" + FastTestSettings().ItemHost + "/item.htm?id=1", false},
        {"http://example.test/?from=" + FastTestSettings().ItemHost, false},
    };
    const QRegularExpression stampedFolder(
        "^" + QRegularExpression::escape(OwnFolder()) + "(\\d{14})$");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.address);
        Folder()->setText(OwnFolder());
        Url()->setText(QString::fromStdString(c.address));
        FocusOn(Url());
        const QString before = QString::fromStdString(TimeStamp());
        QTest::keyClick(Url(), Qt::Key_Tab);
        const QString after = QString::fromStdString(TimeStamp());
        ASSERT_EQ(QApplication::focusWidget(), Folder());
        if (!c.stamped) {
            EXPECT_EQ(Folder()->text(), OwnFolder());
            continue;
        }
        const QString folder = Folder()->text();
        const QString stamp = stampedFolder.match(folder).captured(1);
        ASSERT_FALSE(stamp.isEmpty()) << folder.toStdString();
        EXPECT_TRUE(before <= stamp && stamp <= after);
        FocusOn(Url());
        QTest::keyClick(Url(), Qt::Key_Tab);
        EXPECT_EQ(Folder()->text(), folder);
    }
}

TEST_F(MainWindowTest, AnotherWindowTakingFocusDoesNotLeaveTheAddress)
{
    FocusOn(Url());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(Folder()->text(), OwnFolder());
}

TEST_F(MainWindowTest, LogIsEmptiedOnlyWhenItShowsMoreThan4000Lines)
{
    struct TCase {
        int shortLines;
        bool endsWithWrappedLine;
        bool emptied;
    };
    const TCase cases[] = {
        {4000, false, false},
        {4001, false, true},
        {3999, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.shortLines) + (c.endsWithWrappedLine ? " + wrapped" : ""));
        QStringList filler;
        for (int line = 1; line <= c.shortLines; ++line)
            filler << QString::number(line);
        if (c.endsWithWrappedLine)
            filler << QString(300, QLatin1Char('W'));
        Log()->setPlainText(filler.join(QLatin1Char('\n')));
        window_->AddLog("entry");

        const QStringList lines = LogLines();
        EXPECT_TRUE(lines.last().contains(TimedLine("entry")));
        EXPECT_EQ(lines.size(), c.emptied ? 1 : filler.size() + 1);
    }
}

TEST_F(MainWindowTest, LogEntryTimesItsFirstLineAndShowsEngineBytesReadably)
{
    struct TCase {
        std::string bytes;
        QStringList lines;
    };
    const TCase cases[] = {
        {"first\r\nsecond\r\n", {"first", "second", ""}},
        {"\xc8\xab\xb2\xbf\xcf\xc2\xd4\xd8", {QStringLiteral("全部下载")}},
        {"全部下载 http://127.0.0.1/", {QStringLiteral("全部下载 http://127.0.0.1/")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        window_->AddLog(c.bytes);
        const QStringList shown = LogLines().mid(LogLines().size() - c.lines.size());
        ASSERT_EQ(shown.size(), c.lines.size());
        EXPECT_TRUE(shown.first().contains(TimedLine(c.lines.first())));
        EXPECT_EQ(shown.mid(1), c.lines.mid(1));
    }
}

TEST_F(MainWindowTest, CloseButtonClosesTheWindowAfterItsHandler)
{
    QTest::mouseClick(Find<QPushButton>("btnClose"), Qt::LeftButton);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(ServeUntil([this] { return !window_->isVisible(); }));
}

}  // namespace
