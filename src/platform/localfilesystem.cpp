#include "platform/localfilesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

TrevalinError fileError(const QString &action, const QString &path, const QString &reason)
{
    return TrevalinError { QStringLiteral("Could not %1 “%2”: %3").arg(action, path, reason) };
}

// A rename is only durable once the folder holding it is flushed too.
void syncFolder(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

bool LocalFileSystem::fileExists(const QString &path) const
{
    return QFileInfo::exists(path);
}

TrevalinResult<QByteArray> LocalFileSystem::readFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileError(QStringLiteral("read"), path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fileError(QStringLiteral("read"), path, file.errorString());
    return bytes;
}

TrevalinResult<void> LocalFileSystem::writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // A save file that is not committed leaves the target untouched.
    if (!file.open(QIODevice::WriteOnly))
        return fileError(QStringLiteral("write"), path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fileError(QStringLiteral("write"), path, reason);
    }
    if (!file.commit())
        return fileError(QStringLiteral("write"), path, file.errorString());
    syncFolder(QFileInfo(path).absolutePath());
    return {};
}

TrevalinResult<void> LocalFileSystem::moveItem(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to))
        return fileError(QStringLiteral("move"), from, QStringLiteral("“%1” already exists").arg(to));
    QFile file(from);
    if (!file.rename(to))
        return fileError(QStringLiteral("move"), from, file.errorString());
    syncFolder(QFileInfo(to).absolutePath());
    return {};
}

TrevalinResult<void> LocalFileSystem::createDirectory(const QString &path)
{
    if (QFileInfo(path).isDir())
        return {};
    if (!QDir().mkpath(path))
        return fileError(QStringLiteral("create the folder"), path, QStringLiteral("permission denied or not a folder"));
    return {};
}
