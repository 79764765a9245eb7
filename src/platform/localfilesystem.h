#pragma once

#include "platform/trevalinfilesystem.h"

// The real file system. Each file is reached through its folder's descriptor
// (ConfinedFolder): the folder's path may hold links, the file's own name is
// never followed, so a name swapped for a link cannot redirect a write.
class LocalFileSystem final : public TrevalinFileSystem
{
public:
    bool fileExists(const QString &path) const override;
    TrevalinEntryKind entryKind(const QString &path) const override;
    TrevalinResult<QByteArray> readFile(const QString &path) const override;
    TrevalinResult<void> writeFileAtomically(const QString &path, const QByteArray &bytes) override;
    TrevalinResult<void>
    streamFileAtomically(const QString &path, const TrevalinFileProducer &produce) override;
    TrevalinResult<void> moveItem(const QString &from, const QString &to) override;
    TrevalinResult<void> createDirectory(const QString &path) override;
    std::optional<TrevalinFileVersion> fileVersion(const QString &path) const override;
    TrevalinResult<void>
    linkReplacing(const QString &from, const QString &to, const TrevalinFileVersion &expected) override;
    int removeLeftoversOfSaves(const QString &path) override;
};
