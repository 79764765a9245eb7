#pragma once

#include "platform/trevalinfilesystem.h"

// The real file system: QSaveFile for atomic writes, then fsync of the folder.
class LocalFileSystem final : public TrevalinFileSystem
{
public:
    bool fileExists(const QString &path) const override;
    TrevalinResult<QByteArray> readFile(const QString &path) const override;
    TrevalinResult<void> writeFileAtomically(const QString &path, const QByteArray &bytes) override;
    TrevalinResult<void> moveItem(const QString &from, const QString &to) override;
    TrevalinResult<void> createDirectory(const QString &path) override;
    std::optional<TrevalinFileVersion> fileVersion(const QString &path) const override;
    TrevalinResult<void> linkReplacing(const QString &from, const QString &to,
        const TrevalinFileVersion &expected) override;
};
