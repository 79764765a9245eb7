// Projects, categories, colour settings and onboarding.
#include "core/trevalinstore.h"

#include "model/daykeys.h"

#include <QHash>

#include <algorithm>

namespace {

// True when any category in the list has this id.
bool namesCategory(const QList<ProjectCategory> &categories, const QUuid &id)
{
    return std::any_of(categories.cbegin(), categories.cend(), [&](const ProjectCategory &category) {
        return category.id == id;
    });
}

} // namespace

// Sorts a copy of the projects by each category's position in the configuration. Projects with no
// category, or an unknown one, rank after all of them, and the stable sort keeps document order
// within a rank. Example: categories A then B give A's projects, then B's, then the rest.
QList<TrackedProject> TrevalinStore::orderedProjects() const
{
    // A hand-edited file may repeat a category id: the first position ranks.
    QHash<QUuid, qsizetype> rank;
    // Positions only grow, so min keeps the earliest: an id at positions 0 and 2 ranks 0.
    for (qsizetype position = 0; position < m_config.categories.size(); ++position)
        rank.insert(m_config.categories.at(position).id,
            std::min(rank.value(m_config.categories.at(position).id, position), position));
    const qsizetype uncategorized = m_config.categories.size();
    const auto orderKey = [&](const TrackedProject &project) {
        if (!project.categoryID)
            return uncategorized;
        return rank.value(*project.categoryID, uncategorized);
    };
    QList<TrackedProject> projects = m_document.projects;
    std::stable_sort(projects.begin(), projects.end(), [&](const TrackedProject &a, const TrackedProject &b) {
        return orderKey(a) < orderKey(b);
    });
    return projects;
}

bool TrevalinStore::addProject(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    // A new project starts uncategorized with no days and is appended, so its position is the old
    // size.
    const TrackedProject added { QUuid::createUuid(), trimmed, std::nullopt, {} };
    const qsizetype position = m_document.projects.size();
    m_document.projects.append(added);
    publishDocument();
    saveDocument(true);
    // Undo deletes it by id; redo puts the same project, id included, back at that position.
    m_undo->record({ [this, id = added.id] { deleteProject(id); },
        [this, added, position] { restoreProject(added, position); }, {} });
    return true;
}

bool TrevalinStore::renameProject(const QUuid &projectID, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    const int index = projectIndex(projectID);
    if (index < 0)
        return false;
    const QString before = m_document.projects.at(index).name;
    m_document.projects[index].name = trimmed;
    publishDocument();
    saveDocument(true);
    // Publishing and saving happen even for an unchanged name, but no undo step is recorded then.
    if (before != trimmed)
        m_undo->record({ [this, projectID, before] { renameProject(projectID, before); },
            [this, projectID, trimmed] { renameProject(projectID, trimmed); }, {} });
    return true;
}

void TrevalinStore::deleteProject(const QUuid &projectID)
{
    const int index = projectIndex(projectID);
    if (index < 0)
        return;
    // Taken back whole: its days and notes come back with it.
    const TrackedProject deleted = m_document.projects.at(index);
    m_document.projects.removeIf([&](const TrackedProject &project) { return project.id == projectID; });
    // The selection is told after removal, so it can drop a project that no longer exists.
    m_selection->dropIfProjectGone();
    publishDocument();
    saveDocument(true);
    m_undo->record({ [this, deleted, index] { restoreProject(deleted, index); },
        [this, projectID] { deleteProject(projectID); }, {} });
}

void TrevalinStore::restoreProject(const TrackedProject &project, qsizetype position)
{
    // An id already present makes this a no-op, so repeated restores never duplicate a project.
    if (projectIndex(project.id) >= 0)
        return;
    TrackedProject restored = project;
    // Its category may have gone since.
    if (restored.categoryID && !namesCategory(m_config.categories, *restored.categoryID))
        restored.categoryID.reset();
    // The position is clamped to the list: position 5 in a list of 3 inserts at index 3, the end.
    m_document.projects.insert(qBound(qsizetype(0), position, m_document.projects.size()), restored);
    publishDocument();
    saveDocument(true);
}

void TrevalinStore::assignCategory(const std::optional<QUuid> &categoryID, const QUuid &projectID)
{
    const int index = projectIndex(projectID);
    if (index < 0)
        return;
    // An empty optional clears the category; an id the configuration does not name is ignored
    // without change.
    if (categoryID && !namesCategory(m_config.categories, *categoryID))
        return;
    const std::optional<QUuid> before = m_document.projects.at(index).categoryID;
    m_document.projects[index].categoryID = categoryID;
    publishDocument();
    saveDocument(true);
    if (before != categoryID)
        m_undo->record({ [this, before, projectID] { assignCategory(before, projectID); },
            [this, categoryID, projectID] { assignCategory(categoryID, projectID); }, {} });
}

// Copies the configuration's categories into the document and drops project references to
// categories that no longer exist. It then publishes and saves both the configuration and the
// data.
void TrevalinStore::reconcileCategories()
{
    m_document.categories = m_config.categories;
    dropUnknownCategories(m_document.projects, m_config.categories);
    publishConfig();
    publishDocument();
    saveConfiguration(true);
    saveDocument(true);
}

// Returns the new id, or nothing for a blank name. Undo deletes the category, and redo restores it
// at its old position with no member projects.
std::optional<QUuid> TrevalinStore::addCategory(const QString &name, const CategoryColor &color)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUuid id = QUuid::createUuid();
    const ProjectCategory added { id, trimmed, color };
    const qsizetype position = m_config.categories.size();
    m_config.categories.append(added);
    reconcileCategories();
    m_undo->record({ [this, id] { deleteCategory(id); },
        [this, added, position] { restoreCategory(added, position, {}); }, {} });
    return id;
}

void TrevalinStore::updateCategory(const ProjectCategory &category)
{
    const auto stored = std::find_if(m_config.categories.begin(), m_config.categories.end(),
        [&](const ProjectCategory &candidate) { return candidate.id == category.id; });
    if (stored == m_config.categories.end())
        return;
    const QString trimmed = category.name.trimmed();
    if (trimmed.isEmpty())
        return;
    const ProjectCategory before = *stored;
    // The stored entry is replaced with the trimmed name and the given colour; a blank name or an
    // unknown id changes nothing.
    const ProjectCategory after { category.id, trimmed, category.color };
    *stored = after;
    reconcileCategories();
    if (before != after)
        m_undo->record(
            { [this, before] { updateCategory(before); }, [this, after] { updateCategory(after); }, {} });
}

void TrevalinStore::deleteCategory(const QUuid &categoryID)
{
    const auto found = std::find_if(m_config.categories.cbegin(), m_config.categories.cend(),
        [&](const ProjectCategory &category) { return category.id == categoryID; });
    if (found == m_config.categories.cend())
        return;
    const ProjectCategory deleted = *found;
    const qsizetype position = found - m_config.categories.cbegin();
    m_config.categories.removeIf([&](const ProjectCategory &category) { return category.id == categoryID; });
    // Member ids are collected while their category is cleared, so undo can give it back to them.
    QList<QUuid> members;
    for (TrackedProject &project : m_document.projects) {
        if (project.categoryID == categoryID) {
            members.append(project.id);
            project.categoryID.reset();
        }
    }
    reconcileCategories();
    m_undo->record({ [this, deleted, position, members] { restoreCategory(deleted, position, members); },
        [this, categoryID] { deleteCategory(categoryID); }, {} });
}

void TrevalinStore::restoreCategory(const ProjectCategory &category, qsizetype position,
    const QList<QUuid> &projects)
{
    if (namesCategory(m_config.categories, category.id))
        return;
    m_config.categories.insert(qBound(qsizetype(0), position, m_config.categories.size()), category);
    for (TrackedProject &project : m_document.projects) {
        // Only listed projects that are still uncategorized take the category back, so a project
        // reassigned meanwhile keeps its new category.
        if (projects.contains(project.id) && !project.categoryID)
            project.categoryID = category.id;
    }
    reconcileCategories();
}

void TrevalinStore::resetColorsToDefaults()
{
    const TrevalinColors colorsBefore = m_config.colors;
    const TrevalinCalendarConfig calendarBefore = m_config.calendar;
    // Only the colour fields of the defaults are used: today and note colours plus the three
    // day-style colours are reset, and the other settings stay.
    const TrevalinConfig defaults = defaultConfiguration(m_config.storage.dataFilePath);
    m_config.colors.today = defaults.colors.today;
    m_config.colors.note = defaults.colors.note;
    m_config.calendar.weekdayStyle.colorHex = defaults.calendar.weekdayStyle.colorHex;
    m_config.calendar.weekendStyle.colorHex = defaults.calendar.weekendStyle.colorHex;
    m_config.calendar.holidayStyle.colorHex = defaults.calendar.holidayStyle.colorHex;
    publishConfig();
    saveConfiguration(true);
    // Undo puts back the whole colour and calendar settings captured before; redo reruns the
    // reset.
    m_undo->record({ [this, colorsBefore, calendarBefore] {
                        m_config.colors = colorsBefore;
                        m_config.calendar = calendarBefore;
                        publishConfig();
                        saveConfiguration(true);
                    },
        [this] { resetColorsToDefaults(); }, {} });
}

void TrevalinStore::setColors(const TrevalinColors &colors)
{
    const TrevalinColors before = m_config.colors;
    m_config.colors = colors;
    publishConfig();
    saveConfiguration(true);
    if (before != colors)
        m_undo->record({ [this, before] { setColors(before); }, [this, colors] { setColors(colors); }, {} });
}

void TrevalinStore::setCalendar(TrevalinCalendarConfig calendar)
{
    // The calendar is normalized against the current time before comparing, so an undo step is
    // recorded only when the normalized value differs.
    normalizeCalendar(calendar, now());
    const TrevalinCalendarConfig before = m_config.calendar;
    m_config.calendar = calendar;
    publishConfig();
    saveConfiguration(true);
    if (before != calendar)
        m_undo->record(
            { [this, before] { setCalendar(before); }, [this, calendar] { setCalendar(calendar); }, {} });
}

bool TrevalinStore::completeOnboarding(const QStringList &names, const QList<QList<bool>> &worked,
    const QDateTime &today)
{
    // Exactly two names and two rows of three flags are required. All checks run before anything
    // changes, so a rejected call leaves the document untouched.
    if (names.size() != 2 || worked.size() != 2)
        return false;
    QStringList trimmed;
    for (const QString &name : names) {
        trimmed.append(name.trimmed());
        if (trimmed.last().isEmpty())
            return false;
    }
    if (std::any_of(worked.cbegin(), worked.cend(), [](const QList<bool> &row) { return row.size() != 3; }))
        return false;

    const QDateTime anchor = startOfLocalDay(today);
    for (qsizetype project = 0; project < 2; ++project) {
        DayEntries entries;
        for (int day = 0; day < 3; ++day) {
            // Day indexes 0, 1 and 2 map to offsets -2, -1 and 0 from today, so a row of true,
            // false, true marks two days ago and today.
            if (worked.at(project).at(day))
                entries.insert(dayKey(dayByAdding(day - 2, anchor)),
                    DayEntry { DayState { QStringLiteral("in-progress") }, QString() });
        }
        m_document.projects.append(
            TrackedProject { QUuid::createUuid(), trimmed.at(project), std::nullopt, entries });
    }
    // No undo step is recorded for onboarding.
    m_config.onboardingCompleted = true;
    publishDocument();
    publishConfig();
    saveDocument(true);
    saveConfiguration(true);
    return true;
}
