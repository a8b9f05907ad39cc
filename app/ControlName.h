#pragma once

#include <QString>

// Gives a control the name tests and scripts find it by and the name a screen reader says.
template <typename TControl>
TControl* Name(TControl* control, const char* name, const QString& spokenName)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setAccessibleName(spokenName);
    return control;
}
