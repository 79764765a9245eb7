/*
 * Times the cheapest durable replacement of floor.md in a folder with raw POSIX calls: write
 * floor.md.tmp, fsync it, rename it over floor.md, then fsync the folder.
 */
#include "durablefloor.h"

#include "samples.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

double durableFloorWrite(const QString &folder, const QByteArray &bytes)
{
    const QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/floor.md.tmp"));
    const QByteArray target = QFile::encodeName(folder + QStringLiteral("/floor.md"));
    const QByteArray folderName = QFile::encodeName(folder);
    ::unlink(temporary.constData());

    const auto start = std::chrono::steady_clock::now();
    const int file = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0)
        return -1;
    qsizetype written = 0;
    // write may accept fewer bytes than asked, so the loop resumes at the offset reached; zero or
    // an error returns -1.
    while (written < bytes.size()) {
        const ssize_t count = ::write(file, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (count <= 0) {
            ::close(file);
            return -1;
        }
        written += count;
    }
    if (::fsync(file) != 0 || ::close(file) != 0)
        return -1;
    if (::rename(temporary.constData(), target.constData()) != 0)
        return -1;
    const int directory = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return -1;
    const bool synced = ::fsync(directory) == 0;
    ::close(directory);
    const double elapsed = millisecondsSince(start);
    return synced ? elapsed : -1;
}
