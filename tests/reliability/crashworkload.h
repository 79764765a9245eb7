#pragma once

#include "cli/trevalincommand.h"
#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"

#include <QDateTime>
#include <QString>

class TrevalinStore;
struct TrevalinStoreEnvironment;

// The edits of the crash-consistency test: toggles, notes, renames, category
// assignments and colour changes, chosen from (seed, step) and the store's
// current state only, so the test can replay exactly what the killed process
// did. No step creates an identifier, so the replay matches byte for byte.
namespace CrashWorkload {

// The day every step is measured from; both processes use it.
QDateTime today();

// A history with five projects in two categories and a few hundred days each,
// large enough that a save takes a moment.
TrevalinDocument initialDocument();
TrevalinConfig initialConfiguration(const QString &dataFilePath, const TrevalinDocument &document);

// Writes the files of initialDocument() and initialConfiguration() to `folder`
// ("Trevalin.md" and "TrevalinConfig.md"), making the folder; false on failure.
// Without empty days, the files hold no day sync would not carry.
bool writeInitialFiles(const QString &folder, bool withEmptyDays = true);

// A store on `folder` (application and home folder alike): real files,
// settings in memory, the workload's clock, no copy refresh off the machine.
TrevalinStoreEnvironment storeEnvironment(const QString &folder);

// Makes `environment` sync through `syncFolder` as the computer `computer` of
// this machine, in settings of its own, as every start of that computer would.
void joinSyncFolder(TrevalinStoreEnvironment &environment, const QString &syncFolder,
    const QString &computer);

// Performs step `step` of the run `seed` and returns a short description.
QString apply(TrevalinStore &store, quint64 seed, qint64 step);

// The command line's step `step` of the run `seed`: a mark, a zero mark or a
// note on one of the projects, named by its id (renames change the names).
TrevalinCommand command(quint64 seed, qint64 step);

// What the files hold, compared by value. A day without state and note is no
// entry: the journal records field values, in which the two are one, and the
// history shows them alike.
struct State
{
    TrevalinDocument document;
    TrevalinConfig config;
    friend bool operator==(const State &a, const State &b);
};

// The document without days that have neither state nor note.
TrevalinDocument withoutEmptyEntries(TrevalinDocument document);

// What tells two states apart, for a failure message.
QString differences(const State &found, const State &expected);

} // namespace CrashWorkload
