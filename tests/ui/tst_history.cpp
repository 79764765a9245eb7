// The history window: opened from the project cell (double click, also on
// the name, and the menu), its figures and year heatmap, read as a table by
// screen readers; and File → Import… with scripted dialogs, which writes
// nothing before the user agreed and nothing at all for a malformed file.
#include "core/trevalinstore.h"
#include "platform/localfilesystem.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"
#include "ui/app/importflow.h"
#include "ui/app/trevalinmainwindow.h"
#include "ui/history/heatmapview.h"
#include "ui/history/monthsharesview.h"
#include "ui/history/projecthistorywindow.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/trevalinview.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

void settle()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Monday 14 December 2026. "Thesis" (category Work, green) has progress on
// 1 to 3 March 2025, 10 to 13 December 2026 and a note on the 12th; "Beta" nothing.
struct HistoryFixture
{
    // Declared first, so it is built before the store and the window and destroyed after them;
    // members are destroyed in reverse order, so the window, which was given the store's address,
    // goes before the store.
    QTemporaryDir root;
    std::unique_ptr<TrevalinStore> store;
    std::unique_ptr<TrevalinMainWindow> window;
    // Fresh ids on every construction, and the tests compare against these members; Thesis is
    // filled in first and Beta second, which is why projects.at(1) and row 1 mean Beta.
    QUuid thesis = QUuid::createUuid();
    QUuid beta = QUuid::createUuid();

    // Builds the environment the store reads: real files under the temporary folder, device
    // settings in memory and a clock fixed at 10:30 on 14 December 2026, so every figure and
    // streak below is counted from that day.
    HistoryFixture()
    {
        auto appInfo = std::make_shared<StaticAppInfo>();
        appInfo->info.insert(u"TrevalinCopyURL"_s, u"http://127.0.0.1:9/copy/en.json"_s);
        TrevalinStoreEnvironment environment;
        environment.fileSystem = std::make_shared<LocalFileSystem>();
        environment.deviceSettings = std::make_shared<InMemoryDeviceSettings>();
        environment.appInfo = appInfo;
        // The backup folder checked in the import test, Before import 2026-12-14-103000, is named
        // after this instant.
        environment.clock = std::make_shared<SettableClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 30)));
        environment.applicationFolder = appFolder();
        environment.homeFolder = root.path();
        environment.copyRefreshTimeout = std::chrono::milliseconds(300);

        const QUuid work = QUuid::createUuid();
        TrevalinDocument document;
        document.categories = { { work, u"Work"_s, { u"green"_s } } };
        TrackedProject first { thesis, u"Thesis"_s, work, {} };
        // Six days without a note; with the 12th below they make seven days with progress ever.
        // The 10th to the 13th are four days running up to yesterday, which the history reports as
        // both the current and the longest streak, since the March run is only three.
        for (const char *key :
            { "2025-03-01", "2025-03-02", "2025-03-03", "2026-12-10", "2026-12-11", "2026-12-13" })
            first.entries.insert(QString::fromLatin1(key), { { u"in-progress"_s }, {} });
        first.entries.insert(u"2026-12-12"_s, { { u"in-progress"_s }, u"chapter two"_s });
        // Thesis has the category Work and Beta none.
        document.projects = { first, { beta, u"Beta"_s, std::nullopt, {} } };
        // The configuration gets the same categories as the document, and onboarding is marked
        // done so no first-run sheet takes the window's input.
        TrevalinConfig config = defaultConfiguration(appFolder() + u"/Trevalin.md"_s);
        config.categories = document.categories;
        config.onboardingCompleted = true;
        store = std::make_unique<TrevalinStore>(document, config, true, environment);
        // Both files are written before the window exists, because the import test reads
        // Trevalin.md and TrevalinConfig.md as they stood before the import; an unwritten file
        // would read as empty.
        store->saveDocument(false);
        store->saveConfiguration(false);
        window = std::make_unique<TrevalinMainWindow>(store.get());
        // Shown, activated and settled, so clicks and keys in the tests reach a laid-out window
        // that holds the focus.
        window->show();
        window->activateWindow();
        settle();
    }

    QString appFolder() const { return root.path() + u"/app"_s; }
    MatrixRowsView *rows() const { return window->view()->rowsView(); }
    // Only direct children of the main window count; the tests read first() and last() as the
    // window opened earlier and the one opened later.
    QList<ProjectHistoryWindow *> historyWindows() const
    {
        return window->findChildren<ProjectHistoryWindow *>(Qt::FindDirectChildrenOnly);
    }
};

// Dialogs that choose `file`, answer `confirm` and note every text shown
// (a warning's title preceded by "warn").
ImportFlow::Prompts
scriptedPrompts(const QString &file, QStringList &shown, const std::function<bool()> &confirm)
{
    // Every lambda holds shown by reference, so the list must outlive each run of the flow.
    // confirm and inform add two entries, title then text, and warn adds three, so a declined
    // summary leaves two entries and an accepted import four.
    ImportFlow::Prompts prompts;
    prompts.chooseFile = [file] { return std::optional(file); };
    prompts.confirm = [&shown, confirm](const QString &title, const QString &text) {
        shown << title << text;
        // The caller's answer is computed after the summary is already in the list.
        return confirm();
    };
    prompts.inform = [&shown](const QString &title, const QString &text) { shown << title << text; };
    prompts.warn = [&shown](const QString &title, const QString &text) {
        shown << u"warn"_s << title << text;
    };
    return prompts;
}

} // namespace

class TestHistory final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void opensFromTheProjectCell();
    void figuresAndYears();
    void heatmapIsATable();
    void heatmapKeysMoveTheDay_data();
    void heatmapKeysMoveTheDay();
    void followsTheStore();
    void importAfterTheSummary();
    void malformedImportWritesNothing();
};

void TestHistory::initTestCase()
{
    // Puts QStandardPaths on its test locations for the whole run, so nothing reaches the user's
    // real folders.
    QStandardPaths::setTestModeEnabled(true);
}

void TestHistory::opensFromTheProjectCell()
{
    HistoryFixture fixture;
    MatrixRowsView *rows = fixture.rows();
    // On the streak line, below the name button.
    const QPoint streak = rows->cellRect(0, -1).bottomLeft() + QPoint(30, -8);
    // Column -1 is the project cell: 30 pixels right of its left edge and 8 above its bottom lies
    // the streak line, and this check proves that point misses the name button.
    QVERIFY(!rows->nameRect(0).contains(streak));
    QTest::mouseDClick(rows, Qt::LeftButton, {}, streak);
    settle();
    QCOMPARE(fixture.historyWindows().size(), 1);
    QCOMPARE(fixture.historyWindows().first()->projectID(), fixture.thesis);
    QCOMPARE(fixture.historyWindows().first()->windowTitle(), u"History of Thesis"_s);

    // On the name: the first click begins a rename, the second opens the
    // history instead and leaves the name as it was.
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->nameRect(1).center());
    // A single click on Beta's name starts a rename at once, so the double click below lands on
    // the rename field, not on the rows.
    QCOMPARE(rows->renamingProject(), std::optional(fixture.beta));
    QTest::mouseDClick(rows->renameField(), Qt::LeftButton, {}, rows->renameField()->rect().center());
    settle();
    // The double click ends the rename without a commit and opens Beta's history as a second
    // window.
    QCOMPARE(rows->renamingProject(), std::nullopt);
    QCOMPARE(fixture.historyWindows().size(), 2);
    QCOMPARE(fixture.historyWindows().last()->projectID(), fixture.beta);
    QCOMPARE(fixture.store->document().projects.at(1).name, u"Beta"_s);

    // History… in the project cell's menu raises the window already open.
    QTimer::singleShot(0, this, [] {
        // Runs once the context menu is the active popup: it checks the History… action, closes
        // the menu and then triggers the action, which must raise Thesis's open window rather than
        // open a third.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        auto *history = menu->findChild<QAction *>(u"historyAction"_s);
        QVERIFY(history);
        QCOMPARE(history->text(), u"History…"_s);
        menu->close();
        history->trigger();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, rows->nameRect(0).center(),
        rows->mapToGlobal(rows->nameRect(0).center()));
    QCoreApplication::sendEvent(rows, &event);
    settle();
    QCOMPARE(fixture.historyWindows().size(), 2);

    // A double click on a day cell opens nothing.
    QTest::mouseDClick(rows, Qt::LeftButton, {}, rows->cellRect(1, 3).center());
    settle();
    QCOMPARE(fixture.historyWindows().size(), 2);
}

void TestHistory::figuresAndYears()
{
    HistoryFixture fixture;
    ProjectHistoryWindow *history
        = ProjectHistoryWindow::open(fixture.store.get(), fixture.thesis, fixture.window.get());
    settle();
    // The window opens on the year of the clock's today.
    QCOMPARE(history->year(), 2026);
    QStringList figures;
    for (QLabel *label : history->figureLabels())
        figures.append(label->text());
    // Worked from the fixture: the 10th to the 13th are four days ending yesterday, with today
    // still unmarked; that run beats the three March days for longest; December and 2026 each hold
    // those four; the March days bring the total to seven.
    QCOMPARE(figures,
        (QStringList { u"Current streak: 4 days"_s, u"Longest streak: 4 days, 10 Dec 2026 to 13 Dec 2026"_s,
            u"Days with progress this month: 4"_s, u"Days with progress this year: 4"_s,
            u"Days with progress ever: 7"_s }));
    QVERIFY(history->previousYearButton()->isEnabled());
    QVERIFY(!history->nextYearButton()->isEnabled());
    QCOMPARE(history->heatmap()->layout().year, 2026);
    // Four days of progress among the fourteen counted so far in December: 4 / 14 is 28.6 %, shown
    // rounded as 29 %.
    QCOMPARE(history->monthShares()->monthTexts().at(11), u"December: 29 % of 14 days"_s);

    QTest::mouseClick(history->previousYearButton(), Qt::LeftButton);
    QCOMPARE(history->year(), 2025);
    QCOMPARE(history->heatmap()->layout().year, 2025);
    QVERIFY(!history->previousYearButton()->isEnabled()); // the first entry is in 2025
    QVERIFY(history->nextYearButton()->isEnabled());
    // February 2025 lies before the first entry and counts no days; March has three of its 31
    // days: 3 / 31 is 9.7 %, shown as 10 %.
    QCOMPARE(history->monthShares()->monthTexts().at(1), u"February: no days counted"_s);
    QCOMPARE(history->monthShares()->monthTexts().at(2), u"March: 10 % of 31 days"_s);
    // The figures count from today whatever year is shown.
    QCOMPARE(history->figureLabels().at(0)->text(), u"Current streak: 4 days"_s);
}

void TestHistory::heatmapIsATable()
{
    HistoryFixture fixture;
    ProjectHistoryWindow *history
        = ProjectHistoryWindow::open(fixture.store.get(), fixture.thesis, fixture.window.get());
    settle();
    // The accessible table has 7 weekday rows and 53 week columns, counted row by row: a cell's
    // child index is row × 53 + column.
    QAccessibleInterface *heatmap = QAccessible::queryAccessibleInterface(history->heatmap());
    QVERIFY(heatmap);
    QCOMPARE(heatmap->role(), QAccessible::Table);
    QCOMPARE(heatmap->text(QAccessible::Name), u"Days of 2026"_s);
    QAccessibleTableInterface *table = heatmap->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 7);
    QCOMPARE(table->columnCount(), 53);
    // Weeks start on Monday here; 2026 starts on a Thursday.
    QCOMPARE(table->rowDescription(0), u"Monday"_s);
    // 1 January 2026 is a Thursday, so rows 0 to 2 of column 0 belong to no day of the year: they
    // exist, nameless and invisible, and the year begins at row 3.
    QAccessibleInterface *blank = table->cellAt(0, 0);
    QVERIFY(blank);
    QCOMPARE(blank->text(QAccessible::Name), QString());
    QVERIFY(blank->state().invisible);
    QCOMPARE(table->cellAt(3, 0)->text(QAccessible::Name), u"Thursday, 1 January 2026: zero day"_s);
    const HeatmapLayout::Cell december12 = *history->heatmap()->layout().cellOf(QDate(2026, 12, 12));
    QAccessibleInterface *marked = table->cellAt(december12.row, december12.column);
    QCOMPARE(marked->text(QAccessible::Name), u"Saturday, 12 December 2026: made progress"_s);
    QCOMPARE(marked->role(), QAccessible::Cell);
    QCOMPARE(marked->tableCellInterface()->rowIndex(), december12.row);
    QCOMPARE(marked->tableCellInterface()->columnIndex(), december12.column);
    QCOMPARE(heatmap->indexOfChild(marked), december12.row * 53 + december12.column);
    QCOMPARE(heatmap->child(december12.row * 53 + december12.column), marked);
    // The day after today reads as not yet, not as a zero day.
    const HeatmapLayout::Cell tomorrow = *history->heatmap()->layout().cellOf(QDate(2026, 12, 15));
    QCOMPARE(table->cellAt(tomorrow.row, tomorrow.column)->text(QAccessible::Name),
        u"Tuesday, 15 December 2026: not yet"_s);
    // One past the last row or column gives no cell.
    QCOMPARE(table->cellAt(7, 0), nullptr);
    QCOMPARE(table->cellAt(0, 53), nullptr);

    // Another year replaces the cells.
    history->showYear(2025);
    // 1 January 2025 is a Wednesday, so row 3 of column 0 is now the 2nd, answered by the same
    // table interface.
    QCOMPARE(table->cellAt(3, 0)->text(QAccessible::Name), u"Thursday, 2 January 2025: zero day"_s);
}

void TestHistory::heatmapKeysMoveTheDay_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QDate>("day");

    // From Monday the 14th: rows are weekdays and columns weeks, so Up and Down step a day and
    // Left and Right a week.
    QTest::newRow("starts at today") << QList<int> {} << QDate(2026, 12, 14);
    QTest::newRow("down a day") << QList<int> { Qt::Key_Down } << QDate(2026, 12, 15);
    QTest::newRow("up a day") << QList<int> { Qt::Key_Up } << QDate(2026, 12, 13);
    QTest::newRow("left a week") << QList<int> { Qt::Key_Left } << QDate(2026, 12, 7);
    // Right goes to the 21st and the 28th; a third week would be 4 January 2027, outside the year,
    // so the day stays on the 28th.
    QTest::newRow("right stops at the year's end")
        << QList<int> { Qt::Key_Right, Qt::Key_Right, Qt::Key_Right } << QDate(2026, 12, 28);
    // Home goes to 1 January; Up from there would leave 2026 and is refused.
    QTest::newRow("home, then up stays") << QList<int> { Qt::Key_Home, Qt::Key_Up } << QDate(2026, 1, 1);
    QTest::newRow("end") << QList<int> { Qt::Key_End } << QDate(2026, 12, 31);
}

// The heatmap can be read day by day from the keyboard: the current day has
// a ring, its text shows, and a screen reader finds it focused.
void TestHistory::heatmapKeysMoveTheDay()
{
    QFETCH(QList<int>, keys);
    QFETCH(QDate, day);

    HistoryFixture fixture;
    ProjectHistoryWindow *history
        = ProjectHistoryWindow::open(fixture.store.get(), fixture.thesis, fixture.window.get());
    settle();
    HeatmapView *heatmap = history->heatmap();
    heatmap->setFocus();
    // Focus arrives through the window system, so keys are sent only once the heatmap reports it.
    QVERIFY(QTest::qWaitFor([heatmap] { return heatmap->hasFocus(); }));
    for (int key : keys)
        QTest::keyClick(heatmap, Qt::Key(key));
    QCOMPARE(heatmap->currentDay(), day);

    const HeatmapLayout::Cell cell = *heatmap->layout().cellOf(day);
    const QString text = heatmap->cellText(cell.row, cell.column);
    QVERIFY(text.contains(QLocale().toString(day, QLocale::LongFormat)));
    // A tool tip shows only after a key has moved the day, so the row without keys skips this
    // check.
    if (!keys.isEmpty())
        QCOMPARE(QToolTip::text(), text);
    QAccessibleTableInterface *table = QAccessible::queryAccessibleInterface(heatmap)->tableInterface();
    QVERIFY(table->cellAt(cell.row, cell.column)->state().focused);
    // The cell to compare with moves to 2 June when the day under test is 1 June, so the two cells
    // never coincide.
    const HeatmapLayout::Cell other
        = *heatmap->layout().cellOf(day == QDate(2026, 6, 1) ? QDate(2026, 6, 2) : QDate(2026, 6, 1));
    QVERIFY(!table->cellAt(other.row, other.column)->state().focused);

    // The ring is drawn on that cell only.
    const QImage picture = heatmap->grab().toImage();
    const QColor ring = heatmap->palette().color(QPalette::Highlight);
    const QRect rect = heatmap->cellRect(cell.row, cell.column);
    // Two pixels left of the cell's edge, at mid height, the ring is drawn in the palette's
    // highlight colour; the other cell has no such pixel.
    QCOMPARE(picture.pixelColor(rect.left() - 2, rect.center().y()).rgb(), ring.rgb());
    const QRect otherRect = heatmap->cellRect(other.row, other.column);
    QVERIFY(picture.pixelColor(otherRect.left() - 2, otherRect.center().y()).rgb() != ring.rgb());

    // Another year keeps the date within it.
    history->showYear(2025);
    // Same month and day one year back: 14 December 2026 becomes 14 December 2025.
    QCOMPARE(heatmap->currentDay(), day.addYears(-1));
}

void TestHistory::followsTheStore()
{
    HistoryFixture fixture;
    // The QPointer turns null once the window is destroyed, which is how its closing is seen.
    QPointer<ProjectHistoryWindow> history
        = ProjectHistoryWindow::open(fixture.store.get(), fixture.thesis, fixture.window.get());
    // Marking today extends the 10th-to-13th run to five days, and the label is read at once, with
    // no settling in between.
    fixture.store->setDayMark(fixture.thesis, QDateTime(QDate(2026, 12, 14), QTime()), DayMark::progress);
    QCOMPARE(history->figureLabels().at(0)->text(), u"Current streak: 5 days"_s);
    // Deleting the project closes its history window; settling lets that run before the pointer is
    // checked.
    fixture.store->deleteProject(fixture.thesis);
    settle();
    QVERIFY(!history);
}

void TestHistory::importAfterTheSummary()
{
    HistoryFixture fixture;
    const QString file = fixture.root.path() + u"/import.csv"_s;
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Thesis gains 1 December; Thesis's 10 December is sent as 0 but already has progress and
        // is kept; Piano is new, with a note on the 2nd; the last row repeats Piano's 2nd and is
        // merged with it.
        out.write("project,category,date,mark,note\r\nThesis,,2026-12-01,1,\r\nThesis,,2026-12-10,0,"
                  "\r\nPiano,Music,2026-12-02,1,scales\r\nPiano,Music,2026-12-02,1,\r\n");
    }
    const QByteArray dataBefore = readAll(fixture.appFolder() + u"/Trevalin.md"_s);
    const QByteArray configBefore = readAll(fixture.appFolder() + u"/TrevalinConfig.md"_s);
    QStringList shown;
    bool answer = false;
    // Nothing is written before the user agrees.
    const ImportFlow::Prompts prompts = scriptedPrompts(file, shown, [&] {
        // The answer also requires Trevalin.md to be unchanged at the moment of asking, so a write
        // made before the user agreed turns the second run into a refusal and its checks fail.
        return answer && readAll(fixture.appFolder() + u"/Trevalin.md"_s) == dataBefore;
    });

    // First run: the user declines, so only the summary is shown and neither the data file nor a
    // Backups folder appears changed.
    ImportFlow::run(*fixture.store, prompts);
    QCOMPARE(shown.at(0), u"Import “import.csv”?"_s);
    QCOMPARE(shown.at(1),
        u"4 days of 2 projects read.\nNew projects: Piano.\n2 days get the mark 1.\n1 day gets a note.\n"
        "1 day keeps what it has here: the file has no newer value for it.\n"
        "1 row repeats a project and day of an earlier row and was merged with it.\n\n"
        "Before anything is written, both files are copied to the folder Backups beside them."_s);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(readAll(fixture.appFolder() + u"/Trevalin.md"_s), dataBefore);
    QVERIFY(!QDir(fixture.appFolder() + u"/Backups"_s).exists());

    // Second run: accepted, so the summary and the Import Finished message make four entries.
    answer = true;
    shown.clear();
    ImportFlow::run(*fixture.store, prompts);
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown.at(2), u"Import Finished"_s);
    const QString backup = fixture.appFolder() + u"/Backups/Before import 2026-12-14-103000"_s;
    // Two days changed, Thesis's 1st and Piano's 2nd; the kept 10th is not counted.
    QCOMPARE(shown.at(3),
        u"2 days were changed. Both files as they were before the import are in "_s + backup + u"."_s);
    QCOMPARE(readAll(backup + u"/Trevalin.md"_s), dataBefore);
    QCOMPARE(readAll(backup + u"/TrevalinConfig.md"_s), configBefore);
    QCOMPARE(fixture.store->document().projects.size(), 3);
    // The 0 sent for the 10th left its progress in place.
    QCOMPARE(fixture.store->document().projects.at(0).entries.value(u"2026-12-01"_s).state.rawValue,
        u"in-progress"_s);
    QCOMPARE(fixture.store->document().projects.at(0).entries.value(u"2026-12-10"_s).state.rawValue,
        u"in-progress"_s);
}

void TestHistory::malformedImportWritesNothing()
{
    HistoryFixture fixture;
    const QString file = fixture.root.path() + u"/broken.csv"_s;
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("project,date,mark\nThesis,2026-12-01,1\nThesis,2026-12-02,2\n");
    }
    const QByteArray dataBefore = readAll(fixture.appFolder() + u"/Trevalin.md"_s);
    const TrevalinDocument documentBefore = fixture.store->document();
    QStringList shown;
    ImportFlow::run(*fixture.store, scriptedPrompts(file, shown, [] { return true; }));
    QCOMPARE(shown,
        (QStringList { u"warn"_s, u"Import Failed"_s,
            file + u": Line 3: the mark “2” is not 1, 0 or empty."_s }));
    // Neither the store in memory nor the file on disk changed, and no backup folder was made.
    QCOMPARE(fixture.store->document(), documentBefore);
    QCOMPARE(readAll(fixture.appFolder() + u"/Trevalin.md"_s), dataBefore);
    QVERIFY(!QDir(fixture.appFolder() + u"/Backups"_s).exists());
}

// Creates the application and runs the private slots in the order they are declared.
QTEST_MAIN(TestHistory)
#include "tst_history.moc"
