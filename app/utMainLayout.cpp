/*
 * Builds the main window's controls at set positions and sizes: two painted entry boxes, the start
 * and close buttons, the log, two link labels, the status bar and the banner. Place names and
 * positions each control, and PaintBox gives the boxes their colours and font.
 * PlaceFullWidthControls stretches the banner and the status bar across the window's width.
 * BuildControls ends by setting the Tab order and putting the focus in the address box.
 */
#include "utMain.h"

#include "ButtonPictures.h"
#include "DisplayString.h"
#include "UrlLabel.h"
#include "utBanner.h"

#include <QWebEngineView>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kClientWidth = 572;
constexpr int kClientHeight = 471;
// Height of the status bar, which PlaceFullWidthControls pins to the window's bottom edge.
constexpr int kStatusHeight = 19;
// The classic face where it exists; elsewhere a face that holds the Chinese texts and is
// narrow enough for the fixed label sizes.
QFont WindowFont(int pointSize)
{
    QFont font;
    // Qt tries the families in order and takes the first one installed.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(pointSize);
    return font;
}

// Black boxes with lime text, as the program has always looked.
void PaintBox(QWidget* box)
{
    QPalette colors = box->palette();
    // Only the active and inactive colours are set, so a disabled box keeps the style's look.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Base, Qt::black);
        colors.setColor(group, QPalette::Text, QColor(0, 255, 0));
    }
    box->setPalette(colors);
    box->setFont(WindowFont(10));
}

template <typename TControl>
TControl* Place(TControl* control, const char* name, int left, int top, int width, int height)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    return control;
}

QPushButton* PictureButton(QWidget* parent, const QString& caption, const QIcon& picture)
{
    auto* button = new QPushButton(caption, parent);
    button->setIcon(picture);
    button->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
    return button;
}

}  // namespace

void TFmMain::BuildControls()
{
    // Title, system menu, minimise and close, but no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(ProgramIcon());
    setFont(WindowFont(8));
    // The window is filled in the button-face colour, which is why the link labels set their own
    // foreground role.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(kClientWidth, kClientHeight);

    lbl1 = Place(new QLabel(QStringLiteral("网页地址"), this), "lbl1", 24, 136, 65, 13);
    // The boxes end at x 545 (80 + 465), the same right edge as the log (24 + 521) and the close
    // button (454 + 91).
    edturl = Place(new QLineEdit(this), "edturl", 80, 128, 465, 24);
    PaintBox(edturl);
    lbl2 = Place(new QLabel(QStringLiteral("保存目录"), this), "lbl2", 24, 168, 65, 13);
    edtSavePath = Place(new QLineEdit(this), "edtSavePath", 80, 160, 465, 24);
    PaintBox(edtSavePath);
    btnDownload = Place(PictureButton(this, QStringLiteral("开始采集"), StartPicture()),
                        "btnDownload", 80, 200, 113, 25);
    btnDownload->setDefault(true);

    mmoLog = Place(new QPlainTextEdit(this), "mmoLog", 24, 232, 521, 201);
    PaintBox(mmoLog);
    mmoLog->setReadOnly(true);
    // Read-only but still focusable and selectable from the keyboard; Tab leaves the log instead
    // of typing a tab.
    mmoLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    mmoLog->setFocusPolicy(Qt::StrongFocus);
    mmoLog->setTabChangesFocus(true);
    mmoLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mmoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btnClose = Place(PictureButton(this, QStringLiteral("退出程序"), ClosePicture()),
                     "btnClose", 454, 200, 91, 25);
    lbl3 = Place(new TUrlLabel(this), "lbl3", 40, 436, 233, 13);
    const QString site = DisplayString(engine_.Settings.MakerSite);
    // Only the site's host is shown; the link opens the site with a slash added.
    lbl3->setText(QStringLiteral("Velmora工作室出品 ") + QUrl(site).host() + QStringLiteral("  "));
    lbl3->SetTarget(site + QLatin1Char('/'));
    lbl4 = Place(new TUrlLabel(this), "lbl4", 328, 436, 209, 13);
    const QString shop = DisplayString(engine_.Settings.MakerShop);
    lbl4->setText(QStringLiteral("淘宝店铺  ") + shop + QStringLiteral("  "));
    lbl4->SetTarget(shop);

    stat = new QStatusBar(this);
    stat->setObjectName(QStringLiteral("stat"));
    statPanel = new QLabel(stat);
    statPanel->setObjectName(QStringLiteral("statPanel"));
    // Stretch 1 lets the panel take the bar's whole width.
    stat->addWidget(statPanel, 1);

    // The banner's timer is armed here, before FormCreate runs.
    banner_ = new TBanner(this, engine_.Settings);
    wbGG = banner_->View();
    tmrGG = banner_->Timer();

    PlaceFullWidthControls();
    QWidget::setTabOrder(edturl, edtSavePath);
    QWidget::setTabOrder(edtSavePath, btnDownload);
    QWidget::setTabOrder(btnDownload, mmoLog);
    QWidget::setTabOrder(mmoLog, btnClose);
    QWidget::setTabOrder(btnClose, wbGG);
    edturl->setFocus();
}

void TFmMain::PlaceFullWidthControls()
{
    banner_->PlaceAtTop(width());
    // At the starting height of 471, the status bar starts at y 452.
    stat->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
}
