#include "app/PictureTrash.h"

#include <QFile>
#include <QFileInfo>

QString MoveToTrash(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QStringLiteral("文件不存在");
    QFile file(path);
    if (!file.moveToTrash())
        return file.errorString().isEmpty() ? QStringLiteral("无法移到回收站")
                                            : file.errorString();
    return QString();
}
