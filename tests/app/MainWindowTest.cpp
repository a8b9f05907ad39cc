/*
 * Runs the whole main window end to end against local HTTP servers, against nginx where it is
 * installed, and into a temporary folder. Each test gets a fresh window from MainWindowTest: SetUp
 * clears the stored settings and opens one, and OpenWindow can reopen it as a restart that keeps
 * what the window stored. TearDown waits for runs to end, then closes the window as the program
 * does. Tests find controls by object name, start runs by clicking the start button, and judge
 * them by the log's last lines, the progress bar, the picture model and the files written. Message
 * boxes and desktop URL openings are captured by TBoxCloser and TUrlOpenRecorder.
 */
#include "app/Dialogs.h"
#include "app/ProgramVersion.h"
#include "app/WindowSettings.h"
#include "HttpTestEnvironment.h"
#include "NginxServer.h"
#include "app/PictureModel.h"
#include "app/PictureView.h"
#include "app/RunProgressBar.h"
#include "TempFolder.h"
#include "TestCertificates.h"
#include "TestHttpServer.h"
#include "TestTlsNginx.h"
#include "TestRun.h"
#include "app/UrlLabel.h"
#include "ThumbnailWatch.h"
#include "WindowTestKit.h"
#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "app/MainWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QSpinBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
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

// The completion notice that ExpectRunFinishes looks for, timed, on the log's second-last line.
const QString kNotice = QStringLiteral("全部下载完成，请到保存目录下查看。");
// Text of the box shown when a start refuses the address: blank, schemeless and non-http addresses
// all get it.
const QString kBadAddress = QStringLiteral("请先输入正确的网页地址");
const char* const kPage = "/page.html";
// Build switch: with the banner, the window also has the web view wbGG and the login button. This
// changes the focus order, the list of named controls and how many requests reach the maker's site
// at startup.
constexpr bool kWithBanner = IMGARNER_WITH_BANNER;

QString DefaultFolder()
{
    return TWindowSettings::DefaultFolder();
}

// The settings file the window keeps across starts, emptied before each test.
void ForgetStoredSettings()
{
    // Clearing by organisation and application name removes every stored key, so the window opens
    // with defaults unless a test writes keys before calling OpenWindow.
    QSettings(QStringLiteral("Imgarner"), QStringLiteral("imgarner")).clear();
}

// "hh:mm:ss", two blanks, then the text.
QRegularExpression TimedLine(const QString& text)
{
    // Escaping makes dots and other special characters in the text match literally. For example,
    // 'entry' matches '12:03:45  entry' but not '12:03:45  entry!' or a line with one blank after
    // the time.
    return QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  ")
                              + QRegularExpression::escape(text) + QLatin1Char('$'));
}

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Every TempPath depends on this folder, so the test stops here if it could not be made.
        ASSERT_TRUE(temp_.isValid());
        ForgetStoredSettings();
        OpenWindow();
    }

    void OpenWindow()
    {
        // The maker site points at maker_ so the notice and banner requests reach the test server.
        // renderHelper_ is read on each call, so a test sets it before reopening.
        TSettings settings = FastTestSettings();
        settings.MakerSite = maker_.Origin();
        settings.MakerShop = "http://shop.example.test/shop123";
        settings.MakerContact = "QQ:123456 旺旺:maker_chat";
        settings.Render.Helper = renderHelper_;
        // Ending the previous window and network before making new ones lets OpenWindow act as a
        // restart that keeps only the stored settings.
        EndAsTheProgramDoes(window_, network_);
        network_ = std::make_unique<TNetwork>();
        window_ = std::make_unique<TMainWindow>(settings, *network_);
        window_->show();
        window_->activateWindow();
        // Waiting until the window is active makes the focus checks reliable, such as the address
        // box holding focus first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    void TearDown() override
    {
        // Runs are waited for before the window is ended, so no run is still reading from the test
        // servers or writing into temp_ when the fixture's members are destroyed.
        EXPECT_TRUE(ServeUntilRunsEnded(*window_));
        EndAsTheProgramDoes(window_, network_);
    }

    template <typename TControl>
    TControl* Find(const char* name)
    {
        // findChild returns null when no child has that name and type; callers that dereference
        // the result rely on the window having created that control.
        return window_->findChild<TControl*>(QString::fromLatin1(name));
    }

    QLineEdit* Url() { return Find<QLineEdit>("edturl"); }
    QLineEdit* Folder() { return Find<QLineEdit>("edtSavePath"); }
    QPushButton* Start() { return Find<QPushButton>("btnDownload"); }
    QPlainTextEdit* Log() { return Find<QPlainTextEdit>("mmoLog"); }
    // Splitting at newlines gives an empty last element after a trailing newline, as the
    // introduction's final empty entry shows.
    QStringList LogLines() { return Log()->toPlainText().split(QLatin1Char('\n')); }
    QString PageUrl() { return QString::fromStdString(maker_.Url(kPage)); }
    // Paths inside the fixture's temporary folder, which QTemporaryDir removes when the test ends.
    QString TempPath(const char* name) { return temp_.filePath(QString::fromLatin1(name)); }

    void FocusOn(QWidget* control)
    {
        control->setFocus(Qt::OtherFocusReason);
        // setFocus may take effect only after events are processed, so events are served until
        // focus has really arrived.
        ASSERT_TRUE(ServeUntil([control] { return control->hasFocus(); }));
    }

    // Waits for the run's completion notice to enable the start button again.
    void ExpectRunFinishes()
    {
        // The fixture page has no pictures, so a finished run's summary must read 0 saved and 0
        // failed.
        EXPECT_TRUE(ServeUntil([this] { return Start()->isEnabled(); }));
        const QStringList lines = LogLines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[lines.size() - 2].contains(TimedLine(kNotice)));
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("已保存 0 张图片，失败 0 张")));
        EXPECT_TRUE(ServeUntilRunsEnded(*window_));
    }

    // Only kPage is scripted. The notice and banner requests of startup also reach this server and
    // are counted.
    TTestHttpServer maker_{std::map<std::string, TScriptedResponse>{
        {kPage, TScriptedResponse::Ok("<html><body>no pictures</body></html>")}}};
    QTemporaryDir temp_;
    std::string renderHelper_;  // none: the box that runs the page's script stays off
    std::unique_ptr<TNetwork> network_;  // one for each window, as each program start has
    std::unique_ptr<TMainWindow> window_;
};

TEST_F(MainWindowTest, CreationFillsCaptionBoxesStatusLinksAndIntroduction)
{
    const QString site = QString::fromStdString(maker_.Origin());
    // One version, the build's, in the caption, the status bar and the log.
    const QString product = QStringLiteral("Velmora软件-Imgarner(支持采集淘宝宝贝) v")
                            + ProgramVersion();
    ASSERT_FALSE(ProgramVersion().isEmpty());
    EXPECT_EQ(window_->windowTitle(), product + QStringLiteral(" 【免费版】 QQ:123456"));
    // The address box starts at the maker's site root, and the folder box at the default folder,
    // since stored settings were cleared.
    EXPECT_EQ(Url()->text(), site + "/");
    EXPECT_EQ(Folder()->text(), DefaultFolder());
    EXPECT_EQ(Find<QLabel>("statPanel")->text(),
              product + QStringLiteral(" QQ:123456 旺旺:maker_chat"));
    // The expected introduction line by line: empty strings are blank lines, and the last one
    // comes from the trailing newline.
    const QStringList intro = {
        product + QLatin1Char(' '),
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
    EXPECT_EQ(shop->text(), QStringLiteral("淘宝店铺  http://shop.example.test/shop123  "));
    // Each leads where it says.
    TUrlOpenRecorder browser(QStringLiteral("http"));
    // The two clicks are recorded in order as http URLs: the credit label first, the shop label
    // second.
    QTest::mouseClick(credit, Qt::LeftButton);
    QTest::mouseClick(shop, Qt::LeftButton);
    EXPECT_EQ(browser.Opened(), (QList<QUrl>{QUrl(site + "/"),
                                            QUrl(QStringLiteral("http://shop.example.test/shop123"))}));
}

// Saves a picture of the window for the README when IMGARNER_SCREENSHOTS names a folder.
void KeepScreenshot(QWidget* window, const char* name)
{
    const QString folder = qEnvironmentVariable("IMGARNER_SCREENSHOTS");
    // Layouts asked for by the last change are done first.
    QCoreApplication::sendPostedEvents();
    // With the variable unset or empty nothing is saved; otherwise the image is written to
    // folder/name.
    if (!folder.isEmpty())
        window->grab().save(folder + QLatin1Char('/') + QLatin1String(name));
}

// Every control the user reads or presses, as found by its name.
const char* const kControls[] = {"lbl1", "edturl", "lbl2", "edtSavePath", "btnDownload",
                                 "btnStop", "btnOpenFolder", "chkRenderScript", "chkFullSize",
                                 "btnLogin", "btnClose", "mmoLog",
                                 "minPictureWidth", "minPictureHeight", "pictureType",
                                 "pictureSearch", "pictureOrder", "copySelected", "keepSelected",
                                 "deleteSelected", "pictureGrid", "lbl3", "lbl4", "statPanel",
                                 "prgRun"};

TEST_F(MainWindowTest, BoxesLogAndPicturesGrowWithTheWindow)
{
    // Asking for 1x1 lets the window clamp itself to its minimum size; the wait lets that clamp
    // happen before anything is measured.
    window_->resize(1, 1);
    ASSERT_TRUE(ServeUntil([this] { return window_->size() == window_->minimumSize(); }));
    // Sizes at the minimum, keyed by control name, to compare against after growing.
    std::map<std::string, QSize> small;
    for (const char* name : {"edturl", "edtSavePath", "mmoLog", "pictureGrid", "panes"})
        small[name] = Find<QWidget>(name)->size();

    // Growing 300x200 past the minimum must give the edit boxes all 300 extra pixels of width
    // while their height stays the same. The panes take the whole growth, and the log and grid
    // inside them must get bigger in both directions.
    const QSize grown = window_->minimumSize() + QSize(300, 200);
    window_->resize(grown);
    ASSERT_TRUE(ServeUntil([&] { return window_->size() == grown; }));
    for (const char* name : {"edturl", "edtSavePath"}) {
        EXPECT_EQ(Find<QWidget>(name)->width(), small[name].width() + 300) << name;
        EXPECT_EQ(Find<QWidget>(name)->height(), small[name].height()) << name;
    }
    EXPECT_EQ(Find<QWidget>("panes")->size(), small["panes"] + QSize(300, 200));
    for (const char* name : {"mmoLog", "pictureGrid"}) {
        EXPECT_GT(Find<QWidget>(name)->width(), small[name].width()) << name;
        EXPECT_GT(Find<QWidget>(name)->height(), small[name].height()) << name;
    }

    // Both hints must be in the window's flags, so the title bar offers maximize and minimize.
    const Qt::WindowFlags flags = window_->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
}

TEST_F(MainWindowTest, NothingIsCutAtTheSmallestSizeEvenWithTheProgressBarShown)
{
    // Large five-digit counts widen the bar's text, and the smallest window must still leave room
    // for it.
    Find<TRunProgressBar>("prgRun")->ShowCounts(12345, 12000, 345);
    window_->resize(1, 1);
    ASSERT_TRUE(ServeUntil([this] { return window_->size() == window_->minimumSize(); }));
    // A width above 1 shows that the minimum size was applied, not the 1x1 that was asked for.
    ASSERT_GT(window_->width(), 1);
    KeepScreenshot(window_.get(), "smallest.png");
    const QRect inside = window_->rect();
    for (const char* name : kControls) {
        SCOPED_TRACE(name);
        QWidget* control = Find<QWidget>(name);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isVisible());
        // Each control must get at least its minimumSizeHint and lie wholly inside the window.
        // mapTo converts the control's origin into window coordinates before the containment
        // check.
        const QSize needed = control->minimumSizeHint();
        EXPECT_GE(control->width(), needed.width());
        EXPECT_GE(control->height(), needed.height());
        const QRect at(control->mapTo(window_.get(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(inside.contains(at)) << at.x() << "," << at.y() << " " << at.width()
                                         << "x" << at.height();
    }
    // The status text and the bar share the bar side by side.
    QWidget* text = Find<QWidget>("statPanel");
    QWidget* bar = Find<QWidget>("prgRun");
    EXPECT_LE(text->geometry().right(), bar->geometry().left());
}

TEST_F(MainWindowTest, BannerStripStaysClosedWhileNoBannerPageIsLoaded)
{
    if (!kWithBanner)
        GTEST_SKIP() << "built without the banner";
    // The strip is looked up only after the skip, because builds without the banner never create
    // it.
    QWidget* strip = Find<QWidget>("wbGG");
    ASSERT_NE(strip, nullptr);
    // The maker's test server has no banner page: the load fails, the strip stays shut.
    ASSERT_TRUE(ServeUntil([this] { return maker_.CountRequests("/gg/zorvane_gg.html") > 0; }));
    // The 300 ms wait lets the failed load settle, so the height is checked after the response
    // rather than just when the request arrived.
    QTest::qWait(300);
    EXPECT_EQ(strip->height(), 0);
    // No blank band above the address: it sits near the top edge.
    EXPECT_LT(Url()->mapTo(window_.get(), QPoint(0, 0)).y(), 40);
}

TEST_F(MainWindowTest, BoxesShowLimeOnBlackAndButtonsCarryPictures)
{
    for (const char* name : {"edturl", "edtSavePath", "mmoLog"}) {
        QWidget* box = Find<QWidget>(name);
        // Exact colours are compared: lime is QColor(0, 255, 0), read from each box's palette.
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
        // The disabled pixmap must differ from the normal one, so a greyed-out button looks
        // different from a live one.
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
        // The unvisited colour is the palette's highlight. It must differ from the visited colour,
        // or the pixel counts before and after the click could not tell the states apart.
        const QColor highlight = link->palette().color(QPalette::Highlight);
        ASSERT_NE(highlight, TUrlLabel::VisitedColor());
        EXPECT_GT(CountPixels(link->grab().toImage(), highlight), 0);
        EXPECT_EQ(CountPixels(link->grab().toImage(), TUrlLabel::VisitedColor()), 0);

        // After one click, no pixel keeps the highlight colour and some take the visited colour.
        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_EQ(CountPixels(link->grab().toImage(), highlight), 0);
        EXPECT_GT(CountPixels(link->grab().toImage(), TUrlLabel::VisitedColor()), 0);
    }
    EXPECT_EQ(browser.Opened().size(), 2);
}

TEST_F(MainWindowTest, LinksAndTheFolderButtonAreReachedAndPressedFromTheKeyboard)
{
    TUrlOpenRecorder browser(QStringLiteral("http"));
    const QString site = QString::fromStdString(maker_.Origin()) + "/";
    const QString shop = QStringLiteral("http://shop.example.test/shop123");
    // Each label is opened once by focus and Return and once through the accessible press action,
    // so four openings are recorded for the two labels.
    for (const auto& [name, target] : {std::pair{"lbl3", site}, std::pair{"lbl4", shop}}) {
        SCOPED_TRACE(name);
        auto* link = Find<TUrlLabel>(name);
        FocusOn(link);
        QTest::keyClick(link, Qt::Key_Return);
        ASSERT_FALSE(browser.Opened().isEmpty());
        EXPECT_EQ(browser.Opened().last(), QUrl(target));
        // Assistive technology sees a link it can press.
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(link);
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(spoken->role(), QAccessible::Link);
        ASSERT_NE(spoken->actionInterface(), nullptr);
        spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(browser.Opened().last(), QUrl(target));
    }
    EXPECT_EQ(browser.Opened().size(), 4);

    // The folder of the finished run opens from a button, by Enter as by a click.
    TUrlOpenRecorder desktop(QStringLiteral("file"));
    auto* openFolder = Find<QPushButton>("btnOpenFolder");
    // The button stays disabled until a run has ended; it is enabled once ExpectRunFinishes has
    // seen the notice.
    EXPECT_FALSE(openFolder->isEnabled());
    const QString folder = TempPath("keys");
    Url()->setText(PageUrl());
    Folder()->setText(folder);
    QTest::mouseClick(Start(), Qt::LeftButton);
    ExpectRunFinishes();
    ASSERT_TRUE(openFolder->isEnabled());
    FocusOn(openFolder);
    QTest::keyClick(openFolder, Qt::Key_Return);
    EXPECT_EQ(desktop.Opened(), QList<QUrl>({QUrl::fromLocalFile(folder)}));
}

TEST_F(MainWindowTest, AssistiveTechnologySeesAWindowWithEveryControlNamed)
{
    // The window's accessible name must be its caption.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(window_.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), window_->windowTitle());

    // Three names not in kControls are added, plus wbGG in banner builds; the loop at the end
    // checks that the list covers every direct child.
    QStringList controls = {"stat", "panes", "pictures"};
    for (const char* name : kControls)
        controls << QString::fromLatin1(name);
    if (kWithBanner)
        controls << "wbGG";
    for (const QString& name : controls) {
        SCOPED_TRACE(name.toStdString());
        QWidget* control = window_->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr);
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(spoken, nullptr);
        // trimmed() also rejects a name made only of blanks.
        EXPECT_FALSE(spoken->text(QAccessible::Name).trimmed().isEmpty());
    }
    // The status text is read as it stands, not behind a fixed name.
    auto* status = Find<QLabel>("statPanel");
    // The accessible name must follow the label's current text straight away.
    status->setText(QStringLiteral("已保存 3 张"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name),
              QStringLiteral("已保存 3 张"));
    EXPECT_EQ(Find<QPushButton>("btnStop")->accessibleName(), QStringLiteral("停止采集"));
    // No control of the client area is left out of the list above.
    for (QWidget* control : window_->centralWidget()->findChildren<QWidget*>(
             Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(controls.contains(control->objectName())) << control->metaObject()->className();
}

TEST_F(MainWindowTest, FocusStartsInTheAddressAndTabsInLayoutOrder)
{
    ASSERT_EQ(QApplication::focusWidget(), Url());
    // Disabled buttons (stop, open folder) are passed over.
    QStringList expected = {"edtSavePath", "btnDownload", "chkFullSize"};
    // The login button is there where the window has the web engine.
    if (kWithBanner)
        expected << "btnLogin";
    expected << "btnClose" << "mmoLog" << "minPictureWidth" << "minPictureHeight"
             << "pictureType" << "pictureSearch" << "pictureOrder" << "pictureGrid" << "lbl3"
             << "lbl4";
    if (kWithBanner)
        expected << "wbGG";
    QStringList visited;
    for (int step = 0; step < expected.size(); ++step) {
        // Tab goes to whichever widget holds focus, so the walk follows the real focus chain, with
        // one stop for each expected name.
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
    // Without the notice, every thread of the program's own that comes is one a start made.
    QSettings(QStringLiteral("Imgarner"), QStringLiteral("imgarner"))
        .setValue(QStringLiteral("network/askMakerSite"), false);
    // The setting is stored before reopening, so the new window never asks the maker's site. The
    // thread count taken next then covers only what startup made.
    OpenWindow();
    const int threadsBefore = OwnThreadCount();
    // A plain file: no folder can be created below it, which the file.txt/sub case relies on.
    std::ofstream(TempPath("file.txt").toStdString()) << "a file, not a folder";
    struct TCase {
        QString address;
        QString folder;
        QString text;
        QMessageBox::Icon icon;
    };
    const QString page = PageUrl();
    const QString temp = temp_.path();
    // Every bad address gets the plain refusal. A folder that cannot be made below a file gets the
    // window's own message with no icon. An empty or relative folder instead reaches an error box
    // with the critical icon and the thrown error's text.
    const TCase cases[] = {
        {"   ", temp, kBadAddress, QMessageBox::NoIcon},
        {"127.0.0.1/page.html", temp, kBadAddress, QMessageBox::NoIcon},
        {"ftp://127.0.0.1/page.html", temp, kBadAddress, QMessageBox::NoIcon},
        // An address of another scheme is refused whatever its query names.
        {"ftp://127.0.0.1/?u=" + page, temp, kBadAddress, QMessageBox::NoIcon},
        {page, TempPath("file.txt/sub"), QStringLiteral("创建保存目录失败,请检查。"),
         QMessageBox::NoIcon},
        {page, "", "Unable to create directory.", QMessageBox::Critical},
        {page, "no-such-folder-made", "Unable to create directory.", QMessageBox::Critical},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.address.toStdString() + " | " + c.folder.toStdString());
        Url()->setText(c.address);
        Folder()->setText(c.folder);
        const int pageReadsBefore = maker_.CountRequests(kPage);
        const QString logBefore = Log()->toPlainText();
        TBoxCloser closer;
        QTest::mouseClick(Start(), Qt::LeftButton);

        ASSERT_EQ(closer.Seen().size(), 1u);
        const TSeenBox& box = closer.Seen().front();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_EQ(box.title, QStringLiteral("Mainwindowtest"));
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // A refused start must leave everything as it was: no page read, the start button still
        // on, no new thread and an unchanged log.
        EXPECT_EQ(maker_.CountRequests(kPage), pageReadsBefore);
        EXPECT_TRUE(Start()->isEnabled());
        EXPECT_EQ(OwnThreadCount(), threadsBefore);
        EXPECT_EQ(Log()->toPlainText(), logBefore);
    }
    // The relative folder is checked against the current directory, where a relative path would
    // have been created.
    EXPECT_FALSE(std::filesystem::is_directory("no-such-folder-made"));
    EXPECT_TRUE(Url()->isEnabled() && window_->isVisible());
}

TEST_F(MainWindowTest, StartRunsAgainstALocalPageUntilTheCompletionNotice)
{
    const QString folder = TempPath("new/sub");
    // The address is padded and preceded by 'see', so the start has to find the http address
    // inside the surrounding text.
    Url()->setText("  see " + PageUrl() + "  ");
    Folder()->setText(folder);
    TBoxCloser closer;
    QTest::mouseClick(Start(), Qt::LeftButton);

    // Right after the click the button is off and the folder, two levels new, already exists,
    // before the run ends.
    EXPECT_FALSE(Start()->isEnabled());
    EXPECT_TRUE(std::filesystem::is_directory(folder.toStdString()));
    ExpectRunFinishes();
    // A good start shows no message box.
    EXPECT_TRUE(closer.Seen().empty());
    // The reader got both texts without the blanks around them: it read the page and wrote
    // its list into the folder.
    EXPECT_EQ(maker_.CountRequests(kPage), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.toStdString() + "/piclist.txt"));
}

TEST_F(MainWindowTest, ProgressBarCountsSavedFailedAndStartedWhileTheRunGoes)
{
    // released holds b.jpg's answer on the server thread until the test has checked the bar
    // part-way.
    std::atomic<bool> released{false};
    TTestHttpServer site([&released](const TRecordedRequest& request) {
        if (request.target == "/pictures.html")
            return TScriptedResponse::Ok(
                "<img src=\"/a.jpg\"><img src=\"/b.jpg\"><img src=\"/gone.jpg\">");
        if (request.target == "/a.jpg")
            return TScriptedResponse::Ok(PictureBytes("picture a"), "image/jpeg");
        if (request.target == "/b.jpg") {
            // Held until the test has seen the run part-way (4 s at most, below the read limit).
            for (int waited = 0; !released && waited < 4000; waited += 5)
                QThread::msleep(5);
            return TScriptedResponse::Ok(PictureBytes("picture b"), "image/jpeg");
        }
        return TScriptedResponse::NotFound();
    });
    auto* progress = Find<TRunProgressBar>("prgRun");
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
    Url()->setText(QString::fromStdString(site.Url("/pictures.html")));
    Folder()->setText(TempPath("pictures"));
    QTest::mouseClick(Start(), Qt::LeftButton);

    // Part-way: a.jpg saved, gone.jpg failed on NotFound and b.jpg still held; all three count as
    // started.
    const QString partWay = QStringLiteral("已保存 1 / 失败 1 / 共 3");
    EXPECT_TRUE(ServeUntil([&] { return progress->isVisible() && progress->text() == partWay; }))
        << progress->text().toStdString();
    // Only saved pictures fill the bar; the failed one has a colour of its own.
    EXPECT_EQ(progress->value(), 1);
    EXPECT_EQ(progress->maximum(), 3);
    // The failed share is drawn in FailedColor, found by counting its pixels in a grab of the bar.
    EXPECT_GT(CountPixels(progress->grab().toImage(), TRunProgressBar::FailedColor()), 0);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(progress);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text(QAccessible::Description), partWay);
    ASSERT_NE(spoken->valueInterface(), nullptr);
    // The accessible value follows the saved count: 1 of a maximum of 3.
    EXPECT_EQ(spoken->valueInterface()->currentValue().toInt(), 1);
    EXPECT_EQ(spoken->valueInterface()->maximumValue().toInt(), 3);
    released = true;
    EXPECT_TRUE(ServeUntil([this] {
        return LogLines().last().endsWith(QStringLiteral("已保存 2 张图片，失败 1 张"));
    }));
    EXPECT_EQ(progress->text(), QStringLiteral("已保存 2 / 失败 1 / 共 3"));
    EXPECT_EQ(spoken->text(QAccessible::Description), progress->text());
    // Two of three saved: never a full bar.
    EXPECT_EQ(progress->value(), 2);
    EXPECT_LT(progress->value(), progress->maximum());
    EXPECT_TRUE(ServeUntilRunsEnded(*window_));
}

// nginx holding at most two requests of a client at once, 503 beyond: the window's run
// saves every picture all the same.
TEST_F(MainWindowTest, EveryPictureArrivesFromAServerThatTurnsRequestsAway)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    // Contents come from strings of different lengths and letters. For example, picture 3 is made
    // from 259 'd's, so a mixed-up or cut-short file shows up as a byte mismatch.
    constexpr int kPictures = 20;
    const auto nameOf = [](int i) { return "p" + std::to_string(i) + ".png"; };
    const auto pictureOf = [](int i) { return PictureBytes(std::string(100 + i * 53, 'a' + i % 26)); };
    TTempFolder site;
    std::string page;
    for (int i = 0; i < kPictures; ++i) {
        WriteBytes(site / nameOf(i), pictureOf(i));
        page += "<img src=\"" + nameOf(i) + "\">";
    }
    WriteBytes(site / "index.html", page);
    // limit_conn 2 with status 503 turns away any third connection open at once from one address.
    // The access log must show at least one 503, proving the run met refusals and still saved
    // every file.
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
    EXPECT_TRUE(ServeUntilRunsEnded(*window_));
}

// An http address that redirects to an https page (nginx with the tests' own CA): the
// window's run saves its pictures from where the page really is.
TEST_F(MainWindowTest, CollectsAnHttpsPageReachedThroughARedirect)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    // Pointing SSL_CERT_FILE at the tests' CA for this scope lets the run accept nginx's
    // certificate.
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    TTempFolder site;
    // One relative src and one root-relative src split from its tag by a newline: both must
    // resolve against the https page.
    WriteBytes(site / "index.html", "<img src=\"img/A.png\"><img\nsrc=\"/b.webp\">");
    std::filesystem::create_directories(site.Path() + "/img");
    WriteBytes(site / "img/A.png", PictureBytes("picture A"));
    WriteBytes(site / "b.webp", PictureBytes("picture b"));
    TTestTlsNginx nginx(site.Path());
    // The run starts at the plain http server, whose /old redirects to nginx, so relative pictures
    // must resolve against the redirect's target.
    TTestHttpServer start(std::map<std::string, TScriptedResponse>{
        {"/old", TScriptedResponse::Redirect(nginx.Url("/index.html"))}});
    const QString folder = TempPath("secure");
    Url()->setText(QString::fromStdString(start.Url("/old")));
    Folder()->setText(folder);
    QTest::mouseClick(Start(), Qt::LeftButton);

    EXPECT_TRUE(ServeUntil([this] {
        return LogLines().last().endsWith(QStringLiteral("已保存 2 张图片，失败 0 张"));
    })) << LogLines().last().toStdString();
    EXPECT_EQ(ReadBytes(folder.toStdString() + "/A.png"), PictureBytes("picture A"));
    EXPECT_EQ(ReadBytes(folder.toStdString() + "/b.webp"), PictureBytes("picture b"));
    // piclist.txt holds one 'address=saved path' line per picture, ended by CRLF, using the https
    // addresses the run actually fetched.
    EXPECT_EQ(ReadBytes(folder.toStdString() + "/piclist.txt"),
              nginx.Url("/img/A.png") + "=" + folder.toStdString() + "/A.png\r\n" +
                  nginx.Url("/b.webp") + "=" + folder.toStdString() + "/b.webp\r\n");
    EXPECT_TRUE(ServeUntilRunsEnded(*window_));
}

TEST_F(MainWindowTest, FolderOfAFinishedRunOpensFromTheLogsFinalLineAndMenu)
{
    TUrlOpenRecorder desktop(QStringLiteral("file"));
    // Before any run, the menu entry cannot be chosen.
    const TMenuChoice before = ChooseFromContextMenu(Log()->viewport(), QPoint(10, 10),
                                                     QStringLiteral("打开保存目录"));
    EXPECT_FALSE(before.chosen);

    const QString folder = TempPath("run");
    Url()->setText(PageUrl());
    Folder()->setText(folder);
    QTest::mouseClick(Start(), Qt::LeftButton);
    ExpectRunFinishes();
    const QUrl opened = QUrl::fromLocalFile(folder);

    // The click lands 8 px into the last block, the run's summary, which opens the run's folder.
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
    // The menu opens the same folder again, so the same URL is recorded twice.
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
    // Plain Return or keypad Enter starts a run from either box. Holding Shift, Ctrl or Alt keeps
    // it from starting.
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
        const int pageReads = maker_.CountRequests(kPage);
        QTest::keyClick(box, c.key, c.modifiers);
        // Right after the key, the start button is off when a run started and on when none did.
        EXPECT_EQ(Start()->isEnabled(), !c.starts);
        if (!c.starts)
            continue;
        // While the run is on, Enter must not start a second one.
        QTest::keyClick(box, c.key, c.modifiers);
        ExpectRunFinishes();
        // The page count rises by exactly one even though Enter was pressed twice.
        EXPECT_EQ(maker_.CountRequests(kPage), pageReads + 1);
    }
}

TEST_F(MainWindowTest, LeavingTheAddressStampsTheDefaultFolderOnce)
{
    struct TCase {
        std::string address;
        bool stamped;
    };
    // Only item pages on the configured mall or item hosts, in any letter case, keep the default
    // folder. A host that appears only in the query or the path still gets a stamp.
    const TCase cases[] = {
        {maker_.Origin() + "/", true},
        {"http://" + FastTestSettings().MallHost + "/item.htm?id=1", false},
        {"http://" + FastTestSettings().ItemHost + "/item.htm?id=1", false},
        {"HTTPS://" + UpperAscii(FastTestSettings().ItemHost) + "/item.htm?id=1", false},
        {"http://example.test/?from=" + FastTestSettings().ItemHost, true},
        {"http://127.0.0.1/" + FastTestSettings().ItemHost + "/item.htm", true},
    };
    // The stamp is compared as text with TimeStamp() taken just before and after the Tab, so it
    // must have the same fixed-width digit form, where text order follows time.
    const QRegularExpression stampedFolder(
        "^" + QRegularExpression::escape(DefaultFolder()) + "(\\d{14})$");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.address);
        Folder()->setText(DefaultFolder());
        Url()->setText(QString::fromStdString(c.address));
        FocusOn(Url());
        const QString before = QString::fromStdString(TimeStamp());
        QTest::keyClick(Url(), Qt::Key_Tab);
        const QString after = QString::fromStdString(TimeStamp());
        ASSERT_EQ(QApplication::focusWidget(), Folder());
        if (!c.stamped) {
            EXPECT_EQ(Folder()->text(), DefaultFolder());
            continue;
        }
        const QString folder = Folder()->text();
        const QString stamp = stampedFolder.match(folder).captured(1);
        ASSERT_FALSE(stamp.isEmpty()) << folder.toStdString();
        EXPECT_TRUE(before <= stamp && stamp <= after);
        // Leaving the address a second time must not stamp again.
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
    // Focus leaving because another window became active does not count as leaving the address, so
    // the folder keeps its default.
    EXPECT_EQ(Folder()->text(), DefaultFolder());
}

TEST_F(MainWindowTest, LogIsEmptiedOnlyWhenItShowsMoreThan4000Lines)
{
    struct TCase {
        int shortLines;
        bool endsWithWrappedLine;
        bool emptied;
    };
    // 4000 short lines are kept and 4001 empty the log. 3999 short lines plus one 300-character
    // line also empty it, because the wrapped line shows as several lines and pushes the count
    // past 4000.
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
        // An emptied log holds only the new entry, so emptying happens before the entry is
        // appended.
        window_->AddLog("entry");

        const QStringList lines = LogLines();
        EXPECT_TRUE(lines.last().contains(TimedLine("entry")));
        // Example: 4000 filler lines plus the entry give 4001 lines, while an emptied log gives 1.
        EXPECT_EQ(lines.size(), c.emptied ? 1 : filler.size() + 1);
    }
}

TEST_F(MainWindowTest, LogEntryTimesItsFirstLineAndShowsEngineBytesReadably)
{
    struct TCase {
        std::string bytes;
        QStringList lines;
    };
    // CRLF-separated engine bytes become separate lines, with only the first timed, and a trailing
    // CRLF leaves an empty last line. Non-UTF-8 bytes are shown decoded, as under
    // DisplayStringTest's rule.
    const TCase cases[] = {
        {"first\r\nsecond\r\n", {"first", "second", ""}},
        {"\xc8\xab\xb2\xbf\xcf\xc2\xd4\xd8", {QStringLiteral("全部下载")}},
        {"全部下载 http://127.0.0.1/", {QStringLiteral("全部下载 http://127.0.0.1/")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        window_->AddLog(c.bytes);
        // The entry's lines are the log's last c.lines.size() lines, and only the first must carry
        // the time.
        const QStringList shown = LogLines().mid(LogLines().size() - c.lines.size());
        ASSERT_EQ(shown.size(), c.lines.size());
        EXPECT_TRUE(shown.first().contains(TimedLine(c.lines.first())));
        EXPECT_EQ(shown.mid(1), c.lines.mid(1));
    }
}

TEST_F(MainWindowTest, CloseButtonClosesTheWindowAfterItsHandler)
{
    // The window is still visible right after the click and hides only once events are served, so
    // the close comes after the button's handler returns.
    QTest::mouseClick(Find<QPushButton>("btnClose"), Qt::LeftButton);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(ServeUntil([this] { return !window_->isVisible(); }));
}

TEST_F(MainWindowTest, PicturesGoBelowTheUsersPicturesFolderAndTheLastFolderIsKept)
{
    // The tests' home stands in for the user's.
    EXPECT_EQ(DefaultFolder(), QDir::homePath() + QStringLiteral("/Pictures/Imgarner/"));
    EXPECT_EQ(Folder()->text(), DefaultFolder());
    // The default folder must not lie below the program's own directory.
    EXPECT_FALSE(Folder()->text().startsWith(QCoreApplication::applicationDirPath()));

    // A stamped folder below the default is used once; the next start proposes the default.
    Url()->setText(PageUrl());
    FocusOn(Url());
    // Leaving the address stamps the folder, and the run then creates that stamped folder.
    QTest::keyClick(Url(), Qt::Key_Tab);
    const QString stamped = Folder()->text();
    ASSERT_TRUE(stamped.startsWith(DefaultFolder()) && stamped != DefaultFolder());
    QTest::mouseClick(Start(), Qt::LeftButton);
    ExpectRunFinishes();
    EXPECT_TRUE(std::filesystem::is_directory(stamped.toStdString()));
    OpenWindow();
    // The stamped folder is not remembered: after a restart the default is proposed again.
    EXPECT_EQ(Folder()->text(), DefaultFolder());

    // A folder of the user's own is proposed after a restart, and stamped below.
    const QString mine = TempPath("mine");
    Url()->setText(PageUrl());
    Folder()->setText(mine);
    QTest::mouseClick(Start(), Qt::LeftButton);
    ExpectRunFinishes();
    OpenWindow();
    // A folder of the user's own comes back with a trailing slash added. Leaving the address then
    // stamps it with 14 digits after that slash.
    EXPECT_EQ(Folder()->text(), mine + "/");
    FocusOn(Url());
    QTest::keyClick(Url(), Qt::Key_Tab);
    EXPECT_TRUE(Folder()->text().contains(
        QRegularExpression("^" + QRegularExpression::escape(mine) + "/\\d{14}$")));
}

// Encodes a solid-colour RGB32 image of the given size as PNG bytes in memory, for the test
// servers to serve as a picture.
QByteArray PngOf(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes into bytes, so the encoded PNG never touches the disk.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(MainWindowTest, PictureViewShowsEachPictureAsItEndsAndFailuresWithTheirReason)
{
    constexpr int kColourful = 12;
    std::atomic<bool> released{false};
    // The held picture is the page's first and ends last.
    std::string page = "<img src=\"/held.png\">";
    for (int i = 0; i < kColourful; ++i)
        page += "<img src=\"/p" + std::to_string(i) + ".png\">";
    // dot.png is 1x1, so it hides once the minimum width is 16; gone.png has no script and fails.
    page += "<img src=\"/dot.png\"><img src=\"/gone.png\">";
    TTestHttpServer site([&](const TRecordedRequest& request) {
        const std::string& target = request.target;
        if (target == "/pictures.html")
            return TScriptedResponse::Ok(page);
        if (target == "/dot.png")
            return TScriptedResponse::Ok(PngOf({1, 1}, Qt::white).toStdString(), "image/png");
        if (target == "/held.png") {
            // Held until the test has seen the run part-way (4 s at most).
            for (int waited = 0; !released && waited < 4000; waited += 5)
                QThread::msleep(5);
            return TScriptedResponse::Ok(PngOf({300, 200}, Qt::darkCyan).toStdString(),
                                         "image/png");
        }
        // Any other path starting with /p is a colourful picture whose index sets hue and size.
        // For example, /p5.png has hue 150 and is 300x160.
        if (target.rfind("/p", 0) == 0) {
            const int i = std::stoi(target.substr(2));
            const QColor colour = QColor::fromHsv(i * 360 / kColourful, 160, 230);
            return TScriptedResponse::Ok(
                PngOf({200 + 20 * i, 150 + 10 * (i % 4)}, colour).toStdString(), "image/png");
        }
        return TScriptedResponse::NotFound();
    });
    KeepScreenshot(window_.get(), "start.png");
    auto* view = Find<TPictureView>("pictures");
    ASSERT_NE(view, nullptr);
    const QString folder = TempPath("view");
    Url()->setText(QString::fromStdString(site.Url("/pictures.html")));
    Folder()->setText(folder);
    TPictureModel* model = AllPictures(*view);
    // The watch is made before the start, so it sees thumbnails from the first picture on.
    const TThumbnailWatch watch(*model);
    QTest::mouseClick(Start(), Qt::LeftButton);

    // Everything except held.png ends first: 12 colourful pictures, dot and gone make 14 rows
    // while the held picture waits.
    ASSERT_TRUE(ServeUntil([&] { return model->rowCount() == kColourful + 2; }));
    EXPECT_TRUE(watch.ServeUntilShown(kColourful + 2, 5000));
    KeepScreenshot(window_.get(), "mid-run.png");
    released = true;
    EXPECT_TRUE(ServeUntil([this] {
        return LogLines().last().endsWith(
            QStringLiteral("已保存 %1 张图片，失败 1 张").arg(kColourful + 2));
    })) << LogLines().last().toStdString();
    // Pictures join the grid in batches, shortly after they end.
    EXPECT_TRUE(watch.ServeUntilShown(kColourful + 3, 5000));
    // With held.png saved the model has 15 rows: 14 saved plus the failed gone.png.
    ASSERT_EQ(model->rowCount(), kColourful + 3);
    KeepScreenshot(window_.get(), "end.png");

    // Rows are keyed by address, so the checks below do not depend on row order.
    std::map<QString, QModelIndex> byAddress;
    for (int row = 0; row < model->rowCount(); ++row)
        byAddress[model->index(row).data(TPictureModel::AddressRole).toString()] =
            model->index(row);
    const auto address = [&](const char* target) {
        return QString::fromStdString(site.Url(target));
    };
    const QModelIndex gone = byAddress[address("/gone.png")];
    ASSERT_TRUE(gone.isValid());
    const QString reason = gone.data(TPictureModel::ReasonRole).toString();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(gone.data(TPictureModel::SavedRole).toBool());
    // The tile names the picture and tells why it failed.
    EXPECT_EQ(gone.data(Qt::DisplayRole).toString(), QStringLiteral("gone.png"));
    EXPECT_EQ(gone.data(TPictureModel::FactsRole).toString(),
              QStringLiteral("失败：") + reason);
    EXPECT_TRUE(gone.data(Qt::ToolTipRole).toString().contains(reason));
    EXPECT_TRUE(Log()->toPlainText().contains(address("/gone.png") + QStringLiteral(" 下载失败：")
                                              + reason));
    const QModelIndex held = byAddress[address("/held.png")];
    // held.png is 300x200, so its longer side is 300, and a 96-wide thumbnail keeping the 3:2
    // ratio is 96x64.
    EXPECT_EQ(held.data(TPictureModel::LongerSideRole).toInt(), 300);
    // Scaled to 96 × 64, drawn in the middle of its tile's square.
    const QImage thumbnail = held.data(Qt::DecorationRole).value<QImage>();
    ASSERT_EQ(thumbnail.size(), QSize(96, 64));
    EXPECT_EQ(thumbnail.pixelColor(48, 32), QColor(Qt::darkCyan));

    // The grid shows them in the page's order, whatever order they ended in.
    QStringList pageOrder = {"held.png"};
    for (int i = 0; i < kColourful; ++i)
        pageOrder << QStringLiteral("p%1.png").arg(i);
    pageOrder << "dot.png" << "gone.png";
    QStringList shownOrder;
    // The shown order is read from the filtered model the grid displays, not from the source
    // model.
    for (int row = 0; row < ShownPictures(*view)->rowCount(); ++row)
        shownOrder << ShownPictures(*view)->index(row, 0).data(TPictureModel::NameRole).toString();
    EXPECT_EQ(shownOrder, pageOrder);

    // Small pictures hide behind the size box; failures stay in sight.
    EXPECT_EQ(ShownPictures(*view)->rowCount(), kColourful + 3);
    // A minimum width of 16 hides the 1x1 dot.png. gone.png stays even though it has no size, so
    // 14 rows remain.
    Find<QSpinBox>("minPictureWidth")->setValue(16);
    EXPECT_EQ(ShownPictures(*view)->rowCount(), kColourful + 2);
    for (int row = 0; row < ShownPictures(*view)->rowCount(); ++row)
        EXPECT_NE(ShownPictures(*view)->index(row, 0).data(TPictureModel::AddressRole).toString(),
                  address("/dot.png"));

    // Enter opens the large view; the menu opens the picture on the desktop, opens its folder
    // or copies its address.
    TUrlOpenRecorder desktop(QStringLiteral("file"));
    // The grid works on the filtered model, so held.png's source index is mapped before it becomes
    // current.
    const QModelIndex heldShown = ShownPictures(*view)->mapFromSource(held);
    PictureGrid(*view)->setCurrentIndex(heldShown);
    FocusOn(PictureGrid(*view));
    QTest::keyClick(PictureGrid(*view), Qt::Key_Return);
    EXPECT_TRUE(view->ShowsLarge());
    KeepScreenshot(window_.get(), "large.png");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(view->ShowsLarge());
    // Only when taking screenshots: rows 1, 3 and 4 are selected to show the selected look. The
    // selection is cleared afterwards, so the menu checks below start with nothing selected.
    if (!qEnvironmentVariableIsEmpty("IMGARNER_SCREENSHOTS")) {
        for (int row : {1, 3, 4})
            PictureGrid(*view)->selectionModel()->select(ShownPictures(*view)->index(row, 0),
                                                   QItemSelectionModel::Select);
        PictureGrid(*view)->scrollToTop();
        KeepScreenshot(window_.get(), "chosen.png");
        PictureGrid(*view)->clearSelection();
    }
    const QPoint onHeld = PictureGrid(*view)->visualRect(heldShown).center();
    EXPECT_TRUE(ChooseFromContextMenu(PictureGrid(*view)->viewport(), onHeld,
                                      TPictureView::OpenPictureText()).chosen);
    // Opening the picture opens the saved file in the run's folder, named as on the server.
    EXPECT_EQ(desktop.Opened(), QList<QUrl>({QUrl::fromLocalFile(folder + "/held.png")}));
    const TMenuChoice copy = ChooseFromContextMenu(PictureGrid(*view)->viewport(), onHeld,
                                                   TPictureView::CopyAddressText());
    EXPECT_TRUE(copy.chosen) << copy.items.join(QLatin1Char('|')).toStdString();
    // Copying puts held.png's page address on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), address("/held.png"));
    EXPECT_TRUE(ChooseFromContextMenu(PictureGrid(*view)->viewport(), onHeld,
                                      TPictureView::OpenFolderText()).chosen);
    // Opening the folder records the run's folder as the last URL.
    EXPECT_EQ(desktop.Opened().last(), QUrl::fromLocalFile(folder));
}

TEST_F(MainWindowTest, StopEndsADripFedRunWithTheInterruptedCount)
{
    constexpr int kPictures = 20;
    std::string page;
    // Twenty slow pictures keep the run busy until well after the stop.
    for (int i = 0; i < kPictures; ++i)
        page += "<img src=\"/slow" + std::to_string(i) + ".jpg\">";
    TTestHttpServer site([&page](const TRecordedRequest& request) {
        if (request.target == "/slow.html")
            return TScriptedResponse::Ok(page);
        // Each picture trickles in over about six seconds.
        TScriptedResponse slow = TScriptedResponse::Ok(PictureBytes(std::string(200, 'x')), "image/jpeg");
        // Setting stallAfterBytes to the head's size lets the headers through before the body
        // slows down.
        slow.stallAfterBytes = slow.HeadBytes();
        slow.dripMs = 30;
        return slow;
    });
    auto* stop = Find<QPushButton>("btnStop");
    EXPECT_FALSE(stop->isEnabled());
    Url()->setText(QString::fromStdString(site.Url("/slow.html")));
    Folder()->setText(TempPath("stopped"));
    QTest::mouseClick(Start(), Qt::LeftButton);
    ASSERT_TRUE(stop->isEnabled());
    // Two requests mean the page was read and at least one picture has started, so the stop
    // interrupts real transfers.
    ASSERT_TRUE(ServeUntil([&] { return site.Requests().size() >= 2; }));
    auto* progress = Find<TRunProgressBar>("prgRun");

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(stop, Qt::LeftButton);
    // Stop goes off at once; the run's end shows later, when start comes back on.
    EXPECT_FALSE(stop->isEnabled());
    // The wait allows 20 s, so a slow end fails the timing check below rather than this wait.
    EXPECT_TRUE(ServeUntil([this] { return Start()->isEnabled(); }, 20000));
    // Generous: a stalled transfer is given up at once, not after its six seconds.
    EXPECT_LT(clock.elapsed(), 10000);
    // The closing line carries the interrupted mark and ends with the saved and failed counts,
    // captured here for the bar check.
    const QRegularExpressionMatch closing =
        QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  已中断，.*已保存 (\\d+) 张图片，"
                                          "失败 (\\d+) 张$"))
            .match(LogLines().last());
    ASSERT_TRUE(closing.hasMatch()) << LogLines().last().toStdString();
    // Every picture started is saved or failed, as the bar shows.
    const int saved = closing.captured(1).toInt();
    const int failed = closing.captured(2).toInt();
    EXPECT_EQ(progress->text(), QStringLiteral("已保存 %1 / 失败 %2 / 共 %3")
                                    .arg(saved).arg(failed).arg(saved + failed));
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(ServeUntilRunsEnded(*window_));
}

TEST_F(MainWindowTest, ASettingKeepsTheWindowFromAskingTheMakersSite)
{
    // Startup asks the maker's site for the notice, and in banner builds also for the banner page,
    // so one or two requests arrive before the setting changes.
    EXPECT_TRUE(ServeUntil([this] { return maker_.Requests().size() >= (kWithBanner ? 2 : 1); }));
    EndAsTheProgramDoes(window_, network_);
    const size_t before = maker_.Requests().size();
    QSettings(QStringLiteral("Imgarner"), QStringLiteral("imgarner"))
        .setValue(QStringLiteral("network/askMakerSite"), false);
    OpenWindow();
    // Past the banner's first load and the notice's request.
    QTest::qWait(1500);
    EXPECT_EQ(maker_.Requests().size(), before);
    // With the setting off, the banner strip is not created at all.
    EXPECT_EQ(Find<QWidget>("wbGG"), nullptr);
}

TEST_F(MainWindowTest, RunPageScriptBoxIsOnWithTheHelperKeptAndTriedByRuns)
{
    auto* box = Find<QCheckBox>("chkRenderScript");
    ASSERT_NE(box, nullptr);
    // With no helper configured, the box is off and cannot be changed.
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());

    // A helper that crashes: the run says so and goes on with the page's markup.
    renderHelper_ = TempPath("helper").toStdString();
    // A shell script that kills itself with SIGSEGV, so the run reports a helper killed by signal
    // 11 and goes on with the markup.
    std::ofstream(renderHelper_) << "#!/bin/sh\nkill -SEGV $$\n";
    std::filesystem::permissions(renderHelper_, std::filesystem::perms::owner_all);
    OpenWindow();
    box = Find<QCheckBox>("chkRenderScript");
    // With a helper configured, the box is usable and starts checked.
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(box->isChecked());
    Url()->setText(PageUrl());
    Folder()->setText(TempPath("out"));
    QTest::mouseClick(Start(), Qt::LeftButton);
    ExpectRunFinishes();
    EXPECT_TRUE(LogLines().join('\n').contains(
        QStringLiteral("运行网页脚本出错：imgarner-render killed by signal 11")));

    // Turned off, it stays off at the next start, and runs leave the script alone.
    box->click();
    // The unchecked state is stored, so the reopened window keeps the box off and its run never
    // mentions the page script.
    OpenWindow();
    EXPECT_FALSE(Find<QCheckBox>("chkRenderScript")->isChecked());
    Url()->setText(PageUrl());
    Folder()->setText(TempPath("out"));
    QTest::mouseClick(Start(), Qt::LeftButton);
    ExpectRunFinishes();
    EXPECT_FALSE(LogLines().join('\n').contains(QStringLiteral("运行网页脚本")));
}

TEST_F(MainWindowTest, SaveOriginalsBoxIsOnAndKeptAcrossStarts)
{
    auto* box = Find<QCheckBox>("chkFullSize");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("保存原图"));
    EXPECT_TRUE(box->isChecked());
    // A thumbnail whose original the rules know: asked for first while the box is on.
    const std::string thumbnail = "/wp-content/uploads/a-300x200.jpg";
    // Only the thumbnail is served, so the run falls back to it after asking for the original and
    // still saves one picture.
    const std::string original = "/wp-content/uploads/a.jpg";
    TTestHttpServer site(std::map<std::string, TScriptedResponse>{
        {"/page.html", TScriptedResponse::Ok("<img src=\"" + thumbnail + "\">")},
        {thumbnail, TScriptedResponse::Ok(PictureBytes("thumbnail"), "image/jpeg")}});
    // Each run is waited out completely, so request counts read afterwards are final.
    const auto collect = [&](const char* folder) {
        Url()->setText(QString::fromStdString(site.Url("/page.html")));
        Folder()->setText(TempPath(folder));
        QTest::mouseClick(Start(), Qt::LeftButton);
        EXPECT_TRUE(ServeUntil([this] { return Start()->isEnabled(); }));
        EXPECT_TRUE(LogLines().last().endsWith(QStringLiteral("已保存 1 张图片，失败 0 张")));
        EXPECT_TRUE(ServeUntilRunsEnded(*window_));
    };
    collect("on");
    EXPECT_EQ(site.CountRequests(original), 1);

    box->click();
    OpenWindow();
    EXPECT_FALSE(Find<QCheckBox>("chkFullSize")->isChecked());
    collect("off");
    // With the box off, no new request goes to the original, and this run fetches the thumbnail a
    // second time.
    EXPECT_EQ(site.CountRequests(original), 1);
    EXPECT_EQ(site.CountRequests(thumbnail), 2);
}

TEST_F(MainWindowTest, TileOfAnOriginalNamesBothAddresses)
{
    const std::string original = PngOf({60, 40}, Qt::darkBlue).toStdString();
    const std::string thumbnail = PngOf({30, 20}, Qt::darkBlue).toStdString();
    const std::string folder = "/wp-content/uploads/2020/01/";
    // Both the original and its 30x20 thumbnail exist here, so the run saves the original.
    TTestHttpServer site({
        {"/page.html", TScriptedResponse::Ok("<img src=\"" + folder + "photo-30x20.png\">")},
        {folder + "photo.png", TScriptedResponse::Ok(original, "image/png")},
        {folder + "photo-30x20.png", TScriptedResponse::Ok(thumbnail, "image/png")},
    });
    Url()->setText(QString::fromStdString(site.Url("/page.html")));
    Folder()->setText(TempPath("out"));
    QTest::mouseClick(Start(), Qt::LeftButton);
    // The start button coming back marks the run's end; ServeUntilRunsEnded then waits until the
    // window's runs are over too.
    ASSERT_TRUE(ServeUntil([this] { return Start()->isEnabled(); }));
    EXPECT_TRUE(LogLines().last().endsWith(QStringLiteral("已保存 1 张图片，失败 0 张")))
        << LogLines().join('\n').toStdString();
    ASSERT_TRUE(ServeUntilRunsEnded(*window_));

    auto* view = Find<TPictureView>("pictures");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return AllPictures(*view)->rowCount() == 1; }));
    const QModelIndex tile = AllPictures(*view)->index(0, 0);
    // AddressRole holds the saved original's address, while ShownAddressRole holds the address the
    // page showed.
    EXPECT_EQ(tile.data(TPictureModel::AddressRole).toString(),
              QString::fromStdString(site.Url(folder + "photo.png")));
    EXPECT_EQ(tile.data(TPictureModel::ShownAddressRole).toString(),
              QString::fromStdString(site.Url(folder + "photo-30x20.png")));
    EXPECT_TRUE(tile.data(Qt::ToolTipRole).toString().contains(QStringLiteral("保存的原图")));
}

}  // namespace
