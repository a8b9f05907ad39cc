#include "app/MainWindow.h"

#include "app/LoginWindow.h"

#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/DisplayString.h"
#include "engine/notice/UpdateNotice.h"
#include "app/LogBox.h"
#include "app/PictureView.h"
#include "app/ProgramVersion.h"
#include "app/RunProgressBar.h"
#include "engine/page/TextScan.h"
#include "engine/run/StartAddress.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QCloseEvent>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QUrl>

#include <algorithm>

namespace {

const char* const kProduct = "Velmora软件-Imgarner(支持采集淘宝宝贝)";
const char* const kEdition = "【免费版】";
const char* const kIntroAfterContact[] = {
    "",
    "程序说明:",
    "当您喜欢某个网页里的图片时，不需要手工一个个点保存了，使用本程序，全自动帮您采集下来！",
    "",
    "复制一个网页地址到地址栏，点开始采集，程序即能全自动采集网页里的所有图片到指定目录下。",
    "同时支持采集淘宝宝贝图片，复制宝贝地址到地址栏，点击开始采集,程序即能全自动采集该宝贝所有图片。",
    "本程序无视淘宝的图片防盗功能哦！不管什么样的宝贝,都能一键采集所有图片!",
    "",
};

// The product and the build's version, as the caption, the status bar and the log show it.
QString ProductAndVersion()
{
    return QString::fromUtf8(kProduct) + QStringLiteral(" v") + ProgramVersion();
}

std::string AddressBytes(const QLineEdit* box)
{
    return box->text().toUtf8().toStdString();
}

std::string FolderBytes(const QLineEdit* box)
{
    return QFile::encodeName(box->text()).toStdString();
}

// Enter or keypad Enter, without Shift, Ctrl or Alt.
bool IsStartKey(const QKeyEvent* key)
{
    const auto held = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier
                                          | Qt::AltModifier);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && held == 0;
}

// The grid tells each picture's format, size and bytes, also of formats Qt cannot read.
TSettings WithPictureFacts(TSettings settings)
{
    settings.Keep.WantFacts = true;
    return settings;
}

}  // namespace

TMainWindow::TMainWindow(TSettings settings, TNetwork& network, QWidget* parent)
    : QMainWindow(parent), ui_(*this),
      engine_{WithPictureFacts(std::move(settings)), ui_, *this, network}
{
    // Item pages render in the login profile, whether the login has been given yet or not;
    // set once here, before any run reads the settings.
    if (LoginWindowAvailable() && engine_.Settings.Render.Profile.empty())
        engine_.Settings.Render.Profile = LoginProfileFolder().toStdString();
    BuildControls();
    ConnectHandlers();
    RunHandler([this] { FillControls(); });
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::ConnectHandlers()
{
    connect(startButton_, &QPushButton::clicked, this,
            [this] { RunHandler([this] { StartRun(); }); });
    connect(stopButton_, &QPushButton::clicked, this,
            [this] { RunHandler([this] { StopRun(); }); });
    connect(openFolderButton_, &QPushButton::clicked, this,
            [this] { RunHandler([this] { OpenLatestFolder(); }); });
    connect(loginButton_, &QPushButton::clicked, this,
            [this] { RunHandler([this] { OpenLogin(); }); });
    connect(quitButton_, &QPushButton::clicked, this,
            [this] { RunHandler([this] { Quit(); }); });
    addressBox_->installEventFilter(this);
    folderBox_->installEventFilter(this);
    connect(renderBox_, &QCheckBox::toggled, this,
            [this](bool on) { RunHandler([this, on] { stored_.SetRunsPageScript(on); }); });
    connect(fullSizeBox_, &QCheckBox::toggled, this,
            [this](bool on) { RunHandler([this, on] { stored_.SetSavesOriginals(on); }); });
}

void TMainWindow::FillControls()
{
    const TSettings& settings = engine_.Settings;
    setWindowTitle(ProductAndVersion() + QLatin1Char(' ') + QString::fromUtf8(kEdition)
                   + QLatin1Char(' ') + DisplayString(settings.MakerContactFirstItem()));
    addressBox_->setText(DisplayString(settings.MakerSite + "/"));
    logBox_->clear();
    baseFolder_ = stored_.ProposedFolder();
    folderBox_->setText(baseFolder_);
    const QString introFirstLine = ProductAndVersion() + QLatin1Char(' ');
    ShowStatus(introFirstLine + DisplayString(settings.MakerContact));

    const QString site = DisplayString(settings.MakerSite);
    logBox_->appendPlainText(introFirstLine);
    logBox_->appendPlainText(DisplayString(settings.MakerContact) + QStringLiteral("  网站: ") + site);
    for (const char* line : kIntroAfterContact)
        logBox_->appendPlainText(QString::fromUtf8(line));
}

void TMainWindow::FirstShown()
{
    if (stored_.AsksMakerSite())
        StartUpdateCheck();
}

void TMainWindow::ShowStatus(const QString& text)
{
    statusText_->setText(text);
}

void TMainWindow::StartUpdateCheck()
{
    auto* check = new TUpdateNotice(ui_, engine_.Network, engine_.Settings,
                                   [this](const std::string& info) { AddLog(info); });
    try {
        check->Start();
    } catch (...) {
        delete check;
        throw;
    }
}

void TMainWindow::AddLog(const std::string& text)
{
    if (LogLineCount() > kMaxLogLines)
        logBox_->clear();
    // Line breaks inside the text start new lines; only the first carries the time.
    logBox_->appendPlainText(QString::fromLatin1(LogTime()) + QStringLiteral("  ")
                            + DisplayString(text));
}

int TMainWindow::LogLineCount() const
{
    const QTextDocument* document = logBox_->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.layout()->lineCount() == 0)
            layout->blockBoundingRect(block);  // lays the block out at the box's width
        lines += block.layout()->lineCount();
    }
    return lines;
}

void TMainWindow::ReaderEnded()
{
    // Every picture of the run has started now: the total is final.
    ShowRunProgress();
}

void TMainWindow::DownloadFinished(const TRunResult&)
{
    // The run that ended is the one that says so; its final line opens its folder.
    const auto ended = std::find_if(runsGoing_.begin(), runsGoing_.end(),
                                    [](const auto& run) { return run->Ended(); });
    if (ended != runsGoing_.end()) {
        const std::string& folder = (*ended)->Request().SaveDir;
        // The desktop opens no relative path.
        logBox_->MarkRunEnd(
            QFileInfo(QFile::decodeName(QByteArray::fromStdString(folder))).absoluteFilePath());
        runsGoing_.erase(ended);
    }
    // Another run starts only once every picture of this one has ended.
    if (runsGoing_.empty()) {
        startButton_->setEnabled(true);
        stopButton_->setEnabled(false);
        openFolderButton_->setEnabled(true);
    }
    ShowRunProgress();
}

void TMainWindow::ProgressChanged(const TRunProgress&)
{
    ShowRunProgress();
}

void TMainWindow::PictureStarted(const std::string& address)
{
    // Pictures start in the page's order; the grid sorts by it.
    pictureView_->Listed(address);
}

void TMainWindow::PictureEnded(const TPictureReport& report)
{
    if (report.SavedFrom.empty()) {
        pictureView_->Add(report);
        return;
    }
    // A larger version than the page showed: the tile names the file's address.
    TPictureReport saved = report;
    saved.Address = report.SavedFrom;
    pictureView_->Add(saved, report.Address);
}

void TMainWindow::ShowRunProgress()
{
    if (!run_)
        return;
    const TRunProgress progress = run_->Progress();
    progressBar_->ShowCounts(progress.Started, progress.Saved, progress.Failed);
}

void TMainWindow::StartRun()
{
    const std::string address = AddressBytes(addressBox_);
    if (!CheckUrl(address, engine_.Settings)) {
        ShowPlainMessage(QString::fromUtf8(kBadAddress));
        return;
    }
    const std::string folder = FolderBytes(folderBox_);
    const TResult<void> made = MakeFolders(folder);
    // A path with nowhere to make it in gets the platform's own error box.
    if (!made && made.Error().reason == kNoFolderAbove) {
        ShowErrorBox(DisplayString(made.Error().reason));
        return;
    }
    if (!made) {
        ShowPlainMessage(QString::fromUtf8(kFolderFailed));
        return;
    }
    TRunRequest request{Trimmed(address), Trimmed(folder)};
    request.Render = renderBox_->isChecked();
    request.FullSize = fullSizeBox_->isChecked();
    run_ = StartCollectionRun(engine_, request);
    runsGoing_.push_back(run_);
    stored_.RememberFolder(folderBox_->text().trimmed(), baseFolder_);
    pictureView_->Clear();
    ShowRunProgress();
    startButton_->setEnabled(false);
    stopButton_->setEnabled(true);
}

void TMainWindow::StopRun()
{
    if (!run_ || run_->Ended())
        return;
    // The run ends through its own closing lines; start comes back then.
    run_->Stop();
    stopButton_->setEnabled(false);
}

void TMainWindow::OpenLogin()
{
    OpenLoginWindow(this, QString::fromStdString(engine_.Settings.Render.Profile),
                    QUrl(QString::fromStdString(engine_.Settings.Render.LoginPage)));
}

void TMainWindow::OpenLatestFolder()
{
    if (!logBox_->LatestRunFolder().isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(logBox_->LatestRunFolder()));
}

void TMainWindow::AddressLeft()
{
    const std::string checked =
        CheckUrl(AddressBytes(addressBox_), engine_.Settings).ValueOr(std::string());
    if (IsItemPageAddress(checked, engine_.Settings))
        return;
    if (folderBox_->text() == baseFolder_)
        folderBox_->setText(baseFolder_ + QString::fromLatin1(TimeStamp()));
}

void TMainWindow::Quit()
{
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == addressBox_) {
        // Another window taking the focus, or a popup menu, does not leave the box.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            RunHandler([this] { AddressLeft(); });
    } else if (event->type() == QEvent::KeyPress
               && IsStartKey(static_cast<QKeyEvent*>(event)) && startButton_->isEnabled()) {
        startButton_->click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::closeEvent(QCloseEvent* event)
{
    // Every run going ends now; what is left of their tasks ends with the network.
    for (const auto& run : runsGoing_)
        run->Stop();
    QMainWindow::closeEvent(event);
}

void TMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        RunHandler([this] { FirstShown(); });
    }
}
