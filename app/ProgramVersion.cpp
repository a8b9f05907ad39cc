/*
 * Returns the version the build defines, as a QString.
 */
#include "app/ProgramVersion.h"

QString ProgramVersion()
{
    return QStringLiteral(IMGARNER_VERSION);
}
