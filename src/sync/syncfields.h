#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"
#include "platform/trevalinerror.h"
#include "sync/syncreplica.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// How the document and the configuration map onto sync fields (see SyncRecord).

struct SyncFieldChange
{
    QString field;
    QJsonValue value;
    friend bool operator==(const SyncFieldChange &, const SyncFieldChange &) = default;
};

// What computers share: the projects, the categories and the settings. The
// data file's location belongs to each computer and is not shared.
struct SyncedState
{
    QList<ProjectCategory> categories;
    QList<TrackedProject> projects;
    QJsonObject settings; // the configuration block's members except "storage" and "categories"
    friend bool operator==(const SyncedState &, const SyncedState &) = default;
};

SyncedState syncedStateOf(const TrevalinDocument &document, const TrevalinConfig &config);
// The settings of the configuration as JSON members; nothing on a render failure.
QJsonObject syncedSettingsOf(const TrevalinConfig &config);
// `base` with the shared settings and categories replaced; the data location stays.
TrevalinResult<TrevalinConfig> configurationWith(const TrevalinConfig &base, const SyncedState &state);

// The field changes that turn `before` into `after`. Unchanged projects that
// share their data with `before` cost next to nothing, so this runs on every save.
QList<SyncFieldChange> syncFieldChanges(const SyncedState &before, const SyncedState &after);

// Days of one project an edit is about to change, with what they hold before
// it: a save records those fields alone instead of comparing whole states.
struct ProjectDaysEdit
{
    QUuid project;
    QList<std::pair<QString, DayEntry>> before; // day key and entry, each key once
    qsizetype index = -1; // the project's place in the list when the edit began, if known
};

// The field changes `edit` made, `after` holding the project as it is now.
QList<SyncFieldChange> syncFieldChanges(const ProjectDaysEdit &edit, const TrackedProject &after);

// A recorded state shares its projects with the document it was taken from,
// so the first edit of a project's days after a save would copy all of them.
// Before such an edit the recorded state lets go of projects it shares with
// `projects` (then they are equal); true when it did.
bool letGoOfProjects(SyncedState &recorded, const QList<TrackedProject> &projects);
// After the edit: `recorded` shares `projects` again; the edit's field changes.
QList<SyncFieldChange>
takeEditedProjects(SyncedState &recorded, const QList<TrackedProject> &projects, const ProjectDaysEdit &edit);
// When the edit is not to be recorded: `recorded` holds `projects` as they were before it.
void restoreProjects(SyncedState &recorded, const QList<TrackedProject> &projects,
    const ProjectDaysEdit &edit);

// The shared state the fields describe. Projects and categories keep the order
// of their "position" fields (ties by id); projects neither deleted nor named in
// `rebuild` are taken from `reuse` unchanged when it holds them, so a merge
// touching one project rebuilds only that one. Settings missing from the fields
// keep the values of `reuse`.
SyncedState syncedStateFrom(const SyncReplica &replica, const SyncedState &reuse,
    const QSet<QString> &rebuild, bool rebuildAll);

bool hasProjects(const SyncReplica &replica);

// The shared settings of a configuration with every default value.
const QJsonObject &defaultSyncedSettings();

// One member of a setting that merges per member (SyncReplica::mergesPerMember):
// the value the newest record that changed it gave it, that record's stamp, and
// what the member held in the value that record replaced (undefined when unknown).
struct SettingMember
{
    QJsonValue value;
    HlcStamp stamp;
    QJsonValue before;
};
QHash<QString, SettingMember> settingMembers(const SyncReplica &replica, const QString &path);
// The setting as its members merged: nothing when no computer wrote it.
std::optional<QJsonValue> mergedSetting(const SyncReplica &replica, const QString &path);
