// The quit signals while a dialog runs its own event loop (the file dialogs,
// the import summary, a confirmation, a menu): the signal ends that loop and
// the application's, as the dialog's Cancel would, and nothing it offered is done.
#include "platform/quitsignals.h"
#include "support/ui/windowfixture.h"
#include "ui/app/importflow.h"
#include "ui/app/widgetsavedialog.h"
#include "ui/common/destructiveconfirmation.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace Qt::StringLiterals;

// Each row opens one blocking dialog inside the running application, raises one quit signal while
// that dialog is visible, and then checks that both event loops ended as if the dialog had been
// cancelled.
class QuitDialogsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalEndsTheDialogsLoop_data();
    void signalEndsTheDialogsLoop();
};

// The rows are the cross product of both tables: five dialogs times three signals gives fifteen
// rows, each named "dialog, SIGNAL" and carrying the window title expected on the widget that is
// up when the signal comes.
void QuitDialogsTest::signalEndsTheDialogsLoop_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("title"); // of the dialog that is up when the signal comes
    const std::pair<const char *, QString> dialogs[] = { { "export file dialog", u"Export Markdown"_s },
        { "import file dialog", u"Import"_s }, { "import summary", u"Import “days.csv”?"_s },
        { "delete confirmation", u"Delete"_s }, { "project menu", QString() } };
    const std::pair<const char *, int> signalNumbers[]
        = { { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT }, { "SIGHUP", SIGHUP } };
    for (const auto &[dialog, title] : dialogs) {
        for (const auto &[signalName, signalNumber] : signalNumbers)
            QTest::addRow("%s, %s", dialog, signalName)
                << QString::fromLatin1(dialog) << signalNumber << title;
    }
}

void QuitDialogsTest::signalEndsTheDialogsLoop()
{
    QFETCH(QString, dialog);
    QFETCH(int, signalNumber);
    QFETCH(QString, title);
    WindowFixture fixture;
    fixture.open(fixture.sampleDocument());
    WidgetSaveDialog saveDialog(fixture.window.get());
    // The real save dialog is installed, so export goes through a modal file dialog with its own
    // event loop.
    fixture.store->files().setSaveDialog(&saveDialog);
    const QString csv = fixture.root.path() + u"/days.csv"_s;
    {
        // A one-row CSV is written so the import summary has something to offer; the final checks
        // show that none of it reached the data.
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("project,category,date,mark,note\nAlpha,,2026-12-10,1,\n");
    }
    // These snapshots of the data bytes and the app folder listing are taken before any dialog
    // opens; the final checks compare against them, which also catches any backup file that was
    // added.
    const QByteArray dataBefore = fixture.bytesOnDisk();
    const QStringList folderBefore = QDir(fixture.root.path() + u"/app"_s).entryList(QDir::AllEntries);

    QuitSignals quitSignals;
    // This check comes before any signal is raised, because a signal with no handler installed
    // takes its default action and would end the test process.
    QVERIFY(quitSignals.isActive());
    QSignalSpy requested(&quitSignals, &QuitSignals::quitRequested);
    bool confirmed = false;
    bool returned = false;
    // The dialog is opened from the event loop that exec starts below, since each branch blocks in
    // its own nested loop. returned becomes true only after that loop has given control back.
    QTimer::singleShot(0, fixture.window.get(), [&] {
        if (dialog == u"export file dialog"_s) {
            fixture.window->exportAction()->trigger();
        } else if (dialog == u"import file dialog"_s) {
            fixture.window->findChild<QAction *>(u"importAction"_s)->trigger();
        } else if (dialog == u"import summary"_s) {
            ImportFlow::Prompts prompts = ImportFlow::dialogs(fixture.window.get(), fixture.store.get());
            prompts.chooseFile = [&csv] { return std::optional<QString>(csv); };
            ImportFlow::run(*fixture.store, prompts);
        } else if (dialog == u"delete confirmation"_s) {
            confirmed = confirmDestructiveAction(fixture.window.get(), u"Delete?"_s, u"Gone."_s, u"Delete"_s);
        } else {
            QMenu menu(fixture.window.get());
            menu.addAction(u"Delete"_s);
            // exec returns null when the menu closes without a choice, so confirmed stays false on
            // a cancelled menu.
            confirmed = menu.exec(fixture.window->mapToGlobal(QPoint(20, 20))) != nullptr;
        }
        returned = true;
    });
    // Once the dialog is up, the signal comes.
    QElapsedTimer sinceSignal;
    QString titleUp;
    QTimer poll;
    poll.setInterval(10);
    // Polls every 10 ms for a visible modal or popup widget. On the first hit the timer stops, so
    // the signal is raised once, and the timer measuring the quit starts just before it.
    connect(&poll, &QTimer::timeout, [&] {
        QWidget *up = QApplication::activeModalWidget();
        if (!up)
            up = QApplication::activePopupWidget();
        if (!up || !up->isVisible())
            return;
        poll.stop();
        titleUp = up->windowTitle();
        sinceSignal.start();
        ::raise(signalNumber);
    });
    poll.start();
    // Only when the signal did not end the loops.
    QTimer::singleShot(10'000, [] { QCoreApplication::exit(1); });

    // The quit path must exit with 0; the safety timer above exits with 1, so a hang fails here
    // instead of blocking the run.
    QCOMPARE(QApplication::exec(), 0);
    // A valid timer shows that the dialog appeared and the signal was raised; the next check then
    // allows two seconds for both loops to end.
    QVERIFY(sinceSignal.isValid());
    QVERIFY2(sinceSignal.elapsed() < 2'000, qPrintable(u"%1 ms"_s.arg(sinceSignal.elapsed())));
    QCOMPARE(titleUp, title);
    QVERIFY(returned);
    // quitRequested fires exactly once, and its first argument is the raised signal number.
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.at(0).at(0).toInt(), signalNumber);
    // Ended as cancelled: nothing exported, imported, backed up or confirmed.
    QVERIFY(!confirmed);
    QCOMPARE(fixture.bytesOnDisk(), dataBefore);
    QCOMPARE(QDir(fixture.root.path() + u"/app"_s).entryList(QDir::AllEntries), folderBefore);
}

QTEST_MAIN(QuitDialogsTest)
#include "tst_quitdialogs.moc"
