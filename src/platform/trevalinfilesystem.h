#pragma once

#include "platform/trevalinerror.h"

#include <QByteArray>
#include <QString>

// All file access of the store, the codecs' safe writers and the sync engine
// goes through this interface, so tests can make any single operation fail.
class TrevalinFileSystem
{
public:
    virtual ~TrevalinFileSystem() = default;

    virtual bool fileExists(const QString &path) const = 0;
    virtual TrevalinResult<QByteArray> readFile(const QString &path) const = 0;
    // Temporary file in the same folder, flushed to disk, renamed over the
    // target, then the folder itself flushed.
    virtual TrevalinResult<void> writeFileAtomically(const QString &path, const QByteArray &bytes) = 0;
    // Moves a file; fails when the destination exists.
    virtual TrevalinResult<void> moveItem(const QString &from, const QString &to) = 0;
    // Creates the folder with every missing intermediate folder.
    virtual TrevalinResult<void> createDirectory(const QString &path) = 0;
};
