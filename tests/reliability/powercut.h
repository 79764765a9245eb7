#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// What a power cut leaves of a folder tree, replayed from a trace of the
// system calls of the process that wrote it (strace -f -y -xx). The disk keeps
// only what was flushed: a file's bytes as of its last fsync() or
// fdatasync(), a folder's names as of its last fsync(). So a name made in a
// folder (a file, a folder, a rename, a link) survives only once that folder
// was flushed after it, and a new folder's files hang from a name that
// survives only once its parent was flushed.
namespace PowerCut {

// One argument as strace prints it: a string's bytes, a descriptor's path,
// or the text as it stands (flags, numbers).
struct Argument
{
    QByteArray text;
    QByteArray bytes;            // a quoted string, decoded
    std::optional<QString> path; // a descriptor's or AT_FDCWD's path
    qint64 number() const { return text.toLongLong(); }
};

// A call that completed, in the order calls completed.
struct SystemCall
{
    QString name;
    QList<Argument> arguments;
    qint64 result = -1;
    std::optional<QString> resultPath; // of a descriptor returned
};

// The calls of a trace; a call another thread interrupted ("<unfinished ...>"
// and "<... resumed>") is one call, placed where it completed.
QList<SystemCall> readTrace(const QByteArray &log);

class Disk
{
public:
    // The tree under `root` as it stands now, all of it taken as on disk.
    // Relative names of calls without a folder descriptor resolve against `workingFolder`.
    Disk(const QString &root, const QString &workingFolder);

    void apply(const SystemCall &call);
    // Counts the flushes that changed what a power cut would leave.
    quint64 flushes() const { return m_flushes; }
    // Replaces the tree under the root with what a power cut now would leave.
    bool materialize(QString *error) const;
    // A file's bytes as the process sees them now; nothing when there is no such file.
    std::optional<QByteArray> bytesOf(const QString &path) const;
    // Files the process flushed that a power cut now would take from under
    // their current name, because a folder on the way was not flushed since
    // the name was made there.
    QStringList flushedButNotReachable() const;

private:
    struct Node
    {
        bool folder = false;
        int inode = 0;
        friend bool operator==(const Node &, const Node &) = default;
    };
    struct Open
    {
        QString path;
        qint64 offset = 0;
        bool append = false;
    };

    bool inside(const QString &path) const;
    QString resolve(const Argument &folder, const Argument &name) const;
    QString resolve(const Argument &name) const;
    QMap<QString, Node> namesIn(const QString &folder) const;
    void writeAt(const QString &path, qint64 offset, const QByteArray &bytes);
    void makeName(const QString &path, Node node);
    void removeName(const QString &path);
    void moveName(const QString &from, const QString &to);
    void flush(const QString &path);

    QString m_root;
    QString m_workingFolder;
    int m_rootInode = 0;
    int m_nextInode = 1;
    quint64 m_flushes = 0;
    QMap<QString, Node> m_names;                    // every name under the root, as the process sees it
    QHash<int, QByteArray> m_bytes;                 // by inode, as the process sees it
    QHash<int, QByteArray> m_flushedBytes;          // by inode, as of its last flush
    QHash<int, QMap<QString, Node>> m_flushedNames; // by folder inode, as of its last flush
    QHash<qint64, Open> m_open;                     // by descriptor
};

} // namespace PowerCut
