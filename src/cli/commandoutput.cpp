/*
 * Turns the rows that `list` and `show` gathered into bytes: aligned text columns, one name per
 * line, or indented JSON. Each JSON builder wraps its project objects, made by projectObject, in a
 * top-level object that holds jsonVersion and either today's key or the day range, and jsonBytes
 * serialises it as UTF-8. Text output runs every user-supplied name, category and note through
 * oneLine first, so an embedded line break cannot split a row.
 */
#include "cli/commandoutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Written as the top-level "version" of both JSON documents this file builds.
constexpr int jsonVersion = 1;

// Holds the keys both JSON forms share; "category" is inserted only when the project has one, so
// an uncategorised project has no key at all rather than a null.
QJsonObject projectObject(const QUuid &id, const QString &name, const std::optional<QString> &category)
{
    QJsonObject object { { QStringLiteral("id"), uuidText(id) }, { QStringLiteral("name"), name } };
    if (category)
        object.insert(QStringLiteral("category"), *category);
    return object;
}

QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Names are the user's text: a line break in one must not look like a row of its own.
QString oneLine(QString text)
{
    // The order matters only for the result's spelling: a "\r\n" pair becomes the four printable
    // characters \r\n.
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\r"));
    return text;
}

} // namespace

QByteArray listText(const QList<ListedProject> &projects)
{
    // Widths are measured on the escaped text as it will be printed, and a missing category is
    // measured as "-". With names "Run" and "Guitar", nameWidth is 6 and "Run" is padded to "Run
    // ".
    qsizetype nameWidth = 0;
    qsizetype categoryWidth = 0;
    for (const ListedProject &project : projects) {
        nameWidth = std::max(nameWidth, oneLine(project.name).size());
        categoryWidth
            = std::max(categoryWidth, oneLine(project.category.value_or(QStringLiteral("-"))).size());
    }
    QString text;
    for (const ListedProject &project : projects) {
        // Columns are separated by two spaces; a streak of 1 reads "1 day", and any other count, 0
        // included, reads "N days".
        text += oneLine(project.name).leftJustified(nameWidth) + QStringLiteral("  ")
            + oneLine(project.category.value_or(QStringLiteral("-"))).leftJustified(categoryWidth)
            + QStringLiteral("  ")
            + (project.streak == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(project.streak))
            + u'\n';
    }
    return text.toUtf8();
}

QByteArray listNames(const QList<ListedProject> &projects)
{
    QString text;
    for (const ListedProject &project : projects)
        text += oneLine(project.name) + u'\n';
    return text.toUtf8();
}

QByteArray listJson(const QList<ListedProject> &projects, const QString &today)
{
    QJsonArray array;
    for (const ListedProject &project : projects) {
        QJsonObject object = projectObject(project.id, project.name, project.category);
        object.insert(QStringLiteral("streak"), project.streak);
        array.append(object);
    }
    // QJsonObject keeps its keys sorted, so the printed key order is fixed whatever the insertion
    // order.
    return jsonBytes({ { QStringLiteral("version"), jsonVersion }, { QStringLiteral("today"), today },
        { QStringLiteral("projects"), array } });
}

QByteArray showText(const QList<ShownProject> &projects)
{
    QString text;
    for (const ShownProject &project : projects) {
        text += oneLine(project.name);
        if (project.category)
            text += QStringLiteral(" (%1)").arg(oneLine(*project.category));
        text += u'\n';
        for (const ShownDay &day : project.days) {
            // Each day line is indented two spaces under its project header and shows the day key
            // and the raw mark value; the note follows only when it is not empty.
            text += QStringLiteral("  ") + day.day + QStringLiteral("  ") + dayMarkRawValue(day.mark);
            if (!day.note.isEmpty())
                text += QStringLiteral("  ") + oneLine(day.note);
            text += u'\n';
        }
    }
    return text.toUtf8();
}

QByteArray showJson(const QList<ShownProject> &projects, const QString &from, const QString &to)
{
    QJsonArray array;
    for (const ShownProject &project : projects) {
        QJsonObject days;
        for (const ShownDay &day : project.days) {
            // The mark is 1 for progress and 0 for anything else. Days become object keys, so a
            // day key that repeats would keep only its last value.
            QJsonObject value { { QStringLiteral("mark"), day.mark == DayMark::progress ? 1 : 0 } };
            if (!day.note.isEmpty())
                value.insert(QStringLiteral("note"), day.note);
            days.insert(day.day, value);
        }
        QJsonObject object = projectObject(project.id, project.name, project.category);
        object.insert(QStringLiteral("days"), days);
        array.append(object);
    }
    return jsonBytes({ { QStringLiteral("version"), jsonVersion }, { QStringLiteral("from"), from },
        { QStringLiteral("to"), to }, { QStringLiteral("projects"), array } });
}
