/*
 * Rebuilds what a power cut would leave of a folder, working from an strace log of the process
 * that wrote to it. readTrace turns the log into SystemCall records: it joins calls that strace
 * split around other threads, decodes hex-escaped strings and attaches the paths printed in angle
 * brackets. Disk starts from a snapshot of the real folder, all of it counted as flushed. apply()
 * then replays each call in trace order on two views: the current names and bytes, and what the
 * last fsync of each file or folder fixed. materialize() writes back only the flushed view.
 */
#include "powercut.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace PowerCut {

namespace {

// "\x2f\x74..." as strace -xx prints every string and path.
QByteArray decoded(QByteArrayView text)
{
    // Each escaped byte takes four characters, hence the reserve. A backslash that is not followed
    // by x and two more characters is copied as it is.
    QByteArray bytes;
    bytes.reserve(text.size() / 4);
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text.at(index) == '\\' && index + 3 < text.size() && text.at(index + 1) == 'x') {
            bytes.append(char(text.sliced(index + 2, 2).toByteArray().toInt(nullptr, 16)));
            index += 3;
        } else {
            bytes.append(text.at(index));
        }
    }
    return bytes;
}

// Recognises a quoted string, whose bytes are decoded, and a descriptor such as 3</r/a>, whose
// path goes into path while the part before '<' stays in text. Anything else keeps only its
// trimmed text.
Argument argumentOf(QByteArrayView text)
{
    Argument argument;
    argument.text = text.trimmed().toByteArray();
    const QByteArray &raw = argument.text;
    if (raw.startsWith('"')) {
        // lastIndexOf leaves out anything after the closing quote, such as the ... that strace
        // adds to a cut string. For an empty string or a lone quote, the length is clamped to 0.
        const qsizetype end = raw.lastIndexOf('"');
        argument.bytes = decoded(QByteArrayView(raw).sliced(1, std::max<qsizetype>(0, end - 1)));
    } else if (const qsizetype open = raw.indexOf('<'); open > 0 && raw.endsWith('>')) {
        argument.path
            = QFile::decodeName(decoded(QByteArrayView(raw).sliced(open + 1, raw.size() - open - 2)));
        argument.text = raw.left(open);
    }
    return argument;
}

QList<Argument> argumentsOf(QByteArrayView text)
{
    QList<Argument> arguments;
    // Commas split arguments only outside quotes and outside <>, {} and [] nesting, so flag sets,
    // structs and arrays each stay one argument.
    int depth = 0;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char c = text.at(index);
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '<' || c == '{' || c == '[')
            ++depth;
        else if (c == '>' || c == '}' || c == ']')
            --depth;
        else if (c == ',' && depth == 0) {
            arguments.append(argumentOf(text.sliced(start, index - start)));
            start = index + 1;
        }
    }
    if (start < text.size())
        arguments.append(argumentOf(text.sliced(start)));
    return arguments;
}

} // namespace

QList<SystemCall> readTrace(const QByteArray &log)
{
    // Matches thread id, call name, arguments, '=' and a numeric result, then an optional <path>
    // after the result and any trailing text such as an error name. Lines with a result of ?, or
    // with no result at all, do not match and are skipped.
    static const QRegularExpression line(
        QStringLiteral("^(\\d+)\\s+(\\w+)\\((.*)\\)\\s+=\\s+(-?\\d+)(?:<([^>]*)>)?(?:\\s.*)?$"));
    static const QRegularExpression resumed(QStringLiteral("^(\\d+)\\s+<\\.\\.\\. \\w+ resumed>(.*)$"));
    QHash<QString, QString> unfinished; // by thread
    QList<SystemCall> calls;
    for (const QByteArray &raw : log.split('\n')) {
        QString text = QString::fromLatin1(raw);
        // A call interrupted by another thread is kept by its thread id, minus its 17-character "
        // <unfinished ...>" tail. The remainder of the resumed line is then appended to it.
        if (text.endsWith(QStringLiteral(" <unfinished ...>"))) {
            unfinished.insert(text.section(u' ', 0, 0), text.chopped(17));
            continue;
        }
        if (const QRegularExpressionMatch rest = resumed.match(text); rest.hasMatch())
            text = unfinished.take(rest.captured(1)) + rest.captured(2);
        const QRegularExpressionMatch call = line.match(text);
        if (!call.hasMatch())
            continue;
        SystemCall parsed;
        parsed.name = call.captured(2);
        parsed.arguments = argumentsOf(call.captured(3).toLatin1());
        parsed.result = call.captured(4).toLongLong();
        if (call.hasCaptured(5) && !call.captured(5).isEmpty())
            parsed.resultPath = QFile::decodeName(decoded(call.captured(5).toLatin1()));
        calls.append(std::move(parsed));
    }
    return calls;
}

Disk::Disk(const QString &root, const QString &workingFolder)
    : m_root(QDir::cleanPath(root)), m_workingFolder(QDir::cleanPath(workingFolder))
{
    // Real inode numbers are mapped to small numbers handed out from m_nextInode, so two names of
    // one file share a node. A path that lstat cannot read gets a number of its own.
    QHash<quint64, int> inodes; // files linked twice keep one inode
    const auto inodeOf = [&](const QString &path) {
        struct stat status
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            return m_nextInode++;
        const auto found = inodes.constFind(quint64(status.st_ino));
        if (found != inodes.cend())
            return *found;
        return inodes[quint64(status.st_ino)] = m_nextInode++;
    };
    m_rootInode = inodeOf(m_root);
    m_names.insert(m_root, Node { true, m_rootInode });
    QDirIterator it(m_root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const Node node { it.fileInfo().isDir(), inodeOf(path) };
        m_names.insert(path, node);
        // The snapshot counts as already on disk, so each file's current and flushed bytes start
        // equal.
        if (!node.folder) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                m_bytes[node.inode] = m_flushedBytes[node.inode] = file.readAll();
        }
    }
    // In the same way, each folder's direct names start as flushed.
    for (auto name = m_names.cbegin(); name != m_names.cend(); ++name) {
        if (name->folder)
            m_flushedNames[name->inode] = namesIn(name.key());
    }
}

bool Disk::inside(const QString &path) const
{
    return path == m_root || path.startsWith(m_root + u'/');
}

QString Disk::resolve(const Argument &folder, const Argument &name) const
{
    const QString relative = QFile::decodeName(name.bytes);
    // An absolute name ignores the folder. A relative one is resolved against the folder
    // argument's printed path or, when it has none, against the working folder.
    if (relative.startsWith(u'/'))
        return QDir::cleanPath(relative);
    return QDir::cleanPath(folder.path.value_or(m_workingFolder) + u'/' + relative);
}

QString Disk::resolve(const Argument &name) const
{
    return resolve(Argument {}, name);
}

QMap<QString, Disk::Node> Disk::namesIn(const QString &folder) const
{
    QMap<QString, Node> names;
    const QString prefix = folder + u'/';
    // Keys with the prefix sit together from lowerBound on. Only direct children are kept: for /r,
    // /r/a becomes a and /r/a/b is skipped.
    for (auto it = m_names.lowerBound(prefix); it != m_names.cend() && it.key().startsWith(prefix); ++it) {
        if (!it.key().mid(prefix.size()).contains(u'/'))
            names.insert(it.key().mid(prefix.size()), *it);
    }
    return names;
}

void Disk::writeAt(const QString &path, qint64 offset, const QByteArray &bytes)
{
    const auto node = m_names.constFind(path);
    if (node == m_names.cend() || node->folder)
        return;
    QByteArray &content = m_bytes[node->inode];
    // Writing past the end zero-fills the gap; unknown paths and folders are ignored.
    if (content.size() < offset + bytes.size())
        content.resize(offset + bytes.size(), '\0');
    std::copy(bytes.cbegin(), bytes.cend(), content.begin() + offset);
}

void Disk::makeName(const QString &path, Node node)
{
    if (inside(path) && path != m_root)
        m_names.insert(path, node);
}

void Disk::removeName(const QString &path)
{
    const QString prefix = path + u'/';
    for (auto it = m_names.lowerBound(path);
         it != m_names.end() && (it.key() == path || it.key().startsWith(prefix));)
        it = m_names.erase(it);
}

void Disk::moveName(const QString &from, const QString &to)
{
    const auto source = m_names.constFind(from);
    if (source == m_names.cend())
        return;
    // Names are collected under the new prefix before the source and any existing target are
    // removed, as rename replaces its target. Nodes keep their inodes, so the bytes follow the
    // name.
    QList<std::pair<QString, Node>> moved;
    const QString prefix = from + u'/';
    for (auto it = m_names.lowerBound(from);
         it != m_names.cend() && (it.key() == from || it.key().startsWith(prefix)); ++it)
        moved.append({ to + it.key().mid(from.size()), *it });
    removeName(from);
    removeName(to);
    for (const auto &[path, node] : std::as_const(moved))
        makeName(path, node);
}

void Disk::flush(const QString &path)
{
    const auto node = m_names.constFind(path);
    if (node == m_names.cend())
        return;
    if (node->folder) {
        // A folder flush fixes its direct names and a file flush fixes its current bytes.
        // m_flushes counts only flushes that changed the flushed view, so an fsync with nothing
        // new adds nothing.
        QMap<QString, Node> names = namesIn(path);
        if (m_flushedNames.value(node->inode) != names)
            ++m_flushes;
        m_flushedNames[node->inode] = std::move(names);
    } else {
        const QByteArray &bytes = m_bytes[node->inode];
        const auto flushed = m_flushedBytes.constFind(node->inode);
        if (flushed == m_flushedBytes.cend() || *flushed != bytes)
            ++m_flushes;
        m_flushedBytes[node->inode] = bytes;
    }
}

void Disk::apply(const SystemCall &call)
{
    const QString &name = call.name;
    const QList<Argument> &arguments = call.arguments;
    if (call.result < 0)
        return;
    if (name == u"openat" || name == u"open" || name == u"creat") {
        const qint64 descriptor = call.result;
        // A new descriptor may reuse a number whose close was not applied, so any old entry for
        // that number is dropped.
        m_open.remove(descriptor);
        if (!call.resultPath || !inside(*call.resultPath))
            return;
        const QString path = QDir::cleanPath(*call.resultPath);
        // creat means create and truncate. openat carries its flags in the third argument, after
        // the folder and the name; open carries them in the second.
        const QByteArray flags = name == u"creat" ? QByteArray("O_CREAT|O_TRUNC")
            : name == u"openat"
            ? arguments.value(2).text
            : arguments.value(1).text;
        if (!m_names.contains(path)) {
            // Opened without O_CREAT, it was there: another thread made it,
            // and that call's line comes later in the trace than this one.
            if (flags.contains("O_DIRECTORY"))
                return;
            makeName(path, Node { false, m_nextInode++ });
        }
        const Node node = m_names.value(path);
        // O_TRUNC empties only the current bytes; the flushed bytes stay until the next fsync.
        if (!node.folder && flags.contains("O_TRUNC"))
            m_bytes[node.inode].clear();
        m_open.insert(descriptor, Open { path, 0, flags.contains("O_APPEND") });
        return;
    }
    if (name == u"close") {
        // Another thread may have the number again already when the close is printed.
        const auto open = m_open.constFind(arguments.value(0).number());
        if (open != m_open.cend()
            && open->path == QDir::cleanPath(arguments.value(0).path.value_or(QString())))
            m_open.erase(open);
        return;
    }
    if (name == u"write" || name == u"pwrite64") {
        const auto open = m_open.find(arguments.value(0).number());
        // Only writes on tracked descriptors that have a printed path and a positive result count.
        // Only as many bytes as the result reports are applied, which covers a short write.
        if (open == m_open.end() || !arguments.value(0).path || call.result <= 0)
            return;
        const QString path = QDir::cleanPath(*arguments.value(0).path);
        const QByteArray bytes = arguments.value(1).bytes.left(call.result);
        qint64 offset = open->offset;
        // pwrite64 takes its offset from its fourth argument and leaves the descriptor's offset
        // alone; an O_APPEND write goes at the current end.
        if (name == u"pwrite64")
            offset = arguments.value(3).number();
        else if (open->append)
            offset = m_bytes.value(m_names.value(path).inode).size();
        writeAt(path, offset, bytes);
        if (name == u"write")
            open->offset = offset + bytes.size();
        return;
    }
    if (name == u"ftruncate") {
        const std::optional<QString> path = arguments.value(0).path;
        if (path && m_names.contains(QDir::cleanPath(*path)))
            m_bytes[m_names.value(QDir::cleanPath(*path)).inode].resize(arguments.value(1).number());
        return;
    }
    if (name == u"fsync" || name == u"fdatasync") {
        // fsync and fdatasync are treated alike: each fixes the state of the file or folder at the
        // printed path.
        if (const std::optional<QString> path = arguments.value(0).path)
            flush(QDir::cleanPath(*path));
        return;
    }
    if (name == u"mkdir") {
        // A new folder gets a fresh inode and no flushed names, so its contents survive only once
        // it is itself fsynced.
        makeName(resolve(arguments.value(0)), Node { true, m_nextInode++ });
        return;
    }
    if (name == u"mkdirat") {
        makeName(resolve(arguments.value(0), arguments.value(1)), Node { true, m_nextInode++ });
        return;
    }
    if (name == u"rename") {
        moveName(resolve(arguments.value(0)), resolve(arguments.value(1)));
        return;
    }
    if (name == u"renameat" || name == u"renameat2") {
        moveName(resolve(arguments.value(0), arguments.value(1)),
            resolve(arguments.value(2), arguments.value(3)));
        return;
    }
    if (name == u"link" || name == u"linkat") {
        const bool at = name == u"linkat";
        const QString from
            = at ? resolve(arguments.value(0), arguments.value(1)) : resolve(arguments.value(0));
        const QString to = at ? resolve(arguments.value(2), arguments.value(3)) : resolve(arguments.value(1));
        // A link adds a second name for the same node, so both names see the same bytes; an
        // unknown source is ignored.
        if (m_names.contains(from))
            makeName(to, m_names.value(from));
        return;
    }
    if (name == u"unlink" || name == u"rmdir") {
        // Removing a name leaves the bytes stored by inode, so other names of that file keep them.
        removeName(resolve(arguments.value(0)));
        return;
    }
    if (name == u"unlinkat")
        removeName(resolve(arguments.value(0), arguments.value(1)));
}

bool Disk::materialize(QString *error) const
{
    // error must be non-null for the failure cases. The root is cleared and rebuilt downward from
    // the flushed names, starting at the root's inode.
    if (!QDir(m_root).removeRecursively() || !QDir().mkpath(m_root)) {
        *error = QStringLiteral("could not clear %1").arg(m_root);
        return false;
    }
    QHash<int, QString> placed; // a file's first name, for its other names
    std::function<bool(int, const QString &)> place = [&](int folder, const QString &path) {
        const QMap<QString, Node> names = m_flushedNames.value(folder);
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            const QString target = path + u'/' + it.key();
            if (it->folder) {
                if (!QDir().mkdir(target) || !place(it->inode, target)) {
                    *error = QStringLiteral("could not make %1").arg(target);
                    return false;
                }
                continue;
            }
            // A second name of an inode that is already written becomes a hard link to the first,
            // as it was on the traced disk.
            if (const auto first = placed.constFind(it->inode); first != placed.cend()) {
                if (::link(QFile::encodeName(*first).constData(), QFile::encodeName(target).constData())
                    != 0) {
                    *error = QStringLiteral("could not link %1").arg(target);
                    return false;
                }
                continue;
            }
            QFile file(target);
            // A file whose name was flushed but whose bytes never were is written empty.
            const QByteArray bytes = m_flushedBytes.value(it->inode);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                *error = QStringLiteral("could not write %1").arg(target);
                return false;
            }
            placed.insert(it->inode, target);
        }
        return true;
    };
    return place(m_rootInode, m_root);
}

std::optional<QByteArray> Disk::bytesOf(const QString &path) const
{
    // Returns the current bytes, not the flushed ones; nullopt for an unknown name or a folder.
    const auto node = m_names.constFind(QDir::cleanPath(path));
    if (node == m_names.cend() || node->folder)
        return std::nullopt;
    return m_bytes.value(node->inode);
}

QStringList Disk::flushedButNotReachable() const
{
    QStringList lost;
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
        // Only files with flushed bytes are checked. Their path is followed part by part through
        // the flushed folder names, starting from the root.
        if (it->folder || !m_flushedBytes.contains(it->inode))
            continue;
        // Walk down from the root through what was flushed.
        int folder = m_rootInode;
        bool reached = true;
        const QStringList parts = it.key().mid(m_root.size() + 1).split(u'/');
        for (qsizetype index = 0; index < parts.size() && reached; ++index) {
            const Node node = m_flushedNames.value(folder).value(parts.at(index));
            const bool last = index == parts.size() - 1;
            // Inode 0 marks a name missing from a flushed map. The last part must match the
            // current node: a file written as a.tmp, fsynced, then renamed to a without an fsync
            // of its folder is reported, because the flushed folder does not yet lead to it under
            // a.
            reached = node.inode != 0 && (last ? node == *it : node.folder);
            folder = node.inode;
        }
        if (!reached)
            lost.append(it.key().mid(m_root.size() + 1));
    }
    return lost;
}

} // namespace PowerCut
