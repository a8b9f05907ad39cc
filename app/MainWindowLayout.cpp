#include "app/MainWindow.h"

#include "app/BannerStrip.h"
#include "app/ButtonPictures.h"
#include "app/DisplayString.h"
#include "app/LogBox.h"
#include "app/RunProgressBar.h"
#include "app/UrlLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>

namespace {

constexpr int kClientWidth = 572;
constexpr int kClientHeight = 471;
constexpr int kStatusHeight = 19;
constexpr int kProgressWidth = 190;
// The classic face where it exists; elsewhere a face that holds the Chinese texts and is
// narrow enough for the fixed label sizes.
QFont WindowFont(int pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(pointSize);
    return font;
}

// Black boxes with lime text, as the program has always looked.
void PaintBox(QWidget* box)
{
    QPalette colors = box->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Base, Qt::black);
        colors.setColor(group, QPalette::Text, QColor(0, 255, 0));
    }
    box->setPalette(colors);
    box->setFont(WindowFont(10));
}

// Names the control for the code and for assistive technology.
template <typename TControl>
TControl* Name(TControl* control, const char* name, const QString& spokenName)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setAccessibleName(spokenName);
    return control;
}

template <typename TControl>
TControl* Place(TControl* control, const char* name, const QString& spokenName, int left,
                int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
    return Name(control, name, spokenName);
}

QPushButton* PictureButton(QWidget* parent, const QString& caption, const QIcon& picture)
{
    auto* button = new QPushButton(caption, parent);
    button->setIcon(picture);
    button->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
    return button;
}

}  // namespace

void TMainWindow::BuildControls()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(ProgramIcon());
    setFont(WindowFont(8));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(kClientWidth, kClientHeight);

    // The client area above the status bar: a small window cuts the log off at the bar.
    auto* client = new QWidget(this);
    setCentralWidget(client);

    lbl1 = Place(new QLabel(QStringLiteral("网页地址"), client), "lbl1",
                 QStringLiteral("网页地址"), 24, 136, 65, 13);
    edturl = Place(new QLineEdit(client), "edturl", QStringLiteral("网页地址"), 80, 128, 465, 24);
    PaintBox(edturl);
    lbl2 = Place(new QLabel(QStringLiteral("保存目录"), client), "lbl2",
                 QStringLiteral("保存目录"), 24, 168, 65, 13);
    edtSavePath = Place(new QLineEdit(client), "edtSavePath", QStringLiteral("保存目录"), 80, 160,
                        465, 24);
    PaintBox(edtSavePath);
    btnDownload = Place(PictureButton(client, QStringLiteral("开始采集"), StartPicture()),
                        "btnDownload", QStringLiteral("开始采集"), 80, 200, 113, 25);
    btnDownload->setDefault(true);

    mmoLog = Place(new TLogBox(client), "mmoLog", QStringLiteral("采集日志"), 24, 232,
                   521, 201);
    PaintBox(mmoLog);
    mmoLog->setReadOnly(true);
    mmoLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    mmoLog->setFocusPolicy(Qt::StrongFocus);
    mmoLog->setTabChangesFocus(true);
    mmoLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mmoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btnClose = Place(PictureButton(client, QStringLiteral("退出程序"), ClosePicture()),
                     "btnClose", QStringLiteral("退出程序"), 454, 200, 91, 25);
    lbl3 = Place(new TUrlLabel(client), "lbl3", QStringLiteral("Velmora工作室网站"), 40, 436,
                 233, 13);
    const QString site = DisplayString(engine_.Settings.MakerSite);
    lbl3->setText(QStringLiteral("Velmora工作室出品 ") + QUrl(site).host() + QStringLiteral("  "));
    lbl3->SetTarget(site + QLatin1Char('/'));
    lbl4 = Place(new TUrlLabel(client), "lbl4", QStringLiteral("淘宝店铺"), 328, 436, 209, 13);
    const QString shop = DisplayString(engine_.Settings.MakerShop);
    lbl4->setText(QStringLiteral("淘宝店铺  ") + shop + QStringLiteral("  "));
    lbl4->SetTarget(shop);

    stat = Name(new QStatusBar(this), "stat", QStringLiteral("状态栏"));
    stat->setFixedHeight(kStatusHeight);
    setStatusBar(stat);
    statPanel = Name(new QLabel(stat), "statPanel", QStringLiteral("程序信息"));
    // The panel's text gives way to the progress bar instead of widening the window.
    statPanel->setMinimumWidth(1);
    stat->addWidget(statPanel, 1);
    prgRun = Name(new TRunProgressBar(stat), "prgRun", QStringLiteral("采集进度"));
    prgRun->setFixedWidth(kProgressWidth);
    stat->addPermanentWidget(prgRun);

    // The banner's timer is armed here, before FormCreate runs.
    wbGG = CreateBannerStrip(client, engine_.Settings);
    if (wbGG)
        wbGG->setAccessibleName(QStringLiteral("广告"));

    PlaceFullWidthControls();
    QWidget::setTabOrder(edturl, edtSavePath);
    QWidget::setTabOrder(edtSavePath, btnDownload);
    QWidget::setTabOrder(btnDownload, mmoLog);
    QWidget::setTabOrder(mmoLog, btnClose);
    if (wbGG)
        QWidget::setTabOrder(btnClose, wbGG);
    edturl->setFocus();
}

void TMainWindow::PlaceFullWidthControls()
{
    // The status bar spans the bottom through the window's own layout.
    if (wbGG)
        wbGG->setGeometry(0, 0, width(), kBannerStripHeight);
}
