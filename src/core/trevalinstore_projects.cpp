// Projects, categories, colour settings and onboarding.
#include "core/trevalinstore.h"

#include "model/daykeys.h"

#include <QHash>

#include <algorithm>

namespace {

bool namesCategory(const QList<ProjectCategory> &categories, const QUuid &id)
{
    return std::any_of(categories.cbegin(), categories.cend(), [&](const ProjectCategory &category) {
        return category.id == id;
    });
}

} // namespace

QList<TrackedProject> TrevalinStore::orderedProjects() const
{
    // A hand-edited file may repeat a category id: the first position ranks.
    QHash<QUuid, qsizetype> rank;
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
    m_document.projects.append(TrackedProject { QUuid::createUuid(), trimmed, std::nullopt, {} });
    publishDocument();
    saveDocument(true);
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
    m_document.projects[index].name = trimmed;
    publishDocument();
    saveDocument(true);
    return true;
}

void TrevalinStore::deleteProject(const QUuid &projectID)
{
    m_document.projects.removeIf([&](const TrackedProject &project) { return project.id == projectID; });
    m_selection->dropIfProjectGone();
    publishDocument();
    saveDocument(true);
}

void TrevalinStore::assignCategory(const std::optional<QUuid> &categoryID, const QUuid &projectID)
{
    const int index = projectIndex(projectID);
    if (index < 0)
        return;
    if (categoryID && !namesCategory(m_config.categories, *categoryID))
        return;
    m_document.projects[index].categoryID = categoryID;
    publishDocument();
    saveDocument(true);
}

void TrevalinStore::reconcileCategories()
{
    m_document.categories = m_config.categories;
    dropUnknownCategories(m_document.projects, m_config.categories);
    publishConfig();
    publishDocument();
    saveConfiguration(true);
    saveDocument(true);
}

std::optional<QUuid> TrevalinStore::addCategory(const QString &name, const CategoryColor &color)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUuid id = QUuid::createUuid();
    m_config.categories.append(ProjectCategory { id, trimmed, color });
    reconcileCategories();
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
    *stored = ProjectCategory { category.id, trimmed, category.color };
    reconcileCategories();
}

void TrevalinStore::deleteCategory(const QUuid &categoryID)
{
    m_config.categories.removeIf([&](const ProjectCategory &category) { return category.id == categoryID; });
    for (TrackedProject &project : m_document.projects) {
        if (project.categoryID == categoryID)
            project.categoryID.reset();
    }
    reconcileCategories();
}

void TrevalinStore::resetColorsToDefaults()
{
    const TrevalinConfig defaults = defaultConfiguration(m_config.storage.dataFilePath);
    m_config.colors.today = defaults.colors.today;
    m_config.colors.note = defaults.colors.note;
    m_config.calendar.weekdayStyle.colorHex = defaults.calendar.weekdayStyle.colorHex;
    m_config.calendar.weekendStyle.colorHex = defaults.calendar.weekendStyle.colorHex;
    m_config.calendar.holidayStyle.colorHex = defaults.calendar.holidayStyle.colorHex;
    publishConfig();
    saveConfiguration(true);
}

void TrevalinStore::setColors(const TrevalinColors &colors)
{
    m_config.colors = colors;
    publishConfig();
    saveConfiguration(true);
}

void TrevalinStore::setCalendar(TrevalinCalendarConfig calendar)
{
    normalizeCalendar(calendar, now());
    m_config.calendar = std::move(calendar);
    publishConfig();
    saveConfiguration(true);
}

bool TrevalinStore::completeOnboarding(const QStringList &names, const QList<QList<bool>> &worked,
    const QDateTime &today)
{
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
            if (worked.at(project).at(day))
                entries.insert(dayKey(dayByAdding(day - 2, anchor)),
                    DayEntry { DayState { QStringLiteral("in-progress") }, QString() });
        }
        m_document.projects.append(
            TrackedProject { QUuid::createUuid(), trimmed.at(project), std::nullopt, entries });
    }
    m_config.onboardingCompleted = true;
    publishDocument();
    publishConfig();
    saveDocument(true);
    saveConfiguration(true);
    return true;
}
