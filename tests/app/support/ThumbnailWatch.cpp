/*
 * Keeps, for each row of a picture model, whether a change was signalled for that row after its
 * decode came back. A test can then wait until every saved row has been signalled. Rows already
 * read when the watch is built count at once. dataChanged marks the read rows in the reported
 * range, and a model reset forgets every mark.
 */
#include "ThumbnailWatch.h"

#include "app/PictureModel.h"

#include <QTest>

#include <algorithm>

TThumbnailWatch::TThumbnailWatch(const TPictureModel& model) : model_(model)
{
    Told(0, model_.rowCount() - 1);
    changed_ = QObject::connect(&model_, &QAbstractItemModel::dataChanged,
                                [this](const QModelIndex& first, const QModelIndex& last) {
                                    Told(first.row(), last.row());
                                });
    reset_ = QObject::connect(&model_, &QAbstractItemModel::modelReset,
                              [this] { told_.clear(); });
}

TThumbnailWatch::~TThumbnailWatch()
{
    QObject::disconnect(changed_);
    QObject::disconnect(reset_);
}

void TThumbnailWatch::Told(int first, int last)
{
    // Ranges past the last row are clipped; on an empty model last becomes -1 and nothing is
    // marked.
    last = std::min(last, model_.rowCount() - 1);
    if (last >= static_cast<int>(told_.size()))
        told_.resize(static_cast<size_t>(last) + 1, false);
    // A change told before the decode came back says nothing of the thumbnail.
    for (int row = std::max(first, 0); row <= last; ++row)
        if (model_.Item(row).read)
            told_[static_cast<size_t>(row)] = true;
}

bool TThumbnailWatch::AllShown(int rows) const
{
    if (model_.rowCount() != rows)
        return false;
    for (int row = 0; row < rows; ++row) {
        const bool told = row < static_cast<int>(told_.size()) && told_[static_cast<size_t>(row)];
        // Rows that were not saved need no thumbnail and never hold the wait back.
        if (model_.Item(row).saved && !told)
            return false;
    }
    return true;
}

bool TThumbnailWatch::ServeUntilShown(int rows, int limitMs) const
{
    return QTest::qWaitFor([&] { return AllShown(rows); }, limitMs);
}
