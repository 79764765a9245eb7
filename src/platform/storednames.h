#pragma once

#include <QLatin1String>

// Names that files, settings and catalogs already hold. They are read back
// from what earlier versions wrote (or shipped), so each stays exactly as it
// is, whatever the code calls the thing now.
namespace StoredNames {

// Per-device settings (~/.config/Trevalin/Trevalin.conf).
// Revision of the last sync; written by earlier versions.
inline constexpr QLatin1String lastSyncedRevisionKey("TrevalinLastSyncedRevision");
// Whether local edits have not reached the sync folder yet.
inline constexpr QLatin1String hasUnsyncedChangesKey("TrevalinHasUnsyncedChanges");
// The chosen data file's absolute path; the name dates from the first release.
inline constexpr QLatin1String chosenDataFileKey("TrevalinDataFileSecurityBookmark");
// The sync folder; empty or absent means sync is off.
inline constexpr QLatin1String syncFolderKey("TrevalinSyncFolder");
// This computer's id in the sync folder, made once.
inline constexpr QLatin1String computerIDKey("TrevalinComputerID");
// Which machine made that id, so a copied settings file is noticed.
inline constexpr QLatin1String computerMachineKey("TrevalinComputerMachine");

// Files in the application folder.
// The project history the user reads and edits.
inline constexpr QLatin1String dataFileName("Trevalin.md");
// The configuration the user reads and edits.
inline constexpr QLatin1String configurationFileName("TrevalinConfig.md");
// Overwritten values kept for the user; the README names the folder.
inline constexpr QLatin1String conflictsFolderName("Conflicts");

// Application information values and shipped resources.
// Where the remote copy catalog lives.
inline constexpr QLatin1String copyURLInfoKey("TrevalinCopyURL");
// Starts on demo content when set.
inline constexpr QLatin1String demoProjectCountInfoKey("TrevalinDemoProjectCount");
// The configuration a first start writes.
inline constexpr QLatin1String defaultConfigurationResource("DefaultTrevalinConfig.md");
// The shipped copy catalog.
inline constexpr QLatin1String defaultCopyResource("DefaultTrevalinCopy.json");

// A status or onboarding picture drawn from a named icon, as configuration
// files and copy catalogs spell it.
inline constexpr QLatin1String namedIconSource("sfSymbol");

} // namespace StoredNames
