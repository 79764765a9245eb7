#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"
#include "platform/trevalinerror.h"
#include "platform/trevalinfilesystem.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// Loading that moves an unreadable file aside and restores its backup, and
// writing that keeps the last readable version as a backup. A file that
// cannot be read is never deleted or overwritten.

enum class TrevalinRecoveryOutcome { loaded, recovered, quarantined, missing };

// `value` is set for loaded and recovered; `archivedPath` (the archive's path)
// for recovered and quarantined.
template <typename T> struct TrevalinRecoveryLoad
{
    TrevalinRecoveryOutcome outcome;
    std::optional<T> value;
    QString archivedPath;
};

TrevalinResult<TrevalinRecoveryLoad<TrevalinConfig>>
loadConfigurationWithRecovery(const QString &path, TrevalinFileSystem &fileSystem);
TrevalinResult<TrevalinRecoveryLoad<TrevalinDocument>>
loadDocumentWithRecovery(const QString &path, TrevalinFileSystem &fileSystem);

// Moves the file to "<name>.corrupt-<unix seconds>-<uuid>.<extension>" beside
// it and returns that path.
TrevalinResult<QString> archiveUnreadableFile(const QString &path, TrevalinFileSystem &fileSystem);
// The same with the time and the identifiers given, so tests can force a
// name that is already taken.
TrevalinResult<QString> archiveUnreadableFile(const QString &path, TrevalinFileSystem &fileSystem,
    qint64 unixSeconds, const std::function<QUuid()> &makeIdentifier);

// Write `text`, a complete file of its kind as the renderers produce it, to
// `path`, keeping the last readable version as the backup and archiving an
// unreadable one. A file that this process wrote or loaded last and that has
// not changed since (TrevalinFileVersion) becomes the backup by a hard link,
// without being read and parsed again; any other file is read and parsed
// first, and copied where hard links are not available.
TrevalinResult<void>
writeDataFileSafely(const QByteArray &text, const QString &path, TrevalinFileSystem &fileSystem);
TrevalinResult<void>
writeConfigurationFileSafely(const QByteArray &text, const QString &path, TrevalinFileSystem &fileSystem);
// The same for a data file whose bytes `produce` hands over in pieces
// (streamFileAtomically), so it is never held whole in memory.
TrevalinResult<void>
writeDataFileSafely(const TrevalinFileProducer &produce, const QString &path, TrevalinFileSystem &fileSystem);

// The backup beside a file: its path with ".backup" appended.
QString backupPath(const QString &path);
