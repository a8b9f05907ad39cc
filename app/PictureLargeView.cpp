/*
 * Shows one picture of the grid's model at a time, with stepping, zoom and fit. Show stores the
 * model and a persistent index and resets to fitted. Load reads the file and builds the facts
 * text, then Draw scales the picture into the label. zoom_ holds the chosen scale, and 0 means the
 * scale follows the viewport, which resizeEvent tracks. Close drops the image and calls the closed
 * callback.
 */
#include "app/PictureLargeView.h"

#include "app/PictureModel.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Each step multiplies or divides the scale by 1.25, so 100% goes to 125% and then about 156%.
constexpr double kZoomStep = 1.25;
// Zoom stays between 2% and 1600%.
constexpr double kSmallestScale = 0.02;
constexpr double kLargestScale = 16;
// A scaled picture larger than this on a side is not drawn larger.
constexpr int kLargestDrawnSide = 16384;

}  // namespace

TPictureLargeView::TPictureLargeView(QWidget* parent)
    : QWidget(parent), area_(new QScrollArea(this)), picture_(new QLabel(this)),
      facts_(new QLabel(this))
{
    setObjectName(QStringLiteral("largePicture"));
    setAccessibleName(QStringLiteral("大图"));
    setFocusPolicy(Qt::StrongFocus);
    picture_->setObjectName(QStringLiteral("largePictureImage"));
    picture_->setAlignment(Qt::AlignCenter);
    area_->setWidget(picture_);
    // The label is stretched over the viewport, so a picture smaller than the viewport sits
    // centered in it.
    area_->setWidgetResizable(true);
    area_->setAlignment(Qt::AlignCenter);
    // Tab passes over the scroll area to the buttons.
    area_->setFocusPolicy(Qt::NoFocus);
    facts_->setObjectName(QStringLiteral("largePictureFacts"));
    facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long addresses are cut at the pane's edge rather than widening it; the tip has them.
    facts_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto* back = Button("largeBack", QStringLiteral("返回"), QStringLiteral("返回图片网格"));
    auto* previous = Button("largePrevious", QStringLiteral("上一张"), QStringLiteral("上一张"));
    auto* next = Button("largeNext", QStringLiteral("下一张"), QStringLiteral("下一张"));
    auto* zoomOut = Button("largeZoomOut", QStringLiteral("缩小"), QStringLiteral("缩小"));
    auto* zoomIn = Button("largeZoomIn", QStringLiteral("放大"), QStringLiteral("放大"));
    auto* actual = Button("largeActualSize", QStringLiteral("1:1"), QStringLiteral("原始大小"));
    auto* fit = Button("largeFit", QStringLiteral("适合窗口"), QStringLiteral("适合窗口"));
    connect(back, &QPushButton::clicked, this, [this] { Close(); });
    connect(previous, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(next, &QPushButton::clicked, this, [this] { Step(1); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { Zoom(1 / kZoomStep); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { Zoom(kZoomStep); });
    connect(actual, &QPushButton::clicked, this, [this] { ActualSize(); });
    connect(fit, &QPushButton::clicked, this, [this] { Fit(); });

    const auto key = [this](const QKeySequence& keys, const std::function<void()>& action) {
        auto* shortcut = new QShortcut(keys, this);
        // These keys act only while focus is in this view or one of its children, so the same keys
        // elsewhere, as in the grid, are left alone.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    // Space and Page Down also go to the next picture, and Backspace and Page Up to the previous
    // one.
    for (const auto step : {Qt::Key_Right, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Space})
        key(QKeySequence(step), [this] { Step(1); });
    for (const auto step : {Qt::Key_Left, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Backspace})
        key(QKeySequence(step), [this] { Step(-1); });
    for (const auto in : {Qt::Key_Plus, Qt::Key_Equal})
        key(QKeySequence(in), [this] { Zoom(kZoomStep); });
    // The platform's standard zoom keys work alongside plain + and -.
    key(QKeySequence::ZoomIn, [this] { Zoom(kZoomStep); });
    key(QKeySequence(Qt::Key_Minus), [this] { Zoom(1 / kZoomStep); });
    key(QKeySequence::ZoomOut, [this] { Zoom(1 / kZoomStep); });
    key(QKeySequence(Qt::Key_1), [this] { ActualSize(); });
    key(QKeySequence(Qt::Key_0), [this] { Fit(); });
    key(QKeySequence(Qt::Key_Escape), [this] { Close(); });

    // Going and zooming on rows of their own: the view fits a narrow pane.
    auto* going = new QHBoxLayout;
    auto* zooming = new QHBoxLayout;
    for (QWidget* button : {back, previous, next})
        going->addWidget(button);
    for (QWidget* button : {zoomOut, zoomIn, actual, fit})
        zooming->addWidget(button);
    going->addStretch(1);
    zooming->addStretch(1);
    auto* buttons = new QVBoxLayout;
    buttons->addLayout(going);
    buttons->addLayout(zooming);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(buttons);
    column->addWidget(area_, 1);
    column->addWidget(facts_);
}

QPushButton* TPictureLargeView::Button(const char* name, const QString& caption,
                                       const QString& spoken)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(spoken);
    button->setAutoDefault(true);
    // buttons_ keeps the order of creation: back, previous, next, zoom out, zoom in, 1:1, fit.
    // Controls returns it for the tab chain.
    buttons_.push_back(button);
    return button;
}

std::vector<QWidget*> TPictureLargeView::Controls() const
{
    return buttons_;
}

void TPictureLargeView::Show(QAbstractItemModel* shown, int row)
{
    shown_ = shown;
    // The index is persistent, so rows inserted above it move it along.
    current_ = shown->index(row, 0);
    // Every Show starts fitted.
    zoom_ = 0;
    Load();
    // Focus moves to the view at once, so its shortcuts work without a click.
    setFocus(Qt::OtherFocusReason);
}

void TPictureLargeView::Step(int rows)
{
    if (!shown_ || shown_->rowCount() == 0)
        return;
    // A vanished picture (Row is -1) counts as row 0. Step(1) then loads row 1, and Step(-1) loads
    // row 0.
    const int from = std::max(Row(), 0);
    // Stepping stops at the ends and does not wrap, so Step(1) on the last row loads nothing.
    const int row = std::clamp(from + rows, 0, shown_->rowCount() - 1);
    if (row == Row())
        return;
    current_ = shown_->index(row, 0);
    Load();
}

void TPictureLargeView::Zoom(double factor)
{
    if (image_.isNull())
        return;
    // Zooming starts from the scale shown now. A picture fitted at 0.4 goes to 0.5 on zoom in.
    zoom_ = std::clamp(Scale() * factor, kSmallestScale, kLargestScale);
    Draw();
}

void TPictureLargeView::ActualSize()
{
    zoom_ = 1;
    Draw();
}

void TPictureLargeView::Fit()
{
    zoom_ = 0;
    Draw();
}

void TPictureLargeView::Close()
{
    // The full-size image is released while the grid is shown.
    image_ = QImage();
    picture_->clear();
    if (closed_)
        closed_();
}

double TPictureLargeView::Scale() const
{
    // A chosen zoom is returned as is. With no image the scale is 1.
    if (zoom_ > 0 || image_.isNull())
        return zoom_ > 0 ? zoom_ : 1;
    // Fitted: smaller pictures stay at 1:1, larger ones are shrunk into the window.
    const QSize room = area_->viewport()->size();
    const double across = double(room.width()) / image_.width();
    const double down = double(room.height()) / image_.height();
    // For a viewport of 800 × 600 and a picture of 4000 × 2000, across is 0.2 and down is 0.3, so
    // the scale is 0.2. A picture of 300 × 200 stays at 1.
    return std::clamp(std::min({across, down, 1.0}), kSmallestScale, 1.0);
}

void TPictureLargeView::Load()
{
    image_ = QImage();
    QString facts;
    if (current_.isValid()) {
        const QModelIndex at = current_;
        const QString path = at.data(TPictureModel::PathRole).toString();
        // Only saved files that were not removed are read. Other rows keep a null image, and Draw
        // shows its message for them.
        if (at.data(TPictureModel::SavedRole).toBool()
            && !at.data(TPictureModel::RemovedRole).toBool()) {
            QImageReader reader(path);
            // The picture is turned by its own orientation metadata.
            reader.setAutoTransform(true);
            image_ = reader.read();
        }
        // The facts give position and total, the name, the folder, the address and the model's
        // facts line.
        facts = QStringLiteral("%1 / %2  %3\n目录：%4\n地址：%5\n%6")
                    .arg(current_.row() + 1)
                    .arg(shown_->rowCount())
                    .arg(at.data(TPictureModel::NameRole).toString(),
                         QFileInfo(QFileInfo(path).absolutePath()).absoluteFilePath(),
                         at.data(TPictureModel::AddressRole).toString(),
                         at.data(TPictureModel::FactsRole).toString());
    }
    facts_->setText(facts);
    // The tooltip holds the whole text, because the label cuts long lines.
    facts_->setToolTip(facts);
    Draw();
}

void TPictureLargeView::Draw()
{
    if (image_.isNull()) {
        picture_->setPixmap(QPixmap());
        picture_->setText(QStringLiteral("无法显示这张图片"));
        return;
    }
    const double scale = Scale();
    // Each side is at least 1 pixel. A side of 30 pixels at 0.02 gives 0.6, which becomes 1.
    QSize size(std::max(1, int(std::lround(image_.width() * scale))),
               std::max(1, int(std::lround(image_.height() * scale))));
    // Each side is capped on its own, and the aspect-kept scaling then fits within the cap.
    size = size.boundedTo({kLargestDrawnSide, kLargestDrawnSide});
    picture_->setPixmap(QPixmap::fromImage(
        scale == 1 ? image_ : image_.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    picture_->setAccessibleName(
        QStringLiteral("%1，缩放 %2%").arg(facts_->text().section(QLatin1Char('\n'), 0, 0))
            .arg(std::lround(scale * 100)));
}

void TPictureLargeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a fitted picture depends on the viewport's size, so a chosen zoom is not redrawn on
    // resize.
    if (Fitted() && !image_.isNull())
        Draw();
}
