// Every single operation of a save is made to fail in turn, for both files,
// through the store: the user sees "Save Failed" with the reason, the change
// stays in memory, the file on disk is the old or the new version (never empty,
// never half-written, a damaged one never overwritten), and the next save
// writes everything. Then a real read-only folder, in a private mount
// namespace where the machine allows one (tst_fulldisk has the full disk).
#include "files/saferecovery.h"
#include "support/core/storefixture.h"
#include "support/faultyfilesystem.h"
#include "support/mountnamespace.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using Operation = FaultyFileSystem::Operation;

namespace {

// Set by main(): mounts made by this process stay private to it.
bool privateMountNamespace = false;
QString mountNamespaceProblem;

const QByteArray damagedText = "# Trevalin\n\nThe block was lost in a bad merge.\n";
const QUuid firstProject(QStringLiteral("{3f2504e0-4f89-41d3-9a0c-0305e82c3301}"));
const QUuid secondProject(QStringLiteral("{3f2504e0-4f89-41d3-9a0c-0305e82c3302}"));

enum class Change { toggle, colours, category };
enum class Preparation { none, damagedData, damagedConfiguration, backupRefused };

std::optional<Operation> operationNamed(const QString &name)
{
    for (const Operation operation : { Operation::readFile, Operation::writeFileAtomically,
             Operation::moveItem, Operation::createDirectory, Operation::linkReplacing }) {
        if (FaultyFileSystem::operationName(operation) == name)
            return operation;
    }
    return std::nullopt;
}

// Files a store starts on without repairing anything, so start-up writes nothing.
void writeStartingFiles(const StoreFixture &fixture)
{
    TrevalinDocument document;
    TrackedProject first { firstProject, QStringLiteral("Reading"), std::nullopt, {} };
    first.entries.insert(QStringLiteral("2026-12-10"),
        DayEntry { DayState { QStringLiteral("in-progress") }, {} });
    document.projects
        = { first, TrackedProject { secondProject, QStringLiteral("Running"), std::nullopt, {} } };
    TrevalinConfig config = defaultConfiguration(fixture.dataPath());
    config.onboardingCompleted = true;
    fixture.write(fixture.dataPath(), StoreFixture::render(document, config));
    fixture.write(fixture.configPath(), StoreFixture::render(config));
}

void applyChange(TrevalinStore &store, Change change)
{
    switch (change) {
    case Change::toggle:
        store.toggleDayMark(firstProject, store.now());
        return;
    case Change::colours: {
        TrevalinColors colors = store.config().colors;
        colors.today = QStringLiteral("#123456");
        store.setColors(colors);
        return;
    }
    case Change::category:
        (void)store.addCategory(QStringLiteral("Errands"), CategoryColor { QStringLiteral("teal") });
        return;
    }
}

bool changeIsInMemory(const TrevalinStore &store, Change change)
{
    switch (change) {
    case Change::toggle:
        return store.dayMark(store.document().projects.at(0), store.now()) == DayMark::progress;
    case Change::colours:
        return store.config().colors.today == u"#123456";
    case Change::category:
        return store.config().categories.size() == 1
            && store.document().categories == store.config().categories;
    }
    return false;
}

QStringList archivesIn(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("*corrupt-*") }, QDir::Files, QDir::Name);
}

// Whether `bytes` still exist beside `path`: in it, in its backup or in an archive.
bool preservedBeside(const QString &path, const QByteArray &bytes)
{
    if (StoreFixture::read(path) == bytes || StoreFixture::read(backupPath(path)) == bytes)
        return true;
    const QString folder = QFileInfo(path).absolutePath();
    const QStringList archives = archivesIn(folder);
    return std::any_of(archives.cbegin(), archives.cend(), [&](const QString &name) {
        return StoreFixture::read(folder + u'/' + name) == bytes;
    });
}

} // namespace

class FaultInjectionTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everySaveOperationFailsInTurn_data();
    void everySaveOperationFailsInTurn();
    void readOnlyFolder();
};

void FaultInjectionTest::everySaveOperationFailsInTurn_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<Preparation>("preparation");
    QTest::addColumn<bool>("fileVersions");

    const struct
    {
        const char *name;
        Change change;
        Preparation preparation;
    } rows[] = {
        { "data file", Change::toggle, Preparation::none },
        { "data file, damaged on disk", Change::toggle, Preparation::damagedData },
        { "data file, backup refused", Change::toggle, Preparation::backupRefused },
        { "configuration", Change::colours, Preparation::none },
        { "configuration, damaged on disk", Change::colours, Preparation::damagedConfiguration },
        { "configuration, backup refused", Change::colours, Preparation::backupRefused },
        { "both files", Change::category, Preparation::none },
        { "both files, configuration damaged", Change::category, Preparation::damagedConfiguration },
    };
    // With file versions a save links the old file as its backup; without
    // them it reads and parses the old file and writes the backup's bytes.
    for (const bool versions : { true, false }) {
        for (const auto &row : rows) {
            QTest::addRow("%s%s", row.name, versions ? "" : ", no file versions")
                << row.change << row.preparation << versions;
        }
    }
}

void FaultInjectionTest::everySaveOperationFailsInTurn()
{
    QFETCH(Change, change);
    QFETCH(Preparation, preparation);
    QFETCH(bool, fileVersions);

    // A store on the starting files, the row's preparation done, and the
    // files' bytes before the change.
    struct Attempt
    {
        StoreFixture fixture;
        std::shared_ptr<FaultyFileSystem> fileSystem = std::make_shared<FaultyFileSystem>();
        std::unique_ptr<TrevalinStore> store;
        QByteArray dataBefore;
        QByteArray configBefore;
    };
    const auto prepare = [&](Attempt &attempt) {
        attempt.fileSystem->setReportsFileVersions(fileVersions);
        attempt.fixture.fileSystem = attempt.fileSystem;
        writeStartingFiles(attempt.fixture);
        attempt.store = attempt.fixture.start();
        QVERIFY(!attempt.store->errors().message());
        if (preparation == Preparation::damagedData)
            attempt.fixture.write(attempt.fixture.dataPath(), damagedText);
        if (preparation == Preparation::damagedConfiguration)
            attempt.fixture.write(attempt.fixture.configPath(), damagedText);
        if (preparation == Preparation::backupRefused) {
            const QString target
                = change == Change::colours ? attempt.fixture.configPath() : attempt.fixture.dataPath();
            attempt.fileSystem->failOn(Operation::writeFileAtomically, backupPath(target), 0,
                QStringLiteral("Backup refused"));
            // The first save that cannot take its backup changes nothing and
            // says so; the saves after it go on without a backup.
            const QByteArray before = StoreFixture::read(target);
            if (change == Change::colours) {
                TrevalinColors colors = attempt.store->config().colors;
                colors.note = QStringLiteral("#111111");
                attempt.store->setColors(colors);
            } else {
                attempt.store->setNote(secondProject, attempt.store->now(),
                    QStringLiteral("before the change"));
            }
            QVERIFY(attempt.store->errors().message());
            QVERIFY2(attempt.store->errors().message()->contains(QStringLiteral("Backup refused")),
                qPrintable(*attempt.store->errors().message()));
            QCOMPARE(StoreFixture::read(target), before);
            QVERIFY(archivesIn(attempt.fixture.appFolder()).isEmpty());
            attempt.store->errors().dismiss();
        }
        attempt.dataBefore = StoreFixture::read(attempt.fixture.dataPath());
        attempt.configBefore = StoreFixture::read(attempt.fixture.configPath());
    };

    // A clean run lists the operations this save consists of.
    QStringList operations;
    {
        Attempt dryRun;
        prepare(dryRun);
        if (QTest::currentTestFailed())
            return;
        const qsizetype callsBefore = dryRun.fileSystem->calls().size();
        applyChange(*dryRun.store, change);
        // Paths relative to the fixture's root, since every attempt has its own.
        for (const QString &call : dryRun.fileSystem->calls().mid(callsBefore))
            operations.append(QString(call).replace(dryRun.fixture.root.path(), QStringLiteral("<root>")));
        QVERIFY(!dryRun.store->errors().message());
        QVERIFY(changeIsInMemory(*dryRun.store, change));
    }
    QVERIFY(operations.size() >= 3);

    int reported = 0;
    for (qsizetype index = 0; index < operations.size(); ++index) {
        const QString call = operations.at(index);
        const qsizetype space = call.indexOf(u' ');
        const std::optional<Operation> operation = operationNamed(call.left(space));
        QVERIFY2(operation, qPrintable(call));
        const int occurrence = int(operations.mid(0, index + 1).count(call));
        const QString reason = QStringLiteral("Injected failure of %1").arg(call);
        const QByteArray context
            = QStringLiteral("failing %1 (call %2 of the save)").arg(call).arg(index + 1).toUtf8();

        Attempt attempt;
        prepare(attempt);
        if (QTest::currentTestFailed())
            return;
        const QString path
            = call.mid(space + 1).replace(QStringLiteral("<root>"), attempt.fixture.root.path());
        TrevalinStore &store = *attempt.store;
        const StoreFixture &fixture = attempt.fixture;
        const qsizetype callsBefore = attempt.fileSystem->calls().size();
        attempt.fileSystem->failOn(*operation, path, occurrence, reason);
        applyChange(store, change);
        // The save went the same way up to the failing call, and made it.
        QVERIFY2(QString(attempt.fileSystem->calls().value(callsBefore + index))
                     .replace(attempt.fixture.root.path(), QStringLiteral("<root>"))
                == call,
            context.constData());

        // The change stays in memory whatever happened on disk.
        QVERIFY2(changeIsInMemory(store, change), context.constData());
        if (store.errors().message()) {
            ++reported;
            QCOMPARE(store.errors().title(), QStringLiteral("Save Failed"));
            QVERIFY2(store.errors().message()->contains(reason), qPrintable(*store.errors().message()));
        } else {
            // Only a refused backup goes unreported: the old file is linked,
            // written or archived another way instead.
            QVERIFY2(path.endsWith(QStringLiteral(".backup"))
                    && (*operation == Operation::writeFileAtomically
                        || *operation == Operation::linkReplacing),
                context.constData());
        }

        // Each file holds its old or its new version, whole; the old one is
        // still there when the new one is, unless the user was told that its
        // backup cannot be taken.
        const auto withoutBackup = [&](const QString &filePath) {
            return preparation == Preparation::backupRefused
                && filePath == (change == Change::colours ? fixture.configPath() : fixture.dataPath());
        };
        const auto checkFile
            = [&](const QString &filePath, const QByteArray &before, auto parse, const auto &now) {
                  const QByteArray bytes = StoreFixture::read(filePath);
                  QVERIFY2(!bytes.isEmpty(), context.constData());
                  if (bytes == before)
                      return;
                  const auto parsed = parse(bytes);
                  QVERIFY2(parsed.ok(), context.constData());
                  QVERIFY2(parsed.value() == now, context.constData());
                  QVERIFY2(withoutBackup(filePath) || preservedBeside(filePath, before), context.constData());
              };
        checkFile(fixture.dataPath(), attempt.dataBefore, parseDataMarkdown, store.document());
        checkFile(fixture.configPath(), attempt.configBefore, parseConfigurationMarkdown, store.config());
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(withoutBackup(fixture.dataPath()) || preservedBeside(fixture.dataPath(), attempt.dataBefore),
            context.constData());
        QVERIFY2(withoutBackup(fixture.configPath())
                || preservedBeside(fixture.configPath(), attempt.configBefore),
            context.constData());
        // A good file is never archived for want of a backup.
        if (preparation == Preparation::backupRefused)
            QVERIFY2(archivesIn(fixture.appFolder()).isEmpty(), context.constData());

        // The next save, with the fault gone, writes everything held in memory.
        attempt.fileSystem->clearFaults();
        store.errors().dismiss();
        store.setNote(secondProject, store.now(), QStringLiteral("after the failure"));
        TrevalinColors colors = store.config().colors;
        colors.note = QStringLiteral("#654321");
        store.setColors(colors);
        QVERIFY2(!store.errors().message(), qPrintable(store.errors().message().value_or(QString())));
        QVERIFY2(fixture.documentOnDisk() == store.document(), context.constData());
        QVERIFY2(fixture.configOnDisk() == store.config(), context.constData());
        QVERIFY2(changeIsInMemory(store, change), context.constData());
    }
    qInfo("%lld single faults injected, %d reported as \"Save Failed\", all recovered by the next save",
        qint64(operations.size()), reported);
}

void FaultInjectionTest::readOnlyFolder()
{
    if (!privateMountNamespace)
        QSKIP(qPrintable(
            QStringLiteral("no private mount namespace (%1); the injected faults above stand in")
                .arg(mountNamespaceProblem)));
    // Root ignores file permissions, so the folder is made read-only by a bind mount.
    StoreFixture fixture;
    writeStartingFiles(fixture);
    auto store = fixture.start();
    QVERIFY(!store->errors().message());
    const QByteArray dataBefore = StoreFixture::read(fixture.dataPath());
    const QByteArray configBefore = StoreFixture::read(fixture.configPath());
    const QByteArray folder = QFile::encodeName(fixture.appFolder());
    QVERIFY(::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0);
    QVERIFY(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);

    store->toggleDayMark(firstProject, store->now());
    QCOMPARE(store->errors().title(), QStringLiteral("Save Failed"));
    QVERIFY(store->errors().message());
    qInfo("data file in a read-only folder: %s", qPrintable(*store->errors().message()));
    store->errors().dismiss();
    applyChange(*store, Change::colours);
    QVERIFY(store->errors().message());
    qInfo("configuration in a read-only folder: %s", qPrintable(*store->errors().message()));
    QCOMPARE(StoreFixture::read(fixture.dataPath()), dataBefore);
    QCOMPARE(StoreFixture::read(fixture.configPath()), configBefore);
    QVERIFY(changeIsInMemory(*store, Change::toggle));
    QVERIFY(changeIsInMemory(*store, Change::colours));

    QVERIFY(::umount(folder.constData()) == 0);
    store->errors().dismiss();
    store->setNote(secondProject, store->now(), QStringLiteral("written again"));
    store->setColors(store->config().colors);
    QVERIFY(!store->errors().message());
    QCOMPARE(fixture.documentOnDisk(), store->document());
    QCOMPARE(fixture.configOnDisk(), store->config());
}

int main(int argc, char **argv)
{
    mountNamespaceProblem = enterPrivateMountNamespace();
    privateMountNamespace = mountNamespaceProblem.isEmpty();

    QCoreApplication application(argc, argv);
    FaultInjectionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faultinjection.moc"
