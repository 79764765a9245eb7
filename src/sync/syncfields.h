#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"
#include "platform/trevalinerror.h"
#include "sync/syncreplica.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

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

// The shared state the fields describe. Projects and categories keep the order
// of their "position" fields (ties by id); projects neither deleted nor named in
// `rebuild` are taken from `reuse` unchanged when it holds them, so a merge
// touching one project rebuilds only that one. Settings missing from the fields
// keep the values of `reuse`.
SyncedState syncedStateFrom(const SyncReplica &replica, const SyncedState &reuse,
    const QSet<QString> &rebuild, bool rebuildAll);

bool hasProjects(const SyncReplica &replica);
