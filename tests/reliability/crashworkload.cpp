#include "crashworkload.h"

#include "core/trevalinstore.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "model/daykeys.h"

#include <QDir>
#include <QFile>

#include <QRandomGenerator>

namespace CrashWorkload {

bool writeInitialFiles(const QString &folder)
{
    const TrevalinDocument document = initialDocument();
    const TrevalinConfig config = initialConfiguration(folder + QStringLiteral("/Trevalin.md"), document);
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder + u'/' + name);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    return QDir().mkpath(folder)
        && write(QStringLiteral("Trevalin.md"),
            renderDataMarkdown(document.categories, document.projects, config.statuses).value())
        && write(QStringLiteral("TrevalinConfig.md"), renderConfigurationMarkdown(config).value());
}

QDateTime today()
{
    return QDateTime(QDate(2026, 12, 14), QTime(10, 30));
}

TrevalinDocument initialDocument()
{
    TrevalinDocument document;
    document.categories = {
        { QUuid(QStringLiteral("{6ba7b810-9dad-41d1-80b4-00c04fd430c8}")), QStringLiteral("Work"),
            CategoryColor { QStringLiteral("blue") } },
        { QUuid(QStringLiteral("{6ba7b811-9dad-41d1-80b4-00c04fd430c8}")), QStringLiteral("Health"),
            CategoryColor { QStringLiteral("#34C759") } },
    };
    for (int index = 0; index < 5; ++index) {
        TrackedProject project;
        project.id = QUuid(QStringLiteral("{3f2504e0-4f89-41d3-9a0c-0305e82c330%1}").arg(index));
        project.name = QStringLiteral("Project %1").arg(index);
        if (index < 4)
            project.categoryID = document.categories[index % 2].id;
        for (int day = 0; day < 300; ++day) {
            const QString key = dayKey(today().date().addDays(-day - 30));
            project.entries.insert(key,
                DayEntry { DayState { (day + index) % 3 ? QStringLiteral("in-progress") : QString() },
                    day % 7 == 0 ? QStringLiteral("weekly note %1").arg(day) : QString() });
        }
        document.projects.append(project);
    }
    return document;
}

TrevalinConfig initialConfiguration(const QString &dataFilePath, const TrevalinDocument &document)
{
    TrevalinConfig config = defaultConfiguration(dataFilePath);
    config.categories = document.categories;
    config.onboardingCompleted = true;
    return config;
}

QString apply(TrevalinStore &store, quint64 seed, qint64 step)
{
    QRandomGenerator random(quint32(seed * 1000003u + quint64(step)));
    const QList<TrackedProject> &projects = store.document().projects;
    const QUuid projectID = projects.at(random.bounded(int(projects.size()))).id;
    const QDateTime day = dayByAdding(-random.bounded(40), today());
    const int choice = random.bounded(100);

    if (choice < 40) {
        store.toggleDayMark(projectID, day);
        return QStringLiteral("toggle");
    }
    if (choice < 65) {
        // Some notes are long, so some saves take long enough to be cut.
        QString note
            = QStringLiteral("note %1/%2 \u2713 | <!-- --> \"quoted\"\nsecond line").arg(seed).arg(step);
        if (random.bounded(4) == 0)
            note = note.repeated(1 + random.bounded(200));
        else if (random.bounded(5) == 0)
            note.clear(); // deletes the note
        store.setNote(projectID, day, note);
        return QStringLiteral("note");
    }
    if (choice < 80) {
        store.renameProject(projectID,
            QStringLiteral("Project %1 (%2/%3)").arg(random.bounded(5)).arg(seed).arg(step));
        return QStringLiteral("rename");
    }
    if (choice < 90) {
        const QList<ProjectCategory> &categories = store.config().categories;
        const int pick = random.bounded(int(categories.size()) + 1);
        store.assignCategory(
            pick < categories.size() ? std::optional<QUuid>(categories.at(pick).id) : std::nullopt,
            projectID);
        return QStringLiteral("category");
    }
    TrevalinColors colors = store.config().colors;
    colors.note = QStringLiteral("#%1").arg(random.bounded(0x1000000), 6, 16, QLatin1Char('0')).toUpper();
    store.setColors(colors);
    return QStringLiteral("colours");
}

} // namespace CrashWorkload
