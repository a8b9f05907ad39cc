#pragma once

#include <QSortFilterProxyModel>
#include <QString>

class TPictureModel;
struct TPictureItem;

// Which of the run's pictures the grid shows, and in what order. Pictures whose size is not
// known yet (failed ones, those still decoding) pass the size test.
class TPictureFilter : public QSortFilterProxyModel {
public:
    enum class EOrder { Page, Size, Bytes, Name };

    explicit TPictureFilter(TPictureModel* source, QObject* parent = nullptr);

    void SetMinimumWidth(int pixels);
    void SetMinimumHeight(int pixels);
    // "jpg", "png", ...; kOtherFormats: any format not offered by name; empty: every format.
    void SetFormat(const QString& format);
    // Shown when the name or the address holds it, in any case.
    void SetText(const QString& text);
    void SetOrder(EOrder order);

    // The formats offered by name, in the order the type box lists them.
    static const QStringList& NamedFormats();
    static QString OtherFormats();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool Accepts(const TPictureItem& item) const;

    TPictureModel* source_;
    int minimumWidth_ = 0;
    int minimumHeight_ = 0;
    QString format_;
    QString text_;
    EOrder order_ = EOrder::Page;
};
