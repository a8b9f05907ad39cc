#include "app/PictureTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

TResult<void, QString> MoveToTrash(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return Unexpected(QStringLiteral("文件不存在"));
    // The home trash is made inside the data folder, which a new account may not have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile file(path);
    if (!file.moveToTrash())
        return Unexpected(file.errorString().isEmpty() ? QStringLiteral("无法移到回收站")
                                                       : file.errorString());
    return {};
}
