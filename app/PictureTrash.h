#pragma once

#include "platform/Result.h"

#include <QString>

// Moves a file to the desktop's trash, as the file manager does: the home trash below the
// data folder of the desktop, or the trash at the top of the file's own disk. Never deletes.
// Success, or why the file could not be moved.
TResult<void, QString> MoveToTrash(const QString& path);
