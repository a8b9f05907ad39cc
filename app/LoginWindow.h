#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// Where the marketplace's login is kept between runs: a web profile folder in the user's
// data folder (~/.local/share/Imgarner/login), read by the render helper for item pages.
QString LoginProfileFolder();

// True where the window has the web engine to show the login page.
bool LoginWindowAvailable();

// Opens the login page in a window of its own (objectName "loginWindow", its view
// "loginView") over the persistent profile in folder; it is deleted when closed. Null where
// no web engine is.
QWidget* OpenLoginWindow(QWidget* parent, const QString& folder, const QUrl& page);
