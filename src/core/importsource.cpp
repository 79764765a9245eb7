#include "core/importsource.h"

#include "files/csvtable.h"
#include "files/loophabitscsv.h"
#include "platform/trevalinfilesystem.h"

#include <QDir>
#include <QFileInfo>

namespace {

TrevalinError inFile(const QString &path, const TrevalinError &error)
{
    return TrevalinError(QStringLiteral("import.error.file"),
        { { QStringLiteral("file"), QDir::toNativeSeparators(path) }, { QStringLiteral("problem"), error } });
}

// The first record only, to tell the formats apart before reading the rest.
QStringList firstRecord(const QByteArray &bytes)
{
    qsizetype end = bytes.indexOf('\n');
    const TrevalinResult<QList<CsvRecord>> records = parseCsv(end < 0 ? bytes : bytes.left(end));
    if (!records || records.value().isEmpty())
        return {};
    return records.value().first().fields;
}

} // namespace

TrevalinResult<ImportSource> ImportSource::read(const QString &path, const TrevalinFileSystem &fileSystem)
{
    const TrevalinResult<QByteArray> bytes = fileSystem.readFile(path);
    if (!bytes)
        return bytes.error();
    ImportSource source;
    if (!isLoopHabitsHeader(firstRecord(bytes.value()))) {
        TrevalinResult<QList<ImportedDay>> days = parseProgressCsv(bytes.value());
        if (!days)
            return inFile(path, days.error());
        source.days = std::move(days).value();
        return source;
    }

    source.format = Format::loopHabits;
    const TrevalinResult<QList<LoopHabit>> habits = parseLoopHabits(bytes.value());
    if (!habits)
        return inFile(path, habits.error());
    const QDir folder = QFileInfo(path).absoluteDir();
    for (const LoopHabit &habit : habits.value()) {
        const QString checkmarks
            = folder.filePath(loopHabitFolderName(habit) + QStringLiteral("/Checkmarks.csv"));
        if (!fileSystem.fileExists(checkmarks)) {
            source.missing.append(habit.name);
            continue;
        }
        const TrevalinResult<QByteArray> marks = fileSystem.readFile(checkmarks);
        if (!marks)
            return marks.error();
        TrevalinResult<QList<ImportedDay>> days = parseLoopCheckmarks(marks.value(), habit);
        if (!days)
            return inFile(checkmarks, days.error());
        source.days.append(std::move(days).value());
    }
    return source;
}
