/*
 * Reads Loop Habit Tracker's export in two steps: parseLoopHabits() takes the habit list,
 * loopHabitFolderName() gives the folder where each habit's check marks are looked for, and
 * parseLoopCheckmarks() turns that file into imported days of the project named after the habit.
 * Both parsers go through parseCsv() and csvColumns(), and the first bad row fails the whole file
 * with its line.
 */
#include "files/loophabitscsv.h"

#include "copy/trevalincopycatalog.h"
#include "files/csvtable.h"
#include "model/daykeys.h"

bool isLoopHabitsHeader(const QStringList &fields)
{
    // Compared after trimming and case-sensitively; columns after the second are not checked here.
    return fields.size() >= 2 && fields.at(0).trimmed() == u"Position" && fields.at(1).trimmed() == u"Name";
}

TrevalinResult<QList<LoopHabit>> parseLoopHabits(QByteArrayView text)
{
    TrevalinResult<QList<CsvRecord>> records = parseCsv(text);
    if (!records)
        return records.error();
    const QList<CsvRecord> &rows = records.value();
    if (rows.isEmpty() || !isLoopHabitsHeader(rows.first().fields))
        return TrevalinError { builtInCopyText(QStringLiteral("import.error.noHeader")) };
    const QHash<QString, qsizetype> columns = csvColumns(rows.first().fields);
    // -1 when the header has no such column, as in exports without Type: every habit then reads as
    // not numerical.
    const qsizetype typeColumn = columns.value(QStringLiteral("type"), -1);
    QList<LoopHabit> habits;
    for (qsizetype index = 1; index < rows.size(); ++index) {
        const CsvRecord &row = rows.at(index);
        if (row.fields.size() < 2)
            return csvLineError("import.error.emptyProject", row.line);
        LoopHabit habit;
        habit.line = row.line;
        habit.position = row.fields.at(0).trimmed();
        habit.name = row.fields.at(1).trimmed();
        if (habit.name.isEmpty())
            return csvLineError("import.error.emptyProject", row.line);
        // A row may be shorter than the header, hence the bounds check before reading the type.
        habit.numerical = typeColumn >= 0 && typeColumn < row.fields.size()
            && row.fields.at(typeColumn).trimmed() == u"NUMERICAL";
        habits.append(habit);
    }
    return habits;
}

QString loopHabitFolderName(const LoopHabit &habit)
{
    QString sane;
    for (const QChar character : habit.name) {
        const char16_t code = character.unicode();
        // Only ASCII letters, digits, space, '.', '_' and '-' are kept: "Read: 20 pages!" becomes
        // "Read 20 pages".
        const bool kept = (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z')
            || (code >= u'0' && code <= u'9') || code == u' ' || code == u'.' || code == u'_' || code == u'-';
        if (kept)
            sane += character;
    }
    // Loop numbers its folders; anything else in a position (a slash, "..")
    // would lead the path out of the export.
    QString position;
    for (const QChar character : habit.position) {
        if (character >= u'0' && character <= u'9')
            position += character;
    }
    // Example: position "001" and name "Meditate" give "001 Meditate". With no digits in the
    // position the leading space is trimmed away, so a name of only dots leaves "." or "..", which
    // is refused.
    const QString folder = (position + u' ' + sane.left(100)).trimmed();
    if (folder.isEmpty() || folder.count(u'.') == folder.size())
        return {};
    return folder;
}

TrevalinResult<QList<ImportedDay>> parseLoopCheckmarks(QByteArrayView text, const LoopHabit &habit)
{
    TrevalinResult<QList<CsvRecord>> records = parseCsv(text);
    if (!records)
        return records.error();
    const QList<CsvRecord> &rows = records.value();
    if (rows.isEmpty() || rows.first().fields.value(0).trimmed() != u"Date")
        return TrevalinError { builtInCopyText(QStringLiteral("import.error.noHeader")) };
    const QHash<QString, qsizetype> columns = csvColumns(rows.first().fields);
    const qsizetype valueColumn = columns.value(QStringLiteral("value"), -1);
    const qsizetype notesColumn = columns.value(QStringLiteral("notes"), -1);
    // Value is required; Notes may be missing.
    if (valueColumn < 0)
        return TrevalinError { builtInCopyText(QStringLiteral("import.error.noHeader")) };

    QList<ImportedDay> days;
    for (qsizetype index = 1; index < rows.size(); ++index) {
        const CsvRecord &row = rows.at(index);
        ImportedDay day;
        day.line = row.line;
        day.project = habit.name;
        day.day = row.fields.at(0).trimmed();
        if (!parseDayKeyDate(day.day))
            return csvLineError("import.error.badDate", row.line, day.day);
        // A row shorter than the header reads as an empty value, which carries no mark; the note
        // is kept untrimmed.
        const QString value = row.fields.value(valueColumn).trimmed();
        day.note = notesColumn >= 0 ? row.fields.value(notesColumn) : QString();
        if (value == u"YES_MANUAL") {
            day.mark = DayMark::progress;
        } else if (value == u"NO") {
            day.mark = DayMark::zero;
        } else if (value == u"YES_AUTO" || value == u"SKIP" || value == u"UNKNOWN" || value.isEmpty()) {
        } else {
            bool isNumber = false;
            const double number = value.toDouble(&isNumber);
            if (!isNumber)
                return csvLineError("import.error.badLoopValue", row.line, value);
            // For a measurable habit any number above 0 is progress and the rest, negatives
            // included, a zero day. Otherwise 2 is progress, 0 a zero day, 1, -1 and -3 are
            // accepted with no mark, and anything else fails; "2.0" reads as 2.
            if (habit.numerical)
                day.mark = number > 0 ? DayMark::progress : DayMark::zero;
            else if (number == 2)
                day.mark = DayMark::progress;
            else if (number == 0)
                day.mark = DayMark::zero;
            else if (number != 1 && number != -1 && number != -3)
                return csvLineError("import.error.badLoopValue", row.line, value);
        }
        // A day with neither mark nor note is left out, such as a YES_AUTO row without a note.
        if (!day.mark && day.note.isEmpty())
            continue;
        days.append(std::move(day));
    }
    return days;
}
