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
class FaultyFileSystem final : public TrevalinFileSystem
{
public:
    enum class Operation { readFile, writeFileAtomically, moveItem, createDirectory };

    struct Fault
    {
        Operation operation;
        QString path;        // empty: any path; for moveItem the source
        int occurrence = 0;  // 0: every matching call; n: only the n-th (from 1)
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

    bool fileExists(const QString &path) const override;
    TrevalinResult<QByteArray> readFile(const QString &path) const override;
    TrevalinResult<void> writeFileAtomically(const QString &path, const QByteArray &bytes) override;
    TrevalinResult<void> moveItem(const QString &from, const QString &to) override;
    TrevalinResult<void> createDirectory(const QString &path) override;

    static QString operationName(Operation operation);

private:
    // The error of the first fault that matches this call, if any.
    const Fault *matchingFault(Operation operation, const QString &path) const;

    LocalFileSystem m_local;
    QList<Fault> m_faults;
    mutable QHash<int, int> m_matchCounts; // per fault index
    mutable QStringList m_calls;
    mutable int m_failures = 0;
};
