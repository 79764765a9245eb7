#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"

#include <QDateTime>
#include <QString>

class TrevalinStore;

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
bool writeInitialFiles(const QString &folder);

// Performs step `step` of the run `seed` and returns a short description.
QString apply(TrevalinStore &store, quint64 seed, qint64 step);

} // namespace CrashWorkload
