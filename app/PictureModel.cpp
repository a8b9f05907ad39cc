#include "app/PictureModel.h"

#include "app/DisplayString.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStyle>

namespace {

// Two decoders leave the machine's other cores to the downloads.
constexpr int kDecoderThreads = 2;

QString PathText(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Every thumbnail the same square, the picture in its middle: the grid's rows stay even.
QImage OnSquare(const QImage& picture)
{
    const int side = TPictureModel::kThumbnailSide;
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage((side - picture.width()) / 2, (side - picture.height()) / 2, picture);
    return square;
}

QPixmap StandardThumbnail(QStyle::StandardPixmap kind)
{
    return QPixmap::fromImage(OnSquare(
        QApplication::style()->standardIcon(kind).pixmap(TPictureModel::kThumbnailSide / 2)
            .toImage()));
}

// The picture's size, and the picture itself scaled into the thumbnail's square.
QImage DecodeSmall(const QString& path, QSize* size)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    *size = reader.size();
    if (!size->isValid())
        return QImage();
    const int side = TPictureModel::kThumbnailSide;
    if (size->width() > side || size->height() > side)
        reader.setScaledSize(size->scaled(side, side, Qt::KeepAspectRatio).expandedTo({1, 1}));
    const QImage picture = reader.read();
    return picture.isNull() ? picture : OnSquare(picture);
}

}  // namespace

TPictureModel::TPictureModel(QObject* parent) : QAbstractListModel(parent)
{
    decoders_.setMaxThreadCount(kDecoderThreads);
}

TPictureModel::~TPictureModel()
{
    decoders_.clear();
    decoders_.waitForDone();
}

void TPictureModel::Add(const TPictureReport& report)
{
    const int row = static_cast<int>(items_.size());
    beginInsertRows(QModelIndex(), row, row);
    TItem item;
    item.address = DisplayString(report.Address);
    item.path = PathText(report.Path);
    item.saved = report.Saved;
    item.reason = DisplayString(report.Reason);
    item.read = !report.Saved;
    items_.push_back(std::move(item));
    endInsertRows();
    if (report.Saved)
        Decode(row);
}

void TPictureModel::Clear()
{
    beginResetModel();
    items_.clear();
    ++generation_;
    endResetModel();
}

void TPictureModel::Decode(int row)
{
    ++pending_;
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        jobs_.push_back({items_[row].path, generation_, row});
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
    QSize size;
    // Thumbnails of a run no longer shown are not decoded, only counted back.
    const QImage thumbnail =
        job.generation == generation_ ? DecodeSmall(job.path, &size) : QImage();
    decoded_.Post([this, job, thumbnail, size] {
        ThumbnailDecoded(job.generation, job.row, thumbnail, size);
    });
}

void TPictureModel::ThumbnailDecoded(quint64 generation, int row, const QImage& thumbnail,
                                     const QSize& size)
{
    --pending_;
    if (generation != generation_ || row >= static_cast<int>(items_.size()))
        return;
    TItem& item = items_[row];
    item.read = true;
    item.size = size;
    if (!thumbnail.isNull())
        item.thumbnail = QPixmap::fromImage(thumbnail);
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

bool TPictureModel::WaitForThumbnails(int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (pending_ > 0 && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pending_ == 0;
}

int TPictureModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TPictureModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(items_.size()))
        return QVariant();
    const TItem& item = items_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return item.saved ? QFileInfo(item.path).fileName()
                          : QStringLiteral("失败：") + item.reason;
    case Qt::DecorationRole:
        return Decoration(item);
    case Qt::SizeHintRole:
        return kCellSize;
    case Qt::ToolTipRole:
        return ToolTip(item);
    case AddressRole:
        return item.address;
    case PathRole:
        return item.path;
    case SavedRole:
        return item.saved;
    case ReasonRole:
        return item.reason;
    case LongerSideRole:
        return std::max(item.size.width(), item.size.height());
    default:
        return QVariant();
    }
}

QVariant TPictureModel::Decoration(const TItem& item) const
{
    if (!item.thumbnail.isNull())
        return item.thumbnail;
    static const QPixmap failed = StandardThumbnail(QStyle::SP_MessageBoxCritical);
    static const QPixmap waiting = StandardThumbnail(QStyle::SP_BrowserReload);
    static const QPixmap unreadable = StandardThumbnail(QStyle::SP_FileIcon);
    if (!item.saved)
        return failed;
    // Still decoding, or a file the reader cannot show.
    return item.read ? unreadable : waiting;
}

QString TPictureModel::ToolTip(const TItem& item) const
{
    QString text = item.address;
    if (!item.saved)
        return text + QStringLiteral("\n失败：") + item.reason;
    text += QLatin1Char('\n') + item.path;
    if (item.size.isValid())
        text += QStringLiteral("\n%1 × %2").arg(item.size.width()).arg(item.size.height());
    return text;
}
