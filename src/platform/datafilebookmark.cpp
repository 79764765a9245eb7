/*
 * Keeps a chosen data file as its absolute path in UTF-8, and resolves such data back only when it
 * holds a non-empty absolute path, cleaned.
 */
#include "platform/datafilebookmark.h"

#include <QDir>
#include <QFileInfo>

QByteArray createDataFileBookmark(const QString &path)
{
    return QFileInfo(path).absoluteFilePath().toUtf8();
}

std::optional<QString> resolveDataFileBookmarkData(const QByteArray &bookmark)
{
    const QString path = QString::fromUtf8(bookmark);
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    return QDir::cleanPath(path);
}

bool startDataFileAccess(const QString &path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).isDir();
}
