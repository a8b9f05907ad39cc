/*
 * Passes engine bytes through DisplayText and reads its result as UTF-8.
 */
#include "app/DisplayString.h"

#include "display/DisplayText.h"

QString DisplayString(const std::string& bytes)
{
    const std::string shown = DisplayText(bytes);
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}
