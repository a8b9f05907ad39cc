/*
 * Builds every widget of the main window and lays them out: the frame, an optional banner, the
 * address and folder rows, the button row, the log and picture panes, the link row and the status
 * bar. BuildControls calls the Build helpers top to bottom, and each helper stores the widgets it
 * makes in member pointers. SetTabOrder reads all of those pointers, so it must run after every
 * helper has run. The banner pointer may be null, and the tab chain skips it when it is.
 */
#include "app/MainWindow.h"

#include "app/LoginWindow.h"

#include "app/BannerStrip.h"
#include "app/ButtonPictures.h"
#include "app/ControlName.h"
#include "app/DisplayString.h"
#include "app/LogBox.h"
#include "app/PictureView.h"
#include "app/RunProgressBar.h"
#include "app/UrlLabel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The window's size at start. The width also sets the splitter's first pane sizes in
// BuildResultPanes.
constexpr int kStartWidth = 960;
constexpr int kStartHeight = 680;
constexpr int kBodyMargin = 10;
constexpr int kLogShare = 2;      // the log's part of the panes' width, against the pictures'
// The log to pictures ratio is 2:3, so in a splitter 500 pixels wide the log gets about 200 pixels
// and the pictures about 300.
constexpr int kPictureShare = 3;
// The log and the grid show a few lines and a row of pictures at the smallest size.
constexpr int kPanesMinimumHeight = 200;
// Pixels between each label and its box in the address grid.
constexpr int kLabelGap = 6;

// The classic face where it exists; elsewhere a face that holds the Chinese texts.
QFont WindowFont(int pointSize)
{
    QFont font;
    // The families are tried in the order listed, so the second face is used only where the first
    // is missing.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(pointSize);
    return font;
}

// Black boxes with lime text, as the program has always looked.
void PaintBox(QWidget* box)
{
    QPalette colors = box->palette();
    // Both groups are set so the colours stay when the window loses focus. The Disabled group is
    // left alone, so a disabled box keeps the style's colours.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Base, Qt::black);
        colors.setColor(group, QPalette::Text, QColor(0, 255, 0));
    }
    box->setPalette(colors);
    // The boxes use 10 points, while the window's own font is 8 points.
    box->setFont(WindowFont(10));
}

// Names the control for the code and for assistive technology.
QPushButton* PictureButton(QWidget* parent, const QString& caption, const QIcon& picture)
{
    auto* button = new QPushButton(caption, parent);
    button->setIcon(picture);
    // Every picture button gets the same square icon size, so the buttons line up in the row.
    button->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
    // Enter on a focused button presses it, as Space does.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

void TMainWindow::BuildControls()
{
    // The window's flags, font and size are set before any child exists.
    SetUpFrame();
    // The client area above the status bar: the banner across the top, then the body.
    auto* client = new QWidget(this);
    setCentralWidget(client);
    auto* column = new QVBoxLayout(client);
    // With no margins the banner reaches the client area's edges. The body gets its own margins
    // below.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The banner's timer is armed here, before FillControls runs.
    bannerStrip_ = BuildBannerStrip(client);
    // When no banner is made, the body starts at the top of the client area.
    if (bannerStrip_)
        column->addWidget(bannerStrip_);

    auto* body = new QVBoxLayout;
    // The bottom margin is half the others (5 pixels), since the status bar follows.
    body->setContentsMargins(kBodyMargin, kBodyMargin, kBodyMargin, kBodyMargin / 2);
    body->addLayout(BuildAddressRows(client));
    body->addLayout(BuildButtonRow(client));
    // Stretch 1 gives the panes all the spare height, and the rows above and below keep their
    // natural height.
    body->addWidget(BuildResultPanes(client), 1);
    body->addLayout(BuildLinkRow(client));
    column->addLayout(body, 1);

    // The status bar and tab order come last, because SetTabOrder needs every control, the banner
    // and the picture view's controls included.
    BuildStatusBar();
    SetTabOrder();
    addressBox_->setFocus();
}

void TMainWindow::SetUpFrame()
{
    // CustomizeWindowHint with this explicit list gives the title bar only the system menu,
    // minimize, maximize and close buttons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(ProgramIcon());
    setFont(WindowFont(8));
    // The window paints its background in the palette's Button colour.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(kStartWidth, kStartHeight);
}

QWidget* TMainWindow::BuildBannerStrip(QWidget* client)
{
    // Returns null when the stored choice does not ask for the maker's site, and no banner is
    // built.
    if (!stored_.AsksMakerSite())
        return nullptr;
    // CreateBannerStrip may itself return null, as the one in NoBannerStrip.cpp always does. Only
    // a real strip gets a spoken name.
    QWidget* strip = CreateBannerStrip(client, engine_.Settings);
    if (strip)
        strip->setAccessibleName(QStringLiteral("广告"));
    return strip;
}

QLayout* TMainWindow::BuildAddressRows(QWidget* client)
{
    auto* rows = new QGridLayout;
    addressLabel_ = Name(new QLabel(QStringLiteral("网页地址"), client), "lbl1",
                         QStringLiteral("网页地址"));
    addressBox_ = Name(new QLineEdit(client), "edturl", QStringLiteral("网页地址"));
    folderLabel_ = Name(new QLabel(QStringLiteral("保存目录"), client), "lbl2",
                        QStringLiteral("保存目录"));
    folderBox_ = Name(new QLineEdit(client), "edtSavePath", QStringLiteral("保存目录"));
    PaintBox(addressBox_);
    PaintBox(folderBox_);
    // Each label is tied to the box beside it.
    addressLabel_->setBuddy(addressBox_);
    folderLabel_->setBuddy(folderBox_);
    rows->addWidget(addressLabel_, 0, 0);
    rows->addWidget(addressBox_, 0, 1);
    rows->addWidget(folderLabel_, 1, 0);
    rows->addWidget(folderBox_, 1, 1);
    // Only the box column stretches, so the labels keep their width when the window widens.
    rows->setColumnStretch(1, 1);
    rows->setHorizontalSpacing(kLabelGap);
    return rows;
}

QLayout* TMainWindow::BuildButtonRow(QWidget* client)
{
    auto* row = new QHBoxLayout;
    startButton_ = Name(PictureButton(client, QStringLiteral("开始采集"), StartPicture()),
                        "btnDownload", QStringLiteral("开始采集"));
    // Start is the default button. The other buttons are only auto-default.
    startButton_->setDefault(true);
    stopButton_ = Name(PictureButton(client, QStringLiteral("停止采集"), StopPicture()),
                       "btnStop", QStringLiteral("停止采集"));
    // Stop and Open Folder both start disabled.
    stopButton_->setEnabled(false);
    openFolderButton_ = Name(new QPushButton(TLogBox::OpenFolderText(), client),
                             "btnOpenFolder", TLogBox::OpenFolderText());
    // This button is a plain QPushButton rather than a PictureButton, so it gets auto-default by
    // hand to match the others.
    openFolderButton_->setAutoDefault(true);
    openFolderButton_->setEnabled(false);
    quitButton_ = Name(PictureButton(client, QStringLiteral("退出程序"), ClosePicture()),
                       "btnClose", QStringLiteral("退出程序"));
    row->addWidget(startButton_);
    row->addWidget(stopButton_);
    // Without the render helper (a build without the web engine) the box stays off.
    renderBox_ = Name(new QCheckBox(QStringLiteral("运行网页脚本"), client), "chkRenderScript",
                      QStringLiteral("运行网页脚本"));
    renderBox_->setToolTip(QStringLiteral(
        "在浏览器内核中打开网页、滚动到底，采集脚本生成的图片（每页多用几秒和约 150 MB 内存）"));
    // An empty helper path disables the box.
    const bool helper = !engine_.Settings.Render.Helper.empty();
    renderBox_->setEnabled(helper);
    // The box is checked only when the helper exists and the stored choice asks for page scripts.
    // With no helper it stays unchecked, whatever was stored.
    renderBox_->setChecked(helper && stored_.RunsPageScript());
    row->addWidget(openFolderButton_);
    row->addWidget(renderBox_);
    fullSizeBox_ = Name(new QCheckBox(QStringLiteral("保存原图"), client), "chkFullSize",
                        QStringLiteral("保存原图"));
    fullSizeBox_->setToolTip(
        QStringLiteral("按图片服务器的地址规则取最大的原图，取不到时保存网页上的图片"));
    fullSizeBox_->setChecked(stored_.SavesOriginals());
    row->addWidget(fullSizeBox_);
    loginButton_ = Name(new QPushButton(QStringLiteral("登录淘宝…"), client), "btnLogin",
                        QStringLiteral("登录淘宝"));
    loginButton_->setToolTip(QStringLiteral("登录一次，之后运行网页脚本的宝贝页面都带着这次登录"));
    loginButton_->setAutoDefault(true);
    // In a build whose LoginWindowAvailable returns false, as in NoLoginWindow.cpp, the login
    // button stays disabled.
    loginButton_->setEnabled(LoginWindowAvailable());
    row->addWidget(loginButton_);
    // The stretch pushes the quit button to the row's right end.
    row->addStretch(1);
    row->addWidget(quitButton_);
    return row;
}

QSplitter* TMainWindow::BuildResultPanes(QWidget* client)
{
    resultPanes_ = Name(new QSplitter(Qt::Horizontal, client), "panes",
                        QStringLiteral("日志与图片"));
    // Dragging the handle cannot squeeze either pane away entirely.
    resultPanes_->setChildrenCollapsible(false);
    resultPanes_->setMinimumHeight(kPanesMinimumHeight);
    logBox_ = Name(new TLogBox(resultPanes_), "mmoLog", QStringLiteral("采集日志"));
    PaintBox(logBox_);
    logBox_->setReadOnly(true);
    // The log is read-only but still selectable by keyboard. StrongFocus lets Tab reach it, and
    // setTabChangesFocus makes Tab move on instead of typing.
    logBox_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    logBox_->setFocusPolicy(Qt::StrongFocus);
    logBox_->setTabChangesFocus(true);
    logBox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    logBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pictureView_ = Name(new TPictureView(resultPanes_), "pictures", QStringLiteral("采集的图片"));
    resultPanes_->addWidget(logBox_);
    resultPanes_->addWidget(pictureView_);
    resultPanes_->setStretchFactor(0, kLogShare);
    resultPanes_->setStretchFactor(1, kPictureShare);
    // The sizes 1920 and 2880 serve only as proportions. The splitter scales them to its real
    // width, which keeps the 2:3 split.
    resultPanes_->setSizes({kLogShare * kStartWidth, kPictureShare * kStartWidth});
    return resultPanes_;
}

QLayout* TMainWindow::BuildLinkRow(QWidget* client)
{
    auto* row = new QHBoxLayout;
    creditLink_ = Name(new TUrlLabel(client), "lbl3", QStringLiteral("Velmora工作室网站"));
    const QString site = DisplayString(engine_.Settings.MakerSite);
    // The link's text shows only the host part of the maker's site.
    creditLink_->setText(QStringLiteral("Velmora工作室出品 ") + QUrl(site).host()
                         + QStringLiteral("  "));
    // The target is the full site with a slash added.
    creditLink_->SetTarget(site + QLatin1Char('/'));
    shopLink_ = Name(new TUrlLabel(client), "lbl4", QStringLiteral("淘宝店铺"));
    const QString shop = DisplayString(engine_.Settings.MakerShop);
    // The shop link shows its whole string and opens that same string.
    shopLink_->setText(QStringLiteral("淘宝店铺  ") + shop + QStringLiteral("  "));
    shopLink_->SetTarget(shop);
    row->addWidget(creditLink_);
    row->addStretch(1);
    row->addWidget(shopLink_);
    return row;
}

void TMainWindow::BuildStatusBar()
{
    statusBar_ = Name(new QStatusBar(this), "stat", QStringLiteral("状态栏"));
    // There is no resize grip in the status bar's corner.
    statusBar_->setSizeGripEnabled(false);
    setStatusBar(statusBar_);
    // No spoken name of its own: assistive technology reads the text itself.
    statusText_ = new QLabel(statusBar_);
    statusText_->setObjectName(QStringLiteral("statPanel"));
    // Stretch 1 gives the text all the width the permanent progress bar leaves it.
    statusBar_->addWidget(statusText_, 1);
    progressBar_ = Name(new TRunProgressBar(statusBar_), "prgRun", QStringLiteral("采集进度"));
    statusBar_->addPermanentWidget(progressBar_);
}

void TMainWindow::SetTabOrder()
{
    // Tab runs through the address rows, then the buttons and check boxes, then the log.
    std::vector<QWidget*> order = {
        addressBox_, folderBox_, startButton_, stopButton_, openFolderButton_, renderBox_,
        fullSizeBox_, loginButton_, quitButton_,
        logBox_};
    // The picture view's own controls come between the log and the links.
    for (QWidget* control : pictureView_->TabOrder())
        order.push_back(control);
    order.insert(order.end(), {creditLink_, shopLink_, bannerStrip_});
    // Each control is chained after the one before it. A null entry, such as a missing banner,
    // gets no link, so the chain ends at the shop link.
    for (size_t at = 1; at < order.size(); ++at)
        if (order[at])
            QWidget::setTabOrder(order[at - 1], order[at]);
}
