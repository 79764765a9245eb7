/*
 * Drives the main window end to end through WindowFixture: each test opens a store on a document,
 * acts on the matrix with mouse, keys, menus or accessibility calls, and checks the store, the
 * bytes on disk, sizes, painting and focus. Most use the sample document with Alpha, Beta and a
 * project named in literal markup, addressing cells as cell(project, day of month) or by row and
 * column, where column n holds day n + 7 of December 2026 and today, the 14th, is column 7. Local
 * helpers count resizes, count leaked key presses and flatten entries into lines.
 */
#include "config/trevalinconfig.h"
#include "core/trevalinstore.h"
#include "files/datamarkdowncodec.h"
#include "model/daykeys.h"
#include "platform/localfilesystem.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"
#include "platform/trevalinsavedialog.h"
#include "platform/trevalinversion.h"
#include "support/faultyfilesystem.h"
#include "support/timezoneguard.h"
#include "support/ui/windowfixture.h"
#include "support/urlrecorder.h"
#include "ui/app/aboutdialog.h"
#include "ui/app/erroralert.h"
#include "ui/app/keyboardshortcutsdialog.h"
#include "ui/app/onboardingsheet.h"
#include "ui/app/trevalinmainwindow.h"
#include "ui/app/widgetsavedialog.h"
#include "ui/common/appearance.h"
#include "ui/common/daymarkbadge.h"
#include "ui/common/destructiveconfirmation.h"
#include "ui/common/plaintext.h"
#include "ui/common/symbolicon.h"
#include "ui/common/symboliconstyle.h"
#include "ui/markupcatalog.h"
#include "ui/matrix/addprojectbutton.h"
#include "ui/matrix/datenavigator.h"
#include "ui/matrix/daycell.h"
#include "ui/matrix/gotodatedialog.h"
#include "ui/matrix/inlineaddprojectrow.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/notefooter.h"
#include "ui/matrix/placeholdertextview.h"
#include "ui/matrix/projectcell.h"
#include "ui/matrix/timelineheader.h"
#include "ui/matrix/timenavigationactions.h"
#include "ui/matrix/trevalinview.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <time.h>

using namespace Qt::StringLiterals;

namespace {

// Counts the resize events a widget receives.
class ResizeCounter final : public QObject
{
public:
    // The filter returns false, so the watched widget still receives every event; only resizes
    // after construction count, so tests create it once the window has its first size.
    explicit ResizeCounter(QWidget *watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            ++count;
        return false;
    }
};

// Records key presses that got past the widget that should have consumed them.
class KeyLeakCounter final : public QObject
{
public:
    // Installed on a widget a key must not reach: Qt passes a key press that a child ignores on to
    // its parent, so any press counted here means the widget meant to take it let it through.
    explicit KeyLeakCounter(QWidget *watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++count;
        return false;
    }
};

// Every day state and note of a document, one line per entry, for readable comparisons.
QStringList entriesOf(const TrevalinDocument &document)
{
    // One line per entry, name, key, state and note joined by spaces, projects in document order;
    // an entry without a note ends in a space, as in Beta 2026-11-25 in-progress followed by a
    // space.
    QStringList lines;
    for (const TrackedProject &project : document.projects) {
        for (auto entry = project.entries.cbegin(); entry != project.entries.cend(); ++entry)
            lines.append(project.name + QLatin1Char(' ') + entry.key() + QLatin1Char(' ')
                + entry->state.rawValue + QLatin1Char(' ') + entry->comment);
    }
    return lines;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void demoModeShowsTitleAndRows();
    void helpAboutShowsVersionAndDataFolder();
    void windowSizesItselfToTheMatrix();
    void windowOpensSizedToTheScreen_data();
    void windowOpensSizedToTheScreen();
    void clickTogglesAndSaves();
    void editMenuTakesBackAndRedoes_data();
    void editMenuTakesBackAndRedoes();
    void undoKeysInANameFieldStayThere();
    void clickEditsTheDaysInPlace();
    void activationKeysToggle_data();
    void activationKeysToggle();
    void arrowsMoveAndStopAtEdges_data();
    void arrowsMoveAndStopAtEdges();
    void tabOpensNoteAndTabReturns_data();
    void tabOpensNoteAndTabReturns();
    void clearedNoteKeepsEditorOpen();
    void returnGoesToTheCellWhoseNoteWasEdited();
    void editorFocusRetriesThenGivesUp();
    void footerGrowsWithLongNote();
    void viewAloneTakesItsContentSize();
    void renameCommitsOnceOnReturnAndFocusLoss();
    void blankRenameKeepsName_data();
    void blankRenameKeepsName();
    void renameCommitsOnFocusLoss();
    void renameFieldNeverStaysOpen_data();
    void renameFieldNeverStaysOpen();
    void addRowAddsAndCollapses();
    void addRowKeepsBlankNameOpen();
    void addRowEscapeDiscards();
    void returnInTextFieldsChangesNoMark_data();
    void returnInTextFieldsChangesNoMark();
    void titleFollowsTheDay_data();
    void titleFollowsTheDay();
    void deletingRowResizesOnce();
    void selectingCellsDoesNotResize();
    void noResizeInFullScreen();
    void projectMenuShowsCategories();
    void dayMenuResetsRange();
    void alertShowsAndClears();
    void markupInTextsStaysLiteral();
    void catalogTextsInToolTipsStayLiteral();
    void cellAccessibility_data();
    void cellAccessibility();
    void headerAndToolTips();
    void manyProjectsScrollWithPinnedHeader();
    void narrowWindowScrollsHeaderRowsAndFooterTogether();
    void wideMatrixOpensWithTodayInView();
    void pagingMovesTheWindow_data();
    void pagingMovesTheWindow();
    void markingAPastDayWorksAsToday();
    void pagingKeysStayInNameFields_data();
    void pagingKeysStayInNameFields();
    void focusKeepsItsPlaceAcrossPages();
    void goToDateAndHeaderButtons();
    void cellChangeTouchesOnlyItsRow();
    void paintedCellsShowTheStoresMarksAndNotes();
    void onboardingSheetCannotBeDismissed();
    void startUpAlertShowsAboveTheSheet();
    void settingsOpenOnceAndAreReused();
    void menuCommands();
    void keyboardShortcutsWindowListsEveryKey_data();
    void keyboardShortcutsWindowListsEveryKey();
    void projectActionsFromTheKeyboard_data();
    void projectActionsFromTheKeyboard();
    void focusRingShowsFromTheFirstFrame();
    void exportDialogsProposeTheirKind_data();
    void exportDialogsProposeTheirKind();
    void symbolTableIsComplete();
    void iconsIgnoreTheDesktopIconTheme();
    void dialogsUseBundledIconsOrNone_data();
    void dialogsUseBundledIconsOrNone();
};

void TestMainWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestMainWindow::helpAboutShowsVersionAndDataFolder()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    // The Help menu is found as the menu-bar menu that holds the About action, not by its
    // position.
    auto *about = fixture.window->findChild<QAction *>(QStringLiteral("aboutAction"));
    QVERIFY(about);
    QCOMPARE(about->text(), QStringLiteral("About Trevalin"));
    QMenu *help = nullptr;
    for (QAction *menu : fixture.window->menuBar()->actions()) {
        if (menu->menu() && menu->menu()->actions().contains(about))
            help = menu->menu();
    }
    QVERIFY(help);
    QCOMPARE(help->title(), QStringLiteral("&Help"));

    about->trigger();
    AboutDialog *dialog = fixture.window->aboutDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("About Trevalin"));
    // The version `trevalin --version` prints.
    QVERIFY(!trevalinVersion().isEmpty());
    // A label that is not found yields <missing>, so the comparison fails with a readable value
    // instead of dereferencing null.
    auto label = [dialog](const char *name) {
        auto *found = dialog->findChild<QLabel *>(QLatin1String(name));
        return found ? found->text() : QStringLiteral("<missing>");
    };
    QCOMPARE(label("aboutVersion"), QStringLiteral("Version ") + trevalinVersion());
    QCOMPARE(label("aboutLicence"), QStringLiteral("Free software under the MIT License."));
    const QString folder = QFileInfo(fixture.dataPath()).absolutePath();
    QCOMPARE(label("aboutFolder"), QDir::toNativeSeparators(folder));

    UrlRecorder recorder;
    // Routes opened file and https links to the recorder so the buttons open nothing; the handlers
    // are removed before any check that could fail and return early.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "openUrl");
    auto *open = dialog->findChild<QPushButton *>(QStringLiteral("aboutOpenFolder"));
    auto *helpButton = dialog->findChild<QPushButton *>(QStringLiteral("aboutHelp"));
    QVERIFY(open && helpButton);
    open->click();
    helpButton->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // Open Folder gives the data file's folder as a local URL, Help the help page on the web.
    QCOMPARE(recorder.urls.size(), 2);
    QCOMPARE(recorder.urls.at(0), QUrl::fromLocalFile(folder));
    QCOMPARE(recorder.urls.at(1).host(), QStringLiteral("trevalin.app"));
    QCOMPARE(recorder.urls.at(1).path(), QStringLiteral("/help/"));
    // Opening it again shows the same window.
    about->trigger();
    QCOMPARE(fixture.window->aboutDialog(), dialog);
}

void TestMainWindow::demoModeShowsTitleAndRows()
{
    WindowFixture fixture;
    // No document or configuration is given: the store takes its contents from the demo argument,
    // and no first-run sheet opens.
    fixture.store = std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true,
        fixture.environment({ QStringLiteral("--demo") }));
    fixture.openWindow();
    QCOMPARE(fixture.window->windowTitle(), QStringLiteral("Trevalin - 3 projects, 2 ongoing streaks"));
    QCOMPARE(fixture.rows()->rows().size(), 3);
    QCOMPARE(fixture.view()->dates().size(), 15);
    QVERIFY(!fixture.window->onboardingSheet());
    QCOMPARE(fixture.view()->appliedSignature(), QStringLiteral("3:15:46"));
}

void TestMainWindow::windowSizesItselfToTheMatrix()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    const QRect screen = fixture.window->screen()->availableGeometry();
    // 215 + 46 x 15 wide; header, three rows, add row and footer high;
    // no wider than the screen allows.
    QCOMPARE(fixture.view()->sizeRequest().desired, QSize(905, 62 + 46 * 4 + 46));
    // A screen too narrow for every day adds room for the horizontal bar,
    // so the rows and the add row stay in view without a vertical bar.
    const int horizontalBar = screen.width() - 40 < 905 ? 16 : 0;
    // The width is capped at the screen width less 40; when that cuts into 905, 16 pixels of
    // height are added for the horizontal bar.
    QCOMPARE(fixture.view()->size(), QSize(qMin(905, screen.width() - 40), 292 + horizontalBar));
    QVERIFY(!fixture.view()->currentLayout().verticalScroll);
    QCOMPARE(fixture.view()->appliedSignature(), QStringLiteral("3:15:46"));
    QCOMPARE(fixture.view()->minimumSize(), QSize(353, 200));
    QCOMPARE(fixture.view()->horizontalBar()->isVisible(), screen.width() - 40 < 905);
    QCOMPARE(fixture.view()->verticalBar()->isVisible(), fixture.view()->currentLayout().verticalScroll);

    // With no projects the request is 154 high; the content gets the minimum 200.
    WindowFixture empty;
    empty.open(TrevalinDocument {});
    // Header, add row and footer alone are 62 + 46 + 46 = 154 high, which the view raises to its
    // minimum height of 200.
    QCOMPARE(empty.view()->sizeRequest().desired, QSize(905, 154));
    QCOMPARE(empty.view()->size(), QSize(qMin(905, screen.width() - 40), 200));
}

void TestMainWindow::windowOpensSizedToTheScreen_data()
{
    QTest::addColumn<int>("projects");
    QTest::addColumn<int>("daysEachSide");
    // The first row gives 215 + 46 × 15 = 905 by 292; 31 days each side give 215 + 46 × 63 = 3113
    // wide; a thousand projects give 62 + 46 × 1001 + 46 = 46154 high, beyond any screen.
    QTest::newRow("three projects, 7 + 7 days") << 3 << 7;
    QTest::newRow("three projects, 31 + 31 days") << 3 << 31;
    QTest::newRow("a thousand projects, 31 + 31 days") << 1000 << 31;
}

// Sized before it is first shown: it opens at its size, whole on the screen,
// and the matrix gets all the room the screen has for it.
void TestMainWindow::windowOpensSizedToTheScreen()
{
    QFETCH(int, projects);
    QFETCH(int, daysEachSide);
    WindowFixture fixture;
    TrevalinDocument document;
    for (int index = 0; index < projects; ++index)
        document.projects.append(
            { QUuid::createUuid(), QStringLiteral("Project %1").arg(index), std::nullopt, {} });
    TrevalinConfig config = defaultConfiguration(fixture.dataPath());
    config.onboardingCompleted = true;
    config.calendar.pastDays = daysEachSide;
    config.calendar.futureDays = daysEachSide;
    fixture.store = std::make_unique<TrevalinStore>(document, config, true, fixture.environment());
    // Opened without being shown; the window is moved first and shown further down.
    fixture.openWindow(false);
    TrevalinMainWindow *window = fixture.window.get();
    // Placed far down and right: it must come back onto the screen.
    const QRect available = window->screen()->availableGeometry();
    // Only 100 pixels each way would be on screen here; showing the window must pull its whole
    // frame back inside.
    window->move(available.right() - 100, available.bottom() - 100);

    window->show();
    const QSize opened = window->size();
    const QSize content = fixture.view()->size();
    const QSize desired = fixture.view()->sizeRequest().desired;
    QCOMPARE(desired, QSize(215 + 46 * (2 * daysEachSide + 1), 62 + 46 * (projects + 1) + 46));
    QVERIFY2(available.contains(window->frameGeometry()),
        qPrintable(
            QStringLiteral("%1x%2 at %3,%4")
                .arg(window->width())
                .arg(window->height())
                .arg(window->x())
                .arg(window->y())));
    // Every day where the screen has room, else all the width it allows.
    const int gutter = desired.height() > available.height() - 80 ? 16 : 0;
    // The gutter is the 16-pixel vertical scroll bar, added to the width when the rows are taller
    // than the screen height less 80.
    QCOMPARE(content.width(), qMin(desired.width() + gutter, available.width() - 40));
    // With room below for the horizontal scroll bar when not every day fits.
    const int bar = content.width() < desired.width() + gutter ? 16 : 0;
    // The horizontal bar's 16 pixels go under the rows when the width is capped, unless the screen
    // height less 80 caps the height as well.
    QCOMPARE(content.height(), qMin(desired.height() + bar, available.height() - 80));
    // So the rows scroll only when the screen is too low for them.
    QCOMPARE(fixture.view()->currentLayout().verticalScroll, gutter > 0);

    // Nothing changes once it is on screen and the deferred sizing has run.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    settle();
    QCOMPARE(window->size(), opened);
    QVERIFY(available.contains(window->frameGeometry()));
}

// The rows hold a copy of each project to paint from: a click must not copy
// the clicked project's days because of it (a long history makes that the
// dearest part of a click).
void TestMainWindow::clickEditsTheDaysInPlace()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    // A function rather than a pointer kept once, so each call reads the entries as the project
    // holds them at that moment.
    const auto entries = [&] { return &fixture.project(fixture.alpha)->entries; };
    const QString kept = QStringLiteral("2026-12-13");
    QVERIFY(entries()->contains(kept));
    // The days are one array that moves when it grows: the clicked day
    // already has an entry, so only a copy could move it.
    fixture.store->setNote(fixture.alpha, day(14), QStringLiteral("Planned"));
    const DayEntry *before = &*entries()->constFind(kept);

    QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(0, 7));
    QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.alpha), day(14)), DayMark::progress);
    QCOMPARE(&*entries()->constFind(kept), before);
    QCOMPARE(entries()->value(kept).comment, QStringLiteral("Met the team"));
    // Only that day changed, in memory and in the saved file.
    QCOMPARE(entries()->size(), 2);
    QVERIFY(fixture.project(fixture.beta)->entries.isEmpty());
    QCOMPARE(fixture.documentOnDisk(), fixture.store->document());
}

void TestMainWindow::editMenuTakesBackAndRedoes_data()
{
    QTest::addColumn<QKeySequence>("redoKey");
    // Both redo keys go through the same sequence of steps.
    QTest::newRow("Ctrl+Shift+Z") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QTest::newRow("Ctrl+Y") << QKeySequence(Qt::CTRL | Qt::Key_Y);
}

void TestMainWindow::editMenuTakesBackAndRedoes()
{
    QFETCH(QKeySequence, redoKey);
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    TrevalinMainWindow *window = fixture.window.get();
    QVERIFY(!window->undoAction()->isEnabled());
    QVERIFY(!window->redoAction()->isEnabled());
    QCOMPARE(window->undoAction()->text(), QStringLiteral("Undo"));
    // The Edit menu is taken as the first object the undo action was added to; redo must sit in
    // that same menu.
    const QMenu *edit = window->undoAction()->associatedObjects().isEmpty()
        ? nullptr
        : qobject_cast<QMenu *>(window->undoAction()->associatedObjects().constFirst());
    QVERIFY(edit);
    QVERIFY(edit->actions().contains(window->redoAction()));
    // Projects as opened, compared with the disk after the undo.
    const QList<TrackedProject> before = fixture.store->document().projects;

    QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(1, 7));
    QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.beta), day(14)), DayMark::progress);
    QVERIFY(window->undoAction()->isEnabled());
    // Saves are flushed before each read of the disk, so the bytes reflect the last change.
    fixture.store->flushSaves();
    const QByteArray marked = fixture.bytesOnDisk();

    // Ctrl+Z on the rows takes back the click: Beta's 14th returns to zero, undo has nothing left
    // and redo becomes available.
    QTest::keyClick(fixture.rows(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.beta), day(14)), DayMark::zero);
    QVERIFY(!window->undoAction()->isEnabled());
    QVERIFY(window->redoAction()->isEnabled());
    fixture.store->flushSaves();
    QCOMPARE(fixture.documentOnDisk().projects, before);

    QTest::keySequence(fixture.rows(), redoKey);
    QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.beta), day(14)), DayMark::progress);
    fixture.store->flushSaves();
    // Redo restores exactly the bytes saved after the click.
    QCOMPARE(fixture.bytesOnDisk(), marked);

    // A deleted project comes back with its days and notes, in its place.
    const TrackedProject alpha = *fixture.project(fixture.alpha);
    fixture.store->deleteProject(fixture.alpha);
    QCOMPARE(fixture.rows()->rows().size(), 2);
    window->undoAction()->trigger();
    QCOMPARE(fixture.rows()->rows().size(), 3);
    QCOMPARE(*fixture.project(fixture.alpha), alpha);
    // Alpha comes back as the first project, not appended at the end.
    QCOMPARE(fixture.store->document().projects.constFirst().id, fixture.alpha);
}

void TestMainWindow::undoKeysInANameFieldStayThere()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(1, 7));
    fixture.rows()->beginRename(1);
    QLineEdit *field = fixture.rows()->renameField();
    QTest::keyClicks(field, QStringLiteral("Gamma"));
    // The field takes back its own typing; the mark stays.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    // The line edit's own undo restored Beta; the mark on Beta's 14th shows the window's undo did
    // not run.
    QCOMPARE(field->text(), QStringLiteral("Beta"));
    QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.beta), day(14)), DayMark::progress);
    QVERIFY(field->isVisible());
}

void TestMainWindow::clickTogglesAndSaves()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    const TrackedProject *beta = fixture.project(fixture.beta);
    QCOMPARE(fixture.store->dayMark(*beta, day(14)), DayMark::zero);

    QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(1, 7));
    QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.beta), day(14)), DayMark::progress);
    // The click also focuses that cell, selects it in the store and gives the rows the keyboard
    // focus.
    QCOMPARE(fixture.view()->focusedCell(), fixture.cell(fixture.beta, 14));
    QCOMPARE(fixture.store->selection().current(), fixture.cell(fixture.beta, 14));
    QVERIFY(fixture.rows()->hasFocus());
    // Saved at once.
    QCOMPARE(
        fixture.documentOnDisk().projects.at(1).entries.value(QStringLiteral("2026-12-14")).state.rawValue,
        QStringLiteral("in-progress"));

    QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(1, 7));
    // Back to zero with no note, the entry disappears, from the disk as well, read here without
    // flushing.
    QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.beta), day(14)), DayMark::zero);
    QVERIFY(!fixture.documentOnDisk().projects.at(1).entries.contains(QStringLiteral("2026-12-14")));

    // A press on one cell released on another is no click.
    QTest::mousePress(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(1, 3));
    // Pressed on the 10th and released on the 11th, so neither day changes.
    QTest::mouseRelease(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(1, 4));
    QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.beta), day(10)), DayMark::zero);
    QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.beta), day(11)), DayMark::zero);
}

void TestMainWindow::activationKeysToggle_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("enter") << int(Qt::Key_Enter);
}

void TestMainWindow::activationKeysToggle()
{
    QFETCH(int, key);
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    // Alpha's 13th starts with progress and the note Met the team.
    fixture.view()->setFocusedCell(fixture.cell(fixture.alpha, 13));
    // Watches the view around the rows: each activation key must be taken by the rows and never
    // passed up.
    KeyLeakCounter leaks(fixture.view());

    QTest::keyClick(fixture.rows(), Qt::Key(key));
    QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.alpha), day(13)), DayMark::zero);
    // The note survives the switch to zero.
    QCOMPARE(fixture.store->dayEntry(fixture.alpha, day(13))->comment, QStringLiteral("Met the team"));
    QTest::keyClick(fixture.rows(), Qt::Key(key));
    QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.alpha), day(13)), DayMark::progress);
    QCOMPARE(leaks.count, 0);
    QCOMPARE(fixture.documentOnDisk().projects.at(0).entries.value(QStringLiteral("2026-12-13")),
        (DayEntry { { QStringLiteral("in-progress") }, QStringLiteral("Met the team") }));
}

void TestMainWindow::arrowsMoveAndStopAtEdges_data()
{
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("startColumn");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    // Rows 0 to 2 are Alpha, Beta and the third project; column 0 is the 7th and column 14 the
    // 21st, so the edge rows press against the first and the last cell.
    QTest::newRow("right") << 1 << 5 << int(Qt::Key_Right) << 1 << 6;
    QTest::newRow("left") << 1 << 5 << int(Qt::Key_Left) << 1 << 4;
    QTest::newRow("up") << 1 << 5 << int(Qt::Key_Up) << 0 << 5;
    QTest::newRow("down") << 1 << 5 << int(Qt::Key_Down) << 2 << 5;
    QTest::newRow("left edge") << 0 << 0 << int(Qt::Key_Left) << 0 << 0;
    QTest::newRow("top edge") << 0 << 0 << int(Qt::Key_Up) << 0 << 0;
    QTest::newRow("right edge") << 2 << 14 << int(Qt::Key_Right) << 2 << 14;
    QTest::newRow("bottom edge") << 2 << 14 << int(Qt::Key_Down) << 2 << 14;
}

void TestMainWindow::arrowsMoveAndStopAtEdges()
{
    QFETCH(int, startRow);
    QFETCH(int, startColumn);
    QFETCH(int, key);
    QFETCH(int, row);
    QFETCH(int, column);
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    const QList<QUuid> order { fixture.alpha, fixture.beta, fixture.bold };
    // Column plus 7 is the day of month: row 1, column 5 is Beta's 12th.
    fixture.view()->setFocusedCell(fixture.cell(order.at(startRow), 7 + startColumn));
    KeyLeakCounter leaks(fixture.view());

    QTest::keyClick(fixture.rows(), Qt::Key(key));
    const CellSelection expected = fixture.cell(order.at(row), 7 + column);
    QCOMPARE(fixture.view()->focusedCell(), expected);
    // Focusing selects: the store's selection (and so the footer) follows.
    QCOMPARE(fixture.store->selection().current(), expected);
    QCOMPARE(leaks.count, 0);
}

void TestMainWindow::tabOpensNoteAndTabReturns_data()
{
    QTest::addColumn<bool>("shiftTab");
    QTest::newRow("tab") << false;
    QTest::newRow("shift-tab") << true;
}

void TestMainWindow::tabOpensNoteAndTabReturns()
{
    QFETCH(bool, shiftTab);
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    PlaceholderTextView *editor = fixture.view()->noteFooter()->editor();
    // Beta's 15th has neither mark nor note.
    const CellSelection target = fixture.cell(fixture.beta, 15);
    fixture.view()->setFocusedCell(target);
    QVERIFY(!editor->isVisible());

    // Tab on a cell without a note opens an empty editor showing the placeholder.
    QTest::keyClick(fixture.rows(), Qt::Key_Tab);
    // The editor may take the focus after a delay, hence the retrying check; while it holds the
    // focus no cell is focused.
    QTRY_VERIFY(editor->hasFocus());
    // Until something is typed the store records an empty note being composed.
    QVERIFY(fixture.store->selection().isComposingEmptyNote());
    QVERIFY(!fixture.view()->focusedCell());
    QCOMPARE(editor->placeholder(), QStringLiteral("Add a note…"));
    QCOMPARE(editor->accessibleName(), QStringLiteral("Selected cell note"));

    // Every keystroke is written through.
    QTest::keyClicks(editor, QStringLiteral("Hi"));
    // The first keystroke creates the entry, so composing an empty note ends.
    QCOMPARE(fixture.store->dayEntry(fixture.beta, day(15))->comment, QStringLiteral("Hi"));
    QVERIFY(!fixture.store->selection().isComposingEmptyNote());
    QCOMPARE(fixture.documentOnDisk().projects.at(1).entries.value(QStringLiteral("2026-12-15")).comment,
        QStringLiteral("Hi"));

    // Tab or Shift-Tab leaves the editor without inserting a tab.
    QTest::keyClick(editor, shiftTab ? Qt::Key_Backtab : Qt::Key_Tab,
        shiftTab ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(fixture.store->dayEntry(fixture.beta, day(15))->comment, QStringLiteral("Hi"));
    QCOMPARE(fixture.view()->focusedCell(), target);
    QVERIFY(fixture.rows()->hasFocus());
    QVERIFY(!fixture.view()->noteFocused());
    // Settled so deferred visibility changes have run before the editor is checked.
    settle();
    // The note is not empty: the editor stays visible under the matrix.
    QVERIFY(editor->isVisible());

    // Return inserts a line break, not a toggle or a return to the cell.
    editor->setFocus();
    // Ctrl+End puts the cursor after Hi, so the line break and the word follow it.
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("there"));
    QCOMPARE(fixture.store->dayEntry(fixture.beta, day(15))->comment, QStringLiteral("Hi\nthere"));
}

void TestMainWindow::clearedNoteKeepsEditorOpen()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    PlaceholderTextView *editor = fixture.view()->noteFooter()->editor();
    fixture.view()->openNote(fixture.cell(fixture.beta, 10));
    QTRY_VERIFY(editor->hasFocus());
    // X and then Backspace leave a note that existed for one keystroke empty again.
    QTest::keyClick(editor, Qt::Key_X);
    QTest::keyClick(editor, Qt::Key_Backspace);
    settle();
    // Empty text on a day without state removes the entry, but the editor stays.
    QVERIFY(!fixture.store->dayEntry(fixture.beta, day(10)));
    QVERIFY(fixture.store->selection().isComposingEmptyNote());
    QVERIFY(editor->isVisible());
    QVERIFY(editor->hasFocus());

    // Tab with an empty note hides the editor, brings the footer back to 46 pixels and focuses the
    // cell whose note it was.
    QTest::keyClick(editor, Qt::Key_Tab);
    settle();
    QVERIFY(!fixture.store->selection().isComposingEmptyNote());
    QVERIFY(!editor->isVisible());
    QCOMPARE(fixture.view()->noteFooter()->height(), 46);
    QCOMPARE(fixture.view()->focusedCell(), fixture.cell(fixture.beta, 10));
}

void TestMainWindow::returnGoesToTheCellWhoseNoteWasEdited()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    PlaceholderTextView *editor = fixture.view()->noteFooter()->editor();
    // Open and leave the note of one cell...
    fixture.view()->openNote(fixture.cell(fixture.beta, 10));
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClicks(editor, QStringLiteral("first"));
    QTest::keyClick(editor, Qt::Key_Tab);
    // ...then click a cell that has a note, edit it in the footer, and Tab.
    QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(0, 6));
    QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(0, 6)); // back to progress
    settle();
    // The first click set the 13th to zero and the second back to progress, leaving Alpha's 13th
    // selected with its note in the footer.
    QVERIFY(editor->isVisible());
    QCOMPARE(NoteFooter::editorText(editor), QStringLiteral("Met the team"));
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Tab);
    // Tab returns to Alpha's 13th, whose note the footer shows, not to Beta's 10th where the
    // editor was left before.
    QCOMPARE(fixture.view()->focusedCell(), fixture.cell(fixture.alpha, 13));
    QCOMPARE(fixture.store->selection().current(), fixture.cell(fixture.alpha, 13));
}

void TestMainWindow::editorFocusRetriesThenGivesUp()
{
    WindowFixture fixture;
    // Opened but never shown, so the editor cannot take the focus and every attempt fails.
    fixture.open(fixture.sampleDocument(), false);
    NoteFooter *footer = fixture.view()->noteFooter();
    // Never shown: the first attempt and four retries, 50 ms apart, then nothing.
    footer->requestEditorFocus();
    // The first attempt and four retries; the wait below proves no sixth attempt follows.
    QTRY_COMPARE_WITH_TIMEOUT(footer->focusAttempts(), 5, 2000);
    QTest::qWait(
        200); // four retry intervals: the footer's retries run on its own QTimer, which tests cannot drive
    QCOMPARE(footer->focusAttempts(), 5);
    QVERIFY(!footer->editor()->hasFocus());
}

void TestMainWindow::footerGrowsWithLongNote()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    // Counts each time the view applies a new window size.
    QSignalSpy applied(fixture.view(), &TrevalinView::windowSizeApplied);
    fixture.view()->setFocusedCell(fixture.cell(fixture.alpha, 13));
    settle();
    // A one-line note keeps the footer at 46.
    QCOMPARE(fixture.view()->noteFooter()->height(), 46);
    QVERIFY(fixture.view()->noteFooter()->editor()->isVisible());
    QCOMPARE(applied.count(), 0);

    QString longNote;
    for (int line = 0; line < 6; ++line)
        longNote += QStringLiteral("A rather long sentence about the day's work that has to wrap. ");
    // Six long sentences wrap to several lines, so the footer must grow past 60 pixels with one
    // size change.
    fixture.store->setNote(fixture.alpha, day(13), longNote);
    settle();
    const int footer = fixture.view()->noteFooterHeight();
    QVERIFY2(footer > 60, qPrintable(QString::number(footer)));
    QCOMPARE(fixture.view()->noteFooter()->height(), footer);
    QCOMPARE(applied.count(), 1);
    const int horizontalBar = fixture.view()->currentLayout().horizontalScroll ? 16 : 0;
    // Header, three rows and the add row, then the footer at its new height, plus 16 when the
    // horizontal bar is shown.
    QCOMPARE(fixture.view()->height(), 62 + 46 * 4 + footer + horizontalBar);
    // The footer fits the wrapped text: the editor has nothing to scroll.
    QCOMPARE(fixture.view()->noteFooter()->editor()->verticalScrollBar()->maximum(), 0);

    // Another line grows it again, with one more resize.
    fixture.store->setNote(fixture.alpha, day(13), longNote + QStringLiteral("\nmore"));
    settle();
    QVERIFY(fixture.view()->noteFooterHeight() > footer);
    QCOMPARE(applied.count(), 2);
}

// A view that is its own window has no menu or tool bar around it: it takes
// exactly the content size (a pixel less made a 4K window that shows every
// day scroll sideways by one pixel).
void TestMainWindow::viewAloneTakesItsContentSize()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument(), false);
    // A second view on the same store, shown as a window of its own.
    TrevalinView view(fixture.store.get());
    QSignalSpy applied(&view, &TrevalinView::windowSizeApplied);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE(applied.count(), 1);
    settle();
    // The signal's second argument is the content size the view asked for.
    const QSize content = applied.first().at(1).toSize();
    QCOMPARE(view.size(), content);
}

void TestMainWindow::renameCommitsOnceOnReturnAndFocusLoss()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    QLineEdit *field = fixture.rows()->renameField();
    // One click on Beta's name opens the field, focused, with the current name and a placeholder
    // for when it is emptied.
    QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.rows()->nameRect(1).center());
    QVERIFY(field->isVisible());
    QVERIFY(field->hasFocus());
    QCOMPARE(field->text(), QStringLiteral("Beta"));
    QCOMPARE(field->placeholderText(), QStringLiteral("Project name"));

    QSignalSpy changes(fixture.store.get(), &TrevalinStore::documentChanged);
    field->selectAll();
    // Typed over the selection with spaces around it; the store must not change until Return.
    QTest::keyClicks(field, QStringLiteral("  Gamma "));
    QVERIFY(changes.isEmpty());
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!changes.isEmpty());
    const int afterReturn = int(changes.count());
    // Return commits; the focus loss that follows commits nothing more.
    fixture.window->menuBar()->setFocus();
    settle();
    QCOMPARE(changes.count(), afterReturn);
    // The spaces around Gamma are trimmed on commit, and the saved file carries the new name.
    QCOMPARE(fixture.project(fixture.beta)->name, QStringLiteral("Gamma"));
    QVERIFY(!field->isVisible());
    QCOMPARE(fixture.documentOnDisk().projects.at(1).name, QStringLiteral("Gamma"));
}

void TestMainWindow::blankRenameKeepsName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("   ");
}

void TestMainWindow::blankRenameKeepsName()
{
    QFETCH(QString, typed);
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    fixture.rows()->beginRename(0);
    QLineEdit *field = fixture.rows()->renameField();
    field->clear();
    // An empty or all-space name on Return closes the field and keeps Alpha.
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(fixture.project(fixture.alpha)->name, QStringLiteral("Alpha"));
    QVERIFY(!field->isVisible());
    QVERIFY(!fixture.rows()->renamingProject());
}

void TestMainWindow::renameFieldNeverStaysOpen_data()
{
    // What is typed over the selected name, then how the rename ends.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("expectedName");
    // Escape keeps the old name even with text typed; a click elsewhere commits typed text and
    // keeps the old name when the field was cleared.
    QTest::newRow("Escape keeps the name")
        << QStringLiteral("Omega") << QStringLiteral("escape") << QStringLiteral("Alpha");
    QTest::newRow("Escape after clearing")
        << QString() << QStringLiteral("escape") << QStringLiteral("Alpha");
    QTest::newRow("date header after clearing")
        << QString() << QStringLiteral("header") << QStringLiteral("Alpha");
    QTest::newRow("date header commits a name")
        << QStringLiteral("Omega") << QStringLiteral("header") << QStringLiteral("Omega");
    QTest::newRow("tool bar after clearing")
        << QString() << QStringLiteral("toolbar") << QStringLiteral("Alpha");
}

void TestMainWindow::renameFieldNeverStaysOpen()
{
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(QString, expectedName);
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    fixture.view()->setFocusedCell(fixture.cell(fixture.alpha, 14));
    // F2 renames the row of the focused cell, Alpha's.
    QTest::keyClick(fixture.window.get(), Qt::Key_F2);
    QLineEdit *field = fixture.rows()->renameField();
    QVERIFY(field->isVisible());
    // Delete clears the name selected when the field opened, then the row's text is typed.
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, typed);
    fixture.store->flushSaves();
    // Saved bytes before the ending; a kept name must leave them untouched.
    const QByteArray before = fixture.bytesOnDisk();
    if (ending == u"escape") {
        QTest::keyClick(field, Qt::Key_Escape);
    } else if (ending == u"header") {
        TimelineHeader *header = fixture.view()->header();
        QTest::mouseClick(header, Qt::LeftButton, {}, header->columnRect(2).center());
    } else {
        QToolButton *gear = fixture.window->settingsButton();
        QVERIFY(gear);
        // A press alone: the click would open the settings window.
        QTest::mousePress(gear, Qt::LeftButton, {}, gear->rect().center());
        // Released 50 pixels up and left of the button's corner, off the button, so the press is
        // no click and the settings window stays closed.
        QTest::mouseRelease(gear, Qt::LeftButton, {}, QPoint(-50, -50));
    }
    QVERIFY(!field->isVisible());
    QVERIFY(!fixture.rows()->renamingProject());
    QCOMPARE(fixture.project(fixture.alpha)->name, expectedName);
    fixture.store->flushSaves();
    if (expectedName == u"Alpha")
        QCOMPARE(fixture.bytesOnDisk(), before);
    // A second Escape is the matrix's again, and no field comes back.
    QTest::keyClick(fixture.window.get(), Qt::Key_Escape);
    QVERIFY(!field->isVisible());
}

void TestMainWindow::renameCommitsOnFocusLoss()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    fixture.rows()->beginRename(0);
    QLineEdit *field = fixture.rows()->renameField();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Omega"));
    // Clicking a day cell moves the focus away: that commits.
    QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(2, 2));
    QCOMPARE(fixture.project(fixture.alpha)->name, QStringLiteral("Omega"));
    QVERIFY(!field->isVisible());
    // The click itself toggled its cell as usual.
    QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.bold), day(9)), DayMark::progress);
}

void TestMainWindow::addRowAddsAndCollapses()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    InlineAddProjectRow *addRow = fixture.view()->addRow();
    QCOMPARE(addRow->addButton()->accessibleName(), QStringLiteral("Add project"));
    // Below three rows of 46 pixels the add row starts at 138.
    QCOMPARE(addRow->geometry().top(), 3 * 46);
    const int heightBefore = fixture.view()->height();
    // Created after opening, so only resizes caused by the addition count.
    ResizeCounter resizes(fixture.window.get());

    QTest::mouseClick(addRow->addButton(), Qt::LeftButton);
    QVERIFY(addRow->isExpanded());
    QVERIFY(addRow->nameField()->hasFocus());
    QCOMPARE(addRow->nameField()->placeholderText(), QStringLiteral("Add project…"));
    // Spaces around the name are trimmed when the project is added.
    QTest::keyClicks(addRow->nameField(), QStringLiteral("  New project  "));
    QTest::keyClick(addRow->nameField(), Qt::Key_Return);
    settle();

    QCOMPARE(fixture.store->document().projects.size(), 4);
    QCOMPARE(fixture.store->document().projects.last().name, QStringLiteral("New project"));
    QVERIFY(!addRow->isExpanded());
    QVERIFY(addRow->name().isEmpty());
    QCOMPARE(fixture.rows()->rows().size(), 4);
    // The add row moves down one row height, to 184, folded and empty for the next name.
    QCOMPARE(addRow->geometry().top(), 4 * 46);
    // One more row, one resize.
    QCOMPARE(fixture.view()->height(), heightBefore + 46);
    QCOMPARE(resizes.count, 1);
}

void TestMainWindow::addRowKeepsBlankNameOpen()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    InlineAddProjectRow *addRow = fixture.view()->addRow();
    addRow->expand();
    // A name of only spaces is refused: no project is added and the row stays open with the text.
    QTest::keyClicks(addRow->nameField(), QStringLiteral("   "));
    QTest::keyClick(addRow->nameField(), Qt::Key_Return);
    QCOMPARE(fixture.store->document().projects.size(), 3);
    QVERIFY(addRow->isExpanded());
    QCOMPARE(addRow->name(), QStringLiteral("   "));

    // Losing focus keeps the row open with its text.
    fixture.view()->setFocusedCell(fixture.cell(fixture.alpha, 7));
    QVERIFY(addRow->isExpanded());
    QCOMPARE(addRow->name(), QStringLiteral("   "));
}

// Every text field of the main window, opened with the mouse and with the
// keyboard: Return (or Enter) confirms the field and nothing else. Before it
// reached the matrix too and switched a day cell there, and saved it.
void TestMainWindow::returnInTextFieldsChangesNoMark_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("cellFirst"); // a click on Beta's today before the field opens
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");

    // Each field is tried with a real name and with an all-space one.
    const QList<std::pair<QString, QString>> names = { { QStringLiteral("name"), QStringLiteral("  Piano ") },
        { QStringLiteral("blank"), QStringLiteral("   ") } };
    // Four ways to open a name field, with and without a selected cell, two names and two keys;
    // the rename shortcut needs a cell, so (3 × 2 + 1) × 2 × 2 = 28 rows, plus two for the note
    // editor, 30 in all.
    for (const QString &field : { QStringLiteral("add button"), QStringLiteral("add shortcut"),
             QStringLiteral("rename click"), QStringLiteral("rename shortcut") }) {
        for (const bool cellFirst : { true, false }) {
            // The rename shortcut acts on the focused cell's row: it needs one.
            if (field == QLatin1String("rename shortcut") && !cellFirst)
                continue;
            for (const auto &[nameCase, typed] : names) {
                for (const int key : { int(Qt::Key_Return), int(Qt::Key_Enter) }) {
                    QTest::addRow("%s, %s, %s, %s", qPrintable(field),
                        cellFirst ? "cell selected" : "no cell", qPrintable(nameCase),
                        key == Qt::Key_Return ? "return" : "enter")
                        << field << cellFirst << typed << key;
                }
            }
        }
    }
    QTest::newRow("note editor, return")
        << QStringLiteral("note") << true << QStringLiteral("Hi") << int(Qt::Key_Return);
    QTest::newRow("note editor, enter")
        << QStringLiteral("note") << true << QStringLiteral("Hi") << int(Qt::Key_Enter);
}

void TestMainWindow::returnInTextFieldsChangesNoMark()
{
    QFETCH(QString, field);
    QFETCH(bool, cellFirst);
    QFETCH(QString, typed);
    QFETCH(int, key);
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    // Keys go to whichever widget holds the focus, as a user's would.
    auto focused = [] { return QApplication::focusWidget(); };
    InlineAddProjectRow *addRow = fixture.view()->addRow();
    QLineEdit *renameField = fixture.rows()->renameField();

    // The click marks Beta's 14th as progress and focuses it, giving the shortcuts a cell to act
    // on.
    if (cellFirst) {
        QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(1, 7));
        QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.beta), day(14)), DayMark::progress);
    }

    QWidget *expectedField = nullptr;
    if (field == QLatin1String("add button")) {
        QTest::mouseClick(addRow->addButton(), Qt::LeftButton);
        expectedField = addRow->nameField();
    } else if (field == QLatin1String("add shortcut")) {
        // Ctrl+N opens the add row's name field.
        QTest::keyClick(focused(), Qt::Key_N, Qt::ControlModifier);
        expectedField = addRow->nameField();
    } else if (field == QLatin1String("rename click")) {
        QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.rows()->nameRect(1).center());
        expectedField = renameField;
    } else if (field == QLatin1String("rename shortcut")) {
        QTest::keyClick(focused(), Qt::Key_F2);
        expectedField = renameField;
    } else {
        // The note rows always start from the focused cell, so Tab opens that cell's note editor.
        QTest::keyClick(focused(), Qt::Key_Tab);
        expectedField = fixture.view()->noteFooter()->editor();
    }
    // Waits until the opened field holds the focus, which can come after the key or click.
    QTRY_COMPARE(focused(), expectedField);
    if (expectedField == renameField) {
        QCOMPARE(renameField->text(), QStringLiteral("Beta"));
        // The rename field opens on the current name; selecting it makes the typed text replace
        // it.
        renameField->selectAll();
    }
    QTest::keyClicks(focused(), typed);

    // Snapshots taken after typing: for the note, the typed Hi is already in the store, so only
    // what Return does is compared.
    const TrevalinDocument before = fixture.store->document();
    const QByteArray bytesBefore = fixture.bytesOnDisk();
    const std::optional<CellSelection> focusedCellBefore = fixture.view()->focusedCell();
    // Counts presses reaching the rows: Return or Enter there would switch the focused cell.
    KeyLeakCounter reachedMatrix(fixture.rows());
    const std::optional<CellSelection> selectionBefore = fixture.store->selection().current();

    QTest::keyClick(focused(), Qt::Key(key));
    settle();

    // What the field was for, and nothing else.
    TrevalinDocument expected = before;
    // Expected: a trimmed new project for the add row, with the id the store chose; a trimmed new
    // name for Beta from the rename; a line break after Hi in the note. A blank name changes
    // nothing.
    const bool blank = typed.trimmed().isEmpty();
    bool fieldStaysOpen = false;
    if (expectedField == addRow->nameField()) {
        fieldStaysOpen = blank;
        if (!blank) {
            QCOMPARE(fixture.store->document().projects.size(), before.projects.size() + 1);
            expected.projects.append(
                { fixture.store->document().projects.last().id, typed.trimmed(), std::nullopt, {} });
        }
    } else if (expectedField == renameField) {
        if (!blank)
            expected.projects[1].name = typed.trimmed();
    } else {
        fieldStaysOpen = true;
        DayEntry &entry = expected.projects[1].entries[QStringLiteral("2026-12-14")];
        entry.comment += QLatin1Char('\n');
    }
    // The entry lines first, for a readable failure, then the whole document.
    QCOMPARE(entriesOf(fixture.store->document()), entriesOf(expected));
    QVERIFY(fixture.store->document() == expected);
    QCOMPARE(reachedMatrix.count, 0);
    QVERIFY(fixture.store->selection().current() == selectionBefore);
    // With no change the disk is untouched; otherwise it holds exactly the rendering of the
    // expected document, so the change was saved at once.
    if (expected == before) {
        QCOMPARE(fixture.bytesOnDisk(), bytesBefore);
    } else {
        const auto rendered
            = renderDataMarkdown(expected.categories, expected.projects, fixture.store->config().statuses);
        QVERIFY(rendered);
        QCOMPARE(fixture.bytesOnDisk(), rendered.value());
    }

    // A field that stays open keeps the focus; one that closes hands it to
    // the matrix without landing on a cell.
    if (fieldStaysOpen) {
        QVERIFY(expectedField->isVisible());
        QCOMPARE(focused(), expectedField);
        if (expectedField == addRow->nameField())
            QVERIFY(addRow->isExpanded());
    } else {
        QVERIFY(!expectedField->isVisible());
        QCOMPARE(focused(), fixture.rows());
    }
    // In no case does the focused cell change.
    QVERIFY(fixture.view()->focusedCell() == focusedCellBefore);
}

// The title counts the streaks that are still going today: a new day, by the
// clock or by a new time zone, can end some, with no edit to announce it.
void TestMainWindow::titleFollowsTheDay_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("later");
    QTest::addColumn<QByteArray>("laterZone"); // empty: Berlin throughout
    QTest::addColumn<QString>("laterTitle");
    QTest::addColumn<int>("laterTodayColumn"); // -1: the calendar does not move

    // Times in UTC: Berlin is UTC+1 in December, so 23:00 UTC is its midnight into the 15th.
    const auto utc = [](int dayOfMonth, int hour, int minute, int second) {
        return QDateTime(QDate(2026, 12, dayOfMonth), QTime(hour, minute, second), Qt::UTC);
    };
    // Alpha's progress on the 13th keeps its streak going through the 14th.
    QTest::newRow("local midnight")
        << utc(14, 22, 59, 59) << utc(14, 23, 0, 1) << QByteArray()
        << QStringLiteral("Trevalin - 3 projects, 0 ongoing streaks") << 7;
    // Kiritimati is UTC+14: at 20:00 UTC on the 14th it is already 10:00 on the 15th there, so the
    // streak ends without passing Berlin's midnight.
    QTest::newRow("zone east of the date line")
        << utc(14, 20, 0, 0) << utc(14, 20, 0, 30) << QByteArrayLiteral("Pacific/Kiritimati")
        << QStringLiteral("Trevalin - 3 projects, 0 ongoing streaks") << 7;
    // 9:00 and 22:00 UTC are 10:00 and 23:00 in Berlin, both on the 14th: the streak holds, the
    // dates stay and no day change is signalled.
    QTest::newRow("same day")
        << utc(14, 9, 0, 0) << utc(14, 22, 0, 0) << QByteArray()
        << QStringLiteral("Trevalin - 3 projects, 1 ongoing streak") << -1;
}

void TestMainWindow::titleFollowsTheDay()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, later);
    QFETCH(QByteArray, laterZone);
    QFETCH(QString, laterTitle);
    QFETCH(int, laterTodayColumn);
    TimeZoneGuard zoneGuard;
    // Every row starts in Berlin.
    TimeZoneGuard::set(QByteArrayLiteral("Europe/Berlin"));

    WindowFixture fixture;
    // The clock is set before the window opens, so today and the first title come from start.
    fixture.clock->setNow(start);
    fixture.open(fixture.sampleDocument());
    QCOMPARE(fixture.window->windowTitle(), QStringLiteral("Trevalin - 3 projects, 1 ongoing streak"));
    const QList<QDateTime> datesBefore = fixture.view()->dates();
    QCOMPARE(datesBefore.at(7), day(14));

    // The next check comes within a minute, however far off midnight is:
    // a new time zone is noticed without waiting for the old midnight.
    QTimer *timer = fixture.view()->dayChangeTimer();
    QVERIFY(timer->isActive());
    // At most a minute, and at most the time to Berlin's midnight plus a second: from 22:59:59
    // that is 1000 + 1000 = 2000 ms.
    QVERIFY2(timer->interval() <= 60 * 1000, qPrintable(QString::number(timer->interval())));
    const QDateTime midnightInBerlin(QDate(2026, 12, 14), QTime(23, 0), Qt::UTC);
    QVERIFY(timer->interval() <= start.msecsTo(midnightInBerlin) + 1000);

    if (!laterZone.isEmpty())
        TimeZoneGuard::set(laterZone);
    fixture.clock->setNow(later);
    QSignalSpy dayChanges(fixture.view(), &TrevalinView::dayChanged);
    // Fires the timer now instead of waiting for it.
    QTimerEvent tick(timer->timerId());
    // A timer event carrying the timer's own id makes QTimer emit timeout as if it had expired.
    QCoreApplication::sendEvent(timer, &tick);
    settle();

    QCOMPARE(fixture.window->windowTitle(), laterTitle);
    // A crossed day emits dayChanged once and puts the 15th in column 7; otherwise the dates stay
    // as they were.
    QCOMPARE(dayChanges.count(), laterTodayColumn < 0 ? 0 : 1);
    if (laterTodayColumn < 0)
        QCOMPARE(fixture.view()->dates(), datesBefore);
    else
        QCOMPARE(fixture.view()->dates().at(laterTodayColumn).date(), QDate(2026, 12, 15));
    // The timer is still armed for the next check.
    QVERIFY(timer->isActive());
}

void TestMainWindow::addRowEscapeDiscards()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    InlineAddProjectRow *addRow = fixture.view()->addRow();
    QTest::mouseClick(addRow->addButton(), Qt::LeftButton);
    QTest::keyClicks(addRow->nameField(), QStringLiteral("Draft"));
    // Escape folds the row and drops the typed Draft; reopening shows an empty field.
    QTest::keyClick(addRow->nameField(), Qt::Key_Escape);
    QVERIFY(!addRow->isExpanded());
    QCOMPARE(fixture.store->document().projects.size(), 3);

    QTest::mouseClick(addRow->addButton(), Qt::LeftButton);
    QVERIFY(addRow->isExpanded());
    QVERIFY(addRow->name().isEmpty());
}

void TestMainWindow::deletingRowResizesOnce()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    // A focused cell on Beta, the project about to be deleted.
    fixture.view()->setFocusedCell(fixture.cell(fixture.beta, 12));
    const int heightBefore = fixture.view()->height();
    ResizeCounter resizes(fixture.window.get());

    QMenu menu;
    // The project cell's own menu, built here without opening it.
    ProjectCell::populateContextMenu(&menu, fixture.store.get(), *fixture.project(fixture.beta));
    QAction *remove = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->text() == QStringLiteral("Delete Project"))
            remove = action;
    }
    QVERIFY(remove);

    // The confirmation asks first: Cancel is the default and keeps the project.
    QStringList asked;
    // Called with each confirmation box; the scope guard rejects the box on every way out,
    // including a failed check that returns early, so no modal box is left open.
    setDestructiveConfirmationObserver([&asked](QMessageBox *box) {
        const auto close = qScopeGuard([box] { box->reject(); });
        asked.append(box->text());
        QCOMPARE(box->buttonRole(box->defaultButton()), QMessageBox::RejectRole);
        // Escape picks Cancel, the default: nothing is deleted and the window keeps its size.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    remove->trigger();
    settle();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.at(0).startsWith(QStringLiteral("Delete “Beta”?")));
    QCOMPARE(fixture.store->document().projects.size(), 3);
    QCOMPARE(resizes.count, 0);

    // Its destructive button deletes.
    setDestructiveConfirmationObserver([](QMessageBox *box) {
        const auto close = qScopeGuard([box] { box->reject(); });
        auto *destructive = box->findChild<QPushButton *>(QStringLiteral("destructiveButton"));
        QVERIFY(destructive);
        QCOMPARE(box->buttonRole(destructive), QMessageBox::DestructiveRole);
        QCOMPARE(destructive->text(), QStringLiteral("Delete Project"));
        destructive->click();
    });
    remove->trigger();
    // Cleared so later confirmations in this process are not scripted.
    setDestructiveConfirmationObserver({});
    settle();

    QCOMPARE(fixture.store->document().projects.size(), 2);
    QCOMPARE(fixture.rows()->rows().size(), 2);
    // One row fewer is 46 pixels less, in a single resize.
    QCOMPARE(fixture.view()->height(), heightBefore - 46);
    QCOMPARE(resizes.count, 1);
    // The focused cell is gone with its project: arrows do nothing.
    QTest::keyClick(fixture.rows(), Qt::Key_Right);
    QVERIFY(!fixture.store->selection().current()
        || fixture.store->selection().current()->projectID != fixture.beta);
}

void TestMainWindow::selectingCellsDoesNotResize()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    // The user widens the window by hand.
    fixture.window->resize(fixture.window->width() + 120, fixture.window->height() + 60);
    settle();
    // The size the user chose must survive a click and arrow keys.
    const QSize chosen = fixture.window->size();
    ResizeCounter resizes(fixture.window.get());
    QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(1, 1));
    QTest::keyClick(fixture.rows(), Qt::Key_Right);
    QTest::keyClick(fixture.rows(), Qt::Key_Down);
    settle();
    QCOMPARE(resizes.count, 0);
    QCOMPARE(fixture.window->size(), chosen);
}

void TestMainWindow::noResizeInFullScreen()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    fixture.window->showFullScreen();
    settle();
    const QSize fullScreen = fixture.window->size();
    // In full screen, adding a fourth project changes neither the window's size nor the signature
    // applied before.
    fixture.store->addProject(QStringLiteral("Delta"));
    settle();
    QCOMPARE(fixture.window->size(), fullScreen);
    QCOMPARE(fixture.view()->appliedSignature(), QStringLiteral("3:15:46"));
}

void TestMainWindow::projectMenuShowsCategories()
{
    WindowFixture fixture;
    TrevalinDocument document = fixture.sampleDocument();
    const QUuid ampersand = QUuid::createUuid();
    // R&D contains an ampersand, which menu texts treat as a mnemonic marker.
    document.categories.append({ ampersand, QStringLiteral("R&D"), { QStringLiteral("#FF9500") } });
    // A category id that names no configured category.
    document.projects[2].categoryID = QUuid::createUuid();
    fixture.open(document);

    // Reads the category submenu, the first top-level item, as its texts and the texts of items
    // carrying an icon, taken as checked; and the top level, with separators as --.
    auto submenuItems = [&](const QUuid &projectID) {
        QMenu menu;
        ProjectCell::populateContextMenu(&menu, fixture.store.get(), *fixture.project(projectID));
        QStringList items;
        QStringList checked;
        const QMenu *categories = menu.actions().constFirst()->menu();
        for (QAction *action : categories->actions()) {
            items.append(action->text());
            if (!action->icon().isNull())
                checked.append(action->text());
        }
        QStringList top;
        for (QAction *action : menu.actions())
            top.append(action->isSeparator() ? QStringLiteral("--") : action->text());
        return std::tuple { items, checked, top };
    };

    auto [items, checked, top] = submenuItems(fixture.alpha);
    // R&D is listed doubled as R&&D, so it shows as written instead of underlining the D.
    QCOMPARE(items,
        (QStringList { QStringLiteral("No Category"), QStringLiteral("Work"), QStringLiteral("R&&D") }));
    QCOMPARE(checked, QStringList { QStringLiteral("Work") });
    QCOMPARE(top,
        (QStringList { QStringLiteral("Set Category"), QStringLiteral("Clear Category"), QStringLiteral("--"),
            QStringLiteral("Delete Project") }));

    // Beta has no category: No Category is checked and there is nothing to clear.
    std::tie(items, checked, top) = submenuItems(fixture.beta);
    QCOMPARE(checked, QStringList { QStringLiteral("No Category") });
    QVERIFY(!top.contains(QStringLiteral("Clear Category")));

    // Unknown category: grey plate, nothing checked, Clear offered.
    std::tie(items, checked, top) = submenuItems(fixture.bold);
    QVERIFY(checked.isEmpty());
    QVERIFY(top.contains(QStringLiteral("Clear Category")));
    QCOMPARE(ProjectCell::plateTint(*fixture.project(fixture.bold), fixture.store->config()),
        resolveColor(QStringLiteral("#F2F2F7")));

    // Choosing a category assigns it.
    QMenu menu;
    ProjectCell::populateContextMenu(&menu, fixture.store.get(), *fixture.project(fixture.beta));
    // Item 2 of the submenu is R&D, after No Category and Work.
    menu.actions().constFirst()->menu()->actions().at(2)->trigger();
    QCOMPARE(fixture.project(fixture.beta)->categoryID, ampersand);
}

void TestMainWindow::dayMenuResetsRange()
{
    WindowFixture fixture;
    TrevalinDocument document = fixture.sampleDocument();
    // Beta gets progress on the 1st, 10th, 12th and 16th; the 1st lies before the shown dates, the
    // 7th to the 21st.
    for (const int dayOfMonth : { 1, 10, 12, 16 })
        document.projects[1].entries.insert(dayKey(day(dayOfMonth)),
            { { QStringLiteral("in-progress") }, {} });
    fixture.open(document);

    bool toggled = false;
    bool opened = false;
    QMenu menu;
    // The two callbacks stand for switching the day and opening its note; items 0 and 2 must call
    // them, item 1 being a separator.
    DayCell::populateContextMenu(&menu, fixture.store.get(), *fixture.project(fixture.beta), day(12),
        { [&] { toggled = true; }, [&] { opened = true; } });
    QStringList titles;
    for (QAction *action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    QCOMPARE(titles,
        (QStringList { QStringLiteral("Toggle Day"), QStringLiteral("--"), QStringLiteral("Add Note"),
            QStringLiteral("Reset Range to 0") }));
    menu.actions().at(0)->trigger();
    menu.actions().at(2)->trigger();
    QVERIFY(toggled);
    QVERIFY(opened);

    // Through This Day: the 1st (outside the window), the 10th and the 12th.
    QMenu *reset = menu.actions().at(3)->menu();
    QCOMPARE(reset->actions().at(0)->text(), QStringLiteral("Through This Day"));
    reset->actions().at(0)->trigger();
    const TrackedProject *beta = fixture.project(fixture.beta);
    QCOMPARE(fixture.store->dayMark(*beta, day(1)), DayMark::zero);
    QCOMPARE(fixture.store->dayMark(*beta, day(12)), DayMark::zero);
    // The 16th, after the chosen day, keeps its progress.
    QCOMPARE(fixture.store->dayMark(*beta, day(16)), DayMark::progress);

    // The label says Edit Note on a cell with a note.
    QMenu alphaMenu;
    DayCell::populateContextMenu(&alphaMenu, fixture.store.get(), *fixture.project(fixture.alpha), day(13),
        { [] {}, [] {} });
    QCOMPARE(alphaMenu.actions().at(2)->text(), QStringLiteral("Edit Note"));
}

void TestMainWindow::alertShowsAndClears()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    // Atomic file writes now fail with a message containing markup, so the alert can be checked to
    // show it as text.
    fixture.fileSystem->failOn(FaultyFileSystem::Operation::writeFileAtomically, {}, 0,
        QStringLiteral("Disk <b>full</b>"));
    QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(1, 2));
    settle();
    // The change stays in memory.
    QCOMPARE(fixture.store->dayMark(*fixture.project(fixture.beta), day(9)), DayMark::progress);
    // The store keeps the failure as its current error, which the alert displays.
    QVERIFY(fixture.store->errors().message());

    QMessageBox *box = fixture.window->errorAlert()->box();
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("Save Failed"));
    QVERIFY(box->informativeText().contains(QStringLiteral("Disk <b>full</b>")));
    // Every label in the box is plain text, so the bold tags appear as characters.
    for (QLabel *label : box->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    QAbstractButton *ok = box->button(QMessageBox::Ok);
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));

    // OK clears the store's error and the box goes away.
    QTest::mouseClick(ok, Qt::LeftButton);
    settle();
    QVERIFY(!fixture.store->errors().message());
    QTRY_VERIFY(!fixture.window->errorAlert()->box());

    // Escape dismisses a later error just the same.
    QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(1, 3));
    settle();
    box = fixture.window->errorAlert()->box();
    QTRY_VERIFY(box && box->isVisible());
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    QVERIFY(!fixture.store->errors().message());
}

void TestMainWindow::markupInTextsStaysLiteral()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    MatrixRowsView *rows = fixture.rows();

    // Painted as eleven literal characters: rendered as markup it would be
    // the four letters of "bold" and end far further left.
    const QImage image = rows->grab(rows->nameRect(2)).toImage();
    // The plate colour is sampled at the right edge of the name area; any pixel more than 60
    // lightness levels from it counts as ink, and the rightmost such column is kept.
    const QColor plate = image.pixelColor(image.width() - 1, 0);
    int inkRight = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.lightness() - plate.lightness()) > 60)
                inkRight = qMax(inkRight, x);
        }
    }
    const QFontMetrics metrics(ProjectCell::nameFont(rows->font()));
    const int literalWidth = metrics.horizontalAdvance(QStringLiteral("<b>bold</b>"));
    // Ink must reach within 8 pixels of the literal string's width in the name font.
    QVERIFY2(inkRight > literalWidth - 8,
        qPrintable(QStringLiteral("%1 vs %2").arg(inkRight).arg(literalWidth)));

    // The rename field shows the same eleven characters, and Return commits them unchanged.
    fixture.rows()->beginRename(2);
    QCOMPARE(rows->renameField()->text(), QStringLiteral("<b>bold</b>"));
    QTest::keyClick(rows->renameField(), Qt::Key_Return);

    QAccessibleInterface *matrix = QAccessible::queryAccessibleInterface(rows);
    QVERIFY(matrix);
    // Each row has 16 accessible children, the name then 15 days, so child 32 is the third row's
    // name button.
    QCOMPARE(matrix->child(2 * 16)->text(QAccessible::Name), QStringLiteral("<b>bold</b>"));
    QCOMPARE(matrix->child(2 * 16)->text(QAccessible::Help), QStringLiteral("Rename project <b>bold</b>"));

    // plainToolTip leaves plain text alone and escapes the angle brackets of marked-up text;
    // menuText doubles ampersands.
    QCOMPARE(plainToolTip(QStringLiteral("plain")), QStringLiteral("plain"));
    QVERIFY(plainToolTip(QStringLiteral("<b>bold</b>")).contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;")));
    QCOMPARE(menuText(QStringLiteral("R&D")), QStringLiteral("R&&D"));
}

// Texts of a catalog from the network are shown as written, tool tips included.
void TestMainWindow::catalogTextsInToolTipsStayLiteral()
{
    WindowFixture fixture;
    // A catalog whose texts carry markup takes the place of the bundled one.
    fixture.appInfo->resources.insert(QStringLiteral("DefaultTrevalinCopy.json"), markedUpCatalogJson());
    fixture.open(fixture.sampleDocument());
    QSet<QString> keys;
    // Walks the window's tool tips and collects the catalog keys met; the settings key must be
    // among them.
    const QStringList problems = toolTipsNotShownLiterally(fixture.window.get(), &keys);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QVERIFY(keys.contains(QStringLiteral("toolbar.settings")));

    // A day cell's tool tip, asked for as the pointer asks: Alpha made progress on the 13th.
    MatrixRowsView *rows = fixture.rows();
    const QPoint at = fixture.cellCenter(0, 6);
    // A tool-tip help event at the cell, as the pointer resting there would send.
    QHelpEvent help(QEvent::ToolTip, at, rows->mapToGlobal(at));
    QCoreApplication::sendEvent(rows, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(shownToolTipText(QToolTip::text()), catalogMarkup() + QStringLiteral("mac.cell.mark.progress"));
    QToolTip::hideText();
}

void TestMainWindow::cellAccessibility_data()
{
    QTest::addColumn<int>("dayOfMonth");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("description");
    // The 13th has progress and a note; the 14th is today, unmarked.
    QTest::newRow("progress with note")
        << 13 << QStringLiteral("1, Made progress, has note")
        << QStringLiteral("Made progress. Note: Met the team");
    QTest::newRow("zero without note") << 14 << QStringLiteral("0, Zero day") << QStringLiteral("Zero day");
}

void TestMainWindow::cellAccessibility()
{
    QFETCH(int, dayOfMonth);
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    QAccessibleInterface *matrix = QAccessible::queryAccessibleInterface(fixture.rows());
    QVERIFY(matrix);
    // Per row: the name button, then 15 day cells; the add row's widgets follow.
    QVERIFY(matrix->childCount() >= 3 * 16);
    // Row 0's name is child 0, so the cell of day n is child 1 + (n − 7): the 13th is child 7.
    QAccessibleInterface *cell = matrix->child(1 + (dayOfMonth - 7));
    QVERIFY(cell);
    QCOMPARE(cell->role(), QAccessible::Cell);
    const QString date = QLocale().toString(QDate(2026, 12, dayOfMonth), QLocale::LongFormat);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Alpha, ") + date);
    QTEST(cell->text(QAccessible::Value), "value");
    QTEST(cell->text(QAccessible::Description), "description");
    QCOMPARE(cell->text(QAccessible::Help), QStringLiteral("Switches between zero day and made progress."));
    QCOMPARE(matrix->indexOfChild(cell), 1 + (dayOfMonth - 7));
    // The accessible rectangle lies where the cell is painted, in screen coordinates, and childAt
    // maps its centre back to the same element.
    QCOMPARE(cell->rect().center(), fixture.rows()->mapToGlobal(fixture.cellCenter(0, dayOfMonth - 7)));
    QCOMPARE(matrix->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);

    // Pressing the element switches the mark like a click.
    const DayMark before = fixture.store->dayMark(*fixture.project(fixture.alpha), day(dayOfMonth));
    QAccessibleActionInterface *actions = cell->actionInterface();
    QVERIFY(actions);
    // The press action switches the mark as a click does and also focuses the cell.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(fixture.store->dayMark(*fixture.project(fixture.alpha), day(dayOfMonth)) != before);
    QVERIFY(cell->state().focused);

    QAccessibleInterface *name = matrix->child(0);
    // Child 0 of the row is the name, reported as its row header.
    QCOMPARE(name->role(), QAccessible::RowHeader);
    QCOMPARE(name->text(QAccessible::Name), QStringLiteral("Alpha"));
}

void TestMainWindow::headerAndToolTips()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    TimelineHeader *header = fixture.view()->header();
    QCOMPARE(header->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(header->height(), 62);
    // The dates end where the rows do, clear of the vertical scroll bar.
    QCOMPARE(header->width(), fixture.rows()->width());
    if (fixture.view()->verticalBar()->isVisible())
        QVERIFY(header->mapTo(fixture.view(), header->rect().topRight()).x()
            < fixture.view()->verticalBar()->mapTo(fixture.view(), QPoint(0, 0)).x());
    QCOMPARE(header->projectTitle(), QStringLiteral("PROJECT"));
    // Column 7 is today: its combined text carries the tag; the next one not.
    QVERIFY(header->dateAccessibleText(7).endsWith(QStringLiteral("14 TODAY")));
    QVERIFY(!header->dateAccessibleText(8).contains(QStringLiteral("TODAY")));
    QAccessibleInterface *headerInterface = QAccessible::queryAccessibleInterface(header);
    // Sixteen children: the project title, then fifteen dates, so date column 7 is child 8.
    QCOMPARE(headerInterface->childCount(), 16);
    QCOMPARE(headerInterface->child(8)->text(QAccessible::Name), header->dateAccessibleText(7));

    // Hiding Mondays hides today: no column carries the tag, and the
    // window loses the three Monday columns of 7 to 21 December.
    TrevalinCalendarConfig calendar = fixture.store->config().calendar;
    // Weekday 2, the Monday in this numbering where 1 is Sunday, is left out: the 7th, 14th and
    // 21st go and 12 columns remain.
    calendar.visibleWeekdays = { 1, 3, 4, 5, 6, 7 };
    fixture.store->setCalendar(calendar);
    settle();
    QCOMPARE(header->dates().size(), 12);
    for (int column = 0; column < 12; ++column)
        QVERIFY(!header->dateAccessibleText(column).contains(QStringLiteral("TODAY")));
    QCOMPARE(fixture.view()->appliedSignature(), QStringLiteral("3:12:46"));

    QCOMPARE(DayCell::toolTip(fixture.store->texts(), DayMark::progress), QStringLiteral("Made progress"));
    QCOMPARE(DayCell::toolTip(fixture.store->texts(), DayMark::zero), QStringLiteral("Zero day"));
    // One day in the singular, none and two in the plural.
    QCOMPARE(ProjectCell::streakText(*fixture.store, *fixture.project(fixture.alpha)),
        QStringLiteral("Streak is 1 day hot"));
    QCOMPARE(ProjectCell::streakText(*fixture.store, *fixture.project(fixture.beta)),
        QStringLiteral("Streak is 0 days hot"));
    // Marking the 12th joins it to the 13th, two days.
    fixture.store->setDayMark(fixture.alpha, day(12), DayMark::progress);
    QCOMPARE(ProjectCell::streakText(*fixture.store, *fixture.project(fixture.alpha)),
        QStringLiteral("Streak is 2 days hot"));
}

void TestMainWindow::manyProjectsScrollWithPinnedHeader()
{
    WindowFixture fixture;
    TrevalinDocument document;
    // A thousand projects are far taller than any screen.
    for (int index = 0; index < 1000; ++index)
        document.projects.append(
            { QUuid::createUuid(), QStringLiteral("Project %1").arg(index), std::nullopt, {} });
    fixture.open(document);

    TrevalinView *view = fixture.view();
    // Capped by the screen: the matrix scrolls, 16 wider for the scroll bar.
    QVERIFY(view->currentLayout().verticalScroll);
    QVERIFY(view->verticalBar()->isVisible());
    const QRect screen = fixture.window->screen()->availableGeometry();
    // The vertical bar adds its 16 pixels to 905, capped at the screen width less 40; the height
    // is the screen height less 80.
    QCOMPARE(view->width(), qMin(905 + 16, screen.width() - 40));
    QCOMPARE(view->height(), screen.height() - 80);
    QCOMPARE(view->verticalBar()->width(), 16);

    // Scrolled to the bottom, the rows' offset follows the bar and the add row's last pixel is the
    // rows' last.
    view->verticalBar()->setValue(view->verticalBar()->maximum());
    settle();
    // The header stays at the top; the last rows and the add row are in view.
    QCOMPARE(view->header()->geometry().top(), 0);
    QCOMPARE(fixture.rows()->verticalOffset(), view->verticalBar()->maximum());
    QCOMPARE(view->addRow()->geometry().bottom(), fixture.rows()->height() - 1);

    // Moving the focus down from the top row scrolls it into view.
    view->verticalBar()->setValue(0);
    // From the first row's today, 30 Down presses reach row 30, which must be scrolled into view.
    fixture.view()->setFocusedCell(DayCell::identity(fixture.rows()->rows().at(0).id, day(14)));
    for (int step = 0; step < 30; ++step)
        QTest::keyClick(fixture.rows(), Qt::Key_Down);
    const QRect focused = fixture.rows()->cellRect(30, 7);
    QVERIFY(fixture.rows()->rect().contains(focused));
}

void TestMainWindow::narrowWindowScrollsHeaderRowsAndFooterTogether()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    // 500 pixels cannot hold 905, so a horizontal bar appears; the 16 added to the height make
    // room for it.
    fixture.window->resize(500, fixture.window->height() + 16);
    settle();
    TrevalinView *view = fixture.view();
    QVERIFY(view->currentLayout().horizontalScroll);
    QVERIFY(view->horizontalBar()->isVisible());
    QCOMPARE(view->horizontalBar()->height(), 16);
    // Scrolling by 200 shifts the header, the rows and the add row together.
    view->horizontalBar()->setValue(200);
    settle();
    QCOMPARE(view->header()->horizontalOffset(), 200);
    QCOMPARE(fixture.rows()->horizontalOffset(), 200);
    QCOMPARE(view->addRow()->x(), -200);
    fixture.view()->openNote(fixture.cell(fixture.beta, 8));
    settle();
    // The note editor starts at 215 less the 200 scrolled, 15.
    QCOMPARE(view->noteFooter()->editor()->x(), 215 - 200);
}

// 31 days each side do not fit the offscreen screen: the matrix opens
// scrolled just far enough to show today whole, until the user scrolls.
void TestMainWindow::wideMatrixOpensWithTodayInView()
{
    WindowFixture fixture;
    TrevalinConfig config = defaultConfiguration(fixture.dataPath());
    config.onboardingCompleted = true;
    config.calendar.pastDays = 31;
    config.calendar.futureDays = 31;
    const TrevalinDocument document = fixture.sampleDocument();
    config.categories = document.categories;
    // The configuration and the document agree on the categories.
    fixture.store = std::make_unique<TrevalinStore>(document, config, true, fixture.environment());
    fixture.openWindow();
    settle();
    TrevalinView *view = fixture.view();
    // 63 columns are wider than the screen.
    QVERIFY(view->currentLayout().horizontalScroll);
    // Column 31 is today.
    QVERIFY(fixture.rows()->rect().contains(fixture.rows()->cellRect(0, 31)));
    // Today's header column ends inside the header, and the bar has moved off zero to show it.
    QVERIFY(view->header()->columnRect(31).right() <= view->header()->rect().right());
    QVERIFY(view->horizontalBar()->value() > 0);

    // Once the user scrolls, a new layout leaves the view where it is.
    view->horizontalBar()->setValue(0);
    fixture.window->resize(fixture.window->width() - 40, fixture.window->height());
    settle();
    // After the user scrolled to 0, the resize's new layout keeps the bar there.
    QCOMPARE(view->horizontalBar()->value(), 0);
}

// Page Up and Page Down move the window its own length (hidden weekdays
// included) back or forward, Home returns; the TODAY tag goes with today,
// while the title and the streaks keep counting from today.
void TestMainWindow::pagingMovesTheWindow_data()
{
    QTest::addColumn<int>("pastDays");
    QTest::addColumn<int>("futureDays");
    QTest::addColumn<QList<int>>("weekdays");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("todayColumn"); // -1: today is not shown
    QTest::addColumn<QString>("months");

    const QList<int> everyDay { 1, 2, 3, 4, 5, 6, 7 };
    const QList<int> workdays { 2, 3, 4, 5, 6 };
    // 15 days each way: Page Up moves the window from the 7th–21st to 22 November–6 December,
    // where today is not shown.
    QTest::newRow("back a page")
        << 7 << 7 << everyDay << QList<int> { Qt::Key_PageUp } << QDate(2026, 11, 22) << QDate(2026, 12, 6)
        << 15 << -1 << QStringLiteral("Nov – Dec 2026");
    // Page Down moves it to 22 December–5 January, across the year.
    QTest::newRow("forward across the new year")
        << 7 << 7 << everyDay << QList<int> { Qt::Key_PageDown } << QDate(2026, 12, 22) << QDate(2027, 1, 5)
        << 15 << -1 << QStringLiteral("Dec 2026 – Jan 2027");
    // Two pages on: 6 to 20 January 2027.
    QTest::newRow("two pages on, in the new year")
        << 7 << 7 << everyDay << QList<int> { Qt::Key_PageDown, Qt::Key_PageDown } << QDate(2027, 1, 6)
        << QDate(2027, 1, 20) << 15 << -1 << QStringLiteral("January 2027");
    // Up then Down returns to the window around today, with TODAY in column 7 again.
    QTest::newRow("back and forward again")
        << 7 << 7 << everyDay << QList<int> { Qt::Key_PageUp, Qt::Key_PageDown } << QDate(2026, 12, 7)
        << QDate(2026, 12, 21) << 15 << 7 << QStringLiteral("December 2026");
    // Home returns to today after any number of pages.
    QTest::newRow("home returns")
        << 7 << 7 << everyDay << QList<int> { Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_Home }
        << QDate(2026, 12, 7) << QDate(2026, 12, 21) << 15 << 7 << QStringLiteral("December 2026");
    // Five days from Friday 11 to Tuesday 15 show three workdays; the page
    // before, Sunday 6 to Thursday 10, shows four.
    QTest::newRow("hidden weekend, back a page")
        << 3 << 1 << workdays << QList<int> { Qt::Key_PageUp } << QDate(2026, 12, 7) << QDate(2026, 12, 10)
        << 4 << -1 << QStringLiteral("December 2026");
    // Forward, Wednesday 16 to Sunday 20 shows the 16th to the 18th, three workdays.
    QTest::newRow("hidden weekend, forward a page")
        << 3 << 1 << workdays << QList<int> { Qt::Key_PageDown } << QDate(2026, 12, 16) << QDate(2026, 12, 18)
        << 3 << -1 << QStringLiteral("December 2026");
    // No days either side: a one-day window moved a day per press, from the 14th to the 17th.
    QTest::newRow("one-day window steps a day")
        << 0 << 0 << everyDay << QList<int> { Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown }
        << QDate(2026, 12, 17) << QDate(2026, 12, 17) << 1 << -1 << QStringLiteral("December 2026");
    // The first window starts on 13 November; two pages of 63 days back start 126 days earlier, on
    // 10 July, and end on 10 September.
    QTest::newRow("63 days, two pages back")
        << 31 << 31 << everyDay << QList<int> { Qt::Key_PageUp, Qt::Key_PageUp } << QDate(2026, 7, 10)
        << QDate(2026, 9, 10) << 63 << -1 << QStringLiteral("Jul – Sep 2026");
}

void TestMainWindow::pagingMovesTheWindow()
{
    QFETCH(int, pastDays);
    QFETCH(int, futureDays);
    QFETCH(QList<int>, weekdays);
    QFETCH(QList<int>, keys);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, columns);
    QFETCH(int, todayColumn);
    QFETCH(QString, months);

    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    TrevalinCalendarConfig calendar = fixture.store->config().calendar;
    calendar.pastDays = pastDays;
    calendar.futureDays = futureDays;
    calendar.visibleWeekdays = { weekdays.cbegin(), weekdays.cend() };
    // The calendar is applied before the title, the streak and the bytes are recorded.
    fixture.store->setCalendar(calendar);
    settle();
    const QString title = fixture.window->windowTitle();
    const QString streak = ProjectCell::streakText(*fixture.store, *fixture.project(fixture.alpha));
    // Saved bytes before paging; paging writes nothing.
    const QByteArray before = fixture.bytesOnDisk();

    for (int key : keys)
        QTest::keyClick(fixture.rows(), Qt::Key(key));
    settle();

    TrevalinView *view = fixture.view();
    QCOMPARE(view->dates().size(), columns);
    QCOMPARE(view->dates().first(), first.startOfDay());
    QCOMPARE(view->dates().last(), last.startOfDay());
    QCOMPARE(view->header()->dates(), view->dates());
    QCOMPARE(view->header()->monthsText(), months);
    for (int column = 0; column < columns; ++column) {
        QCOMPARE(view->header()->dateAccessibleText(column).contains(QStringLiteral("TODAY")),
            column == todayColumn);
        QCOMPARE(weekdays.contains(weekdayNumber(view->dates().at(column))), true);
    }
    // The window follows today only when today is shown.
    QCOMPARE(view->windowPosition().followsToday(), todayColumn >= 0);
    // Counted from today wherever the window stands; nothing written.
    QCOMPARE(fixture.window->windowTitle(), title);
    QCOMPARE(ProjectCell::streakText(*fixture.store, *fixture.project(fixture.alpha)), streak);
    QCOMPARE(fixture.bytesOnDisk(), before);
}

// A name field being typed in keeps Page Up, Page Down and Home: the matrix
// under it does not move a page, and the field stays open with its text.
void TestMainWindow::pagingKeysStayInNameFields_data()
{
    QTest::addColumn<bool>("rename");
    QTest::addColumn<int>("key");
    QTest::newRow("rename, page up") << true << int(Qt::Key_PageUp);
    QTest::newRow("rename, page down") << true << int(Qt::Key_PageDown);
    QTest::newRow("rename, home") << true << int(Qt::Key_Home);
    QTest::newRow("add row, page up") << false << int(Qt::Key_PageUp);
    QTest::newRow("add row, page down") << false << int(Qt::Key_PageDown);
}

void TestMainWindow::pagingKeysStayInNameFields()
{
    QFETCH(bool, rename);
    QFETCH(int, key);

    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    QLineEdit *field = nullptr;
    if (rename) {
        fixture.rows()->beginRename(1);
        field = fixture.rows()->renameField();
    } else {
        // The add row's field holds typed text, so the keys have something to keep.
        fixture.view()->addRow()->expand();
        field = fixture.view()->addRow()->nameField();
        QTest::keyClicks(field, QStringLiteral("Gamma"));
    }
    QVERIFY(field->hasFocus());
    const QString text = field->text();
    const QList<QDateTime> dates = fixture.view()->dates();

    // Page Up, Page Down or Home in the field must leave the matrix's dates where they were.
    QTest::keyClick(field, Qt::Key(key));
    settle();

    QCOMPARE(fixture.view()->dates(), dates);
    QVERIFY(field->isVisible());
    QVERIFY(field->hasFocus());
    QCOMPARE(field->text(), text);
    // And with the field closed the keys page again.
    fixture.window->menuBar()->setFocus();
    fixture.rows()->setFocus();
    QTest::keyClick(fixture.rows(), Qt::Key_PageUp);
    settle();
    QVERIFY(fixture.view()->dates() != dates);
}

// A day on another page is marked as one around today: saved under its own
// key, nothing else touched; the streak still counts from today.
void TestMainWindow::markingAPastDayWorksAsToday()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    const QStringList entriesBefore = entriesOf(fixture.store->document());
    const QString streak = ProjectCell::streakText(*fixture.store, *fixture.project(fixture.beta));
    QTest::keyClick(fixture.rows(), Qt::Key_PageUp);
    settle();
    // Column 3 of 22 November to 6 December.
    QCOMPARE(fixture.view()->dates().at(3), QDate(2026, 11, 25).startOfDay());
    // Scrolled back to the left edge so column 3 is on screen for the click.
    fixture.view()->horizontalBar()->setValue(0);
    settle();
    QTest::mouseClick(fixture.rows(), Qt::LeftButton, {}, fixture.cellCenter(1, 3));
    settle();

    QStringList expected = entriesBefore;
    // One new entry for Beta on the 25th with an empty note, hence the trailing space.
    expected.append(QStringLiteral("Beta 2026-11-25 in-progress "));
    QCOMPARE(entriesOf(fixture.store->document()), expected);
    QCOMPARE(entriesOf(fixture.documentOnDisk()), expected);
    // The streak counts from today, so a mark three weeks back leaves it unchanged.
    QCOMPARE(ProjectCell::streakText(*fixture.store, *fixture.project(fixture.beta)), streak);
    QCOMPARE(fixture.store->selection().current(),
        std::optional<CellSelection>(DayCell::identity(fixture.beta, QDate(2026, 11, 25).startOfDay())));

    // Back at today the mark stays where it was made.
    QTest::keyClick(fixture.rows(), Qt::Key_Home);
    settle();
    // Home puts the 7th back in column 0.
    QCOMPARE(fixture.view()->dates().first(), day(7));
    QCOMPARE(entriesOf(fixture.documentOnDisk()), expected);
}

// A focused cell keeps its row and column on the next page, so the arrow
// keys go on from where they were; the note footer follows the selection.
void TestMainWindow::focusKeepsItsPlaceAcrossPages()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    // Beta's 16th is column 9; Page Down moves the window 15 days and keeps column 9, now the
    // 31st.
    fixture.view()->setFocusedCell(fixture.cell(fixture.beta, 16));
    QTest::keyClick(fixture.rows(), Qt::Key_PageDown);
    settle();
    const CellSelection moved = DayCell::identity(fixture.beta, QDate(2026, 12, 31).startOfDay());
    QCOMPARE(fixture.view()->focusedCell(), std::optional<CellSelection>(moved));
    QCOMPARE(fixture.store->selection().current(), std::optional<CellSelection>(moved));
    // Right goes on into 2027 at column 10, which is in view.
    QTest::keyClick(fixture.rows(), Qt::Key_Right);
    QCOMPARE(fixture.view()->focusedCell(),
        std::optional<CellSelection>(DayCell::identity(fixture.beta, QDate(2027, 1, 1).startOfDay())));
    QVERIFY(fixture.rows()->rect().contains(fixture.rows()->cellRect(1, 10)));
}

// Ctrl+G asks for a day and shows the window around it; Cancel changes
// nothing. The header's buttons and the View menu do what the keys do.
void TestMainWindow::goToDateAndHeaderButtons()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    TrevalinView *view = fixture.view();
    TimeNavigationActions *navigation = view->timeNavigation();

    QStringList viewMenu;
    for (QAction *menu : fixture.window->menuBar()->actions()) {
        // The View menu is the one holding Go to Date.
        if (menu->menu() && menu->menu()->actions().contains(navigation->goToDateAction())) {
            for (QAction *item : menu->menu()->actions()) {
                if (!item->isSeparator())
                    viewMenu.append(item->text());
            }
        }
    }
    QCOMPARE(viewMenu,
        (QStringList { QStringLiteral("Toggle Full Screen"), QStringLiteral("Previous"),
            QStringLiteral("Next"), QStringLiteral("Today"), QStringLiteral("Go to Date…") }));
    QCOMPARE(navigation->goToDateAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));

    // A locale whose short dates have two-digit years ("M/d/yy").
    const QLocale locale;
    // A default locale with two-digit years is in force only while Ctrl+G creates the dialog, then
    // the previous default returns.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTest::keyClick(fixture.rows(), Qt::Key_G, Qt::ControlModifier);
    QLocale::setDefault(locale);
    QTRY_VERIFY(navigation->goToDateDialog() && navigation->goToDateDialog()->isVisible());
    GoToDateDialog *dialog = navigation->goToDateDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Go to Date"));
    // The dialog opens on today.
    QCOMPARE(dialog->date(), QDate(2026, 12, 14));
    // Typed years are whole: "25" would mean 1925.
    QCOMPARE(dialog->dateEdit()->text(), QStringLiteral("12/14/2026"));
    dialog->dateEdit()->setDate(QDate(2025, 2, 3));
    // Rejected with another date typed in: the window stays at the 7th.
    dialog->reject();
    settle();
    QCOMPARE(view->dates().first(), day(7));

    navigation->goToDateAction()->trigger();
    QTRY_VERIFY(navigation->goToDateDialog());
    navigation->goToDateDialog()->dateEdit()->setDate(QDate(2025, 2, 3));
    // Return accepts 3 February 2025: the window shows seven days each side, 27 January to 10
    // February, and the dialog is gone.
    QTest::keyClick(navigation->goToDateDialog()->dateEdit(), Qt::Key_Return);
    settle();
    QVERIFY(!navigation->goToDateDialog());
    QCOMPARE(view->dates().first(), QDate(2025, 1, 27).startOfDay());
    QCOMPARE(view->dates().last(), QDate(2025, 2, 10).startOfDay());

    // The header's buttons: a page on, back to today, a page back.
    DateNavigator *buttons = view->dateNavigator();
    QVERIFY(buttons->isVisible());
    QVERIFY(view->header()->geometry().contains(buttons->geometry()));
    QCOMPARE(buttons->previousButton()->accessibleName(), QStringLiteral("Previous"));
    QCOMPARE(buttons->nextButton()->toolTip(), QStringLiteral("Show the 15 days after these"));
    // Next moves a page of fifteen, to start on 11 February; Today brings back the 7th; Previous
    // from there starts on 22 November.
    QTest::mouseClick(buttons->nextButton(), Qt::LeftButton);
    QCOMPARE(view->dates().first(), QDate(2025, 2, 11).startOfDay());
    QTest::mouseClick(buttons->todayButton(), Qt::LeftButton);
    QCOMPARE(view->dates().first(), day(7));
    QTest::mouseClick(buttons->previousButton(), Qt::LeftButton);
    QCOMPARE(view->dates().first(), QDate(2026, 11, 22).startOfDay());
}

// A mark or a note changes one project's days: only that row is re-read and
// repainted, the rows keep their order and their items. A change of order
// (a category) still re-sorts.
void TestMainWindow::cellChangeTouchesOnlyItsRow()
{
    WindowFixture fixture;
    TrevalinDocument document;
    for (int index = 0; index < 12; ++index)
        document.projects.append(
            { QUuid::createUuid(), QStringLiteral("Project %1").arg(index), std::nullopt, {} });
    fixture.open(document);
    MatrixRowsView *rows = fixture.rows();
    const QUuid changed = rows->rows().at(2).id;
    QList<QUuid> order;
    for (const TrackedProject &project : rows->rows())
        order.append(project.id);

    // Adds up every region painted on the rows after the reset below.
    struct PaintRecorder final : QObject
    {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } recorder;
    rows->installEventFilter(&recorder);
    settle();
    // Painting from opening and settling is discarded, so only what the changes repaint remains.
    recorder.painted = QRegion();
    QSignalSpy itemsChanged(rows, &MatrixRowsView::itemsChanged);

    // As the note editor and the range reset do, without moving the selection.
    fixture.store->setDayMark(changed, day(14), DayMark::progress);
    fixture.store->setNote(changed, day(13), QStringLiteral("short"));
    settle();
    QVERIFY(!recorder.painted.isEmpty());
    // The band of row 2: from its top, the rows' full width and one row height of 46.
    const QRect row(0, rows->cellRect(2, -1).top(), rows->width(), 46);
    QVERIFY2(row.contains(recorder.painted.boundingRect()), "a cell change repainted other rows");
    // No itemsChanged: the rows keep their items.
    QCOMPARE(itemsChanged.count(), 0);
    QCOMPARE(rows->rows().at(2).entries.value(QStringLiteral("2026-12-14")).state.rawValue,
        QStringLiteral("in-progress"));
    QCOMPARE(rows->rows().at(2).entries.value(QStringLiteral("2026-12-13")).comment, QStringLiteral("short"));
    // The row's copy already has the new mark: a one-day streak ending today.
    QCOMPARE(ProjectCell::streakText(*fixture.store, rows->rows().at(2)),
        QStringLiteral("Streak is 1 day hot"));
    QList<QUuid> after;
    for (const TrackedProject &project : rows->rows())
        after.append(project.id);
    QCOMPARE(after, order);

    // Into a category: its rows come first.
    const std::optional<QUuid> category
        = fixture.store->addCategory(QStringLiteral("Work"), { QStringLiteral("blue") });
    QVERIFY(category);
    // Project 7 goes into the new category and moves to the top; the changed project, at row 2
    // before, moves down to row 3.
    fixture.store->assignCategory(category, order.at(7));
    settle();
    QCOMPARE(rows->rows().first().id, order.at(7));
    QCOMPARE(rows->rowOf(changed), 3);
}

// Every visible day cell is painted with the mark and the note dot the store
// reports for it, in every row and column, after changes as well.
void TestMainWindow::paintedCellsShowTheStoresMarksAndNotes()
{
    WindowFixture fixture;
    // A hand-edited key that names no day sorts among the days: the rows
    // walk the entries in step with the columns and must step over it.
    TrevalinDocument document = fixture.sampleDocument();
    // This key sorts after 2026-12-13 and before 2026-12-14 as text, and its mark and note must
    // not be painted in any column.
    document.projects[0].entries.insert(QStringLiteral("2026-12-13 evening"),
        { { QStringLiteral("in-progress") }, QStringLiteral("x") });
    fixture.open(document);
    fixture.store->setDayMark(fixture.beta, day(14), DayMark::progress);
    fixture.store->setNote(fixture.beta, day(9), QStringLiteral("rest day"));
    fixture.store->setDayMark(fixture.bold, day(12), DayMark::progress);
    fixture.store->setNote(fixture.bold, day(12), QStringLiteral("done"));
    fixture.store->setDayMark(fixture.alpha, day(7), DayMark::progress);
    fixture.store->setDayMark(fixture.alpha, day(14), DayMark::progress);
    // No focused cell, so no ring covers the badges being sampled.
    fixture.view()->clearFocusedCell();
    settle();

    MatrixRowsView *rows = fixture.rows();
    const QImage image = rows->grab().toImage();
    // Badge colours differ between light and dark palettes.
    const bool dark = isDarkAppearance(rows->palette());
    // Sum of the channel differences, used to decide which of two colours a pixel is nearer to.
    const auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Nearer to `expected` than to `other`.
    const auto looksLike = [&](QPoint point, QColor expected, QColor other) {
        const QColor painted = image.pixelColor(point);
        return distance(painted, expected) < distance(painted, other);
    };
    int progressCells = 0;
    int notedCells = 0;
    for (int row = 0; row < int(rows->rows().size()); ++row) {
        const TrackedProject &project = rows->rows().at(row);
        for (int column = 0; column < int(fixture.view()->dates().size()); ++column) {
            const QRect cell = rows->cellRect(row, column);
            // Cells cut off by the view's edge are skipped.
            if (!rows->rect().contains(cell))
                continue;
            const QDateTime date = fixture.view()->dates().at(column);
            const DayMark mark = fixture.store->dayMark(project, date);
            const bool noted = DayCell::hasNote(*fixture.store, project.id, date);
            const DayMark otherMark = mark == DayMark::progress ? DayMark::zero : DayMark::progress;
            QRect badge(0, 0, DayMarkBadge::badgeSize, DayMarkBadge::badgeSize);
            badge.moveCenter(cell.center());
            const QString where = QStringLiteral("%1, %2").arg(project.name, dayKey(date));
            // Inside the badge, clear of its digit and its corners.
            QVERIFY2(looksLike(QPoint(badge.left() + 4, badge.center().y()),
                         DayMarkBadge::fillColor(mark, dark), DayMarkBadge::fillColor(otherMark, dark)),
                qPrintable(where));
            // The note dot sits in the top-right corner, in the digit's colour.
            QVERIFY2(looksLike(QPoint(badge.right() - 6, badge.top() + 7),
                         noted ? DayMarkBadge::textColor(mark, dark) : DayMarkBadge::fillColor(mark, dark),
                         noted ? DayMarkBadge::fillColor(mark, dark) : DayMarkBadge::textColor(mark, dark)),
                qPrintable(where));
            progressCells += mark == DayMark::progress;
            notedCells += noted;
        }
    }
    // Progress: Alpha's 7th, 13th and 14th, Beta's 14th and the third project's 12th, five; notes:
    // Alpha's 13th, Beta's 9th and the third project's 12th, three.
    QCOMPARE(progressCells, 5);
    QCOMPARE(notedCells, 3);
}

// Both files damaged and no backup: the history starts empty, so the
// first-run sheet opens, and the alert saying why is above it, not hidden.
void TestMainWindow::startUpAlertShowsAboveTheSheet()
{
    WindowFixture fixture;
    // Both files hold only the word damaged.
    QDir().mkpath(fixture.root.path() + QStringLiteral("/app"));
    for (const QString &name :
        { QStringLiteral("/app/Trevalin.md"), QStringLiteral("/app/TrevalinConfig.md") }) {
        QFile file(fixture.root.path() + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("damaged");
    }
    // No document or configuration is given, so the store reads the damaged files and records an
    // error.
    fixture.store = std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, fixture.environment());
    QVERIFY(fixture.store->errors().message());
    fixture.openWindow();
    QTRY_VERIFY(fixture.window->onboardingSheet());
    OnboardingSheet *sheet = fixture.window->onboardingSheet();
    QTRY_VERIFY(sheet->isVisible());
    QMessageBox *box = fixture.window->errorAlert()->box();
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QVERIFY(box->informativeText().contains(QStringLiteral("nothing could be restored")));
    // Stacked over the sheet, and the one that takes the input.
    QCOMPARE(box->parentWidget(), sheet);
    QCOMPARE(QApplication::activeModalWidget(), box);

    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    settle();
    QVERIFY(!fixture.store->errors().message());
    QTRY_VERIFY(!fixture.window->errorAlert()->box());
    QVERIFY(sheet->isVisible());
    // Once the alert is gone, the sheet takes the input again.
    QCOMPARE(QApplication::activeModalWidget(), sheet);
}

void TestMainWindow::onboardingSheetCannotBeDismissed()
{
    WindowFixture fixture;
    fixture.store = std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, fixture.environment());
    QVERIFY(fixture.store->needsOnboarding());
    fixture.openWindow();
    QTRY_VERIFY(fixture.window->onboardingSheet());
    OnboardingSheet *sheet = fixture.window->onboardingSheet();
    QTRY_VERIFY(sheet->isVisible());
    // The sheet opens at 560 × 440 and is modal.
    QCOMPARE(sheet->size(), QSize(560, 440));
    QVERIFY(sheet->isModal() || sheet->windowModality() != Qt::NonModal);

    // Escape, close and reject are each tried, and the sheet stays.
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    sheet->reject();
    settle();
    QVERIFY(sheet->isVisible());

    // Completing onboarding with two project names creates two rows and closes the sheet.
    QVERIFY(fixture.store->completeOnboarding({ QStringLiteral("One"), QStringLiteral("Two") },
        { { true, false, true }, { false, false, false } }, fixture.clock->now()));
    settle();
    QTRY_VERIFY(!fixture.window->onboardingSheet() || !fixture.window->onboardingSheet()->isVisible());
    QCOMPARE(fixture.rows()->rows().size(), 2);
}

void TestMainWindow::settingsOpenOnceAndAreReused()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    QToolButton *gear = fixture.window->settingsButton();
    QVERIFY(gear);
    QCOMPARE(gear->toolTip(), QStringLiteral("Trevalin Settings"));
    QCOMPARE(gear->accessibleName(), QStringLiteral("Trevalin Settings"));
    QVERIFY(!gear->icon().isNull());

    QTest::mouseClick(gear, Qt::LeftButton);
    // A QPointer, so a window destroyed on close would show as null.
    QPointer<TrevalinSettingsView> settings = fixture.window->settingsView();
    QVERIFY(settings);
    QTRY_VERIFY(settings->isVisible());
    QVERIFY(settings->isWindow());
    // It can shrink into a small screen, and grow.
    QCOMPARE(settings->minimumSize(),
        QSize(TrevalinSettingsView::smallestWidth, TrevalinSettingsView::smallestHeight));
    QVERIFY(settings->maximumWidth() > TrevalinSettingsView::contentWidth);
    settings->close();
    // Reopened from the action after closing: the same object.
    fixture.window->settingsAction()->trigger();
    QCOMPARE(fixture.window->settingsView(), settings.data());
    QTRY_VERIFY(settings->isVisible());
}

void TestMainWindow::menuCommands()
{
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    TrevalinMainWindow *window = fixture.window.get();
    QCOMPARE(window->exportAction()->text(), QStringLiteral("Export Markdown…"));
    QCOMPARE(window->exportAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    QCOMPARE(window->fullScreenAction()->text(), QStringLiteral("Toggle Full Screen"));
    QVERIFY(window->fullScreenAction()->shortcuts().contains(QKeySequence(Qt::Key_F11)));
    QVERIFY(window->fullScreenAction()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F)));
    QCOMPARE(window->settingsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QCOMPARE(window->quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // No Save item anywhere in the menus.
    for (QAction *menu : window->menuBar()->actions()) {
        for (QAction *item : menu->menu()->actions())
            QVERIFY(!item->text().contains(QStringLiteral("Save")));
    }

    // Ctrl+Shift+E exports through the file-save dialog.
    const QString target = fixture.root.path() + QStringLiteral("/export.md");
    // The fixture's scripted save dialog answers with this path and records each title asked.
    fixture.saveDialog.answer = target;
    QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(fixture.saveDialog.titles, QStringList { QStringLiteral("Export Markdown") });
    QVERIFY(QFile::exists(target));

    // Full screen toggles the active window, and back.
    QTest::keyClick(window, Qt::Key_F11);
    QTRY_VERIFY(window->isFullScreen());
    window->fullScreenAction()->trigger();
    QTRY_VERIFY(!window->isFullScreen());
}

void TestMainWindow::exportDialogsProposeTheirKind_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("proposedName");
    QTest::addColumn<QString>("filter");
    QTest::newRow("Markdown")
        << QStringLiteral("exportAction") << QStringLiteral("Trevalin.md")
        << QStringLiteral("Markdown (*.md *.markdown)");
    QTest::newRow("CSV") << QStringLiteral("exportCsvAction") << QStringLiteral("Trevalin.csv")
                         << QStringLiteral("CSV (*.csv)");
}

void TestMainWindow::exportDialogsProposeTheirKind()
{
    QFETCH(QString, action);
    QFETCH(QString, proposedName);
    QFETCH(QString, filter);
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    // The real dialog, read while it is open and then cancelled.
    WidgetSaveDialog dialog(fixture.window.get());
    // A real widget save dialog takes the place of the scripted one.
    fixture.store->files().setSaveDialog(&dialog);
    QString shownName;
    QString shownFilter;
    // Runs once the dialog's modal loop is up: reads the proposed name and the selected filter,
    // then cancels.
    QTimer::singleShot(0, fixture.window.get(), [&] {
        auto *open = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(open);
        auto *nameField = open->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameField);
        shownName = nameField->text();
        shownFilter = open->selectedNameFilter();
        open->reject();
    });
    QAction *trigger = fixture.window->findChild<QAction *>(action);
    QVERIFY(trigger);
    trigger->trigger();
    // Back to the scripted dialog before the local one goes out of scope.
    fixture.store->files().setSaveDialog(&fixture.saveDialog);
    QCOMPARE(shownName, proposedName);
    QCOMPARE(shownFilter, filter);
}

void TestMainWindow::keyboardShortcutsWindowListsEveryKey_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("F1") << QKeySequence(Qt::Key_F1);
    QTest::newRow("Ctrl+?") << QKeySequence(Qt::CTRL | Qt::Key_Question);
}

void TestMainWindow::keyboardShortcutsWindowListsEveryKey()
{
    QFETCH(QKeySequence, key);
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    TrevalinMainWindow *window = fixture.window.get();
    QTest::keySequence(fixture.rows(), key);
    KeyboardShortcutsDialog *dialog = window->keyboardShortcutsDialog();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Keyboard Shortcuts"));
    // However long the list, the window fits its screen; the table scrolls.
    QVERIFY(dialog->height() <= window->screen()->availableGeometry().height());
    QTableWidget *table = dialog->table();
    QHash<QString, QString> shown;
    for (int row = 0; row < table->rowCount(); ++row)
        shown.insert(table->item(row, 0)->text(), table->item(row, 1)->text());
    // Every command of the window with keys is listed with all of them.
    QList<QAction *> commands = window->actions();
    // Commands are the window's own actions plus every item of every menu.
    for (QAction *menu : window->menuBar()->actions())
        commands.append(menu->menu()->actions());
    int listed = 0;
    for (QAction *action : std::as_const(commands)) {
        // Items without keys or without text are not listed.
        if (action->shortcuts().isEmpty() || action->text().isEmpty())
            continue;
        // The ampersand mnemonic marker is not part of the listed name; each sequence must appear
        // in native text.
        const QString text = action->text().remove(u'&');
        QVERIFY2(shown.contains(text), qPrintable(text));
        for (const QKeySequence &sequence : action->shortcuts())
            QVERIFY2(shown.value(text).contains(sequence.toString(QKeySequence::NativeText)),
                qPrintable(text + u": "_s + shown.value(text)));
        ++listed;
    }
    QVERIFY(listed >= 15);
    QCOMPARE(shown.value(u"Undo"_s), u"Ctrl+Z"_s);
    QCOMPARE(shown.value(u"Redo"_s), u"Ctrl+Shift+Z, Ctrl+Y"_s);
    QCOMPARE(shown.value(u"Rename Project"_s), u"F2"_s);
    QVERIFY(shown.value(u"Keyboard Shortcuts"_s).startsWith(u"F1, Ctrl+?"_s));
    // Rows with no action of their own describe the matrix keys.
    QCOMPARE(shown.value(u"Switch the focused day between 0 and 1"_s), u"Space, Return"_s);
    QCOMPARE(shown.value(u"Menu of the focused day and its project"_s), u"Menu, Shift+F10"_s);
    // The Keyboard Shortcuts action is attached to at least two objects.
    QVERIFY(window->findChild<QAction *>(u"keyboardShortcutsAction"_s)->associatedObjects().size() >= 2);
}

void TestMainWindow::projectActionsFromTheKeyboard_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("menu key") << u"menu key"_s;
    QTest::newRow("Shift+F10") << u"shift f10"_s;
    QTest::newRow("Project menu") << u"project menu"_s;
}

void TestMainWindow::projectActionsFromTheKeyboard()
{
    QFETCH(QString, how);
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    fixture.view()->setFocusedCell(fixture.cell(fixture.beta, 12));
    fixture.rows()->setFocus();
    QStringList items;
    bool historyFound = false;
    // Reads the menu that opens, then picks Rename from it.
    const auto readAndRename = [&](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (!action->text().isEmpty())
                items.append(action->text().remove(u'&'));
            historyFound = historyFound || action->objectName() == u"historyAction";
        }
        for (QAction *action : menu->actions()) {
            if (action->objectName() == u"renameAction") {
                action->trigger();
                break;
            }
        }
        menu->close();
    };
    if (how == u"project menu") {
        QMenu *menu = fixture.window->projectMenu();
        // Emitting aboutToShow lets the menu prepare its items for the focused cell without
        // opening a popup.
        Q_EMIT menu->aboutToShow();
        readAndRename(menu);
    } else {
        // The menu key and Shift+F10 open a popup; the timer reads it once it is the active popup.
        QTimer::singleShot(0, fixture.window.get(), [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            readAndRename(menu);
        });
        if (how == u"menu key")
            QTest::keyClick(fixture.rows(), Qt::Key_Menu);
        else
            QTest::keyClick(fixture.rows(), Qt::Key_F10, Qt::ShiftModifier);
    }
    QVERIFY2(items.contains(u"Rename Project\u2026"_s), qPrintable(items.join(u", ")));
    QVERIFY(historyFound);
    QVERIFY(items.contains(u"Set Category"_s));
    QVERIFY(items.contains(u"Delete Project"_s));
    // Rename opens the field on Beta, the focused cell's project.
    QTRY_VERIFY(fixture.rows()->renameField()->isVisible());
    QCOMPARE(fixture.rows()->renamingProject(), std::optional<QUuid>(fixture.beta));
}

void TestMainWindow::focusRingShowsFromTheFirstFrame()
{
    WindowFixture fixture;
    // Opened without showing: no cell is focused until the window is shown.
    fixture.open(fixture.sampleDocument(), false);
    QVERIFY(!fixture.view()->focusedCell());
    fixture.window->show();
    // Today's cell of the first row has the ring before any key is pressed.
    QCOMPARE(fixture.view()->focusedCell(), fixture.cell(fixture.alpha, 14));
}

void TestMainWindow::symbolTableIsComplete()
{
    const QStringList required { QStringLiteral("gearshape"), QStringLiteral("checkmark"),
        QStringLiteral("note.text"), QStringLiteral("eraser"), QStringLiteral("plus"),
        QStringLiteral("minus"), QStringLiteral("square.grid.2x2"), QStringLiteral("slider.horizontal.3"),
        QStringLiteral("externaldrive"), QStringLiteral("checkmark.syncfolder"), QStringLiteral("syncfolder"),
        QStringLiteral("exclamationmark.syncfolder"), QStringLiteral("hand.raised"),
        QStringLiteral("questionmark.circle"), QStringLiteral("square.grid.3x3.fill"),
        QStringLiteral("checkmark.square.fill"), QStringLiteral("square.grid.2x2.fill"),
        QStringLiteral("folder"), QStringLiteral("chevron.right"), QStringLiteral("circle.fill"),
        QStringLiteral("xmark"), QStringLiteral("exclamationmark.triangle"), QStringLiteral("info.circle"),
        QStringLiteral("xmark.octagon"), QStringLiteral("doc"), QStringLiteral("arrow.up"),
        QStringLiteral("folder.badge.plus"), QStringLiteral("list.bullet"), QStringLiteral("house"),
        QStringLiteral("desktopcomputer") };
    for (const QString &name : required) {
        QVERIFY2(knownSymbolNames().contains(name), qPrintable(name));
        QVERIFY2(QFile::exists(symbolResourcePath(name)), qPrintable(name));
        // The bundled drawing renders in the colour asked for.
        const QImage image = symbolIcon(name, QColor(255, 0, 0)).pixmap(QSize(24, 24)).toImage();
        bool red = false;
        for (int y = 0; y < image.height() && !red; ++y) {
            for (int x = 0; x < image.width() && !red; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                red = pixel.alpha() > 128 && pixel.red() > 200 && pixel.green() < 60;
            }
        }
        QVERIFY2(red, qPrintable(name));
        QVERIFY(!symbolIcon(name).isNull());
    }
    // An unknown name yields a null icon.
    QVERIFY(symbolIcon(QStringLiteral("no.such.symbol")).isNull());
}

// A desktop icon theme with full-colour icons for some of the names: the
// settings tabs, the links and the tool bar still draw the bundled
// one-colour drawings, so no full-colour icon sits beside them.
void TestMainWindow::iconsIgnoreTheDesktopIconTheme()
{
    QTemporaryDir themes;
    const QString folder = themes.path() + QStringLiteral("/colourful");
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/24x24")));
    QFile index(folder + QStringLiteral("/index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    // A minimal icon theme with one fixed 24-pixel folder.
    index.write("[Icon Theme]\nName=colourful\nDirectories=24x24\n\n[24x24]\nSize=24\nType=Fixed\n");
    index.close();
    const QStringList themed { QStringLiteral("view-grid"), QStringLiteral("preferences-other"),
        QStringLiteral("drive-harddisk"), QStringLiteral("preferences-system"), QStringLiteral("help-about"),
        QStringLiteral("security-high"), QStringLiteral("list-add"), QStringLiteral("list-remove") };
    QImage red(24, 24, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    // Each themed icon is a solid red square, so any red in a drawn icon means the theme was used.
    for (const QString &name : themed)
        QVERIFY(red.save(folder + QStringLiteral("/24x24/") + name + QStringLiteral(".png")));
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    // Restores the search paths and the theme name however the test ends.
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(themeName);
    });
    QIcon::setThemeSearchPaths({ themes.path() });
    QIcon::setThemeName(QStringLiteral("colourful"));
    // Confirms the theme is active before checking that the icons ignore it.
    QVERIFY(!QIcon::fromTheme(QStringLiteral("drive-harddisk")).isNull());

    auto hasRed = [](const QIcon &icon) {
        const QImage image = icon.pixmap(QSize(24, 24)).toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > 128 && pixel.red() > 200 && pixel.green() < 60)
                    return true;
            }
        }
        return false;
    };
    // No bundled symbol may come out red.
    for (const QString &name : knownSymbolNames())
        QVERIFY2(!hasRed(symbolIcon(name)), qPrintable(name));

    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    fixture.window->settingsAction()->trigger();
    QTabWidget *tabs = fixture.window->settingsView()->tabs();
    for (int index = 0; index < tabs->count(); ++index)
        QVERIFY2(!hasRed(tabs->tabIcon(index)), qPrintable(tabs->tabText(index)));
    const QList<QAbstractButton *> buttons
        = fixture.window->settingsView()->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons)
        QVERIFY2(button->icon().isNull() || !hasRed(button->icon()), qPrintable(button->objectName()));
}

void TestMainWindow::dialogsUseBundledIconsOrNone_data()
{
    QTest::addColumn<int>("standardPixmap");
    QTest::addColumn<QString>("symbol"); // empty: no icon at all
    QTest::newRow("warning")
        << int(QStyle::SP_MessageBoxWarning) << QStringLiteral("exclamationmark.triangle");
    QTest::newRow("information") << int(QStyle::SP_MessageBoxInformation) << QStringLiteral("info.circle");
    QTest::newRow("critical") << int(QStyle::SP_MessageBoxCritical) << QStringLiteral("xmark.octagon");
    QTest::newRow("question") << int(QStyle::SP_MessageBoxQuestion) << QStringLiteral("questionmark.circle");
    QTest::newRow("file dialog back") << int(QStyle::SP_FileDialogBack) << QStringLiteral("chevron.left");
    QTest::newRow("parent folder") << int(QStyle::SP_FileDialogToParent) << QStringLiteral("arrow.up");
    QTest::newRow("new folder") << int(QStyle::SP_FileDialogNewFolder) << QStringLiteral("folder.badge.plus");
    QTest::newRow("folder") << int(QStyle::SP_DirIcon) << QStringLiteral("folder");
    QTest::newRow("file") << int(QStyle::SP_FileIcon) << QStringLiteral("doc");
    QTest::newRow("OK button") << int(QStyle::SP_DialogOkButton) << QString();
    QTest::newRow("cancel button") << int(QStyle::SP_DialogCancelButton) << QString();
}

void TestMainWindow::dialogsUseBundledIconsOrNone()
{
    QFETCH(int, standardPixmap);
    QFETCH(QString, symbol);
    SymbolIconStyle style;
    // The style's standard icons are the bundled drawings, compared pixel for pixel at 32 pixels,
    // or none for the dialog buttons.
    const QIcon icon = style.standardIcon(QStyle::StandardPixmap(standardPixmap));
    if (symbol.isEmpty()) {
        QVERIFY(icon.isNull());
    } else {
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixmap(QSize(32, 32)).toImage(), symbolIcon(symbol).pixmap(QSize(32, 32)).toImage());
    }
    // Dialog buttons never carry icons, whatever the desktop's theme says.
    QCOMPARE(style.styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);

    // A message box drawn in this style shows the bundled drawing.
    if (standardPixmap == QStyle::SP_MessageBoxWarning) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("m"));
        box.setStyle(&style);
        box.setIcon(QMessageBox::Warning);
        const QImage shown = box.iconPixmap().toImage();
        QVERIFY(!shown.isNull());
        // Rendered at the shown pixmap's size in device-independent pixels, so both images have
        // the same pixel size.
        const QImage bundled = symbolIcon(symbol).pixmap(shown.size() / shown.devicePixelRatio()).toImage();
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
            bundled.convertToFormat(QImage::Format_ARGB32));
    }
}

// Creates the application and runs the private slots in the order they are declared.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
