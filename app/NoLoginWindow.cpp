/*
 * Reports that no login window exists, and opening one always returns null.
 */
#include "app/LoginWindow.h"

bool LoginWindowAvailable()
{
    return false;
}

QWidget* OpenLoginWindow(QWidget*, const QString&, const QUrl&)
{
    return nullptr;
}
