#include "sync/syncfolderbackend.h"

#include "platform/localfilesystem.h"
#include "platform/trevalinuserdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

TrevalinError error(const QString &description)
{
    return TrevalinError { description };
}

bool existsOrIsLink(const QFileInfo &info)
{
    // A dangling link does not "exist", yet it occupies the name.
    return info.exists() || info.isSymLink();
}

} // namespace

SyncFolderBackend::SyncFolderBackend(std::shared_ptr<TrevalinUserDefaults> userDefaults,
    std::chrono::milliseconds checkInterval, std::chrono::milliseconds settleDelay, QObject *parent)
    : TrevalinSyncBackend(parent)
    , m_userDefaults(std::move(userDefaults))
{
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(settleDelay);
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(0);
    m_checkTimer.setInterval(checkInterval);

    // Sync services deliver files by renaming a temporary file over them, which
    // arrives as a burst of folder and file events: collect them, then look once.
    QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_settleTimer.start(); });
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settleTimer.start(); });
    QObject::connect(&m_settleTimer, &QTimer::timeout, this, [this] { checkForChanges(); });
    QObject::connect(&m_checkTimer, &QTimer::timeout, this, [this] { checkForChanges(); });
    QObject::connect(&m_flushTimer, &QTimer::timeout, this, [this] {
        const QStringList changed = flushKeyValues();
        if (!changed.isEmpty())
            Q_EMIT keyValuesChangedExternally(changed);
    });

    m_folder = configuredFolder();
    m_values = loadKeyValueFile().values;
    watchPaths();
    m_checkTimer.start();
}

SyncFolderBackend::~SyncFolderBackend()
{
    // Values set in this turn of the event loop still belong in the file.
    flushKeyValues();
}

QString SyncFolderBackend::folderDefaultsKey()
{
    return u"TrevalinSyncFolder"_s;
}

QString SyncFolderBackend::keyValueFileName()
{
    return u"TrevalinSync.json"_s;
}

std::optional<QString> SyncFolderBackend::containerRoot() const
{
    if (m_folder.isEmpty())
        return std::nullopt;
    // Checked on every call: a folder on a removable disk or a network share
    // comes and goes, and the engine's retries depend on noticing.
    const QFileInfo info(m_folder);
    if (!info.isDir() || !info.isWritable())
        return std::nullopt;
    return m_folder;
}

TrevalinResult<void> SyncFolderBackend::createDirectory(const QString &path)
{
    if (m_folder.isEmpty())
        return error(u"No sync folder is chosen."_s);
    const QString clean = QDir::cleanPath(path);
    const QString relative = QDir(m_folder).relativeFilePath(clean);
    if (relative == u".."_s || relative.startsWith(u"../"_s) || QDir::isAbsolutePath(relative))
        return error(u"“%1” lies outside the sync folder “%2”."_s.arg(clean, m_folder));

    // One level at a time, so a linked folder that leads elsewhere is refused
    // before anything is created behind it.
    QString current = m_folder;
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == u"."_s)
            continue;
        current += u'/' + part;
        const QFileInfo info(current);
        if (existsOrIsLink(info)) {
            if (TrevalinResult<void> inside = checkInside(current); !inside)
                return inside;
            if (!info.isDir())
                return error(u"“%1” in the sync folder is not a folder."_s.arg(current));
            continue;
        }
        if (!QDir().mkdir(current))
            return error(u"Could not create the folder “%1”."_s.arg(current));
    }
    watchPaths();
    return {};
}

bool SyncFolderBackend::fileExists(const QString &path) const
{
    rememberFile(path);
    return existsOrIsLink(QFileInfo(path));
}

void SyncFolderBackend::startDownloading(const QString &path)
{
    // A sync service delivers files on its own; there is nothing to ask for.
    Q_UNUSED(path)
}

TrevalinResult<QByteArray> SyncFolderBackend::coordinatedRead(const QString &path)
{
    if (TrevalinResult<void> inside = checkInside(path); !inside)
        return inside.error();
    const QFileInfo info(path);
    if (!info.exists())
        return error(u"“%1” does not exist."_s.arg(path));
    // Only regular files: reading a pipe or a device placed under our name would block or never end.
    if (!info.isFile())
        return error(u"“%1” is not a regular file and was not read."_s.arg(path));
    const QString tooLarge = u"“%1” is larger than %2 MiB and was not read."_s.arg(
        path, QString::number(maximumFileBytes / (1024 * 1024)));
    if (info.size() > maximumFileBytes)
        return error(tooLarge);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return error(u"Could not read “%1”: %2"_s.arg(path, file.errorString()));
    QByteArray bytes;
    bytes.reserve(info.size());
    constexpr qint64 chunk = 1024 * 1024;
    // The file may grow after the size check; the bound holds while reading too.
    while (true) {
        const QByteArray part = file.read(chunk);
        if (file.error() != QFileDevice::NoError)
            return error(u"Could not read “%1”: %2"_s.arg(path, file.errorString()));
        if (part.isEmpty())
            break;
        bytes += part;
        if (bytes.size() > maximumFileBytes)
            return error(tooLarge);
    }
    rememberFile(path);
    return bytes;
}

TrevalinResult<void> SyncFolderBackend::coordinatedWrite(const QString &path, const QByteArray &bytes)
{
    if (TrevalinResult<void> inside = checkInside(path); !inside)
        return inside;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return error(u"“%1” is not a regular file and was not replaced."_s.arg(path));
    LocalFileSystem fileSystem;
    if (TrevalinResult<void> written = fileSystem.writeFileAtomically(path, bytes); !written)
        return written;
    // Remember the file as written, so its change event is known as our own.
    rememberFile(path);
    return {};
}

void SyncFolderBackend::synchronizeKeyValues()
{
    const QStringList changed = checkKeyValues();
    if (!changed.isEmpty())
        Q_EMIT keyValuesChangedExternally(changed);
}

std::optional<QString> SyncFolderBackend::keyValueString(const QString &key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return std::nullopt;
    return *found;
}

void SyncFolderBackend::setKeyValueString(const QString &key, const QString &value)
{
    m_values.insert(key, value);
    m_unwritten.insert(key, value);
    // Written at the end of this turn (or at the next synchronize), so values
    // set together reach the file, and the other computers, in one write.
    m_flushTimer.start();
}

void SyncFolderBackend::syncFolderChanged()
{
    flushKeyValues();
    m_unwritten.clear();
    resetWatcher();
    m_files.clear();
    m_folder = configuredFolder();
    m_values = loadKeyValueFile().values;
    watchPaths();
    Q_EMIT accountChanged();
}

SyncFolderBackend::Stamp SyncFolderBackend::stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return Stamp { true, info.size(), info.lastModified(), info.metadataChangeTime() };
}

QString SyncFolderBackend::configuredFolder() const
{
    if (!m_userDefaults)
        return {};
    const QString folder = m_userDefaults->value(folderDefaultsKey()).toString().trimmed();
    // A relative path would depend on the working folder of the moment.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return {};
    return QDir::cleanPath(folder);
}

QString SyncFolderBackend::keyValuePath() const
{
    return m_folder + u'/' + keyValueFileName();
}

TrevalinResult<void> SyncFolderBackend::checkInside(const QString &path) const
{
    const QString root = m_folder.isEmpty() ? QString() : QFileInfo(m_folder).canonicalFilePath();
    if (root.isEmpty())
        return error(u"The sync folder is not available."_s);
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    const auto inside = [&](const QString &canonical) {
        return !canonical.isEmpty() && (canonical == root || canonical.startsWith(prefix));
    };
    const QString outside = u"“%1” leads outside the sync folder “%2” and was not used."_s.arg(path, m_folder);

    const QFileInfo info(path);
    if (!info.isAbsolute())
        return error(outside);
    if (existsOrIsLink(info))
        return inside(info.canonicalFilePath()) ? TrevalinResult<void>() : error(outside);
    return inside(QFileInfo(info.absolutePath()).canonicalFilePath()) ? TrevalinResult<void>() : error(outside);
}

SyncFolderBackend::KeyValueFile SyncFolderBackend::loadKeyValueFile() const
{
    KeyValueFile result;
    if (m_folder.isEmpty())
        return result;
    const QString path = keyValuePath();
    const QFileInfo info(path);
    if (!existsOrIsLink(info))
        return result;
    result.exists = true;
    result.damaged = true; // until it has been read whole and parsed
    if (!checkInside(path) || !info.isFile() || info.size() > maximumKeyValueFileBytes)
        return result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray bytes = file.read(maximumKeyValueFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maximumKeyValueFileBytes)
        return result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return result;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.value().isString())
            result.values.insert(it.key(), it.value().toString());
    }
    result.damaged = false;
    return result;
}

void SyncFolderBackend::rememberFile(const QString &path) const
{
    if (!checkInside(path))
        return;
    m_files.insert(path, stampOf(path));
    watchPaths();
}

QStringList SyncFolderBackend::flushKeyValues()
{
    if (m_unwritten.isEmpty() || !containerRoot())
        return {};
    const QString path = keyValuePath();
    KeyValueFile file = loadKeyValueFile();
    if (file.damaged) {
        // Never write over a file we cannot read: set it aside under an archive name.
        const QString archive = m_folder + u"/TrevalinSync.corrupt-%1-%2.json"_s.arg(
            QString::number(QDateTime::currentSecsSinceEpoch()),
            QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
        LocalFileSystem fileSystem;
        if (!fileSystem.moveItem(path, archive))
            return {};
        file = KeyValueFile {};
    }

    QHash<QString, QString> merged = file.values;
    for (auto it = m_unwritten.constBegin(); it != m_unwritten.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    QJsonObject object;
    for (auto it = merged.constBegin(); it != merged.constEnd(); ++it)
        object.insert(it.key(), it.value());
    LocalFileSystem fileSystem;
    if (!checkInside(path) || !fileSystem.writeFileAtomically(path, QJsonDocument(object).toJson()))
        return {}; // kept for the next attempt

    // Keys another computer changed since we last looked, and we did not just set.
    QStringList changed;
    QSet<QString> keys(file.values.keyBegin(), file.values.keyEnd());
    for (auto it = m_values.keyBegin(); it != m_values.keyEnd(); ++it)
        keys.insert(*it);
    for (const QString &key : std::as_const(keys)) {
        if (m_unwritten.contains(key))
            continue;
        if (m_values.contains(key) != file.values.contains(key) || m_values.value(key) != file.values.value(key))
            changed << key;
    }
    m_values = merged;
    m_unwritten.clear();
    watchPaths();
    return changed;
}

QStringList SyncFolderBackend::checkKeyValues()
{
    QStringList changed = flushKeyValues();
    // While our own values are not in the file yet, the file is not the truth;
    // and a folder that is away tells nothing about the values.
    if (!m_unwritten.isEmpty() || !containerRoot())
        return changed;
    const KeyValueFile file = loadKeyValueFile();
    if (file.damaged)
        return changed;
    QSet<QString> keys(file.values.keyBegin(), file.values.keyEnd());
    for (auto it = m_values.keyBegin(); it != m_values.keyEnd(); ++it)
        keys.insert(*it);
    for (const QString &key : std::as_const(keys)) {
        if (m_values.contains(key) != file.values.contains(key) || m_values.value(key) != file.values.value(key))
            changed << key;
    }
    m_values = file.values;
    changed.removeDuplicates();
    return changed;
}

void SyncFolderBackend::checkForChanges()
{
    watchPaths(); // a file replaced by a rename is no longer watched
    QStringList changed = checkKeyValues();

    bool filesChanged = false;
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        const Stamp now = stampOf(it.key());
        if (now != it.value()) {
            it.value() = now;
            filesChanged = true;
        }
    }
    // A remote file changed under us. The revision it belongs to may have come
    // before it or may still be on its way; either way the engine should look.
    if (filesChanged) {
        for (auto it = m_values.keyBegin(); it != m_values.keyEnd(); ++it)
            changed << *it;
        changed.removeDuplicates();
    }
    if (!changed.isEmpty())
        Q_EMIT keyValuesChangedExternally(changed);
}

void SyncFolderBackend::watchPaths() const
{
    if (m_folder.isEmpty())
        return;
    QStringList wanted;
    if (QFileInfo(m_folder).isDir())
        wanted << m_folder;
    if (QFileInfo::exists(keyValuePath()))
        wanted << keyValuePath();
    for (auto it = m_files.keyBegin(); it != m_files.keyEnd(); ++it) {
        const QFileInfo info(*it);
        if (QFileInfo(info.absolutePath()).isDir())
            wanted << info.absolutePath();
        if (info.exists())
            wanted << *it;
    }
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    QStringList missing;
    for (const QString &path : std::as_const(wanted)) {
        if (!watched.contains(path) && !missing.contains(path))
            missing << path;
    }
    if (!missing.isEmpty())
        m_watcher.addPaths(missing);
}

void SyncFolderBackend::resetWatcher()
{
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
}
