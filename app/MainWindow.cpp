#include "app/MainWindow.h"

#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/DisplayString.h"
#include "engine/notice/UpdateNotice.h"
#include "app/LogBox.h"
#include "app/RunProgressBar.h"
#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QCoreApplication>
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

#include <algorithm>

namespace {

const char* const kCaption = "Velmora软件-Imgarner(支持采集淘宝宝贝) v2.0 【免费版】";
const char* const kIntroFirstLine = "Velmora软件-Imgarner(支持采集淘宝宝贝) v1.5 ";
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
const char* const kBadAddress = "请先输入正确的网页地址";
const char* const kFolderFailed = "创建保存目录失败,请检查。";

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

}  // namespace

TMainWindow::TMainWindow(TSettings settings, QWidget* parent)
    : QMainWindow(parent), ui_(*this), engine_{std::move(settings), ui_, *this}
{
    BuildControls();
    ConnectHandlers();
    RunHandler([this] { FormCreate(); });
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::ConnectHandlers()
{
    connect(btnDownload, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnDownloadClick(); }); });
    connect(btnClose, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnCloseClick(); }); });
    edturl->installEventFilter(this);
    edtSavePath->installEventFilter(this);
}

void TMainWindow::FormCreate()
{
    const TSettings& settings = engine_.Settings;
    setWindowTitle(QString::fromUtf8(kCaption) + QLatin1Char(' ')
                   + DisplayString(settings.MakerContactFirstItem()));
    edturl->setText(DisplayString(settings.MakerSite + "/"));
    mmoLog->clear();
    ownFolder_ = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    edtSavePath->setText(ownFolder_);
    statPanel->setText(QString::fromUtf8(kIntroFirstLine) + DisplayString(settings.MakerContact));

    const QString site = DisplayString(settings.MakerSite);
    mmoLog->appendPlainText(QString::fromUtf8(kIntroFirstLine));
    mmoLog->appendPlainText(DisplayString(settings.MakerContact) + QStringLiteral("  网站: ") + site);
    for (const char* line : kIntroAfterContact)
        mmoLog->appendPlainText(QString::fromUtf8(line));
}

void TMainWindow::FormShow()
{
    StartUpdateCheck();
}

void TMainWindow::StartUpdateCheck()
{
    auto* check = new TUpdateNotice(ui_, engine_.Settings,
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
        mmoLog->clear();
    // Line breaks inside the text start new lines; only the first carries the time.
    mmoLog->appendPlainText(QString::fromLatin1(LogTime()) + QStringLiteral("  ")
                            + DisplayString(text));
}

int TMainWindow::LogLineCount() const
{
    const QTextDocument* document = mmoLog->document();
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
    btnDownload->setEnabled(true);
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
        mmoLog->MarkRunEnd(
            QFileInfo(QFile::decodeName(QByteArray::fromStdString(folder))).absoluteFilePath());
        runsGoing_.erase(ended);
    }
    ShowRunProgress();
}

void TMainWindow::ProgressChanged(const TRunProgress&)
{
    ShowRunProgress();
}

void TMainWindow::ShowRunProgress()
{
    if (!run_)
        return;
    const TRunProgress progress = run_->Progress();
    prgRun->ShowCounts(progress.Started, progress.Saved, progress.Failed);
}

void TMainWindow::btnDownloadClick()
{
    const std::string address = AddressBytes(edturl);
    if (!IsPageAddress(address)) {
        ShowPlainMessage(QString::fromUtf8(kBadAddress));
        return;
    }
    const std::string folder = FolderBytes(edtSavePath);
    const std::string folderError = MakeFolders(folder);
    // Not caught here: the general error handler shows the platform's error.
    if (folderError == kNoFolderAbove)
        throw EFileError(folderError);
    if (!folderError.empty()) {
        ShowPlainMessage(QString::fromUtf8(kFolderFailed));
        return;
    }
    run_ = StartCollectionRun(engine_, TRunRequest{Trimmed(address), Trimmed(folder)});
    runsGoing_.push_back(run_);
    ShowRunProgress();
    btnDownload->setEnabled(false);
}

void TMainWindow::edturlExit()
{
    if (Contains(AddressBytes(edturl), engine_.Settings.ItemHost))
        return;
    if (edtSavePath->text() == ownFolder_)
        edtSavePath->setText(ownFolder_ + QString::fromLatin1(TimeStamp()));
}

void TMainWindow::btnCloseClick()
{
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == edturl) {
        // Another window taking the focus, or a popup menu, does not leave the box.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            RunHandler([this] { edturlExit(); });
    } else if (event->type() == QEvent::KeyPress
               && IsStartKey(static_cast<QKeyEvent*>(event)) && btnDownload->isEnabled()) {
        btnDownload->click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    PlaceFullWidthControls();
}

void TMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        RunHandler([this] { FormShow(); });
    }
}
