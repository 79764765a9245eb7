#pragma once

#include "platform/localfilesystem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The real file system with chosen operations made to fail, for fault tests.
// A fault matches by operation kind, optionally by path (a full path, or just
// a file name when it holds no "/") and optionally only the n-th matching
// call; a failing call does nothing and returns the fault's error text.
// A hard link creates its target, so a fault on writing a path refuses a
// link to that path too; a linkReplacing fault refuses links alone, as a
// file system without hard links does.
class FaultyFileSystem final : public TrevalinFileSystem
{
public:
    enum class Operation { readFile, writeFileAtomically, moveItem, createDirectory, linkReplacing };

    struct Fault
    {
        Operation operation;
        QString path;       // empty: any path; for moveItem the source, for linkReplacing the target
        int occurrence = 0; // 0: every matching call; n: only the n-th (from 1)
        QString errorText = QStringLiteral("Injected failure");
    };

    void addFault(const Fault &fault) { m_faults.append(fault); }
    void failOn(Operation operation, const QString &path = {}, int occurrence = 0,
        const QString &errorText = QStringLiteral("Injected failure"));
    void clearFaults();

    // Every call made, as "operation path", in order (failed ones too).
    const QStringList &calls() const { return m_calls; }
    int callCount(Operation operation) const;
    // How many calls were refused by a fault.
    int failureCount() const { return m_failures; }
    // Without versions every save reads and parses the old file again, as on
    // a platform that cannot tell whether a file changed.
    void setReportsFileVersions(bool reports) { m_reportsFileVersions = reports; }

    bool fileExists(const QString &path) const override;
    TrevalinEntryKind entryKind(const QString &path) const override { return m_local.entryKind(path); }
    int removeLeftoversOfSaves(const QString &path) override { return m_local.removeLeftoversOfSaves(path); }
    TrevalinResult<QByteArray> readFile(const QString &path) const override;
    TrevalinResult<void> writeFileAtomically(const QString &path, const QByteArray &bytes) override;
    TrevalinResult<void> moveItem(const QString &from, const QString &to) override;
    TrevalinResult<void> createDirectory(const QString &path) override;
    std::optional<TrevalinFileVersion> fileVersion(const QString &path) const override;
    TrevalinResult<void>
    linkReplacing(const QString &from, const QString &to, const TrevalinFileVersion &expected) override;

    static QString operationName(Operation operation);

private:
    // The error of the first fault that matches this call, if any.
    const Fault *matchingFault(Operation operation, const QString &path) const;
    // Also refused by a fault of `alsoRefusedBy` for the same path.
    const Fault *matchingFault(Operation operation, Operation alsoRefusedBy, const QString &path) const;

    LocalFileSystem m_local;
    QList<Fault> m_faults;
    mutable QHash<int, int> m_matchCounts; // per fault index
    mutable QStringList m_calls;
    mutable int m_failures = 0;
    bool m_reportsFileVersions = true;
};
