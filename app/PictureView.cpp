#include "app/PictureView.h"

#include "app/PictureModel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr QSize kCellGap{6, 6};
constexpr int kLargestMinimum = 4000;
constexpr int kSizeStep = 16;
// Items laid out per pass: thousands of pictures never hold the window for long.
constexpr int kLayoutBatch = 200;

}  // namespace

void TSmallPictureFilter::SetMinimumSide(int pixels)
{
    minimumSide_ = pixels;
    invalidateFilter();
}

bool TSmallPictureFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex at = sourceModel()->index(sourceRow, 0, sourceParent);
    const int side = at.data(TPictureModel::LongerSideRole).toInt();
    return !at.data(TPictureModel::SavedRole).toBool() || side == 0 || side >= minimumSide_;
}

TPictureView::TPictureView(QWidget* parent)
    : QWidget(parent),
      model_(new TPictureModel(this)),
      filter_(new TSmallPictureFilter(this)),
      grid_(new QListView(this)),
      sizeBox_(new QSpinBox(this)),
      count_(new QLabel(this))
{
    filter_->setSourceModel(model_);
    grid_->setObjectName(QStringLiteral("pictureGrid"));
    grid_->setAccessibleName(QStringLiteral("图片"));
    grid_->setModel(filter_);
    grid_->setViewMode(QListView::IconMode);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setMovement(QListView::Static);
    grid_->setUniformItemSizes(true);
    grid_->setLayoutMode(QListView::Batched);
    grid_->setBatchSize(kLayoutBatch);
    grid_->setIconSize(QSize(TPictureModel::kThumbnailSide, TPictureModel::kThumbnailSide));
    grid_->setGridSize(TPictureModel::kCellSize + kCellGap);
    grid_->setWordWrap(false);
    grid_->setTextElideMode(Qt::ElideMiddle);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Enter and a double-click both activate.
    connect(grid_, &QListView::activated, this, [this](const QModelIndex& at) { Open(at); });

    auto* label = new QLabel(QStringLiteral("隐藏小图，长边小于"), this);
    sizeBox_->setObjectName(QStringLiteral("minPictureSide"));
    sizeBox_->setAccessibleName(QStringLiteral("隐藏长边小于此值的图片"));
    sizeBox_->setRange(0, kLargestMinimum);
    sizeBox_->setSingleStep(kSizeStep);
    sizeBox_->setSuffix(QStringLiteral(" 像素"));
    label->setBuddy(sizeBox_);
    connect(sizeBox_, &QSpinBox::valueChanged, this, [this](int pixels) {
        filter_->SetMinimumSide(pixels);
        UpdateCount();
    });
    count_->setObjectName(QStringLiteral("pictureCount"));
    connect(filter_, &QAbstractItemModel::rowsInserted, this, [this] { UpdateCount(); });
    connect(filter_, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateCount(); });
    connect(filter_, &QAbstractItemModel::modelReset, this, [this] { UpdateCount(); });

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(label);
    filterRow->addWidget(sizeBox_);
    filterRow->addStretch(1);
    filterRow->addWidget(count_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(filterRow);
    column->addWidget(grid_, 1);
    UpdateCount();
}

QString TPictureView::OpenFolderText()
{
    return QStringLiteral("打开所在目录");
}

QString TPictureView::CopyAddressText()
{
    return QStringLiteral("复制图片地址");
}

void TPictureView::Add(const TPictureReport& report)
{
    model_->Add(report);
}

void TPictureView::Clear()
{
    model_->Clear();
}

void TPictureView::UpdateCount()
{
    count_->setText(QStringLiteral("显示 %1 / 共 %2 张")
                        .arg(filter_->rowCount())
                        .arg(model_->rowCount()));
}

void TPictureView::Open(const QModelIndex& shown)
{
    if (shown.data(TPictureModel::SavedRole).toBool())
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(shown.data(TPictureModel::PathRole).toString()));
}

void TPictureView::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu belongs to the current picture, from the mouse to the one
    // under the pointer.
    const QModelIndex at =
        event->reason() == QContextMenuEvent::Mouse
            ? grid_->indexAt(grid_->viewport()->mapFrom(this, event->pos()))
            : grid_->currentIndex();
    if (!at.isValid())
        return;
    std::unique_ptr<QMenu> menu(new QMenu(this));
    QAction* openFolder = menu->addAction(OpenFolderText());
    QAction* copyAddress = menu->addAction(CopyAddressText());
    const QAction* chosen = menu->exec(event->globalPos());
    if (chosen == openFolder) {
        const QString folder = QFileInfo(at.data(TPictureModel::PathRole).toString()).path();
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
    } else if (chosen == copyAddress) {
        QApplication::clipboard()->setText(at.data(TPictureModel::AddressRole).toString());
    }
}
