/*
 * Builds the picture pane: two filter rows, an action row, and a stack that switches between the
 * tile grid and the large view, both reading the model through the filter proxy. Filter controls
 * push their values into the proxy and refresh the "shown of total" label. Selected proxy rows are
 * mapped back to model rows before copying or trashing. Trashing hands one batch at a time to the
 * trasher, whose per-row results come back here; a generation recorded at the start drops results
 * that belong to an earlier run.
 */
#include "app/PictureView.h"

#include "app/ControlName.h"
#include "app/Dialogs.h"
#include "app/DisplayString.h"
#include "app/PictureLargeView.h"
#include "app/PictureModel.h"
#include "app/PictureTileDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <set>

namespace {

constexpr QSize kCellGap{6, 6};
// The size boxes run from 0 to 10000 pixels in steps of 16.
constexpr int kLargestMinimum = 10000;
constexpr int kSizeStep = 16;
// Items laid out per pass: thousands of pictures never hold the window for long.
constexpr int kLayoutBatch = 200;
// Failures listed by name in the message; the rest are counted.
constexpr int kFailuresNamed = 10;

QSpinBox* SizeBox(QWidget* parent, const char* name, const QString& spoken)
{
    auto* box = Name(new QSpinBox(parent), name, spoken);
    box->setRange(0, kLargestMinimum);
    box->setSingleStep(kSizeStep);
    box->setSuffix(QStringLiteral(" 像素"));
    return box;
}

}  // namespace

// The trasher's callbacks capture this view; the trasher is built with the view as its context, so
// Trashed and TrashingEnded run on the window's thread.
TPictureView::TPictureView(QWidget* parent)
    : QWidget(parent),
      model_(new TPictureModel(this)),
      filter_(new TPictureFilter(model_, this)),
      pages_(new QStackedWidget(this)),
      grid_(new QListView(this)),
      large_(new TPictureLargeView(this)),
      widthBox_(SizeBox(this, "minPictureWidth", QStringLiteral("隐藏宽度小于此值的图片"))),
      heightBox_(SizeBox(this, "minPictureHeight", QStringLiteral("隐藏高度小于此值的图片"))),
      typeBox_(Name(new QComboBox(this), "pictureType", QStringLiteral("图片类型"))),
      textBox_(Name(new QLineEdit(this), "pictureSearch", QStringLiteral("按名称或地址筛选"))),
      orderBox_(Name(new QComboBox(this), "pictureOrder", QStringLiteral("排序"))),
      count_(new QLabel(this)),
      copyButton_(Name(new QPushButton(QStringLiteral("复制所选"), this), "copySelected",
                       QStringLiteral("复制所选图片和地址"))),
      keepButton_(Name(new QPushButton(QStringLiteral("只保留所选"), this), "keepSelected",
                       QStringLiteral("只保留所选，其余移到回收站"))),
      removeButton_(Name(new QPushButton(QStringLiteral("删除所选"), this), "deleteSelected",
                         QStringLiteral("删除所选，移到回收站"))),
      trasher_(*this,
               [this](int row, const TResult<void, QString>& moved) { Trashed(row, moved); },
               [this] { TrashingEnded(); })
{
    BuildGrid();
    // The grid is the stack's first page and so the one shown at start; the large view is switched
    // in by OpenLarge.
    pages_->addWidget(grid_);
    pages_->addWidget(large_);
    large_->SetClosed([this] { CloseLarge(); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(BuildFilterRow());
    column->addLayout(BuildActionRow());
    column->addWidget(pages_, 1);
    // Starts with the count label filled and the action buttons disabled, as nothing is selected
    // yet.
    UpdateCount();
    UpdateActions();
}

void TPictureView::BuildGrid()
{
    grid_->setObjectName(QStringLiteral("pictureGrid"));
    grid_->setAccessibleName(QStringLiteral("图片"));
    grid_->setModel(filter_);
    grid_->setItemDelegate(new TPictureTileDelegate(grid_));
    grid_->setViewMode(QListView::IconMode);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setMovement(QListView::Static);
    // Every tile has the same hint from the delegate, so the view can measure one item and use
    // that size for all.
    grid_->setUniformItemSizes(true);
    // Lays out kLayoutBatch items per pass instead of all at once.
    grid_->setLayoutMode(QListView::Batched);
    grid_->setBatchSize(kLayoutBatch);
    grid_->setIconSize(QSize(TPictureModel::kThumbnailSide, TPictureModel::kThumbnailSide));
    // Each grid slot is the cell plus a 6-pixel gap, so 146×142.
    grid_->setGridSize(TPictureModel::kCellSize + kCellGap);
    grid_->setWordWrap(false);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tiles go to other programs as files, as from a file manager.
    grid_->setDragEnabled(true);
    // Drag only: nothing can be dropped into the grid, and a drag offers a copy, so the saved
    // files stay in place.
    grid_->setDragDropMode(QAbstractItemView::DragOnly);
    grid_->setDefaultDropAction(Qt::CopyAction);
    // Enter and a double-click both activate.
    connect(grid_, &QListView::activated, this, [this](const QModelIndex& at) { OpenLarge(at); });
    // The selection model exists only once setModel has run, which is why this connection comes
    // after it.
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateActions(); });
    // Widget-context shortcuts fire only while the grid has focus, so Copy and Delete in the
    // search box keep acting on its text.
    const auto key = [this](const QKeySequence& keys, void (TPictureView::*action)()) {
        auto* shortcut = new QShortcut(keys, grid_);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(QKeySequence::Copy, &TPictureView::CopyChosen);
    key(QKeySequence::Delete, &TPictureView::RemoveChosen);
}

QLayout* TPictureView::BuildFilterRow()
{
    auto* widthLabel = new QLabel(QStringLiteral("最小宽"), this);
    widthLabel->setBuddy(widthBox_);
    auto* heightLabel = new QLabel(QStringLiteral("高"), this);
    heightLabel->setBuddy(heightBox_);
    // A new minimum changes how many tiles pass the filter, so the count is refreshed with it.
    connect(widthBox_, &QSpinBox::valueChanged, this, [this](int pixels) {
        filter_->SetMinimumWidth(pixels);
        UpdateCount();
    });
    connect(heightBox_, &QSpinBox::valueChanged, this, [this](int pixels) {
        filter_->SetMinimumHeight(pixels);
        UpdateCount();
    });

    // Empty data means every type; the last entry carries its own text as its data.
    typeBox_->addItem(QStringLiteral("全部类型"), QString());
    for (const QString& format : TPictureFilter::NamedFormats())
        typeBox_->addItem(format, format);
    typeBox_->addItem(TPictureFilter::OtherFormats(), TPictureFilter::OtherFormats());
    connect(typeBox_, &QComboBox::currentIndexChanged, this, [this] {
        filter_->SetFormat(typeBox_->currentData().toString());
        UpdateCount();
    });

    textBox_->setPlaceholderText(QStringLiteral("名称或地址"));
    textBox_->setClearButtonEnabled(true);
    connect(textBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_->SetText(text);
        UpdateCount();
    });

    orderBox_->addItem(QStringLiteral("页面顺序"), int(TPictureFilter::EOrder::Page));
    orderBox_->addItem(QStringLiteral("尺寸从大到小"), int(TPictureFilter::EOrder::Size));
    orderBox_->addItem(QStringLiteral("文件从大到小"), int(TPictureFilter::EOrder::Bytes));
    orderBox_->addItem(QStringLiteral("名称"), int(TPictureFilter::EOrder::Name));
    // A new order only rearranges the shown tiles, so the count stays as it is.
    connect(orderBox_, &QComboBox::currentIndexChanged, this, [this] {
        filter_->SetOrder(TPictureFilter::EOrder(orderBox_->currentData().toInt()));
    });

    count_->setObjectName(QStringLiteral("pictureCount"));
    connect(filter_, &QAbstractItemModel::rowsInserted, this, [this] { UpdateCount(); });
    connect(filter_, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateCount(); });
    // A reset also empties the selection, so the buttons are updated along with the count.
    connect(filter_, &QAbstractItemModel::modelReset, this, [this] {
        UpdateCount();
        UpdateActions();
    });

    // Two short rows: the pane stays narrow beside the log.
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(widthLabel);
    sizes->addWidget(widthBox_);
    sizes->addWidget(heightLabel);
    sizes->addWidget(heightBox_);
    sizes->addWidget(typeBox_);
    sizes->addStretch(1);
    auto* search = new QHBoxLayout;
    search->addWidget(textBox_, 1);
    search->addWidget(orderBox_);
    auto* rows = new QVBoxLayout;
    rows->addLayout(sizes);
    rows->addLayout(search);
    return rows;
}

QLayout* TPictureView::BuildActionRow()
{
    connect(copyButton_, &QPushButton::clicked, this, [this] { CopyChosen(); });
    connect(keepButton_, &QPushButton::clicked, this, [this] { KeepChosen(); });
    connect(removeButton_, &QPushButton::clicked, this, [this] { RemoveChosen(); });
    auto* row = new QHBoxLayout;
    for (QPushButton* button : {copyButton_, keepButton_, removeButton_}) {
        button->setAutoDefault(true);
        row->addWidget(button);
    }
    row->addStretch(1);
    row->addWidget(count_);
    return row;
}

std::vector<QWidget*> TPictureView::TabOrder() const
{
    // Focus moves through the filters, then the buttons, then the grid and the large view, and
    // ends in the large view's own controls.
    std::vector<QWidget*> order = {widthBox_, heightBox_, typeBox_, textBox_, orderBox_,
                                   copyButton_, keepButton_, removeButton_, grid_, large_};
    for (QWidget* control : large_->Controls())
        order.push_back(control);
    return order;
}

QString TPictureView::OpenFolderText()
{
    return QStringLiteral("打开所在目录");
}

QString TPictureView::CopyAddressText()
{
    return QStringLiteral("复制图片地址");
}

QString TPictureView::OpenPictureText()
{
    return QStringLiteral("用默认程序打开");
}

void TPictureView::Add(const TPictureReport& report, const std::string& shownAddress)
{
    model_->Add(report, shownAddress);
}

void TPictureView::Listed(const std::string& address)
{
    model_->Listed(DisplayString(address));
}

// The large view is closed first, because it shows a proxy row that the cleared model no longer
// has.
void TPictureView::Clear()
{
    if (ShowsLarge())
        CloseLarge();
    model_->Clear();
}

bool TPictureView::ShowsLarge() const
{
    return pages_->currentWidget() == large_;
}

void TPictureView::UpdateCount()
{
    // Proxy rows against model rows: 40 pictures with 28 filtered out read "显示 12 / 共 40 张".
    count_->setText(QStringLiteral("显示 %1 / 共 %2 张")
                        .arg(filter_->rowCount())
                        .arg(model_->rowCount()));
}

void TPictureView::UpdateActions()
{
    // Copying needs only a selection; keeping and removing also need the trasher idle.
    const bool chosen = grid_->selectionModel()->hasSelection();
    copyButton_->setEnabled(chosen);
    // One batch goes to the trash at a time.
    for (QPushButton* button : {keepButton_, removeButton_})
        button->setEnabled(chosen && !trasher_.Busy());
}

std::vector<int> TPictureView::ChosenRows() const
{
    // Proxy indexes become model rows, sorted ascending so they follow the model's order, not the
    // order of clicking.
    std::vector<int> rows;
    for (const QModelIndex& at : grid_->selectionModel()->selectedIndexes())
        rows.push_back(filter_->mapToSource(at).row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TPictureView::CopyChosen()
{
    const std::vector<int> rows = ChosenRows();
    if (!rows.empty())
        QApplication::clipboard()->setMimeData(model_->FilesOf(rows));
}

void TPictureView::KeepChosen()
{
    const std::vector<int> chosen = ChosenRows();
    if (chosen.empty())
        return;
    // The others of the whole run go, shown or filtered out.
    const std::set<int> kept(chosen.begin(), chosen.end());
    std::vector<int> others;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (!kept.count(row))
            others.push_back(row);
    Trash(others);
}

void TPictureView::RemoveChosen()
{
    Trash(ChosenRows());
}

void TPictureView::Trash(const std::vector<int>& rows)
{
    // Besides the buttons, the Delete shortcut also reaches this; while a batch runs it does
    // nothing here.
    if (trasher_.Busy())
        return;
    std::vector<std::pair<int, QString>> files;
    for (const int row : rows) {
        const TPictureItem& item = model_->Item(row);
        // A failed or skipped picture names a file that is not its own.
        if (item.HasFile())
            files.emplace_back(row, item.path);
    }
    // When none of the rows has a file of its own, no batch starts and the last batch's counters
    // stay.
    if (files.empty())
        return;
    // The run's generation is kept, so results that come back after a clear or a new run are
    // ignored in Trashed.
    trashedRun_ = model_->Generation();
    trashFailed_ = 0;
    trashFailures_.clear();
    trasher_.Move(std::move(files));
    UpdateActions();
}

void TPictureView::Trashed(int row, const TResult<void, QString>& moved)
{
    if (trashedRun_ != model_->Generation())
        return;
    // A moved file marks its row removed; a failure is counted, and only the first kFailuresNamed
    // are kept with path and reason.
    if (moved) {
        model_->MarkRemoved(row);
        return;
    }
    if (++trashFailed_ <= kFailuresNamed)
        trashFailures_ << model_->Item(row).path + QStringLiteral("：") + moved.Error();
}

void TPictureView::TrashingEnded()
{
    // Called once per batch, after its last result; the buttons come back, and a message appears
    // only when some file stayed.
    UpdateActions();
    if (trashFailed_ == 0)
        return;
    // With 13 failures, 10 are named and one line adds that 3 more failed.
    if (trashFailed_ > kFailuresNamed)
        trashFailures_ << QStringLiteral("……另有 %1 张").arg(trashFailed_ - kFailuresNamed);
    ShowPlainMessage(QStringLiteral("%1 张图片未能移到回收站：\n").arg(trashFailed_)
                     + trashFailures_.join(QLatin1Char('\n')));
}

void TPictureView::OpenLarge(const QModelIndex& shown)
{
    if (!shown.isValid())
        return;
    pages_->setCurrentWidget(large_);
    // shown.row() is a proxy row; the large view gets the proxy itself, so it works in the shown
    // order.
    large_->Show(filter_, shown.row());
}

void TPictureView::CloseLarge()
{
    // The large view's row is read before the grid is shown again; it is checked against the
    // proxy's current size, since the filter may have shrunk meanwhile.
    const int row = large_->Row();
    pages_->setCurrentWidget(grid_);
    if (row >= 0 && row < filter_->rowCount()) {
        const QModelIndex at = filter_->index(row, 0);
        grid_->setCurrentIndex(at);
        grid_->scrollTo(at);
    }
    // Focus returns to the grid, so the keyboard continues where the large view left off.
    grid_->setFocus(Qt::OtherFocusReason);
}

void TPictureView::OpenWithDesktop(const QModelIndex& shown)
{
    // Only a saved picture still on disk is opened; failed, skipped and trashed ones do nothing.
    if (shown.data(TPictureModel::SavedRole).toBool()
        && !shown.data(TPictureModel::RemovedRole).toBool())
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(shown.data(TPictureModel::PathRole).toString()));
}

void TPictureView::contextMenuEvent(QContextMenuEvent* event)
{
    // The large view has no menu of its own here; the event is ignored while it is shown.
    if (ShowsLarge())
        return;
    // From the keyboard the menu belongs to the current picture, from the mouse to the one
    // under the pointer.
    const QModelIndex at =
        event->reason() == QContextMenuEvent::Mouse
            ? grid_->indexAt(grid_->viewport()->mapFrom(this, event->pos()))
            : grid_->currentIndex();
    if (!at.isValid())
        return;
    // The menu is deleted when this handler returns, rather than living on as this widget's child.
    std::unique_ptr<QMenu> menu(new QMenu(this));
    QAction* open = menu->addAction(OpenPictureText());
    QAction* openFolder = menu->addAction(OpenFolderText());
    QAction* copyAddress = menu->addAction(CopyAddressText());
    const QAction* chosen = menu->exec(event->globalPos());
    if (chosen == open) {
        OpenWithDesktop(at);
    } else if (chosen == openFolder) {
        // Opens the folder the file sits in, made absolute from the file's path.
        const QString folder = QFileInfo(at.data(TPictureModel::PathRole).toString()).path();
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
    } else if (chosen == copyAddress) {
        QApplication::clipboard()->setText(at.data(TPictureModel::AddressRole).toString());
    }
}
