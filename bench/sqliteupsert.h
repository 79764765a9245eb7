#pragma once

#include "core/model/trevalindocument.h"

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// What a database-backed tracker pays for one click: one upsert of one row,
// committed on its own with synchronous=FULL, in a table that holds the same
// entries as the data file.
class SqliteUpsertBaseline final
{
public:
    // `journalMode` is "WAL" or "DELETE" (SQLite's default).
    SqliteUpsertBaseline(const QString &path, const TrevalinDocument &document, const QByteArray &journalMode);
    ~SqliteUpsertBaseline();
    SqliteUpsertBaseline(const SqliteUpsertBaseline &) = delete;
    SqliteUpsertBaseline &operator=(const SqliteUpsertBaseline &) = delete;

    bool isReady() const { return m_upsert != nullptr; }
    QString problem() const { return m_problem; }
    // Switches the state of one row; milliseconds taken, negative on failure.
    double upsertOnce();

private:
    bool execute(const char *sql);

    sqlite3 *m_database = nullptr;
    sqlite3_stmt *m_upsert = nullptr;
    QString m_problem;
    QList<QPair<QByteArray, QByteArray>> m_rows; // project id, day key of rows to touch
    qsizetype m_next = 0;
};
