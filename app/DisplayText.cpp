/*
 * Decodes bytes as UTF-8 when they are valid throughout, otherwise as GB18030, and as Latin-1 when
 * Qt has no GB18030 decoder.
 */
#include "DisplayText.h"

#include <QByteArrayView>
#include <QStringDecoder>

QString DisplayText(const std::string& bytes)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Stateless: each call decodes the whole input on its own, and hasError reports this input
    // only.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
    if (!gb18030.isValid())
        return QString::fromLatin1(view);
    return gb18030.decode(view);
}
