#include "platform/localfilesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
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

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

qint64 nanoseconds(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

bool LocalFileSystem::fileExists(const QString &path) const
{
    return QFileInfo::exists(path);
}

TrevalinResult<QByteArray> LocalFileSystem::readFile(const QString &path) const
{
    // A pipe or device under our name would block the read for good.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fileError(QStringLiteral("read"), path, QStringLiteral("not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileError(QStringLiteral("read"), path, file.errorString());
    // Spare room after the text lets a JSON parser that reads ahead in wide
    // blocks (simdjson wants 64 bytes) parse it where it is, instead of
    // copying a large history first.
    constexpr qint64 readAheadRoom = 64;
    QByteArray bytes;
    const qint64 expected = file.size();
    if (expected > 0 && expected < qint64(std::numeric_limits<int>::max())) {
        bytes.reserve(qsizetype(expected + readAheadRoom));
        bytes.resize(qsizetype(expected));
        const qint64 count = file.read(bytes.data(), expected);
        bytes.resize(qsizetype(std::max<qint64>(count, 0)));
    }
    // Whatever the size did not tell: a file that grew, or one without a size.
    bytes += file.readAll();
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
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fileError(QStringLiteral("write"), path, reason);
        }
        written += count;
    }
    // QSaveFile::commit() ignores errors of its last buffer flush and of the
    // sync (a full disk then commits a short file): flush and sync here first.
    errno = 0;
    if (!file.flush() || ::fdatasync(file.handle()) != 0) {
        const int error = errno;
        const QString reason = error != 0 ? systemReason(error) : file.errorString();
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

std::optional<TrevalinFileVersion> LocalFileSystem::fileVersion(const QString &path) const
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
#if defined(Q_OS_DARWIN)
    const struct timespec modified = status.st_mtimespec;
    const struct timespec changed = status.st_ctimespec;
#else
    const struct timespec modified = status.st_mtim;
    const struct timespec changed = status.st_ctim;
#endif
    return TrevalinFileVersion { quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
        nanoseconds(modified), nanoseconds(changed) };
}

TrevalinResult<void> LocalFileSystem::linkReplacing(const QString &from, const QString &to,
    const TrevalinFileVersion &expected)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // link() cannot replace a name, so the link is made under a fresh name
    // beside the target and renamed over it: the target always names a
    // whole file, the old one or the new one.
    QByteArray temporary;
    int error = EEXIST;
    for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
        temporary = target + ".link-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        // A symbolic link at `from` is followed, as reading it would be.
        error = ::linkat(AT_FDCWD, source.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW) == 0
            ? 0
            : errno;
    }
    if (error != 0)
        return fileError(QStringLiteral("link"), from, systemReason(error));
    // The temporary name holds on to one file now: check that it is the
    // expected one before it replaces anything.
    const std::optional<TrevalinFileVersion> linked = fileVersion(QFile::decodeName(temporary));
    if (!linked || !linked->sameContent(expected)) {
        ::unlink(temporary.constData());
        return fileError(QStringLiteral("link"), from, QStringLiteral("the file changed"));
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        error = errno;
        ::unlink(temporary.constData());
        return fileError(QStringLiteral("link"), from, systemReason(error));
    }
    // When both names already meant this file, rename() leaves the
    // temporary name in place.
    ::unlink(temporary.constData());
    return {};
}
