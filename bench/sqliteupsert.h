#pragma once

#include "model/trevalindocument.h"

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
    // Switches the state of one row to one it does not hold, so every sample
    // writes; milliseconds taken, negative on failure or when no row changed.
    double upsertOnce();

private:
    bool execute(const char *sql);

    sqlite3 *m_database = nullptr;
    sqlite3_stmt *m_upsert = nullptr;
    QString m_problem;
    struct Row
    {
        QByteArray project;
        QByteArray day;
        QByteArray state; // what the row holds now
    };
    QList<Row> m_rows; // rows to touch
    qsizetype m_next = 0;
};
