/*
 * Remembers the chosen data file as absolute UTF-8 path bytes and reads them back, rejecting empty
 * or relative text so a stored path is never resolved against the current folder.
 */
#include "platform/chosendatafile.h"

#include <QDir>
#include <QFileInfo>

QByteArray encodeChosenDataFile(const QString &path)
{
    return QFileInfo(path).absoluteFilePath().toUtf8();
}

std::optional<QString> decodeChosenDataFile(const QByteArray &stored)
{
    const QString path = QString::fromUtf8(stored);
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    return QDir::cleanPath(path);
}

bool dataFileFolderExists(const QString &path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).isDir();
}
