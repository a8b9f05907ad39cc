/*
 * Filters and sorts the picture model's rows for the grid. Each setter stores one criterion and
 * asks the proxy to filter again, or to sort and filter again for the order. filterAcceptsRow and
 * lessThan both read the source's items directly by row, through Accepts and the chosen order.
 */
#include "app/PictureFilter.h"

#include "app/PictureModel.h"

TPictureFilter::TPictureFilter(TPictureModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source)
{
    setSourceModel(source);
    // With a dynamic sort filter, rows added or changed in the source are filtered and placed as
    // they arrive.
    setDynamicSortFilter(true);
    // Sorting on column 0 turns sorting on, so lessThan orders the rows from the start.
    sort(0);
}

const QStringList& TPictureFilter::NamedFormats()
{
    static const QStringList formats = {
        QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("svg"), QStringLiteral("avif"),
        QStringLiteral("bmp"), QStringLiteral("ico")};
    return formats;
}

QString TPictureFilter::OtherFormats()
{
    return QStringLiteral("其他");
}

void TPictureFilter::SetMinimumWidth(int pixels)
{
    minimumWidth_ = pixels;
    // Only the filter runs again, since the sort order is unchanged.
    invalidateFilter();
}

void TPictureFilter::SetMinimumHeight(int pixels)
{
    minimumHeight_ = pixels;
    invalidateFilter();
}

void TPictureFilter::SetFormat(const QString& format)
{
    format_ = format;
    invalidateFilter();
}

void TPictureFilter::SetText(const QString& text)
{
    text_ = text.trimmed();
    invalidateFilter();
}

void TPictureFilter::SetOrder(EOrder order)
{
    order_ = order;
    // invalidate sorts again as well, because the order itself changed.
    invalidate();
}

bool TPictureFilter::Accepts(const TPictureItem& item) const
{
    // A width of 0 means the size is not known yet, and such a picture passes. With a minimum
    // width of 100, a picture 80 × 200 is hidden.
    if (item.width > 0 && (item.width < minimumWidth_ || item.height < minimumHeight_))
        return false;
    if (!format_.isEmpty()) {
        const bool named = NamedFormats().contains(item.format);
        // With the other choice, any named format is hidden, so "tiff" shows and "png" does not.
        // Any other choice needs an exact match.
        if (format_ == OtherFormats() ? named : item.format != format_)
            return false;
    }
    // The text is matched, ignoring case, against the name, the saved address and the page's
    // address.
    return text_.isEmpty() || item.name.contains(text_, Qt::CaseInsensitive)
           || item.address.contains(text_, Qt::CaseInsensitive)
           || item.shownAddress.contains(text_, Qt::CaseInsensitive);
}

bool TPictureFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    return Accepts(source_->Item(sourceRow));
}

bool TPictureFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Straight from the items: a sort of thousands of rows asks this often.
    const TPictureItem& a = source_->Item(left.row());
    const TPictureItem& b = source_->Item(right.row());
    switch (order_) {
    case EOrder::Size: {
        // The product is taken in 64 bits, so 50000 × 50000 does not overflow an int.
        const qint64 areaA = qint64(a.width) * a.height;
        const qint64 areaB = qint64(b.width) * b.height;
        if (areaA != areaB)
            return areaA > areaB;
        break;
    }
    case EOrder::Bytes:
        if (a.bytes != b.bytes)
            return a.bytes > b.bytes;
        break;
    case EOrder::Name:
        if (a.nameKey != b.nameKey)
            return a.nameKey < b.nameKey;
        break;
    case EOrder::Page:
        break;
    }
    // Page order settles ties and is the whole of the Page order.
    return a.pageOrder < b.pageOrder;
}
