/*
 * Reads an import file into imported days, choosing the format from the bytes. A zip is read as a
 * habit export archive. A CSV whose first record is a habits header is read as an unpacked export
 * with habit folders beside it. Anything else is read as a progress CSV. Both habit paths share
 * readLoopExport, which parses Habits.csv and fetches each habit's Checkmarks.csv through a reader
 * callback. So the archive and the folder differ only in how a folder name becomes bytes and a
 * name shown in errors.
 */
#include "core/importsource.h"

#include "copy/trevalincopycatalog.h"
#include "files/csvtable.h"
#include "files/loophabitscsv.h"
#include "files/ziparchive.h"
#include "platform/trevalinfilesystem.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <optional>

namespace {

const QString habitsFileName = QStringLiteral("Habits.csv");
const QString checkmarksFileName = QStringLiteral("Checkmarks.csv");

// Only the error's description is kept, wrapped with the path in native separators.
TrevalinError inFile(const QString &path, const TrevalinError &error)
{
    return TrevalinError { builtInCopyText(QStringLiteral("import.error.file"),
        { { QStringLiteral("file"), QDir::toNativeSeparators(path) },
            { QStringLiteral("problem"), error.description } }) };
}

// The first record only, to tell the formats apart before reading the rest.
QStringList firstRecord(const QByteArray &bytes)
{
    // Only the text before the first newline is parsed; a file without one is parsed whole. A
    // parse failure or an empty file gives an empty list. That fails the header test, so the file
    // is read as a progress CSV.
    qsizetype end = bytes.indexOf('\n');
    const TrevalinResult<QList<CsvRecord>> records = parseCsv(end < 0 ? bytes : bytes.left(end));
    if (!records || records.value().isEmpty())
        return {};
    return records.value().first().fields;
}

// A habit's Checkmarks.csv by its folder's name: nothing when the export has
// none, else its bytes or why they could not be read; `shown` names it in errors.
using CheckmarksReader = std::function<std::optional<TrevalinResult<QByteArray>>(const QString &folder)>;
using ShownName = std::function<QString(const QString &folder)>;

TrevalinResult<ImportSource> readLoopExport(const QString &habitsShown, const QByteArray &habitsBytes,
    const CheckmarksReader &checkmarks, const ShownName &shown)
{
    ImportSource source;
    source.format = ImportSource::Format::loopHabits;
    const TrevalinResult<QList<LoopHabit>> habits = parseLoopHabits(habitsBytes);
    if (!habits)
        return inFile(habitsShown, habits.error());
    for (const LoopHabit &habit : habits.value()) {
        // A habit with no folder name, or whose folder has no Checkmarks.csv, goes to missing
        // instead of failing the import.
        const QString folder = loopHabitFolderName(habit);
        const std::optional<TrevalinResult<QByteArray>> marks
            = folder.isEmpty() ? std::nullopt : checkmarks(folder);
        if (!marks) {
            source.missing.append(habit.name);
            continue;
        }
        // A checkmarks file that exists but cannot be read ends the whole import with the reader's
        // own error, not wrapped by inFile.
        if (!*marks)
            return marks->error();
        TrevalinResult<QList<ImportedDay>> days = parseLoopCheckmarks(marks->value(), habit);
        if (!days)
            return inFile(shown(folder), days.error());
        // Days are appended habit by habit, in the order Habits.csv lists them.
        source.days.append(std::move(days).value());
    }
    return source;
}

// Loop's export as it comes, a zip: Habits.csv and the habit folders at its
// top, or inside one folder.
TrevalinResult<ImportSource> readLoopArchive(const QString &path, const QByteArray &bytes)
{
    const TrevalinResult<QHash<QString, QByteArray>> files = ZipArchive::readFiles(bytes,
        [](const QString &name) {
            // Only Habits.csv entries and Checkmarks.csv entries are asked for from the archive.
            return name.endsWith(u'/' + checkmarksFileName) || name == habitsFileName
                || name.endsWith(u'/' + habitsFileName);
        });
    if (!files)
        return inFile(path, files.error());
    // The shallowest Habits.csv decides where the habit folders are.
    std::optional<QString> habitsEntry;
    for (auto it = files.value().cbegin(); it != files.value().cend(); ++it) {
        // The entry with the fewest slashes wins. For example, "Habits.csv" beats
        // "Export/Habits.csv". With equal depth, the entry met first in hash order is kept.
        if (it.key().endsWith(habitsFileName)
            && (!habitsEntry || it.key().count(u'/') < habitsEntry->count(u'/')))
            habitsEntry = it.key();
    }
    if (!habitsEntry)
        return TrevalinError { builtInCopyText(QStringLiteral("import.error.noHabits"),
            { { QStringLiteral("file"), QDir::toNativeSeparators(path) } }) };
    // The prefix is what precedes Habits.csv: "Export/" for "Export/Habits.csv", and empty at the
    // top.
    const QString prefix = habitsEntry->chopped(habitsFileName.size());
    const auto entry = [&prefix](const QString &folder) {
        return prefix + folder + u'/' + checkmarksFileName;
    };
    // Shown names join the archive path with the entry path, so an error points inside the zip.
    const QString archiveName = QDir::toNativeSeparators(path);
    return readLoopExport(
        archiveName + u'/' + *habitsEntry, files.value().value(*habitsEntry),
        [&](const QString &folder) -> std::optional<TrevalinResult<QByteArray>> {
            const auto found = files.value().constFind(entry(folder));
            if (found == files.value().cend())
                return std::nullopt;
            return TrevalinResult<QByteArray>(*found);
        },
        [&](const QString &folder) { return archiveName + u'/' + entry(folder); });
}

} // namespace

TrevalinResult<ImportSource> ImportSource::read(const QString &path, const TrevalinFileSystem &fileSystem)
{
    const TrevalinResult<QByteArray> bytes = fileSystem.readFile(path);
    if (!bytes)
        return bytes.error();
    // The zip check runs before any CSV parsing, so an archive is never mistaken for a CSV.
    if (ZipArchive::looksLikeZip(bytes.value()))
        return readLoopArchive(path, bytes.value());
    if (!isLoopHabitsHeader(firstRecord(bytes.value()))) {
        ImportSource source;
        TrevalinResult<QList<ImportedDay>> days = parseProgressCsv(bytes.value());
        if (!days)
            return inFile(path, days.error());
        source.days = std::move(days).value();
        return source;
    }

    // Habit folders are resolved against the directory holding Habits.csv. The same function names
    // a folder in errors, so messages give the full path.
    const QDir folder = QFileInfo(path).absoluteDir();
    const auto checkmarksPath = [&folder](const QString &habitFolder) {
        return folder.filePath(habitFolder + u'/' + checkmarksFileName);
    };
    return readLoopExport(
        path, bytes.value(),
        [&](const QString &habitFolder) -> std::optional<TrevalinResult<QByteArray>> {
            const QString checkmarks = checkmarksPath(habitFolder);
            // An absent file counts as a missing habit. An existing file that fails to read ends
            // the import.
            if (!fileSystem.fileExists(checkmarks))
                return std::nullopt;
            return fileSystem.readFile(checkmarks);
        },
        checkmarksPath);
}
