/*
 * Reads an import file through ImportSource, then plans its days against the store's document,
 * categories and statuses. The source's list of habits without checkmarks is carried into the
 * plan's summary. The summary text is built from copy keys, one line per nonzero count, and ends
 * with a line chosen by changesSomething.
 */
#include "core/preparedimport.h"

#include "copy/copytexts.h"
#include "core/importsource.h"
#include "core/trevalinstore.h"

#include <QFileInfo>

TrevalinResult<PreparedImport>
PreparedImport::read(const QString &path, const TrevalinStore &store, const TrevalinFileSystem &fileSystem)
{
    const TrevalinResult<ImportSource> source = ImportSource::read(path, fileSystem);
    // A read failure is passed on unchanged, and nothing is planned.
    if (!source)
        return source.error();
    PreparedImport prepared { QFileInfo(path).fileName(),
        ImportPlan::make(source.value().days, store.document(), store.config().categories,
            store.config().statuses) };
    // Set after planning because ImportPlan::make takes only the days; these names are shown but
    // do not count toward changesSomething.
    prepared.plan.summary().missing = source.value().missing;
    return prepared;
}

bool PreparedImport::changesSomething() const
{
    // New projects count as a change even when the plan otherwise changes nothing, so a file that
    // only adds projects still imports.
    return !plan.changesNothing() || !plan.summary().newProjects.isEmpty();
}

QString PreparedImport::title(const CopyTexts &texts) const
{
    return texts.text(QStringLiteral("import.summary.title"), { { QStringLiteral("file"), fileName } });
}

QString PreparedImport::summaryText(const CopyTexts &texts) const
{
    const ImportSummary &summary = plan.summary();
    const auto count = [](int value) {
        return CopyPlaceholders { { QStringLiteral("count"), QString::number(value) } };
    };
    QStringList lines;
    lines.append(texts.text(QStringLiteral("import.summary.rows"),
        { { QStringLiteral("rows"), QString::number(summary.rows) },
            { QStringLiteral("projects"), QString::number(summary.projects) } }));
    if (!summary.newProjects.isEmpty())
        lines.append(texts.text(QStringLiteral("import.summary.newProjects"),
            { { QStringLiteral("names"), summary.newProjects.join(QStringLiteral(", ")) } }));
    if (summary.marks > 0)
        lines.append(texts.text(QStringLiteral("import.summary.marks"), count(summary.marks)));
    if (summary.notes > 0)
        lines.append(texts.text(QStringLiteral("import.summary.notes"), count(summary.notes)));
    if (summary.kept > 0)
        lines.append(texts.text(QStringLiteral("import.summary.kept"), count(summary.kept)));
    if (summary.same > 0)
        lines.append(texts.text(QStringLiteral("import.summary.same"), count(summary.same)));
    if (summary.duplicates > 0)
        lines.append(texts.text(QStringLiteral("import.summary.duplicates"), count(summary.duplicates)));
    if (!summary.missing.isEmpty())
        lines.append(texts.text(QStringLiteral("import.summary.missing"),
            { { QStringLiteral("names"), summary.missing.join(QStringLiteral(", ")) } }));
    // An empty line separates the counts from the closing line, which mentions the backup when
    // something will be written and says nothing changes otherwise.
    lines.append(QString());
    lines.append(texts.text(changesSomething()
            ? QStringLiteral("import.summary.backup")
            : QStringLiteral("import.summary.nothing")));
    return lines.join(u'\n');
}
