#pragma once

#include "sync/hybridlogicalclock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One change as it travels between computers: a field, its new value, when it
// was made, and the stamp of the value it replaced as its writer knew it (null
// when the writer knew none), which tells an ordered edit from a concurrent one.
//
// Fields: "project/<id>/name|category|position|deleted",
// "project/<id>/day/<yyyy-MM-dd>/state|note", "category/<id>/name|color|position|deleted",
// "setting/<key>" for each key of the configuration's JSON block.
struct SyncRecord
{
    QString field;
    QJsonValue value;
    HlcStamp stamp;
    HlcStamp replaces;
    friend bool operator==(const SyncRecord &, const SyncRecord &) = default;
};

// A value's bytes as a log holds them: what orders two values of equal stamps.
QByteArray syncValueBytes(const QJsonValue &value);

// The form of the logs this version writes. A log says which form wrote it in
// a record of the field "format" (stamped [0,0,<computer>]), written before the
// first change a version appends; a log without one is of form 1. Version 1
// readers keep it as a field of no object, which they never show or answer.
inline constexpr int syncLogFormat = 2;
inline const QString syncLogFormatField = QStringLiteral("format");

// Longer lines are damage: no edit writes one.
inline constexpr qsizetype maximumRecordLineBytes = 1024 * 1024;

// One line of a change log: compact JSON ending in "\n".
QByteArray encodeSyncRecord(const SyncRecord &record);
// Nothing for a line that is not a whole, well-formed record.
std::optional<SyncRecord> decodeSyncRecord(QByteArrayView line);

// The records of the complete lines in `bytes`, unchecked (see checkPeerRecord). A last line without its line
// end, or one that does not parse, is left for later (it may still be being
// written); `consumed` tells how many bytes were taken. A damaged line
// followed by others is skipped and counted.
struct SyncLogChunk
{
    QList<SyncRecord> records;
    QList<qsizetype> lineStarts; // where each record's line begins in the bytes
    qsizetype consumed = 0;
    int damagedLines = 0; // not a record, not UTF-8, or longer than a record may be
};
SyncLogChunk takeSyncRecords(QByteArrayView bytes);
