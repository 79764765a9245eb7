/*
 * Builds the crash test's starting files and the edits the test replays. initialDocument and
 * initialConfiguration give the first state, which writeInitialFiles renders to the two Markdown
 * files; storeEnvironment, and optionally joinSyncFolder after it, prepare the store that works on
 * them. apply and command turn a (seed, step) pair into one edit through a generator seeded from
 * both, so drawing in the same order repeats the same edit. withoutEmptyEntries, operator== and
 * differences compare found and expected states, treating a day with neither state nor note as
 * absent.
 */
#include "crashworkload.h"

#include "core/trevalinstore.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "model/daykeys.h"
#include "platform/localfilesystem.h"
#include "platform/storednames.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"
#include "sync/synccoordinator.h"

#include <QSysInfo>

#include <QDir>
#include <QFile>

#include <QRandomGenerator>

namespace CrashWorkload {

// Each step in the && chain runs only if the one before it succeeded: the folder is made first,
// then the data file is rendered with the configuration's statuses, then the configuration file. A
// short write counts as a failure.
bool writeInitialFiles(const QString &folder, bool withEmptyDays)
{
    const TrevalinDocument document
        = withEmptyDays ? initialDocument() : withoutEmptyEntries(initialDocument());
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

// A constant moment rather than the real clock, so the day keys computed by the killed process and
// by the checking process agree.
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
    // Projects 0 to 4 get ids ending in their index; projects 0 and 2 join the first category, 1
    // and 3 join the second, and 4 has none.
    for (int index = 0; index < 5; ++index) {
        TrackedProject project;
        project.id = QUuid(QStringLiteral("{3f2504e0-4f89-41d3-9a0c-0305e82c330%1}").arg(index));
        project.name = QStringLiteral("Project %1").arg(index);
        if (index < 4)
            project.categoryID = document.categories[index % 2].id;
        // Days run from 30 to 329 days before today(). The state is empty when day + index is a
        // multiple of 3, and a note is set every seventh day, so project 0, day 3 holds neither:
        // the kind of entry withoutEmptyEntries drops.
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

TrevalinStoreEnvironment storeEnvironment(const QString &folder)
{
    TrevalinStoreEnvironment environment;
    environment.fileSystem = std::make_shared<LocalFileSystem>();
    environment.deviceSettings = std::make_shared<InMemoryDeviceSettings>();
    auto appInfo = std::make_shared<StaticAppInfo>();
    // Port 9 on loopback refuses at once: the copy refresh never leaves the machine.
    appInfo->info.insert(QStringLiteral("TrevalinCopyURL"),
        QStringLiteral("http://127.0.0.1:9/copy/en.json"));
    environment.appInfo = appInfo;
    environment.clock = std::make_shared<SettableClock>(today());
    environment.applicationFolder = folder;
    environment.homeFolder = folder;
    return environment;
}

void joinSyncFolder(TrevalinStoreEnvironment &environment, const QString &syncFolder, const QString &computer)
{
    using namespace std::chrono_literals;
    // A constant host name keeps the machine value below the same on every start of this computer;
    // the single 20 ms delays keep retries and discovery short.
    environment.hostName = QStringLiteral("power-cut computer");
    environment.syncRetryDelays = { 20ms };
    environment.syncDiscoveryDelays = { 20ms };
    auto settings = std::make_shared<InMemoryDeviceSettings>();
    settings->setValue(StoredNames::syncFolderKey, syncFolder);
    settings->setValue(SyncCoordinator::computerIDKey(), computer);
    settings->setValue(SyncCoordinator::computerMachineKey(),
        QString::fromLatin1(QSysInfo::machineUniqueId()) + u' ' + environment.hostName);
    environment.deviceSettings = settings;
}

QString apply(TrevalinStore &store, quint64 seed, qint64 step)
{
    // Seeded with seed × 1000003 + step, cut to 32 bits: seed 1, step 2 gives 1000005. Draws come
    // in a fixed order (project, a day 0 to 39 days back, then choice), so the same pair on a
    // store with the same projects picks the same edit.
    QRandomGenerator random(quint32(seed * 1000003u + quint64(step)));
    const QList<TrackedProject> &projects = store.document().projects;
    const QUuid projectID = projects.at(random.bounded(int(projects.size()))).id;
    const QDateTime day = dayByAdding(-random.bounded(40), today());
    const int choice = random.bounded(100);

    // choice 0 to 99 splits the edits: 40 toggles, 25 notes (40 to 64), 15 renames (65 to 79), 10
    // category changes (80 to 89) and 10 colour changes.
    if (choice < 40) {
        store.toggleDayMark(projectID, day);
        return QStringLiteral("toggle");
    }
    if (choice < 65) {
        // Some notes are long, so some saves take long enough to be cut.
        QString note
            = QStringLiteral("note %1/%2 \u2713 | <!-- --> \"quoted\"\nsecond line").arg(seed).arg(step);
        // One note in four is repeated 1 to 200 times; one in five of the rest is emptied, which
        // is 3 in 20 overall.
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
        // pick ranges over one more than the category count, and the extra value clears the
        // category: with two categories, 0 and 1 assign and 2 removes.
        const int pick = random.bounded(int(categories.size()) + 1);
        store.assignCategory(
            pick < categories.size() ? std::optional<QUuid>(categories.at(pick).id) : std::nullopt,
            projectID);
        return QStringLiteral("category");
    }
    TrevalinColors colors = store.config().colors;
    // A 24-bit value written as six zero-padded upper-case hex digits: 0xABC becomes #000ABC.
    colors.note = QStringLiteral("#%1").arg(random.bounded(0x1000000), 6, 16, QLatin1Char('0')).toUpper();
    store.setColors(colors);
    return QStringLiteral("colours");
}

TrevalinDocument withoutEmptyEntries(TrevalinDocument document)
{
    for (TrackedProject &project : document.projects) {
        // erase returns the following iterator, so the loop only steps forward when nothing was
        // removed.
        for (auto it = project.entries.begin(); it != project.entries.end();)
            it = it.value() == DayEntry {} ? project.entries.erase(it) : std::next(it);
    }
    return document;
}

bool operator==(const State &a, const State &b)
{
    return a.config == b.config && withoutEmptyEntries(a.document) == withoutEmptyEntries(b.document);
}

// What tells two states apart, for a failure message.
QString differences(const State &found, const State &expected)
{
    QStringList lines;
    if (!(found.config == expected.config))
        lines << QStringLiteral("the configurations differ");
    if (found.document.projects.size() != expected.document.projects.size())
        lines << QStringLiteral("%1 projects, not %2")
                     .arg(found.document.projects.size())
                     .arg(expected.document.projects.size());
    // Projects are paired by position, up to the shorter list.
    for (qsizetype index = 0;
         index < std::min(found.document.projects.size(), expected.document.projects.size()); ++index) {
        const TrackedProject &a = found.document.projects.at(index);
        const TrackedProject &b = expected.document.projects.at(index);
        // Ids and category ids are shortened to their first eight digits, skipping the opening
        // brace.
        if (a.id != b.id || a.name != b.name || a.categoryID != b.categoryID)
            lines << QStringLiteral("project %1: %2 “%3” in %4 where %5 “%6” in %7 was expected")
                         .arg(index)
                         .arg(a.id.toString().mid(1, 8), a.name,
                             a.categoryID ? a.categoryID->toString().mid(1, 8) : QStringLiteral("none"),
                             b.id.toString().mid(1, 8), b.name,
                             b.categoryID ? b.categoryID->toString().mid(1, 8) : QStringLiteral("none"));
        for (auto it = b.entries.cbegin(); it != b.entries.cend(); ++it) {
            // An expected empty day that is missing from the found project is not a difference,
            // just as in operator==. Notes are cut to 30 characters.
            if (a.entries.value(it.key()) != it.value()
                && !(it.value() == DayEntry {} && !a.entries.contains(it.key())))
                lines << QStringLiteral("project %1 day %2: [%3|%4] where [%5|%6] was expected")
                             .arg(index)
                             .arg(it.key(), a.entries.value(it.key()).state.rawValue,
                                 a.entries.value(it.key()).comment.left(30), it.value().state.rawValue,
                                 it.value().comment.left(30));
        }
        for (auto it = a.entries.cbegin(); it != a.entries.cend(); ++it) {
            // Found days missing from the expected project are reported only when they hold a
            // state or a note.
            if (!b.entries.contains(it.key()) && !(it.value() == DayEntry {}))
                lines << QStringLiteral("project %1 day %2: not expected").arg(index).arg(it.key());
        }
    }
    return lines.join(QStringLiteral("; "));
}

TrevalinCommand command(quint64 seed, qint64 step)
{
    QRandomGenerator random(quint32(seed * 1000003u + quint64(step)));
    // Projects come from initialDocument() rather than a store, and only their ids are used.
    const QList<TrackedProject> projects = initialDocument().projects;
    TrevalinCommand command;
    command.project = projects.at(random.bounded(int(projects.size()))).id.toString(QUuid::WithoutBraces);
    command.day = dayKey(dayByAdding(-random.bounded(40), today()));
    // choice 0 is a mark, 1 a zero mark, and 2 a note whose text names the seed and step.
    const int choice = random.bounded(3);
    command.kind = choice == 2 ? TrevalinCommand::Kind::note : TrevalinCommand::Kind::mark;
    command.zero = choice == 1;
    if (choice == 2)
        command.note = QStringLiteral("command %1/%2").arg(seed).arg(step);
    return command;
}

} // namespace CrashWorkload
