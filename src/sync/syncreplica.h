#pragma once

#include "sync/syncrecord.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// A field's winning value and its stamp.
struct SyncFieldValue
{
    QJsonValue value;
    HlcStamp stamp;
};

// A value of this computer that a concurrent edit of another computer replaced.
struct SyncOverwrite
{
    QString field;
    QJsonValue lostValue;
    HlcStamp lostStamp;
    QJsonValue winningValue;
    HlcStamp winningStamp;
    // The value stands but its object was deleted by an edit that had not seen it.
    bool hiddenByDeletion = false;
};

// Every field known from all logs, the newest stamp winning per field (the
// computer id breaks ties inside a millisecond and counter). Applying records
// in any order, any number of times, ends in the same state.
//
// A project or category is deleted when its "deleted" field is true and no
// other field of it has a newer stamp: an edit made after a deletion (by the
// clocks) brings the object back with all its fields, an edit made before it
// stays deleted. Deleting keeps the fields, so nothing a later edit needs is gone.
class SyncReplica final
{
public:
    struct Outcome
    {
        bool changed = false; // the winning value of the field changed
        std::optional<SyncOverwrite> overwritten;
        // Values of this computer a concurrent deletion of their object hid.
        QList<SyncOverwrite> hidden;
    };

    // `thisComputer` names whose values count as overwritten.
    Outcome apply(const SyncRecord &record, const QString &thisComputer);

    const SyncFieldValue *field(const QString &path) const;
    // The newest stamp of a field of the object other than its deletion: what
    // a deletion written now has seen of it.
    HlcStamp newestEdit(const QString &object) const { return m_newestEdit.value(object); }
    HlcStamp stampOf(const QString &path) const;
    bool isEmpty() const { return m_fields.isEmpty(); }
    qsizetype size() const { return m_fields.size(); }
    const QHash<QString, SyncFieldValue> &fields() const { return m_fields; }

    // Objects are "project/<id>" and "category/<id>".
    QList<QString> objects(const QString &kind) const;
    bool isAlive(const QString &object) const;
    // Day keys with a field under "project/<id>/day/".
    QList<QString> days(const QString &project) const { return m_days.value(project).values(); }
    // Paths of the "setting/<key>" fields.
    const QSet<QString> &settings() const { return m_settings; }

    // "project/<id>" of "project/<id>/…", "category/<id>" likewise; empty for settings.
    static QString objectOf(const QString &path);

    // A setting whose members merge one by one ("setting/calendar", "setting/colors").
    // Computers write it whole; every record of it is kept, so each record can be
    // read as the members its writer changed against the value it replaced.
    struct WholeSetting
    {
        QJsonValue value;
        HlcStamp replaces;
    };
    static bool mergesPerMember(const QString &path);
    const QMap<HlcStamp, WholeSetting> &settingHistory(const QString &path) const;

private:
    Outcome applyField(const SyncRecord &record, const QString &thisComputer, const QString &object);
    void noteHiddenEdits(const QString &object, const SyncRecord &deletion, const QString &thisComputer,
        Outcome &outcome) const;

    QHash<QString, SyncFieldValue> m_fields;
    QHash<QString, HlcStamp> m_newestEdit; // object -> newest stamp of a field other than "deleted"
    QHash<QString, QSet<QString>> m_days;  // project object -> day keys
    QSet<QString> m_settings;
    QHash<QString, QMap<HlcStamp, WholeSetting>> m_settingHistory;
};
