#include "app/LoginWindow.h"

#include <QStandardPaths>

QString LoginProfileFolder()
{
    // The program's own name in the folder, whatever the executable is called.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Imgarner/login");
}
