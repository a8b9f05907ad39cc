#pragma once

#include "app/QtUiHandover.h"
#include "engine/run/RunWindow.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// One picture of the run as the grid shows it.
struct TPictureItem {
    QString name;
    QString nameKey;  // the name case-folded once, for the sort by name
    QString address;
    QString shownAddress;  // the address the page showed; empty when it is the saved one
    QString path;
    bool saved = false;
    bool skipped = false;
    QString reason;
    int width = 0;  // 0 while unknown
    int height = 0;
    qint64 bytes = -1;  // -1 while unknown
    QString format;     // "jpg", "png", ...; empty while unknown
    int pageOrder = 0;  // where the page listed it; unlisted ones follow in the order they end
    bool removed = false;  // moved to the trash
    QImage thumbnail;   // at most the thumbnail's side, without margins
    bool read = false;  // the decode has come back, with or without a picture
    bool dropped = false;  // its thumbnail made room for newer ones; decoded again when drawn
    int keptStamp = 0;     // which of its entries in the kept thumbnails is the live one

    bool Enlarged() const { return !shownAddress.isEmpty() && shownAddress != address; }
    bool HasFile() const { return saved && !removed; }
};

// The pictures of the current run. Reports are added in batches; thumbnails are decoded on a
// pool of their own, at their small size, and handed back to the window's thread as they come.
class TPictureModel : public QAbstractListModel {
public:
    enum ERole {
        AddressRole = Qt::UserRole + 1,
        PathRole,
        SavedRole,
        ReasonRole,
        // The picture's longer side in pixels; 0 while unknown.
        LongerSideRole,
        NameRole,
        ShownAddressRole,
        SkippedRole,
        WidthRole,
        HeightRole,
        BytesRole,
        FormatRole,
        EnlargedRole,
        RemovedRole,
        PageOrderRole,
        // The second line of the tile: size and bytes, or why it failed.
        FactsRole,
    };

    static constexpr int kThumbnailSide = 96;
    // A thumbnail with two lines of text below it.
    static constexpr QSize kCellSize{kThumbnailSide + 44, kThumbnailSide + 40};
    // Thumbnails kept at once (about 30 KB each); many more than a screen shows.
    static constexpr size_t kKeptThumbnails = 3000;

    explicit TPictureModel(QObject* parent = nullptr);
    ~TPictureModel() override;

    // shownAddress: the address the page showed when the full-size rule chose another.
    void Add(const TPictureReport& report, const std::string& shownAddress = {});
    // The page's listing order: each address as its picture starts.
    void Listed(const QString& address);
    void Clear();
    // Adds the reports waiting for their batch now.
    void AddWaiting();
    void MarkRemoved(int row);
    // Counts the runs shown: rows told of under an earlier one are not this run's.
    quint64 Generation() const { return generation_; }

    const TPictureItem& Item(int row) const { return items_[static_cast<size_t>(row)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // The files and addresses of these rows, as a drag or the clipboard carries them.
    QMimeData* FilesOf(const std::vector<int>& rows) const;

private:
    struct TDecodeJob {
        QString path;
        quint64 generation = 0;
        int row = 0;
    };
    struct TDecoded {
        QImage thumbnail;
        QSize size;
        QString format;
        qint64 bytes = -1;
    };

    TPictureItem ItemOf(const TPictureReport& report, const std::string& shownAddress);
    void Decode(int row);
    // On a decoder: decodes the oldest job and hands its thumbnail to the window's thread.
    void DecodeNext();
    void ThumbnailDecoded(quint64 generation, int row, const TDecoded& decoded);
    // Keeps the newest thumbnails only: a run of many thousand would hold too much memory.
    void Keep(int row);
    void Changed(int row);
    void EmitChanged();
    QVariant Decoration(const TPictureItem& item) const;
    QString ToolTip(const TPictureItem& item) const;

    std::vector<TPictureItem> items_;
    std::deque<std::pair<int, int>> kept_;  // rows with a thumbnail, oldest first, and stamps
    std::vector<TPictureItem> waiting_;  // reported, not yet in a batch
    QTimer batch_;
    // Rows whose data changed since the last signal: one signal per span, not per thumbnail.
    int changedFirst_ = -1;
    int changedLast_ = -1;
    QTimer changes_;
    // Listed addresses whose picture has not ended, and ended pictures not yet listed.
    QHash<QString, std::deque<int>> listedOrders_;
    QHash<QString, std::deque<int>> unlistedRows_;
    int listed_ = 0;
    int ended_ = 0;
    // Counts the runs shown: a thumbnail of an earlier run is dropped. Read by the decoders.
    std::atomic<quint64> generation_{0};
    int pending_ = 0;
    // Jobs go to the decoders and thumbnails come back under locks of our own, not only
    // through Qt's pool and event queue.
    std::mutex jobsMutex_;
    std::deque<TDecodeJob> jobs_;
    TQtUiHandover decoded_{*this};
    QThreadPool decoders_;
};
