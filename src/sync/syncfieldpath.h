#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// A change log's field path, read and written in one place:
//   project/<id>/name|category|position|deleted
//   project/<id>/day/<yyyy-MM-dd>/state|note
//   category/<id>/name|color|position|deleted
//   setting/<key>
// Ids are read in any case and written in the files' upper-case form, so one
// object never has two spellings.
struct SyncFieldPath
{
    enum class Kind { project, category, setting };
    enum class Leaf { name, category, position, deleted, dayState, dayNote, color, setting };

    Kind kind = Kind::setting;
    Leaf leaf = Leaf::setting;
    QUuid id;
    QString day;     // for dayState and dayNote
    QString setting; // the configuration key of a setting

    // "project/<id>" or "category/<id>"; empty for a setting.
    QString object() const;
    QString text() const;
    friend bool operator==(const SyncFieldPath &, const SyncFieldPath &) = default;
};

struct ParsedSyncFieldPath
{
    // `unknown`: well formed, but a field or object kind this version does not
    // know (written by a newer one); `malformed`: no version writes it.
    enum class Status { known, unknown, malformed };
    Status status = Status::malformed;
    SyncFieldPath path;
};

// `knownSetting` tells the configuration keys this version shares.
ParsedSyncFieldPath parseSyncFieldPath(QStringView text, bool (*knownSetting)(QStringView key));

// Paths by their parts. `object` is "project/<id>" or "category/<id>".
QString objectFieldPath(QStringView object, SyncFieldPath::Leaf leaf);
QString objectDayFieldPath(QStringView object, QStringView day, SyncFieldPath::Leaf leaf);
QString projectObjectPath(const QUuid &project);
QString categoryObjectPath(const QUuid &category);
QString projectFieldPath(const QUuid &project, SyncFieldPath::Leaf leaf);
QString dayFieldPath(const QUuid &project, const QString &day, SyncFieldPath::Leaf leaf);
QString categoryFieldPath(const QUuid &category, SyncFieldPath::Leaf leaf);
QString settingFieldPath(const QString &key);

// Quick reads of a path known to be well formed (this computer's own, or a
// checked peer's): no allocation beyond the result.
// "project/<id>" of "project/<id>/…", "category/<id>" likewise; empty otherwise.
QString syncObjectOf(const QString &path);
// The day key of "<object>/day/<day>/…", empty for other fields.
QStringView syncDayOf(QStringView path, QStringView object);
// Whether the path is "<object>/deleted".
bool isDeletionPath(QStringView path, QStringView object);
bool isSettingPath(QStringView path);
