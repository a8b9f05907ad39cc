#pragma once

#include <QString>

// Moves a file to the desktop's trash, as the file manager does: the home trash below the
// data folder of the desktop, or the trash at the top of the file's own disk. Never deletes.
// Empty when moved; otherwise why not.
QString MoveToTrash(const QString& path);
