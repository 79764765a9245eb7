/*
 * Wraps a LocalFileSystem, sending readFile, writeFileAtomically, moveItem, createDirectory and
 * linkReplacing through matchingFault before the real call. That check logs the call, advances the
 * match count of every fault it matches and picks the first fault due to fail. A refused call
 * returns a TrevalinError with the fault's text and never reaches the disk. fileExists, entryKind,
 * removeLeftoversOfSaves and fileVersion pass straight through, are not logged and cannot fail.
 */
#include "support/faultyfilesystem.h"

#include <QFileInfo>

namespace {

// An empty pattern matches any path. A pattern without "/" compares only the file name, so
// "Trevalin.md" matches that file in any folder. Any other pattern compares absolute paths.
bool pathMatches(const QString &pattern, const QString &path)
{
    if (pattern.isEmpty())
        return true;
    if (!pattern.contains(u'/'))
        return QFileInfo(path).fileName() == pattern;
    return QFileInfo(pattern).absoluteFilePath() == QFileInfo(path).absoluteFilePath();
}

} // namespace

void FaultyFileSystem::failOn(Operation operation, const QString &path, int occurrence,
    const QString &errorText)
{
    m_faults.append(Fault { operation, path, occurrence, errorText });
}

void FaultyFileSystem::clearFaults()
{
    m_faults.clear();
    // Match counts are keyed by fault index, so they must go with the faults; the call log and
    // failure count are kept.
    m_matchCounts.clear();
}

int FaultyFileSystem::callCount(Operation operation) const
{
    // The space ends the name in the same "operation path" form that matchingFault logs.
    const QString prefix = operationName(operation) + u' ';
    int count = 0;
    for (const QString &call : m_calls)
        count += call.startsWith(prefix) ? 1 : 0;
    return count;
}

QString FaultyFileSystem::operationName(Operation operation)
{
    switch (operation) {
    case Operation::readFile:
        return QStringLiteral("readFile");
    case Operation::writeFileAtomically:
        return QStringLiteral("writeFileAtomically");
    case Operation::moveItem:
        return QStringLiteral("moveItem");
    case Operation::linkReplacing:
        return QStringLiteral("linkReplacing");
    case Operation::createDirectory:
        // Breaking out to the return after the switch means any value, even one outside the enum,
        // gets a name.
        break;
    }
    return QStringLiteral("createDirectory");
}

const FaultyFileSystem::Fault *FaultyFileSystem::matchingFault(Operation operation, const QString &path) const
{
    return matchingFault(operation, operation, path);
}

const FaultyFileSystem::Fault *
FaultyFileSystem::matchingFault(Operation operation, Operation alsoRefusedBy, const QString &path) const
{
    // Logged before the faults are checked, so refused calls appear in calls() too.
    m_calls.append(operationName(operation) + u' ' + path);
    const Fault *failing = nullptr;
    for (qsizetype index = 0; index < m_faults.size(); ++index) {
        const Fault &fault = m_faults[index];
        if ((fault.operation != operation && fault.operation != alsoRefusedBy)
            || !pathMatches(fault.path, path))
            continue;
        // Every matching fault counts the call, even after an earlier one was chosen. With faults
        // on readFile of one path at occurrences 1 and 2, the first call fails through the first
        // fault, and the second call fails through the second, whose count is now 2.
        const int count = ++m_matchCounts[int(index)];
        // When several faults fail the same call, the one added first supplies the error text.
        if (!failing && (fault.occurrence == 0 || fault.occurrence == count))
            failing = &fault;
    }
    if (failing)
        ++m_failures;
    return failing;
}

bool FaultyFileSystem::fileExists(const QString &path) const
{
    return m_local.fileExists(path);
}

TrevalinResult<QByteArray> FaultyFileSystem::readFile(const QString &path) const
{
    if (const Fault *fault = matchingFault(Operation::readFile, path))
        return TrevalinError { fault->errorText };
    return m_local.readFile(path);
}

TrevalinResult<void> FaultyFileSystem::writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (const Fault *fault = matchingFault(Operation::writeFileAtomically, path))
        return TrevalinError { fault->errorText };
    return m_local.writeFileAtomically(path, bytes);
}

TrevalinResult<void> FaultyFileSystem::moveItem(const QString &from, const QString &to)
{
    // Only the source path is matched; the destination plays no part.
    if (const Fault *fault = matchingFault(Operation::moveItem, from))
        return TrevalinError { fault->errorText };
    return m_local.moveItem(from, to);
}

TrevalinResult<void> FaultyFileSystem::createDirectory(const QString &path)
{
    if (const Fault *fault = matchingFault(Operation::createDirectory, path))
        return TrevalinError { fault->errorText };
    return m_local.createDirectory(path);
}

std::optional<TrevalinFileVersion> FaultyFileSystem::fileVersion(const QString &path) const
{
    // With versions off, nothing is asked of the real file system and no call is logged.
    if (!m_reportsFileVersions)
        return std::nullopt;
    return m_local.fileVersion(path);
}

TrevalinResult<void>
FaultyFileSystem::linkReplacing(const QString &from, const QString &to, const TrevalinFileVersion &expected)
{
    // Matched on the target path, and a writeFileAtomically fault on that path refuses the link
    // too.
    if (const Fault *fault = matchingFault(Operation::linkReplacing, Operation::writeFileAtomically, to))
        return TrevalinError { fault->errorText };
    return m_local.linkReplacing(from, to, expected);
}
