#pragma once

#include "engine/run/RunWindow.h"

#include <QSortFilterProxyModel>
#include <QWidget>

class QLabel;
class QListView;
class QModelIndex;
class QSpinBox;
class TPictureModel;

// Hides saved pictures whose longer side is below a size; failed pictures and pictures not
// yet measured stay.
class TSmallPictureFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetMinimumSide(int pixels);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int minimumSide_ = 0;
};

// The run's pictures as a grid of thumbnails, with a box that hides small ones. Enter or a
// double-click opens a picture; its menu opens the picture's folder or copies its address.
class TPictureView : public QWidget {
public:
    explicit TPictureView(QWidget* parent = nullptr);

    void Add(const TPictureReport& report);
    void Clear();

    TPictureModel* Model() const { return model_; }
    QSortFilterProxyModel* Shown() const { return filter_; }
    QListView* Grid() const { return grid_; }
    QSpinBox* SizeBox() const { return sizeBox_; }

    static QString OpenFolderText();
    static QString CopyAddressText();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Open(const QModelIndex& shown);
    void UpdateCount();

    TPictureModel* model_;
    TSmallPictureFilter* filter_;
    QListView* grid_;
    QSpinBox* sizeBox_;
    QLabel* count_;
};
