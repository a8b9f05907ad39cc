#pragma once

#include "app/QtUiHandover.h"
#include "engine/run/RunWindow.h"

#include <QAbstractListModel>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

// The pictures of the current run, in the order they ended. Thumbnails are decoded on a pool
// of their own, at their small size, and handed back to the window's thread as they come.
class TPictureModel : public QAbstractListModel {
public:
    enum ERole {
        AddressRole = Qt::UserRole + 1,
        PathRole,
        SavedRole,
        ReasonRole,
        // The picture's longer side in pixels; 0 while unknown.
        LongerSideRole,
    };

    static constexpr int kThumbnailSide = 96;
    // A thumbnail with one line of text below it.
    static constexpr QSize kCellSize{kThumbnailSide + 20, kThumbnailSide + 24};

    explicit TPictureModel(QObject* parent = nullptr);
    ~TPictureModel() override;

    void Add(const TPictureReport& report);
    void Clear();
    // Waits until every queued thumbnail has been decoded and handed over.
    bool WaitForThumbnails(int limitMs);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct TItem {
        QString address;
        QString path;
        bool saved = false;
        QString reason;
        QSize size;        // of the picture, once read
        QPixmap thumbnail;
        bool read = false;  // the decode has come back, with or without a picture
    };

    struct TDecodeJob {
        QString path;
        quint64 generation = 0;
        int row = 0;
    };

    void Decode(int row);
    // On a decoder: decodes the oldest job and hands its thumbnail to the window's thread.
    void DecodeNext();
    void ThumbnailDecoded(quint64 generation, int row, const QImage& thumbnail,
                          const QSize& size);
    QVariant Decoration(const TItem& item) const;
    QString ToolTip(const TItem& item) const;

    std::vector<TItem> items_;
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
