/*
 * Builds a SQLite baseline for single-day updates. The constructor starts a fresh database, fills
 * an entries table from a document in one transaction, keeps up to 64 rows and prepares an upsert.
 * upsertOnce then times one statement on those rows. A failed open or execute stores SQLite's
 * message in m_problem and returns before m_upsert is prepared, so upsertOnce then gives -1.
 */
#include "sqliteupsert.h"

#include "samples.h"

#include <QFile>

#include <sqlite3.h>

SqliteUpsertBaseline::SqliteUpsertBaseline(const QString &path, const TrevalinDocument &document,
    const QByteArray &journalMode)
{
    // Removing the database and its WAL, shared-memory and journal files keeps table creation from
    // meeting data from an earlier run.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
    if (sqlite3_open(QFile::encodeName(path).constData(), &m_database) != SQLITE_OK) {
        m_problem = QString::fromUtf8(sqlite3_errmsg(m_database));
        return;
    }
    const QByteArray journal = "PRAGMA journal_mode=" + journalMode;
    if (!execute(journal.constData()) || !execute("PRAGMA synchronous=FULL")
        || !execute("CREATE TABLE entries (project TEXT NOT NULL, day TEXT NOT NULL, state TEXT NOT NULL, "
                    "comment TEXT NOT NULL, PRIMARY KEY (project, day)) WITHOUT ROWID")
        || !execute("BEGIN"))
        return;

    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(m_database, "INSERT INTO entries VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr);
    for (const TrackedProject &project : document.projects) {
        const QByteArray id = uuidText(project.id).toUtf8();
        for (auto entry = project.entries.cbegin(); entry != project.entries.cend(); ++entry) {
            const QByteArray day = entry.key().toUtf8();
            const QByteArray state = entry->state.rawValue.toUtf8();
            const QByteArray comment = entry->comment.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, because the byte arrays are rebuilt for
            // each entry.
            sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, day.constData(), int(day.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, state.constData(), int(state.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, comment.constData(), int(comment.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            // Only the first 64 rows become upsert targets; the rest just fill the table.
            if (m_rows.size() < 64)
                m_rows.append({ id, day, state });
        }
    }
    sqlite3_finalize(insert);
    if (!execute("COMMIT") || m_rows.isEmpty())
        return;
    // Settle the freshly filled file first, so the timed upserts measure a steady state.
    if (journalMode == "WAL")
        execute("PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_prepare_v2(m_database,
        "INSERT INTO entries VALUES (?1, ?2, ?3, '') ON CONFLICT (project, day) DO UPDATE SET state = excluded.state",
        -1, &m_upsert, nullptr);
}

SqliteUpsertBaseline::~SqliteUpsertBaseline()
{
    if (m_upsert)
        sqlite3_finalize(m_upsert);
    if (m_database)
        sqlite3_close(m_database);
}

bool SqliteUpsertBaseline::execute(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_database, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    m_problem = QString::fromUtf8(message ? message : "unknown SQLite error");
    sqlite3_free(message);
    return false;
}

double SqliteUpsertBaseline::upsertOnce()
{
    if (!m_upsert)
        return -1;
    // m_rows is never empty here, because m_upsert is prepared only when rows exist. Rows are used
    // round-robin, and a state of "complete" becomes "in-progress", then "", then "in-progress"
    // again.
    Row &row = m_rows[m_next % m_rows.size()];
    // Setting the state a row already holds would commit no change at all.
    row.state = row.state == "in-progress" ? QByteArrayLiteral("") : QByteArrayLiteral("in-progress");
    ++m_next;
    const auto start = std::chrono::steady_clock::now();
    // SQLITE_STATIC means SQLite does not copy the bytes; they live in m_rows and are bound again
    // before each step.
    sqlite3_bind_text(m_upsert, 1, row.project.constData(), int(row.project.size()), SQLITE_STATIC);
    sqlite3_bind_text(m_upsert, 2, row.day.constData(), int(row.day.size()), SQLITE_STATIC);
    sqlite3_bind_text(m_upsert, 3, row.state.constData(), int(row.state.size()), SQLITE_STATIC);
    const int result = sqlite3_step(m_upsert);
    sqlite3_reset(m_upsert);
    const double elapsed = millisecondsSince(start);
    // A timing counts only when the step finished and changed exactly one row; anything else
    // reports -1.
    return result == SQLITE_DONE && sqlite3_changes(m_database) == 1 ? elapsed : -1;
}
