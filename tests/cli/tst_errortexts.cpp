// Errors read in the words of the catalog in use, wherever they are shown: the
// window's alert and the command line's message, a wrapped error included.
#include "cli/commandrunner.h"
#include "core/importplan.h"
#include "model/daykeys.h"
#include "support/core/storefixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A catalog that words the errors anew; the title of a failed save among them.
QByteArray translatedCatalog()
{
    // Each key maps to a template whose braced placeholders are filled in by the code under test.
    // The expected rows below show them filled with a path, a reason, a nested problem, or project
    // names.
    const QJsonObject strings {
        { u"error.save.title"_s, u"Speichern gescheitert"_s },
        { u"import.error.title"_s, u"Import gescheitert"_s },
        { u"error.file.read"_s, u"„{path}“ ließ sich nicht lesen: {reason}"_s },
        { u"error.file.write"_s, u"„{path}“ ließ sich nicht schreiben: {reason}"_s },
        { u"error.file.createFolder"_s, u"Der Ordner „{path}“ ließ sich nicht anlegen: {reason}"_s },
        { u"error.reason.folder"_s, u"dort steht ein Ordner"_s },
        { u"error.reason.folderNotMade"_s, u"keine Erlaubnis, oder dort steht kein Ordner"_s },
        { u"import.error.backup"_s, u"Nichts wurde eingelesen, denn die Sicherung misslang. {problem}"_s },
        { u"error.cli.unknownProject"_s, u"Kein Projekt heißt „{name}“. Es gibt: {names}."_s },
    };
    // The strings sit inside a full catalog object with a version, a locale and an empty
    // onboardingGraphics object, so the resource is a whole catalog and not a bare map of strings.
    const QJsonObject catalog { { u"version"_s, 3 }, { u"locale"_s, u"de"_s }, { u"strings"_s, strings },
        { u"onboardingGraphics"_s, QJsonObject {} } };
    return QJsonDocument(catalog).toJson();
}

// Picks the branch of the switch in the test slot; the data rows carry it as an int and the slot
// casts it back.
enum class Failure { saveOverFolder, importWithoutBackup, commandForUnknownProject, commandExportOverFolder };

// What the user was shown. The title stays null for command-line rows, which have no alert title,
// and is filled from the store's errors only for alert rows.
struct Shown
{
    QString title;
    QString message;
};

} // namespace

class TestErrorTexts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void errorsReadInTheCatalogsWords_data();
    void errorsReadInTheCatalogsWords();
};

void TestErrorTexts::errorsReadInTheCatalogsWords_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message"); // "{app}" stands for the application folder

    // The save reads the file it replaces first, to keep it as the backup.
    QTest::newRow("alert of a save over a folder")
        << int(Failure::saveOverFolder) << u"Speichern gescheitert"_s
        << u"„{app}/Trevalin.md“ ließ sich nicht lesen: dort steht ein Ordner"_s;
    // Three deep: the import's problem is a folder not made, and why.
    QTest::newRow("alert of an import without its backup")
        << int(Failure::importWithoutBackup) << u"Import gescheitert"_s
        << u"Nichts wurde eingelesen, denn die Sicherung misslang. Der Ordner „{app}/Backups/Before import "
           u"2026-12-14-103000“ ließ sich nicht anlegen: keine Erlaubnis, oder dort steht kein Ordner"_s;
    // A null title marks a command-line row; {id} is replaced with the run project's UUID text
    // just before the comparison.
    QTest::newRow("command for a project not there")
        << int(Failure::commandForUnknownProject) << QString()
        << u"Kein Projekt heißt „Swim“. Es gibt: “Run” ({id})."_s;
    QTest::newRow("command exporting over a folder")
        << int(Failure::commandExportOverFolder) << QString()
        << u"„{app}/Export.md“ ließ sich nicht schreiben: dort steht ein Ordner"_s;
}

void TestErrorTexts::errorsReadInTheCatalogsWords()
{
    QFETCH(int, failure);
    QFETCH(QString, title);
    QFETCH(QString, message);

    StoreFixture fixture;
    // The translated catalog is inserted before start(), so the store started on the next line has
    // it when it words its errors.
    fixture.appInfo->resources.insert(u"DefaultTrevalinCopy.json"_s, translatedCatalog());
    auto store = fixture.start();
    QVERIFY(store->addProject(u"Run"_s));
    const QUuid run = store->document().projects.first().id;
    // No error is pending before the failure, so any message found later comes from the failure.
    QVERIFY(!store->errors().message());
    // Snapshot of the saved data file, compared at the end to show that the failure left it alone.
    const QByteArray dataBefore = StoreFixture::read(fixture.dataPath());
    QVERIFY(!dataBefore.isEmpty());

    Shown shown;
    CommandRunner runner(*store);
    switch (Failure(failure)) {
    case Failure::saveOverFolder:
        // The data file becomes a folder at the same path, so the save that setNote triggers
        // cannot read it.
        QVERIFY(QFile::remove(fixture.dataPath()));
        QVERIFY(QDir().mkpath(fixture.dataPath()));
        store->setNote(run, store->now(), u"not saved"_s);
        break;
    case Failure::importWithoutBackup: {
        // A plain file sits where the Backups folder would go, so the backup folder inside it
        // cannot be made and importDays returns false.
        fixture.write(fixture.appFolder() + u"/Backups"_s, "a file where the backups go");
        const ImportPlan plan = ImportPlan::make(
            { ImportedDay { 2, u"Run"_s, {}, u"2026-12-02"_s, DayMark::progress, {} } }, store->document(),
            store->config().categories, store->config().statuses);
        QVERIFY(!store->importDays(plan));
        break;
    }
    case Failure::commandForUnknownProject: {
        TrevalinCommand command;
        command.kind = TrevalinCommand::Kind::mark;
        command.project = u"Swim"_s;
        command.verbose = true; // every project, with its UUID
        command.day = dayKey(store->now());
        const TrevalinCommandOutcome outcome = runner.run(command);
        QCOMPARE(outcome.exit, TrevalinExit::failed);
        // chopped(1) drops the last character the runner writes to standard error, so the text
        // compares against the message alone.
        shown.message = QString::fromUtf8(outcome.standardError).chopped(1);
        break;
    }
    case Failure::commandExportOverFolder: {
        QVERIFY(QDir().mkpath(fixture.appFolder() + u"/Export.md"_s));
        TrevalinCommand command;
        command.kind = TrevalinCommand::Kind::exportMarkdown;
        command.file = fixture.appFolder() + u"/Export.md"_s;
        const TrevalinCommandOutcome outcome = runner.run(command);
        QCOMPARE(outcome.exit, TrevalinExit::failed);
        shown.message = QString::fromUtf8(outcome.standardError).chopped(1);
        // The failed export left the folder in place rather than replacing it.
        QVERIFY(QFileInfo(command.file).isDir());
        break;
    }
    }
    // Alert rows carry a title; for them what is shown comes from the store's errors, not from
    // runner output.
    if (!title.isNull()) {
        QVERIFY(store->errors().message());
        shown = { store->errors().title(), *store->errors().message() };
    }

    // Fills the expected text's placeholders with this fixture's application folder and the run
    // project's UUID text.
    message.replace(u"{app}"_s, fixture.appFolder()).replace(u"{id}"_s, uuidText(run));
    QCOMPARE(shown.title, title);
    QCOMPARE(shown.message, message);
    // The failure changed nothing it was not asked to: the other file, and
    // the data file wherever it is still a file, are as they were.
    if (Failure(failure) != Failure::saveOverFolder)
        QCOMPARE(StoreFixture::read(fixture.dataPath()), dataBefore);
    // Still one project: neither the import nor the unknown-project command added one.
    QCOMPARE(store->document().projects.size(), 1);
}

QTEST_GUILESS_MAIN(TestErrorTexts)
#include "tst_errortexts.moc"
