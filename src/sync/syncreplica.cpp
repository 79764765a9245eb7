#include "sync/syncreplica.h"

#include "sync/syncfieldpath.h"

using namespace Qt::Literals::StringLiterals;

using Leaf = SyncFieldPath::Leaf;

QString SyncReplica::objectOf(const QString &path)
{
    return syncObjectOf(path);
}

SyncReplica::Outcome SyncReplica::apply(const SyncRecord &record, const QString &thisComputer)
{
    const QString object = objectOf(record.field);
    // Only a deletion can end an object; an edit that revives one says so itself.
    const bool deletion = isDeletionPath(record.field, object);
    const bool wasAlive = deletion && isAlive(object);
    Outcome outcome = applyField(record, thisComputer, object);
    if (!deletion)
        return outcome;
    const bool alive = isAlive(object);
    // A second deletion carries the value the field already holds, yet ends
    // an object an edit had revived (deleted, brought back, deleted again).
    if (wasAlive != alive)
        outcome.changed = true;
    if (record.value == QJsonValue(true) && wasAlive && !alive && record.stamp.computer != thisComputer)
        noteHiddenEdits(object, record, thisComputer, outcome);
    return outcome;
}

void SyncReplica::noteHiddenEdits(const QString &object, const SyncRecord &deletion,
    const QString &thisComputer, Outcome &outcome) const
{
    // A deletion names in `replaces` the newest edit of the object it had
    // seen; this computer's values made after that were not seen, and the
    // deletion hides them unread. They are listed like overwritten values.
    const auto note = [&](const QString &path) {
        const SyncFieldValue *value = field(path);
        if (!value || value->stamp.computer != thisComputer || value->stamp <= deletion.replaces)
            return;
        if (value->value.isNull() || value->value == QJsonValue(QString()))
            return; // an emptied day is nothing to lose
        outcome.hidden.append(
            SyncOverwrite { path, value->value, value->stamp, QJsonValue(true), deletion.stamp, true });
    };
    for (const Leaf leaf : { Leaf::name, Leaf::category, Leaf::color })
        note(objectFieldPath(object, leaf));
    for (const QString &day : days(object)) {
        note(objectDayFieldPath(object, day, Leaf::dayState));
        note(objectDayFieldPath(object, day, Leaf::dayNote));
    }
}

bool SyncReplica::mergesPerMember(const QString &path)
{
    return path == u"setting/calendar"_s || path == u"setting/colors"_s;
}

const QMap<HlcStamp, SyncReplica::WholeSetting> &SyncReplica::settingHistory(const QString &path) const
{
    static const QMap<HlcStamp, WholeSetting> none;
    const auto found = m_settingHistory.constFind(path);
    return found == m_settingHistory.cend() ? none : found.value();
}

SyncReplica::Outcome
SyncReplica::applyField(const SyncRecord &record, const QString &thisComputer, const QString &object)
{
    Outcome outcome;
    if (object.isEmpty() && mergesPerMember(record.field)) {
        QMap<HlcStamp, WholeSetting> &history = m_settingHistory[record.field];
        const auto held = history.constFind(record.stamp);
        // Two values under one stamp: the one every computer keeps (see below).
        if (held == history.cend() || syncValueBytes(held->value) < syncValueBytes(record.value)) {
            history.insert(record.stamp, WholeSetting { record.value, record.replaces });
            // Older than the winner, it may still carry the newest value of a member.
            outcome.changed = true;
        }
    }
    // Nothing is ever taken out, so a known field's day or setting is noted already.
    const auto found = m_fields.find(record.field);
    const bool known = found != m_fields.end();
    if (!object.isEmpty()) {
        const bool isDeletion = isDeletionPath(record.field, object);
        if (!isDeletion) {
            HlcStamp &newest = m_newestEdit[object];
            const bool wasAlive = isAlive(object);
            if (newest < record.stamp)
                newest = record.stamp;
            // An edit newer than a deletion revives the object; a deletion of
            // ours undone that way is listed like any overwritten value.
            if (!wasAlive && isAlive(object)) {
                outcome.changed = true;
                const SyncFieldValue *deleted = field(objectFieldPath(object, Leaf::deleted));
                if (deleted && deleted->stamp.computer == thisComputer)
                    outcome.overwritten = SyncOverwrite { objectFieldPath(object, Leaf::deleted),
                        deleted->value, deleted->stamp, QJsonValue(false), record.stamp };
            }
        }
        if (!known) {
            if (const QStringView day = syncDayOf(record.field, object); !day.isEmpty())
                m_days[object].insert(day.toString());
        }
    }

    if (!known) {
        if (object.isEmpty() && isSettingPath(record.field))
            m_settings.insert(record.field);
        m_fields.insert(record.field, SyncFieldValue { record.value, record.stamp });
        outcome.changed = true;
        return outcome;
    }
    SyncFieldValue &current = found.value();
    if (record.stamp < current.stamp)
        return outcome; // older than what won
    if (record.stamp == current.stamp) {
        // Two values under one stamp come only from a broken or rewritten log;
        // every computer keeps the one whose bytes sort last, whatever came first.
        if (record.value == current.value || syncValueBytes(record.value) <= syncValueBytes(current.value))
            return outcome;
        current.value = record.value;
        outcome.changed = true;
        return outcome;
    }
    // The writer replaced a value at least as new as ours: an ordered edit.
    const bool ordered = current.stamp <= record.replaces;
    if (!ordered && current.stamp.computer == thisComputer && current.value != record.value
        && !mergesPerMember(record.field))
        outcome.overwritten
            = SyncOverwrite { record.field, current.value, current.stamp, record.value, record.stamp };
    if (current.value != record.value)
        outcome.changed = true;
    current = SyncFieldValue { record.value, record.stamp };
    return outcome;
}

const SyncFieldValue *SyncReplica::field(const QString &path) const
{
    const auto found = m_fields.constFind(path);
    return found == m_fields.cend() ? nullptr : &found.value();
}

HlcStamp SyncReplica::stampOf(const QString &path) const
{
    const SyncFieldValue *value = field(path);
    return value ? value->stamp : HlcStamp {};
}

QList<QString> SyncReplica::objects(const QString &kind) const
{
    // An object known only by its deletion is not alive, so it is not needed here.
    QList<QString> result;
    const QString prefix = kind + u'/';
    for (auto it = m_newestEdit.cbegin(); it != m_newestEdit.cend(); ++it) {
        if (it.key().startsWith(prefix))
            result.append(it.key());
    }
    return result;
}

bool SyncReplica::isAlive(const QString &object) const
{
    const SyncFieldValue *deleted = field(objectFieldPath(object, Leaf::deleted));
    if (!deleted || !deleted->value.toBool())
        return m_newestEdit.contains(object);
    const auto newest = m_newestEdit.constFind(object);
    return newest != m_newestEdit.cend() && deleted->stamp < newest.value();
}
