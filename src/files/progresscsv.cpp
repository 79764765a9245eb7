/*
 * Writes and reads the progress table. renderProgressCsv() turns each project's dated entries into
 * CSV records, the mark taken from countsAsProgress(); parseProgressCsv() finds columns by header
 * name and checks every row, failing on the first bad one.
 */
#include "files/progresscsv.h"

#include "files/csvtable.h"
#include "model/daykeys.h"

#include <QHash>

namespace {

const QStringList header { QStringLiteral("project"), QStringLiteral("category"), QStringLiteral("date"),
    QStringLiteral("mark"), QStringLiteral("note") };

} // namespace

QByteArray renderProgressCsv(const QList<ProjectCategory> &categories, const QList<TrackedProject> &projects,
    const QList<TrevalinStatusDefinition> &statuses)
{
    QHash<QUuid, QString> categoryNames;
    for (const ProjectCategory &category : categories)
        categoryNames.insert(category.id, category.name);
    QByteArray text = renderCsvRecord(header);
    for (const TrackedProject &project : projects) {
        // A category id with no matching category yields an empty name, as does a project with
        // none.
        const QString category = project.categoryID ? categoryNames.value(*project.categoryID) : QString();
        for (auto entry = project.entries.cbegin(); entry != project.entries.cend(); ++entry) {
            if (!parseDayKeyDate(entry.key()))
                continue;
            // An entry with neither a raw state nor a comment is left out; a state that is not
            // progress is still written, with mark 0.
            if (entry->state.rawValue.isEmpty() && entry->comment.isEmpty())
                continue;
            const bool progress = countsAsProgress(entry->state.rawValue, statuses);
            text += renderCsvRecord({ project.name, category, entry.key(),
                progress ? QStringLiteral("1") : QStringLiteral("0"), entry->comment });
        }
    }
    return text;
}

bool isProgressCsvHeader(const QStringList &fields)
{
    const QHash<QString, qsizetype> columns = csvColumns(fields);
    return columns.contains(QStringLiteral("project")) && columns.contains(QStringLiteral("date"));
}

TrevalinResult<QList<ImportedDay>> parseProgressCsv(QByteArrayView text)
{
    TrevalinResult<QList<CsvRecord>> records = parseCsv(text);
    if (!records)
        return records.error();
    const QList<CsvRecord> &rows = records.value();
    if (rows.isEmpty() || !isProgressCsvHeader(rows.first().fields))
        return TrevalinError(QStringLiteral("import.error.noHeader"));
    const QHash<QString, qsizetype> columns = csvColumns(rows.first().fields);
    // The header's width is the rule for every row, so field() below can index any column the
    // header names.
    const qsizetype width = rows.first().fields.size();
    const auto field = [&](const CsvRecord &row, const QString &name) {
        const qsizetype index = columns.value(name, -1);
        return index < 0 ? QString() : row.fields.at(index);
    };

    QList<ImportedDay> days;
    // rows holds at least the header here, so the count is never negative.
    days.reserve(rows.size() - 1);
    for (qsizetype index = 1; index < rows.size(); ++index) {
        const CsvRecord &row = rows.at(index);
        if (row.fields.size() != width)
            return TrevalinError(QStringLiteral("import.error.fieldCount"),
                { { QStringLiteral("line"), QString::number(row.line) },
                    { QStringLiteral("count"), QString::number(row.fields.size()) },
                    { QStringLiteral("expected"), QString::number(width) } });
        ImportedDay day;
        day.line = row.line;
        day.project = field(row, QStringLiteral("project")).trimmed();
        if (day.project.isEmpty())
            return csvLineError("import.error.emptyProject", row.line);
        day.category = field(row, QStringLiteral("category")).trimmed();
        day.day = field(row, QStringLiteral("date")).trimmed();
        if (!parseDayKeyDate(day.day))
            return csvLineError("import.error.badDate", row.line, day.day);
        // Trimmed: " 1 " is progress, an empty mark leaves the day's mark unset, and "yes" fails.
        const QString mark = field(row, QStringLiteral("mark")).trimmed();
        if (mark == u"1")
            day.mark = DayMark::progress;
        else if (mark == u"0")
            day.mark = DayMark::zero;
        else if (!mark.isEmpty())
            return csvLineError("import.error.badMark", row.line, mark);
        // The note is not trimmed, so its spaces come back as written.
        day.note = field(row, QStringLiteral("note"));
        days.append(std::move(day));
    }
    return days;
}
