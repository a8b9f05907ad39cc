/*
 * Holds a run's pictures as a list model for the grid. Add turns each engine report into an item
 * and queues it, and a timer moves queued items into rows in batches. Saved rows are decoded on a
 * small thread pool, and ThumbnailDecoded takes the results handed back through decoded_. Listed
 * records the page's own order by address and gives it to items by matching address, first come
 * first served. Changed rows are gathered into one dataChanged, thumbnails beyond kKeptThumbnails
 * are dropped and decoded again when drawn, and Clear bumps a generation so late results are
 * ignored.
 */
#include "app/PictureModel.h"

#include "app/DisplayString.h"
#include "engine/download/PictureFacts.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <set>

namespace {

// Two decoders leave the machine's other cores to the downloads.
constexpr int kDecoderThreads = 2;
// Reports are gathered this long before they join the grid: one insert for many pictures.
constexpr int kBatchMs = 40;
// At most this many rows join in one pass, so that no pass holds the window for long.
constexpr size_t kLargestBatch = 1000;
// Thumbnails that came back are shown together, at most this often.
constexpr int kChangesMs = 60;
// Pictures that were never listed follow every listed one.
constexpr int kUnlistedOrder = 1 << 30;

QString PathText(const std::string& path)
{
    // The name is converted from the file system's local encoding.
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The short name the engine and the command line use too, as the type filter offers it.
QString ShortFormat(const QString& format)
{
    return QString::fromStdString(ShortFormatName(format.toStdString()));
}

// The last piece of an address's path, without its query, decoded for reading as the engine's
// LastPathSegment is not.
QString AddressName(const QString& address)
{
    const QString path = QUrl(address).path();
    // An address with no slash in its path gives the whole path. "/a/b/c.jpg" gives "c.jpg".
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Every thumbnail the same square, the picture in its middle: the grid's rows stay even.
QImage OnSquare(const QImage& picture)
{
    const int side = TPictureModel::kThumbnailSide;
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    // The picture is centered. One as wide as the square and 40 pixels shorter is drawn 20 pixels
    // down.
    painter.drawImage((side - picture.width()) / 2, (side - picture.height()) / 2, picture);
    return square;
}

QImage StandardThumbnail(QStyle::StandardPixmap kind)
{
    return OnSquare(
        QApplication::style()->standardIcon(kind).pixmap(TPictureModel::kThumbnailSide / 2)
            .toImage());
}

// The picture's size and format, and the picture itself scaled into the thumbnail's square.
QImage DecodeSmall(const QString& path, QSize* size, QString* format)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    *size = reader.size();
    *format = ShortFormat(QString::fromLatin1(reader.format()));
    // The size comes from the file's header. When it is invalid, no pixels are read, but the
    // format is still reported.
    if (!size->isValid())
        return QImage();
    const int side = TPictureModel::kThumbnailSide;
    if (size->width() > side || size->height() > side)
        reader.setScaledSize(size->scaled(side, side, Qt::KeepAspectRatio).expandedTo({1, 1}));
    const QImage picture = reader.read();
    if (picture.isNull())
        return picture;
    // Three bytes a pixel where no pixel is see-through.
    return picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                     : picture.convertToFormat(QImage::Format_RGB888);
}

QString BytesText(qint64 bytes)
{
    // The text uses 1024-based units with one decimal, in the C locale: 1536 gives "1.5 KB".
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// The tile's second line.
QString FactsText(const TPictureItem& item)
{
    if (item.removed)
        return QStringLiteral("已移到回收站");
    // Unsaved pictures show the skip or failure with its reason.
    if (!item.saved)
        return (item.skipped ? QStringLiteral("已跳过：") : QStringLiteral("失败："))
               + item.reason;
    QString text;
    if (item.width > 0)
        text = QStringLiteral("%1 × %2").arg(item.width).arg(item.height);
    if (item.bytes >= 0)
        text += (text.isEmpty() ? QString() : QStringLiteral(" · ")) + BytesText(item.bytes);
    if (text.isEmpty())
        return item.read ? QStringLiteral("无法显示") : QStringLiteral("读取中…");
    return text;
}

}  // namespace

TPictureModel::TPictureModel(QObject* parent) : QAbstractListModel(parent)
{
    // Both timers are single shot and are started again only when there is more work.
    decoders_.setMaxThreadCount(kDecoderThreads);
    batch_.setSingleShot(true);
    batch_.setInterval(kBatchMs);
    connect(&batch_, &QTimer::timeout, this, [this] { AddWaiting(); });
    changes_.setSingleShot(true);
    changes_.setInterval(kChangesMs);
    connect(&changes_, &QTimer::timeout, this, [this] { EmitChanged(); });
}

TPictureModel::~TPictureModel()
{
    // Queued decodes that have not started are dropped, and running ones are waited for, so none
    // outlives the model.
    decoders_.clear();
    decoders_.waitForDone();
}

TPictureItem TPictureModel::ItemOf(const TPictureReport& report, const std::string& shownAddress)
{
    TPictureItem item;
    item.address = DisplayString(report.Address);
    item.shownAddress = DisplayString(shownAddress);
    item.path = PathText(report.Path);
    // A skipped repeat names the file of the picture it repeats, not a file of its own.
    item.name = report.Skipped || item.path.isEmpty() ? AddressName(item.address)
                                                      : QFileInfo(item.path).fileName();
    // When the address gives no name, as when it ends in a slash, the file's name is used.
    if (item.name.isEmpty())
        item.name = QFileInfo(item.path).fileName();
    // Name order compares case-folded names.
    item.nameKey = item.name.toCaseFolded();
    item.saved = report.Saved;
    item.skipped = report.Skipped;
    item.reason = DisplayString(report.Reason);
    // An unsaved item has nothing to decode, so it counts as read already.
    item.read = !report.Saved;
    const TPictureFacts& facts = report.Facts;
    // The size is taken only when both sides are positive. Otherwise the width stays 0, which
    // ThumbnailDecoded then fills in.
    if (facts.Width > 0 && facts.Height > 0) {
        item.width = facts.Width;
        item.height = facts.Height;
    }
    // Only saved or skipped pictures get the engine's byte count.
    if ((report.Saved || report.Skipped) && facts.Bytes > 0)
        item.bytes = facts.Bytes;
    item.format = ShortFormat(QString::fromStdString(facts.Format));
    if (item.format.isEmpty())
        item.format = ShortFormat(QFileInfo(item.name).suffix());
    return item;
}

void TPictureModel::Add(const TPictureReport& report, const std::string& shownAddress)
{
    TPictureItem item = ItemOf(report, shownAddress);
    // Listed under the page's address, whichever version was saved.
    const QString listedAs = item.shownAddress.isEmpty() ? item.address : item.shownAddress;
    // Each address has a queue of page orders. Two pictures with the same address take them first
    // come first served.
    std::deque<int>* orders = listedOrders_.contains(listedAs)
                                  ? &listedOrders_[listedAs] : nullptr;
    if (orders && !orders->empty()) {
        item.pageOrder = orders->front();
        orders->pop_front();
    } else {
        // With no listing yet, the item's future row is noted. It is items plus waiting, since
        // rows are appended in this order: with 5 rows and 2 waiting, it becomes row 7.
        item.pageOrder = kUnlistedOrder + ended_;
        unlistedRows_[listedAs].push_back(
            static_cast<int>(items_.size() + waiting_.size()));
    }
    ++ended_;
    waiting_.push_back(std::move(item));
    if (!batch_.isActive())
        batch_.start();
}

void TPictureModel::Listed(const QString& address)
{
    // Listings are numbered from 0 in the order they arrive.
    const int order = listed_++;
    const auto unlisted = unlistedRows_.find(address);
    if (unlisted == unlistedRows_.end() || unlisted->empty()) {
        listedOrders_[address].push_back(order);
        return;
    }
    // The picture ended before its start reached the window.
    const int row = unlisted->front();
    unlisted->pop_front();
    const int added = static_cast<int>(items_.size());
    // A row already in the list gets its order and a change notice. A row still waiting is fixed
    // in place in waiting_.
    if (row < added) {
        items_[static_cast<size_t>(row)].pageOrder = order;
        Changed(row);
    } else {
        waiting_[static_cast<size_t>(row - added)].pageOrder = order;
    }
}

void TPictureModel::AddWaiting()
{
    if (waiting_.empty())
        return;
    // With 2500 reports waiting, they join as 1000, 1000 and 500 over three timer periods.
    const size_t count = std::min(waiting_.size(), kLargestBatch);
    const int first = static_cast<int>(items_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(count) - 1);
    for (size_t i = 0; i < count; ++i)
        items_.push_back(std::move(waiting_[i]));
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(count));
    endInsertRows();
    // Only saved rows are decoded, after the insert has been announced.
    for (int row = first; row < first + static_cast<int>(count); ++row)
        if (items_[static_cast<size_t>(row)].saved)
            Decode(row);
    // The rest join after another timer period.
    if (!waiting_.empty())
        batch_.start();
}

void TPictureModel::Clear()
{
    beginResetModel();
    items_.clear();
    kept_.clear();
    waiting_.clear();
    listedOrders_.clear();
    unlistedRows_.clear();
    listed_ = 0;
    ended_ = 0;
    changedFirst_ = changedLast_ = -1;
    // The new generation makes decodes queued before the Clear skip their work and their results
    // be dropped.
    ++generation_;
    endResetModel();
}

void TPictureModel::MarkRemoved(int row)
{
    items_[static_cast<size_t>(row)].removed = true;
    Changed(row);
}

void TPictureModel::Decode(int row)
{
    // pending_ counts each decode until its result comes back.
    ++pending_;
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        // Each started task takes the front job, so tasks and jobs pair one to one.
        jobs_.push_back({items_[static_cast<size_t>(row)].path, generation_, row});
    }
    // The model waits for its pool before it goes, and a thumbnail handed back goes with it.
    decoders_.start([this] { DecodeNext(); });
}

void TPictureModel::DecodeNext()
{
    TDecodeJob job;
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    TDecoded decoded;
    // Thumbnails of a run no longer shown are not decoded, only counted back.
    if (job.generation == generation_) {
        decoded.thumbnail = DecodeSmall(job.path, &decoded.size, &decoded.format);
        const QFileInfo file(job.path);
        if (file.exists())
            decoded.bytes = file.size();
    }
    decoded_.Post([this, job, decoded] { ThumbnailDecoded(job.generation, job.row, decoded); });
}

void TPictureModel::ThumbnailDecoded(quint64 generation, int row, const TDecoded& decoded)
{
    --pending_;
    // pending_ falls before the checks, so stale results are counted too. Results of an old
    // generation, or for a row past the end, are ignored.
    if (generation != generation_ || row >= static_cast<int>(items_.size()))
        return;
    TPictureItem& item = items_[static_cast<size_t>(row)];
    item.read = true;
    // What the engine read from the bytes stands; the decoder fills in what it did not.
    if (item.width == 0 && decoded.size.isValid()) {
        item.width = decoded.size.width();
        item.height = decoded.size.height();
    }
    if (item.bytes < 0)
        item.bytes = decoded.bytes;
    if (!decoded.format.isEmpty())
        item.format = decoded.format;
    item.dropped = false;
    // A failed decode leaves keptStamp as it was. For a first decode that is 0, so Decoration
    // shows the unreadable picture.
    if (!decoded.thumbnail.isNull()) {
        item.thumbnail = decoded.thumbnail;
        Keep(row);
    }
    Changed(row);
}

void TPictureModel::Keep(int row)
{
    TPictureItem& item = items_[static_cast<size_t>(row)];
    // Every keep gets a new stamp. An older queue entry for the same row no longer matches, so
    // popping it leaves the newer thumbnail alone: row 3 kept with stamps 1 and 2 stays when the
    // entry with stamp 1 is popped.
    kept_.emplace_back(row, ++item.keptStamp);
    while (kept_.size() > kKeptThumbnails) {
        const auto [oldRow, stamp] = kept_.front();
        kept_.pop_front();
        TPictureItem& old = items_[static_cast<size_t>(oldRow)];
        if (old.keptStamp != stamp || old.thumbnail.isNull())
            continue;
        old.thumbnail = QImage();
        // A dropped item is decoded again the next time data asks for its decoration.
        old.dropped = true;
    }
}

void TPictureModel::Changed(int row)
{
    // The range grows to cover every changed row. Changes at 5, 9 and 7 give one notice for rows 5
    // to 9.
    changedFirst_ = changedFirst_ < 0 ? row : std::min(changedFirst_, row);
    changedLast_ = std::max(changedLast_, row);
    if (!changes_.isActive())
        changes_.start();
}

void TPictureModel::EmitChanged()
{
    if (changedFirst_ < 0)
        return;
    // The range is cut to the rows that exist now.
    const int last = std::min(changedLast_, static_cast<int>(items_.size()) - 1);
    const int first = changedFirst_;
    changedFirst_ = changedLast_ = -1;
    if (first <= last)
        emit dataChanged(index(first), index(last));
}

int TPictureModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TPictureModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(items_.size()))
        return QVariant();
    const TPictureItem& item = items_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return item.name;
    case Qt::DecorationRole:
        // dropped is cleared before decoding, so repeated paints queue only one decode. Meanwhile
        // the waiting picture is shown.
        if (item.dropped && item.HasFile()) {
            // Drawn again after its thumbnail made room: decoded once more, off this thread.
            auto* model = const_cast<TPictureModel*>(this);
            model->items_[static_cast<size_t>(index.row())].dropped = false;
            model->Decode(index.row());
        }
        return Decoration(item);
    case Qt::SizeHintRole:
        // Every cell has the same fixed size.
        return kCellSize;
    case Qt::ToolTipRole:
        return ToolTip(item);
    case Qt::AccessibleTextRole:
        return item.name + QStringLiteral("，") + FactsText(item);
    case AddressRole:
        return item.address;
    case ShownAddressRole:
        // When the item has no page address, the saved address stands in.
        return item.shownAddress.isEmpty() ? item.address : item.shownAddress;
    case PathRole:
        return item.path;
    case SavedRole:
        return item.saved;
    case SkippedRole:
        return item.skipped;
    case ReasonRole:
        return item.reason;
    case LongerSideRole:
        return std::max(item.width, item.height);
    case WidthRole:
        return item.width;
    case HeightRole:
        return item.height;
    case BytesRole:
        return item.bytes;
    case FormatRole:
        return item.format;
    case EnlargedRole:
        return item.Enlarged();
    case RemovedRole:
        return item.removed;
    case PageOrderRole:
        return item.pageOrder;
    case FactsRole:
        return FactsText(item);
    default:
        return QVariant();
    }
}

Qt::ItemFlags TPictureModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    // Only rows with a file can be dragged.
    if (index.isValid() && index.row() < static_cast<int>(items_.size())
        && items_[static_cast<size_t>(index.row())].HasFile())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList TPictureModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

QMimeData* TPictureModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<int> rows;
    for (const QModelIndex& at : indexes)
        if (at.isValid() && at.model() == this)
            rows.push_back(at.row());
    return FilesOf(rows);
}

Qt::DropActions TPictureModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

QMimeData* TPictureModel::FilesOf(const std::vector<int>& rows) const
{
    // The set sorts the rows and removes repeats: {4, 2, 4} gives rows 2 and 4.
    const std::set<int> ordered(rows.begin(), rows.end());
    QList<QUrl> files;
    QStringList addresses;
    QByteArray copiedFiles("copy");
    for (const int row : ordered) {
        if (row < 0 || row >= static_cast<int>(items_.size()))
            continue;
        const TPictureItem& item = items_[static_cast<size_t>(row)];
        // Every valid row adds its address to the text, while only rows with a file add a URL.
        addresses << item.address;
        if (!item.HasFile())
            continue;
        const QUrl file = QUrl::fromLocalFile(QFileInfo(item.path).absoluteFilePath());
        files << file;
        // The data is "copy" followed by each file URL on its own line.
        copiedFiles += '\n' + file.toEncoded();
    }
    auto* mime = new QMimeData;
    mime->setUrls(files);
    mime->setText(addresses.join(QLatin1Char('\n')));
    // File managers of the desktop paste files from this.
    if (!files.isEmpty())
        mime->setData(QStringLiteral("x-special/gnome-copied-files"), copiedFiles);
    return mime;
}

QVariant TPictureModel::Decoration(const TPictureItem& item) const
{
    if (!item.thumbnail.isNull())
        return item.thumbnail;
    // Each static image is built once, on first use.
    static const QImage failed = StandardThumbnail(QStyle::SP_MessageBoxCritical);
    static const QImage skipped = StandardThumbnail(QStyle::SP_MessageBoxInformation);
    static const QImage waiting = StandardThumbnail(QStyle::SP_BrowserReload);
    static const QImage unreadable = StandardThumbnail(QStyle::SP_FileIcon);
    if (!item.saved)
        return item.skipped ? skipped : failed;
    // Still decoding (or decoding again), or a file the reader cannot show.
    return item.read && item.keptStamp == 0 ? unreadable : waiting;
}

QString TPictureModel::ToolTip(const TPictureItem& item) const
{
    QString text = item.name + QLatin1Char('\n');
    // An enlarged picture lists both the page's address and the saved original's address.
    if (item.Enlarged())
        text += QStringLiteral("页面上的地址：") + item.shownAddress
                + QStringLiteral("\n保存的原图：") + item.address;
    else
        text += item.address;
    // An unsaved item has no path line.
    if (!item.saved)
        return text + QLatin1Char('\n') + FactsText(item);
    text += QLatin1Char('\n') + item.path;
    text += QLatin1Char('\n') + FactsText(item);
    return text;
}
