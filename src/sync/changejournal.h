#pragma once

#include "platform/confinedfolder.h"
#include "platform/trevalinerror.h"
#include "sync/syncfields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// The local change journal: every saved change of this computer, one record
// per save, appended and flushed before the edit returns, so a click costs
// one short write at any history size while the Markdown files are rewritten
// later. Its records are the field changes the sync log records (the same
// "field"/"value" pairs, without stamps: the coordinator stamps them when it
// logs them), which is why it lives with sync rather than with the files.
//
// On disk: "<application folder>/Journal/<segment>.jsonl", segments numbered
// from 1 with 10 digits. A line is "<crc32, 8 hex digits> <JSON>\n", the JSON
// {"seq":N,"changes":[{"field":…,"value":…},…]}, sequence numbers rising by one.
// When a rewrite of the files starts, appends move to a new segment; once the
// rewrite is durable the segments it covers are deleted.

struct JournalRecord
{
    qint64 sequence = 0;
    QList<SyncFieldChange> changes;
    friend bool operator==(const JournalRecord &, const JournalRecord &) = default;
};

QByteArray encodeJournalRecord(const JournalRecord &record);
// A line without its "\n"; nothing unless the checksum and the JSON hold.
std::optional<JournalRecord> decodeJournalRecord(QByteArrayView line);

// `state` with the changes applied in order, as the field mapping of
// syncFieldChanges() describes them. Every change sets a value, so applying
// a record to a state that already holds it changes nothing.
void applyFieldChanges(SyncedState &state, const QList<SyncFieldChange> &changes);
// The records in order, each as above, in time that follows their length and
// the state's size, not their product.
void applyFieldChanges(SyncedState &state, const QList<JournalRecord> &records);

// What the journal holds, read in order up to the first record that does not
// parse (a torn or damaged line, or a gap in the sequence).
struct JournalContents
{
    QList<JournalRecord> records;
    qint64 lastSegment = 0;    // the last segment whose records were all taken
    qint64 damagedSegment = 0; // the segment the reading stopped in; 0 when none
    std::optional<TrevalinError> damageReason;
};

class ChangeJournal final
{
public:
    // The longest line a journal holds, without its line end. A save whose
    // record would be longer is written into the files instead; a longer line
    // found in the journal is damage: not applied, kept aside.
    static constexpr qsizetype lineLimit = 4 * 1024 * 1024;

    static QString folderName() { return QStringLiteral("Journal"); }
    // Opens (and with `create`, makes) "<applicationFolder>/Journal".
    static TrevalinResult<ChangeJournal> open(const QString &applicationFolder, bool create);

    QString path() const { return m_folder.path(); }
    TrevalinResult<JournalContents> read() const;
    // Moves the damaged segment and every one after it to "Damaged/"
    // ("<segment>-<yyyyMMdd-HHmmss>.jsonl"), kept for whoever looks; the
    // path of the first moved. Later appends start after the good records.
    TrevalinResult<QString> archiveDamage(const JournalContents &contents, const QString &stamp);

    // One record of `changes`, fdatasync'd before returning; refused, with
    // nothing written, when its line would be longer than lineLimit.
    TrevalinResult<void> append(const QList<SyncFieldChange> &changes);
    // Later appends go to a new segment; returns the last segment of the
    // records so far (0 when there are none), for discardThrough().
    qint64 rotate();
    // Deletes the segments up to `segment`: their records are in the files.
    TrevalinResult<void> discardThrough(qint64 segment);
    // Creates the segment that appends go to after rotate() returned
    // `covered`, so the next append finds it and flushes the record alone,
    // not the folder as well. An empty segment reads as no records.
    TrevalinResult<void> prepareSegmentAfter(qint64 covered);
    qint64 nextSequence() const { return m_nextSequence; }

private:
    explicit ChangeJournal(ConfinedFolder folder) : m_folder(std::move(folder)) { }
    TrevalinResult<QList<qint64>> segments() const;
    static QString segmentName(qint64 segment);

    ConfinedFolder m_folder;
    qint64 m_segment = 1; // where appends go
    bool m_segmentUsed = false;
    // The last segment whose name is known to be on disk: made and flushed by
    // an append, or prepared (on the rewrite's thread, hence atomic).
    qint64 m_flushedSegment = 0;
    std::shared_ptr<std::atomic<qint64>> m_preparedSegment = std::make_shared<std::atomic<qint64>>(0);
    qint64 m_nextSequence = 1;
};
