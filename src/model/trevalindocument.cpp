/*
 * Converts between the document model and the text written to files, and answers simple questions
 * about the model. Day marks and ids are read strictly and yield nothing rather than a guess, so
 * callers decide what to do with malformed input. Projects are found by id, and references to
 * categories that no longer exist are cleared.
 */
#include "model/trevalindocument.h"

#include <QSet>

#include <algorithm>

QString dayMarkRawValue(DayMark mark)
{
    // Every mark other than progress is written as "0"; with only two enumerators this round-trips
    // through dayMarkFromRaw.
    return mark == DayMark::progress ? QStringLiteral("1") : QStringLiteral("0");
}

std::optional<DayMark> dayMarkFromRaw(QStringView raw)
{
    if (raw == u"0")
        return DayMark::zero;
    if (raw == u"1")
        return DayMark::progress;
    return std::nullopt;
}

QString uuidText(const QUuid &id)
{
    // Written upper-case; readers accept either case.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(QStringView text)
{
    // QUuid alone would also take braces or a shorter form.
    if (text.size() != 36)
        return std::nullopt;
    // Checks the exact layout before QUuid parses anything: hyphens at 8, 13, 18 and 23, and hex
    // digits everywhere else, which gives groups of 8-4-4-4-12.
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t c = text[index].unicode();
        if (index == 8 || index == 13 || index == 18 || index == 23) {
            if (c != u'-')
                return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

int projectIndex(const TrevalinDocument &document, const QUuid &projectID)
{
    // This is a linear scan, so if ids repeat the first match wins.
    for (qsizetype index = 0; index < document.projects.size(); ++index) {
        if (document.projects.at(index).id == projectID)
            return int(index);
    }
    return -1;
}

void dropUnknownCategories(QList<TrackedProject> &projects, const QList<ProjectCategory> &categories)
{
    // The ids are collected once, so each project's check is a set lookup rather than a scan of
    // all categories.
    QSet<QUuid> known;
    for (const ProjectCategory &category : categories)
        known.insert(category.id);
    for (TrackedProject &project : projects) {
        if (project.categoryID && !known.contains(*project.categoryID))
            project.categoryID.reset();
    }
}
