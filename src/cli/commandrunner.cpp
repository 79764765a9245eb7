/*
 * Carries out a parsed command against a TrevalinStore and returns what to print and which exit
 * code to use. run dispatches on the kind. Mark and note go through change, which checks the day,
 * calls beforeChange, finds the project and then writes through the store inside failureDuring, so
 * a failed save becomes the command's failure. list and show read the store's ordered projects and
 * format them with the commandoutput functions or showGrid. Export renders Markdown or CSV to a
 * file or to standard output; import plans with PreparedImport and applies that plan through the
 * store.
 */
#include "cli/commandrunner.h"

#include "cli/commandoutput.h"
#include "cli/dayargument.h"
#include "cli/projectlookup.h"
#include "cli/showgrid.h"
#include "config/colorvalues.h"
#include "copy/copytexts.h"
#include "core/preparedimport.h"
#include "core/trevalinstore.h"
#include "files/datamarkdowncodec.h"
#include "files/progresscsv.h"
#include "model/daykeys.h"
#include "platform/localfilesystem.h"

#include <QDir>
#include <QHash>

namespace {

// Ten years of days per project is more than anyone reads in a terminal, and
// keeps a mistyped year from printing millions of lines.
constexpr qint64 maximumShownDays = 3660;

// Searches the config's categories for the id. An id with no matching category gives no name, the
// same as having no id, so the output treats the project as uncategorised.
std::optional<QString> categoryName(const TrevalinStore &store, const std::optional<QUuid> &id)
{
    if (!id)
        return std::nullopt;
    for (const ProjectCategory &category : store.config().categories) {
        if (category.id == *id)
            return category.name;
    }
    return std::nullopt;
}

// Matches categories the same way as categoryName but returns the light variant of the resolved
// colour, which the grid rows use.
std::optional<QColor> categoryColor(const TrevalinStore &store, const std::optional<QUuid> &id)
{
    if (!id)
        return std::nullopt;
    for (const ProjectCategory &category : store.config().categories) {
        if (category.id == *id)
            return resolveColor(category.color.rawValue).light;
    }
    return std::nullopt;
}

} // namespace

TrevalinCommandOutcome CommandRunner::run(const TrevalinCommand &command)
{
    switch (command.kind) {
    case TrevalinCommand::Kind::mark:
    case TrevalinCommand::Kind::note:
        return change(command);
    case TrevalinCommand::Kind::list:
        return list(command);
    case TrevalinCommand::Kind::show:
        return show(command);
    case TrevalinCommand::Kind::exportMarkdown:
        return exportMarkdown(command);
    case TrevalinCommand::Kind::importFile:
        return importFile(command);
    }
    // Every listed case returns, so this is reached only when kind holds a value outside the
    // enumerators.
    return failedWith(TrevalinError(QStringLiteral("error.cli.unknownCommand")));
}

TrevalinCommandOutcome CommandRunner::change(const TrevalinCommand &command)
{
    // The day is checked before beforeChange, so a malformed day never starts a sync.
    const std::optional<QDateTime> day = parseDayKey(command.day);
    if (!day)
        return failedWith(notADayError(command.day));
    // The sync folder is merged first, as the window's start does: on a
    // computer that only runs commands the project may exist only elsewhere,
    // or have been deleted and made again there.
    if (beforeChange)
        beforeChange();
    // The lookup runs after the merge, so it matches against the merged document.
    const TrevalinResult<QUuid> found
        = findProject(m_store.document().projects, command.project, command.verbose);
    if (!found)
        return failedWith(found.error());

    // The write happens inside failureDuring, so a save failure that the store reports during it
    // becomes this command's failure. The zero flag selects DayMark::zero; otherwise the mark is
    // progress.
    const std::optional<QString> failure = failureDuring([&] {
        if (command.kind == TrevalinCommand::Kind::mark)
            m_store.setDayMark(found.value(), *day, command.zero ? DayMark::zero : DayMark::progress);
        else
            m_store.setNote(found.value(), *day, command.note);
    });
    if (failure)
        return TrevalinCommandOutcome::failure(*failure);
    return {};
}

std::optional<QString> CommandRunner::failureDuring(const std::function<void()> &work)
{
    // A failed save shows in the store's error; a message that was already
    // there (a recovery notice) is not this command's.
    std::optional<QString> failure;
    // The lambda captures `failure` by reference and is disconnected before this function returns.
    // Only messages that come with an errorChanged signal during the work or the flush are
    // recorded, and the last one wins.
    const QMetaObject::Connection watch = QObject::connect(&m_store.errors(), &ErrorNotice::errorChanged,
        &m_store, [&] {
            if (m_store.errors().message())
                failure = m_store.errors().title() + QStringLiteral(": ") + *m_store.errors().message();
        });
    work();
    // Journalled by now; a script is told "done" once the files hold it too.
    m_store.flushSaves();
    QObject::disconnect(watch);
    if (failure)
        return failure->simplified();
    return std::nullopt;
}

TrevalinCommandOutcome CommandRunner::importFile(const TrevalinCommand &command)
{
    // Planned against what the sync folder holds too, as a change is.
    if (!command.dryRun && beforeChange)
        beforeChange();
    const TrevalinResult<PreparedImport> prepared
        = PreparedImport::read(command.file, m_store, LocalFileSystem());
    if (!prepared)
        return failedWith(prepared.error());
    // The summary comes first, as the window shows it before asking.
    QString text = prepared.value().summaryText(m_store.texts()) + u'\n';
    if (command.dryRun) {
        text += m_store.texts().text(QStringLiteral("import.dryRun")) + u'\n';
        return { TrevalinExit::done, text.toUtf8(), {} };
    }
    // With nothing to change, only the summary is printed and importDays is never called.
    if (!prepared.value().changesSomething())
        return { TrevalinExit::done, text.toUtf8(), {} };

    std::optional<QString> backup;
    const std::optional<QString> failure = failureDuring([&] {
        backup = m_store.importDays(prepared.value().plan);
    });
    // A missing backup folder counts as failure even when the store sent no message, and then the
    // generic import error title is used. The summary built above is still put on standard output.
    if (!backup || failure) {
        TrevalinCommandOutcome outcome = TrevalinCommandOutcome::failure(
            failure.value_or(m_store.texts().text(QStringLiteral("import.error.title"))));
        outcome.standardOutput = text.toUtf8();
        return outcome;
    }
    // The count comes from the plan summary's changed days, and the backup folder is shown with
    // the platform's native separators.
    text += m_store.texts().text(QStringLiteral("import.done.message"),
                { { QStringLiteral("count"), QString::number(prepared.value().plan.summary().changedDays) },
                    { QStringLiteral("folder"), QDir::toNativeSeparators(*backup) } })
        + u'\n';
    return { TrevalinExit::done, text.toUtf8(), {} };
}

TrevalinCommandOutcome CommandRunner::list(const TrevalinCommand &command)
{
    // now is read once, so every streak and today's key use the same instant even if the day turns
    // during the loop.
    const QDateTime now = m_store.now();
    QList<ListedProject> projects;
    for (const TrackedProject &project : m_store.orderedProjects())
        projects.append({ project.id, project.name, categoryName(m_store, project.categoryID),
            m_store.streakLength(project, now) });
    // json takes precedence over namesOnly.
    if (command.json)
        return { TrevalinExit::done, listJson(projects, dayKey(now)), {} };
    return { TrevalinExit::done, command.namesOnly ? listNames(projects) : listText(projects), {} };
}

TrevalinCommandOutcome CommandRunner::show(const TrevalinCommand &command)
{
    // The defaults come from the window's visible dates; when none are visible, both ends fall
    // back to today. An explicit from or to replaces its own end only.
    const QList<QDateTime> window = m_store.visibleDates(m_store.now());
    const QString today = dayKey(m_store.now());
    const QString fromKey = command.from.value_or(window.isEmpty() ? today : dayKey(window.first()));
    const QString toKey = command.to.value_or(window.isEmpty() ? today : dayKey(window.last()));
    const std::optional<QDate> from = parseDayKeyDate(fromKey);
    const std::optional<QDate> to = parseDayKeyDate(toKey);
    // When both keys are bad, the from key is the one reported.
    if (!from || !to)
        return failedWith(notADayError(from ? toKey : fromKey));
    if (*from > *to)
        return failedWith(TrevalinError(QStringLiteral("error.cli.rangeReversed"),
            { { QStringLiteral("from"), fromKey }, { QStringLiteral("to"), toKey } }));
    // daysTo counts the gap, so the range holds daysTo + 1 days. The same day on both ends gives 0
    // and is allowed; a gap of 3660 or more, that is 3661 or more days, is refused.
    if (from->daysTo(*to) >= maximumShownDays)
        return failedWith(TrevalinError(QStringLiteral("error.cli.rangeTooLong"),
            { { QStringLiteral("from"), fromKey }, { QStringLiteral("to"), toKey },
                { QStringLiteral("count"), QString::number(maximumShownDays) } }));

    QStringList keys;
    for (QDate date = *from; date <= *to; date = date.addDays(1))
        keys.append(dayKey(date));
    // People read the days the window shows, hidden weekdays left out; JSON
    // gives scripts every day of the range.
    QStringList shownKeys;
    for (const QString &key : std::as_const(keys)) {
        // Each key was just made from a valid date, so parsing it again succeeds.
        if (m_store.config().calendar.visibleWeekdays.contains(weekdayNumber(*parseDayKeyDate(key))))
            shownKeys.append(key);
    }
    const QStringList &dayKeys = command.json ? keys : shownKeys;

    // The window's order, as `list` prints it.
    QList<ShownProject> shown;
    QList<GridRow> rows;
    for (const TrackedProject &project : m_store.orderedProjects()) {
        ShownProject row { project.id, project.name, categoryName(m_store, project.categoryID), {} };
        for (const QString &key : dayKeys) {
            // A day with no entry yields a default DayEntry, which goes through countsAsProgress
            // like any other and carries an empty comment.
            const DayEntry entry = project.entries.value(key);
            // The configured statuses decide whether a state counts as progress, so the output
            // carries a 0/1 mark instead of the raw state.
            row.days.append({ key,
                countsAsProgress(entry.state.rawValue, m_store.config().statuses)
                    ? DayMark::progress
                    : DayMark::zero,
                entry.comment });
        }
        // Grid rows are collected only when a grid was asked for, and they use the same day list
        // as the text output.
        if (command.grid)
            rows.append({ project.name, categoryColor(m_store, project.categoryID), row.days });
        shown.append(std::move(row));
    }
    // JSON takes precedence over the grid, and the grid over plain text.
    if (command.json)
        return { TrevalinExit::done, showJson(shown, fromKey, toKey), {} };
    if (command.grid)
        return { TrevalinExit::done,
            showGrid(rows, dayKeys, { ShowGridStyle::Colors(command.gridColors), command.gridWidth, today }),
            {} };
    return { TrevalinExit::done, showText(shown), {} };
}

TrevalinCommandOutcome CommandRunner::exportMarkdown(const TrevalinCommand &command)
{
    // CSV renders the ordered projects, while Markdown renders the document's project list as it
    // is stored. The CSV result is wrapped so that both branches share one result type.
    const TrevalinResult<QByteArray> text = command.csv
        ? TrevalinResult<QByteArray>(renderProgressCsv(m_store.document().categories,
            m_store.orderedProjects(), m_store.config().statuses))
        : renderDataMarkdown(m_store.document().categories, m_store.document().projects,
            m_store.config().statuses);
    if (!text)
        return failedWith(text.error());
    // A file of "-" sends the rendered bytes to standard output instead of writing a file.
    if (command.file == u"-")
        return { TrevalinExit::done, text.value(), {} };
    const TrevalinResult<void> written = LocalFileSystem().writeFileAtomically(command.file, text.value());
    if (!written)
        return failedWith(written.error());
    return {};
}

// Every failure message goes through the store's text catalog, so it reads in the same words the
// store uses elsewhere.
TrevalinCommandOutcome CommandRunner::failedWith(const TrevalinError &error) const
{
    return TrevalinCommandOutcome::failure(m_store.texts().text(error));
}
