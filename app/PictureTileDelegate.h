#pragma once

#include <QStyledItemDelegate>

// Draws a tile: the thumbnail, the picture's name, and below it the size and bytes or why it
// failed; a mark in the corner when the saved picture is larger than the one the page showed.
class TPictureTileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The corner mark of a picture saved larger than the page showed it.
    static QString EnlargedMark();
};
