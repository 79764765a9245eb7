/*
 * Translates between the shared state (categories, projects and settings) and per-field sync
 * changes, in both directions. The syncFieldChanges overloads turn a before/after pair, or one day
 * edit, into field path/value pairs, and syncedStateFrom rebuilds a state from a SyncReplica's
 * fields, reusing unchanged projects. Settings pass through the configuration codec:
 * syncedSettingsOf renders a configuration and reads its JSON block, and configurationWith writes
 * such a block and parses it back. A day edit is bracketed by letGoOfProjects before it and either
 * takeEditedProjects or restoreProjects after it. Settings that merge per member are resolved by
 * settingMembers and mergedSetting.
 */
#include "sync/syncfields.h"

#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "model/daykeys.h"
#include "model/uuidkey.h"
#include "sync/syncfieldpath.h"

#include <QJsonDocument>

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

using Leaf = SyncFieldPath::Leaf;

QJsonValue categoryValue(const std::optional<QUuid> &id)
{
    // An absent category is written as a JSON null, so clearing a project's category reaches the
    // other computers as a change of its own.
    return id ? QJsonValue(uuidText(*id)) : QJsonValue();
}

void addDayChanges(QList<SyncFieldChange> &changes, const QString &object, const DayEntries &before,
    const DayEntries &after)
{
    // Equal maps cost one comparison, and unchanged projects usually share their day data, so the
    // merge walk below is skipped for them.
    if (before == after)
        return;
    const auto compare = [&](const QString &day, const DayEntry &old, const DayEntry &now) {
        if (old.state != now.state)
            changes.append({ objectDayFieldPath(object, day, Leaf::dayState), now.state.rawValue });
        if (old.comment != now.comment)
            changes.append({ objectDayFieldPath(object, day, Leaf::dayNote), now.comment });
    };
    // A merge walk over both maps at once, which relies on each map iterating its day keys in
    // ascending order.
    auto oldIt = before.cbegin();
    auto newIt = after.cbegin();
    while (oldIt != before.cend() || newIt != after.cend()) {
        // A day only in `before` is compared against an empty entry, so removing it writes an
        // empty state and an empty note. For example, if day d held state "x" and an empty note,
        // only one dayState change with "" is written.
        if (newIt == after.cend() || (oldIt != before.cend() && oldIt.key() < newIt.key())) {
            compare(oldIt.key(), oldIt.value(), DayEntry {});
            ++oldIt;
        } else if (oldIt == before.cend() || newIt.key() < oldIt.key()) {
            // A day only in `after` is a new day: each non-empty part of it is written.
            compare(newIt.key(), DayEntry {}, newIt.value());
            ++newIt;
        } else {
            // The day is in both maps; only the parts that differ are written.
            compare(newIt.key(), oldIt.value(), newIt.value());
            ++oldIt;
            ++newIt;
        }
    }
}

// Maps each id to its index in the list. If an id occurs twice, the later index replaces the
// earlier one.
template <typename Item> QHash<UuidKey, qsizetype> indexById(const QList<Item> &items)
{
    QHash<UuidKey, qsizetype> index;
    index.reserve(items.size());
    for (qsizetype position = 0; position < items.size(); ++position)
        index.insert(UuidKey { items.at(position).id }, position);
    return index;
}

// The configuration block's JSON, as the configuration codec writes it.
QJsonObject configurationJson(const TrevalinConfig &config)
{
    // A render failure, a missing block or unparsable JSON each give an empty object, because
    // `object()` of a null document is empty.
    const TrevalinResult<QByteArray> text = renderConfigurationMarkdown(config);
    if (!text)
        return {};
    const TrevalinResult<QByteArrayView> block
        = extractJsonBlock(text.value(), configurationBlockStartMarker, configurationBlockEndMarker);
    if (!block)
        return {};
    return QJsonDocument::fromJson(block.value().toByteArray()).object();
}

qint64 positionOf(const SyncReplica &replica, const QString &object)
{
    const SyncFieldValue *position = replica.field(objectFieldPath(object, Leaf::position));
    // A missing or non-numeric position sorts after every real one; a fractional position is
    // truncated toward zero.
    if (!position || !position->value.isDouble())
        return std::numeric_limits<qint64>::max();
    return qint64(position->value.toDouble());
}

QString textOf(const SyncReplica &replica, const QString &path)
{
    const SyncFieldValue *value = replica.field(path);
    // A missing field or a non-string value reads as an empty string.
    return value ? value->value.toString() : QString();
}

template <typename Item>
void sortByPosition(QList<Item> &items, const SyncReplica &replica, QString (*objectPath)(const QUuid &))
{
    std::stable_sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        const qint64 left = positionOf(replica, objectPath(a.id));
        const qint64 right = positionOf(replica, objectPath(b.id));
        // Equal positions fall back to the upper-case id text, so every computer sorts ties the
        // same way.
        return left != right ? left < right : uuidText(a.id) < uuidText(b.id);
    });
}

TrackedProject projectFrom(const SyncReplica &replica, const QString &object, const QUuid &id)
{
    TrackedProject project { id, textOf(replica, objectFieldPath(object, Leaf::name)), std::nullopt, {} };
    // A category field that is not a string, such as the null written when a category is cleared,
    // leaves the project without a category.
    if (const SyncFieldValue *category = replica.field(objectFieldPath(object, Leaf::category));
        category && category->value.isString())
        project.categoryID = uuidFromText(category->value.toString());
    for (const QString &day : replica.days(object)) {
        if (!parseDayKeyDate(day))
            continue; // not a day another computer of ours could have written
        DayEntry entry { DayState { textOf(replica, objectDayFieldPath(object, day, Leaf::dayState)) },
            textOf(replica, objectDayFieldPath(object, day, Leaf::dayNote)) };
        // A day with an empty state and an empty note is left out, just as a removed day's empty
        // fields describe no entry.
        if (!entry.state.rawValue.isEmpty() || !entry.comment.isEmpty())
            project.entries.insert(day, entry);
    }
    return project;
}

} // namespace

QJsonObject syncedSettingsOf(const TrevalinConfig &config)
{
    QJsonObject settings = configurationJson(config);
    // Storage is each computer's own; categories are synced as objects of their own rather than as
    // a setting.
    settings.remove(u"storage"_s);
    settings.remove(u"categories"_s);
    return settings;
}

SyncedState syncedStateOf(const TrevalinDocument &document, const TrevalinConfig &config)
{
    return SyncedState { config.categories, document.projects, syncedSettingsOf(config) };
}

TrevalinResult<TrevalinConfig> configurationWith(const TrevalinConfig &base, const SyncedState &state)
{
    // Starting from the base's JSON keeps the base's members for any setting that the state does
    // not name.
    QJsonObject json = configurationJson(base);
    for (auto it = state.settings.begin(); it != state.settings.end(); ++it) {
        if (it.key() != u"storage"_s && it.key() != u"categories"_s)
            json.insert(it.key(), it.value());
    }
    QByteArray block = QJsonDocument(json).toJson(QJsonDocument::Indented);
    // Structural JSON has none of these: only strings do, and there they may
    // not close the comment that holds the block.
    block.replace('<', "\\u003c").replace('>', "\\u003e").replace('&', "\\u0026");
    // Wrapping the block in its markers gives the smallest text the configuration parser accepts,
    // so the merged values are checked by the same parser that reads files.
    QByteArray text = configurationBlockStartMarker;
    text += '\n' + block + '\n' + configurationBlockEndMarker + '\n';
    TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(text);
    if (!parsed)
        return parsed.error();
    TrevalinConfig config = std::move(parsed).value();
    // The parsed block's storage and categories are replaced: storage stays this computer's, and
    // categories come from the synced state.
    config.storage = base.storage;
    config.categories = state.categories;
    return config;
}

QList<SyncFieldChange> syncFieldChanges(const SyncedState &before, const SyncedState &after)
{
    QList<SyncFieldChange> changes;

    if (before.categories != after.categories) {
        const QHash<UuidKey, qsizetype> old = indexById(before.categories);
        QSet<UuidKey> present;
        for (qsizetype position = 0; position < after.categories.size(); ++position) {
            const ProjectCategory &category = after.categories.at(position);
            present.insert(UuidKey { category.id });
            const QString object = categoryObjectPath(category.id);
            // -1 marks a new category. Because -1 never equals a list index, a new category always
            // writes its position. Removing A from [A, B, C] writes B at 0, C at 1 and A as
            // deleted.
            const qsizetype oldPosition = old.value(UuidKey { category.id }, -1);
            const ProjectCategory *previous = oldPosition < 0 ? nullptr : &before.categories.at(oldPosition);
            if (!previous || previous->name != category.name)
                changes.append({ objectFieldPath(object, Leaf::name), category.name });
            if (!previous || previous->color != category.color)
                changes.append({ objectFieldPath(object, Leaf::color), category.color.rawValue });
            if (oldPosition != position)
                changes.append({ objectFieldPath(object, Leaf::position), qint64(position) });
        }
        for (const ProjectCategory &category : before.categories) {
            if (!present.contains(UuidKey { category.id }))
                changes.append({ categoryFieldPath(category.id, Leaf::deleted), true });
        }
    }

    if (before.projects != after.projects) {
        const QHash<UuidKey, qsizetype> old = indexById(before.projects);
        QSet<UuidKey> present;
        present.reserve(after.projects.size());
        for (qsizetype position = 0; position < after.projects.size(); ++position) {
            const TrackedProject &project = after.projects.at(position);
            present.insert(UuidKey { project.id });
            const qsizetype oldPosition = old.value(UuidKey { project.id }, -1);
            const QString object = projectObjectPath(project.id);
            // A new project writes its name, its position, every day and its category when it has
            // one; it writes no category field when it has none.
            if (oldPosition < 0) {
                changes.append({ objectFieldPath(object, Leaf::name), project.name });
                if (project.categoryID)
                    changes.append(
                        { objectFieldPath(object, Leaf::category), categoryValue(project.categoryID) });
                changes.append({ objectFieldPath(object, Leaf::position), qint64(position) });
                addDayChanges(changes, object, {}, project.entries);
                continue;
            }
            const TrackedProject &previous = before.projects.at(oldPosition);
            // The position is checked before the equality skip, because a project that only moved
            // compares equal to its old value.
            if (oldPosition != position)
                changes.append({ objectFieldPath(object, Leaf::position), qint64(position) });
            if (previous == project)
                continue;
            if (previous.name != project.name)
                changes.append({ objectFieldPath(object, Leaf::name), project.name });
            if (previous.categoryID != project.categoryID)
                changes.append(
                    { objectFieldPath(object, Leaf::category), categoryValue(project.categoryID) });
            addDayChanges(changes, object, previous.entries, project.entries);
        }
        for (const TrackedProject &project : before.projects) {
            if (!present.contains(UuidKey { project.id }))
                changes.append({ projectFieldPath(project.id, Leaf::deleted), true });
        }
    }

    if (before.settings != after.settings) {
        // Only keys present in `after` are compared, so a key dropped from the settings produces
        // no change. A key new in `after` reads as undefined in `before`, so it counts as changed.
        for (auto it = after.settings.begin(); it != after.settings.end(); ++it) {
            if (before.settings.value(it.key()) != it.value())
                changes.append(SyncFieldChange { settingFieldPath(it.key()), it.value() });
        }
    }
    return changes;
}

QList<SyncFieldChange> syncFieldChanges(const ProjectDaysEdit &edit, const TrackedProject &after)
{
    QList<SyncFieldChange> changes;
    const QString object = projectObjectPath(edit.project);
    for (const auto &[day, old] : edit.before) {
        // A day that the edit removed reads as an empty entry, so its state and note are written
        // as empty strings.
        const DayEntry now = after.entries.value(day);
        if (old.state != now.state)
            changes.append({ objectDayFieldPath(object, day, Leaf::dayState), now.state.rawValue });
        if (old.comment != now.comment)
            changes.append({ objectDayFieldPath(object, day, Leaf::dayNote), now.comment });
    }
    return changes;
}

bool letGoOfProjects(SyncedState &recorded, const QList<TrackedProject> &projects)
{
    // Only when the recorded list shares its data with the document's list does dropping it help:
    // the document's copy is then the sole owner and can be edited in place. Otherwise `recorded`
    // is left untouched.
    if (!recorded.projects.isSharedWith(projects))
        return false;
    recorded.projects = {};
    return true;
}

QList<SyncFieldChange>
takeEditedProjects(SyncedState &recorded, const QList<TrackedProject> &projects, const ProjectDaysEdit &edit)
{
    // Taking the document's list makes `recorded` share it again, so the next save compares these
    // projects cheaply.
    recorded.projects = projects;
    // The place is a hint: a sync may have reordered the projects since.
    if (edit.index >= 0 && edit.index < projects.size() && projects.at(edit.index).id == edit.project)
        return syncFieldChanges(edit, projects.at(edit.index));
    const auto project = std::find_if(projects.cbegin(), projects.cend(), [&](const TrackedProject &item) {
        return item.id == edit.project;
    });
    // A project that is gone by now yields no changes.
    return project == projects.cend() ? QList<SyncFieldChange> {} : syncFieldChanges(edit, *project);
}

void restoreProjects(SyncedState &recorded, const QList<TrackedProject> &projects,
    const ProjectDaysEdit &edit)
{
    // The other projects are taken as they are; only the edited project's days are rolled back.
    recorded.projects = projects;
    for (TrackedProject &project : recorded.projects) {
        if (project.id != edit.project)
            continue;
        for (const auto &[day, old] : edit.before) {
            // An empty old entry means the day did not exist before the edit, so it is removed
            // rather than stored empty.
            if (old.state.rawValue.isEmpty() && old.comment.isEmpty())
                project.entries.remove(day);
            else
                project.entries.insert(day, old);
        }
    }
}

SyncedState syncedStateFrom(const SyncReplica &replica, const SyncedState &reuse,
    const QSet<QString> &rebuild, bool rebuildAll)
{
    SyncedState state;
    const QHash<UuidKey, qsizetype> reusable = indexById(reuse.projects);
    for (const QString &object : replica.objects(u"project"_s)) {
        // The id follows the first '/' of "project/<id>". Objects whose ids do not parse, and
        // deleted objects, are skipped.
        const std::optional<QUuid> id = uuidFromText(QStringView(object).sliced(object.indexOf(u'/') + 1));
        if (!id || !replica.isAlive(object))
            continue;
        const qsizetype index = reusable.value(UuidKey { *id }, -1);
        // Reused only when the reused state holds the project and neither a full rebuild nor this
        // object's rebuild is asked for.
        if (index >= 0 && !rebuildAll && !rebuild.contains(object))
            state.projects.append(reuse.projects.at(index));
        else
            state.projects.append(projectFrom(replica, object, *id));
    }
    for (const QString &object : replica.objects(u"category"_s)) {
        const std::optional<QUuid> id = uuidFromText(QStringView(object).sliced(object.indexOf(u'/') + 1));
        if (!id || !replica.isAlive(object))
            continue;
        // Categories hold only a name and a color, so they are always rebuilt from the fields.
        state.categories.append(ProjectCategory { *id, textOf(replica, objectFieldPath(object, Leaf::name)),
            CategoryColor { textOf(replica, objectFieldPath(object, Leaf::color)) } });
    }
    sortByPosition(state.projects, replica, projectObjectPath);
    sortByPosition(state.categories, replica, categoryObjectPath);

    // A project keeps a category only while that category exists.
    QSet<UuidKey> categories;
    for (const ProjectCategory &category : std::as_const(state.categories))
        categories.insert(UuidKey { category.id });
    for (TrackedProject &project : state.projects) {
        if (project.categoryID && !categories.contains(UuidKey { *project.categoryID }))
            project.categoryID.reset();
    }

    // Settings that have no field keep the values of `reuse`; each field present overrides them.
    state.settings = reuse.settings;
    for (const QString &path : replica.settings()) {
        if (SyncReplica::mergesPerMember(path))
            state.settings.insert(path.mid(8), mergedSetting(replica, path).value_or(QJsonValue()));
        else
            state.settings.insert(path.mid(8), replica.field(path)->value);
    }
    return state;
}

const QJsonObject &defaultSyncedSettings()
{
    // Computed on the first call only, from a configuration with every default value.
    static const QJsonObject settings = syncedSettingsOf(defaultConfiguration(QString()));
    return settings;
}

QHash<QString, SettingMember> settingMembers(const SyncReplica &replica, const QString &path)
{
    // Each record is read as the members its writer changed: those that differ
    // from the value it replaced (a computer that replaced none started from the
    // defaults). Where that value is unknown, every member counts as changed.
    // The result depends only on which records are known, not on their order.
    const QMap<HlcStamp, SyncReplica::WholeSetting> &history = replica.settingHistory(path);
    const QJsonObject defaults = defaultSyncedSettings().value(path.mid(8)).toObject();
    QHash<QString, SettingMember> members;
    for (auto it = history.cbegin(); it != history.cend(); ++it) {
        const QJsonObject value = it->value.toObject();
        // `base` stays unset when the replaced record is not known; then every member counts as
        // changed, with an undefined "before".
        std::optional<QJsonObject> base;
        if (it->replaces.isNull())
            base = defaults;
        else if (const auto replaced = history.constFind(it->replaces); replaced != history.cend())
            base = replaced->value.toObject();
        // Adding the base's names catches members that the record removed: each of them reads as
        // undefined now and differs from its base value.
        QStringList names = value.keys();
        if (base)
            names += base->keys();
        names.removeDuplicates();
        for (const QString &name : std::as_const(names)) {
            const QJsonValue now = value.value(name);
            const QJsonValue before = base ? base->value(name) : QJsonValue(QJsonValue::Undefined);
            if (base && now == before)
                continue;
            const auto held = members.constFind(name);
            // The newest stamp wins. Records with equal stamps are ordered by their values' bytes,
            // so the outcome does not depend on the order of iteration. If two records with the
            // same stamp set a member to 1 and 2, the one whose bytes compare greater wins either
            // way.
            if (held == members.cend() || held->stamp < it.key()
                || (held->stamp == it.key() && syncValueBytes(held->value) < syncValueBytes(now)))
                members.insert(name, SettingMember { now, it.key(), before });
        }
    }
    return members;
}

std::optional<QJsonValue> mergedSetting(const SyncReplica &replica, const QString &path)
{
    const QMap<HlcStamp, SyncReplica::WholeSetting> &history = replica.settingHistory(path);
    if (history.isEmpty())
        return std::nullopt;
    // The newest whole value is the starting point, since the map's last entry has the greatest
    // stamp. Each member that some record changed is then laid over it; an undefined member is
    // removed.
    QJsonObject merged = history.last().value.toObject();
    const QHash<QString, SettingMember> members = settingMembers(replica, path);
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        if (it->value.isUndefined())
            merged.remove(it.key());
        else
            merged.insert(it.key(), it->value);
    }
    return merged;
}

bool hasProjects(const SyncReplica &replica)
{
    const QList<QString> projects = replica.objects(u"project"_s);
    // Deleted projects do not count, so a replica whose projects were all deleted reports none.
    return std::any_of(projects.cbegin(), projects.cend(), [&](const QString &object) {
        return replica.isAlive(object);
    });
}
