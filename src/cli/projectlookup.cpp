/*
 * Resolves the PROJECT argument to a project's id by trying a UUID first, then an exact name, then
 * a case-insensitive name. Every failure becomes a TrevalinError whose key and parameters describe
 * the case. quotedNames builds the candidate list for both the ambiguous error and the verbose
 * unknown error.
 */
#include "cli/projectlookup.h"

#include "cli/closestnames.h"

namespace {

// A thousand names would bury the message: the first few say enough.
QString quotedNames(const QList<const TrackedProject *> &projects)
{
    // With 25 projects the text holds twenty “name” (uuid) entries and ends with "and 5 more".
    constexpr qsizetype shown = 20;
    QStringList names;
    for (qsizetype index = 0; index < std::min(shown, projects.size()); ++index)
        names.append(
            QStringLiteral("“%1” (%2)").arg(projects.at(index)->name, uuidText(projects.at(index)->id)));
    if (projects.size() > shown)
        names.append(QStringLiteral("and %1 more").arg(projects.size() - shown));
    return names.join(QStringLiteral(", "));
}

} // namespace

TrevalinResult<QUuid> findProject(const QList<TrackedProject> &projects, const QString &text, bool verbose)
{
    // Text that parses as a UUID but matches no project falls through to the name search, so a
    // project whose name looks like a UUID can still be found.
    if (const std::optional<QUuid> id = uuidFromText(text)) {
        for (const TrackedProject &project : projects) {
            if (project.id == *id)
                return project.id;
        }
    }
    QList<const TrackedProject *> exact;
    QList<const TrackedProject *> folded;
    for (const TrackedProject &project : projects) {
        if (project.name == text)
            exact.append(&project);
        if (project.name.compare(text, Qt::CaseInsensitive) == 0)
            folded.append(&project);
    }
    // Exact matches win: with projects "Run" and "run", the text "run" picks the exact one. The
    // case-folded matches count only when no name matches exactly, and there two hits are
    // ambiguous.
    const QList<const TrackedProject *> &matches = exact.isEmpty() ? folded : exact;
    if (matches.size() == 1)
        return matches.first()->id;
    if (matches.size() > 1) {
        return TrevalinError(QStringLiteral("error.cli.ambiguousProject"),
            { { QStringLiteral("name"), text }, { QStringLiteral("count"), QString::number(matches.size()) },
                { QStringLiteral("names"), quotedNames(matches) } });
    }
    QList<const TrackedProject *> all;
    for (const TrackedProject &project : projects)
        all.append(&project);
    // An empty project list gets its own error, not an empty list of names.
    if (all.isEmpty())
        return TrevalinError(QStringLiteral("error.cli.noProjects"), { { QStringLiteral("name"), text } });
    if (verbose)
        return TrevalinError(QStringLiteral("error.cli.unknownProject"),
            { { QStringLiteral("name"), text }, { QStringLiteral("names"), quotedNames(all) } });
    // Without verbose, only the three names closest to the text are offered, quoted and
    // comma-separated.
    QStringList names;
    for (const TrackedProject &project : projects)
        names.append(project.name);
    QStringList closest;
    for (const QString &name : closestNames(text, names, 3))
        closest.append(QStringLiteral("“%1”").arg(name));
    return TrevalinError(QStringLiteral("error.cli.unknownProjectClosest"),
        { { QStringLiteral("name"), text },
            { QStringLiteral("names"), closest.join(QStringLiteral(", ")) } });
}
