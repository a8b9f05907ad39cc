/*
 * Paints each grid tile from the picture model's roles, in layers: selection fill and focus frame,
 * then the thumbnail centred in a square at the top of the padded cell, then the name line and the
 * facts line, and last the corner badge. sizeHint gives the model's fixed cell size for every
 * index, whatever the option or index.
 */
#include "app/PictureTileDelegate.h"

#include "app/PictureModel.h"

#include <QApplication>
#include <QPainter>
#include <QImage>

namespace {

constexpr int kPadding = 3;
constexpr int kMarkPadding = 2;
const QColor kFailedColour(200, 0, 0);
const QColor kMarkColour(0, 120, 215);

}  // namespace

// The one place the badge text is defined; paint measures this text to size the badge.
QString TPictureTileDelegate::EnlargedMark()
{
    return QStringLiteral("原图");
}

QSize TPictureTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return TPictureModel::kCellSize;
}

void TPictureTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    // The whole cell shows the selection, not only a strip behind a text.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect,
                          option.palette.brush(QPalette::Active, QPalette::Highlight));
    // The focus frame is drawn with the style of the view painting the tile, or the application's
    // style when the option names no widget.
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies only the base QStyleOption part (rect, state, palette) into the focus option.
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }

    // Opacity and pen changes below stay inside this tile; restore hands the painter back
    // unchanged for the next tile.
    painter->save();
    const QRect cell = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const int side = TPictureModel::kThumbnailSide;
    // The thumbnail square sits centred across the cell, flush with its top. With a 140-wide
    // option rect at x 0, the cell runs 3 to 136, its centre x is 69, so the square spans 21 to
    // 116 and starts at y 3.
    const QRect picture(cell.center().x() - side / 2, cell.top(), side, side);
    const bool removed = index.data(TPictureModel::RemovedRole).toBool();
    // A trashed picture's thumbnail is faded to 30%; opacity goes back to full before the text, so
    // the name and facts stay readable.
    if (removed)
        painter->setOpacity(0.3);
    const QImage thumbnail = index.data(Qt::DecorationRole).value<QImage>();
    // The thumbnail keeps its own size, capped at the square, and is centred in the square, so a
    // 96×60 picture gets blank bands above and below.
    QRect drawn(QPoint(0, 0), thumbnail.size().boundedTo({side, side}));
    drawn.moveCenter(picture.center());
    painter->drawImage(drawn, thumbnail);
    painter->setOpacity(1.0);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorRole textRole = selected ? QPalette::HighlightedText : QPalette::Text;
    const QFontMetrics metrics = option.fontMetrics;
    // The name line starts just under the square and spans the whole padded cell; middle elision
    // keeps both ends of a long name.
    QRect line(cell.left(), picture.bottom() + 1, cell.width(), metrics.height());
    painter->setPen(option.palette.color(QPalette::Active, textRole));
    painter->drawText(line, Qt::AlignHCenter,
                      metrics.elidedText(index.data(TPictureModel::NameRole).toString(),
                                         Qt::ElideMiddle, line.width()));
    line.translate(0, metrics.height());
    // Neither saved nor skipped means failed; its facts line turns red only when unselected, since
    // selected text must keep the highlight colour to read on the highlight fill.
    const bool failed = !index.data(TPictureModel::SavedRole).toBool()
                        && !index.data(TPictureModel::SkippedRole).toBool();
    if (failed && !selected)
        painter->setPen(kFailedColour);
    painter->drawText(line, Qt::AlignHCenter,
                      metrics.elidedText(index.data(TPictureModel::FactsRole).toString(),
                                         Qt::ElideRight, line.width()));

    if (index.data(TPictureModel::EnlargedRole).toBool() && !removed) {
        const QString mark = EnlargedMark();
        // The badge is the mark's text box widened by kMarkPadding on each side, with its
        // top-right corner on the square's, so it covers that corner of the thumbnail.
        QRect badge = metrics.boundingRect(mark).adjusted(-kMarkPadding, 0, kMarkPadding, 0);
        badge.moveTopRight(picture.topRight());
        painter->fillRect(badge, kMarkColour);
        painter->setPen(Qt::white);
        painter->drawText(badge, Qt::AlignCenter, mark);
    }
    painter->restore();
}
