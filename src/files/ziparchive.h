#pragma once

#include "platform/trevalinerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <functional>

// Regular files read out of a zip archive held in memory, by their path
// inside it ("001 Read/Checkmarks.csv"). Nothing is written to disk, so an
// entry named "../x" is only a name. The archive comes from outside: reading
// stops once the files taken would exceed `byteLimit` unpacked, so a small
// archive that unpacks to gigabytes is refused instead of filling memory.
namespace ZipArchive {

inline constexpr qint64 defaultByteLimit = 256 * 1024 * 1024;

bool looksLikeZip(QByteArrayView bytes);

TrevalinResult<QHash<QString, QByteArray>> readFiles(QByteArrayView archive,
    const std::function<bool(const QString &path)> &wanted, qint64 byteLimit = defaultByteLimit);

} // namespace ZipArchive
