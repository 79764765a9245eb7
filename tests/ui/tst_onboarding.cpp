/*
 * Drives the onboarding view through its three pages with QTest mouse and key events, against a
 * store started from a StoreFixture, and checks page texts, navigation, when Start is enabled, the
 * projects and marks it writes to the store and to the files on disk, the accessible text of mark
 * buttons, and how Return and Escape are handled. A small loopback HTTP server answers the purpose
 * picture's single request, so the picture's load outcome and exact request line can be checked
 * without the outside network. The static helpers find child widgets by object name, so the tests
 * rely on the view naming its buttons, name fields and marks that way. Each test builds its own
 * fixture, store and view, and most reach the third page (step 2) with two clicks on the forward
 * button.
 */
#include "core/trevalinstore.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "platform/localfilesystem.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"
#include "support/core/storefixture.h"
#include "ui/app/onboardingsheet.h"
#include "ui/markupcatalog.h"
#include "ui/onboarding/onboardingmarkbutton.h"
#include "ui/onboarding/onboardingpicture.h"
#include "ui/onboarding/trevalinonboardingview.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Answers every request with one fixed HTTP response and records the request lines.
class OneAnswerServer : public QTcpServer
{
public:
    // Stores the response once and writes the same bytes to every connection; listen() without a
    // port lets the system pick a free one, which base() reads back.
    explicit OneAnswerServer(QByteArray response) : m_response(std::move(response))
    {
        // Drains the queue in a loop, because one newConnection signal can stand for several
        // pending sockets.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                // The socket is the context object, so the lambda is dropped with the socket. It
                // answers on the first readyRead with whatever part of the request has arrived by
                // then.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // Keeps only the text before the first CRLF, the request line such as "GET
                    // /purpose.png?... HTTP/1.1", which is what the picture tests compare.
                    requestLines.append(request.left(request.indexOf("\r\n")));
                    socket->write(m_response);
                    // disconnectFromHost closes only after pending written data has gone out, so
                    // the client receives the whole response; the "Connection: close" header tells
                    // it not to reuse the socket.
                    socket->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }

    // Root address with the port chosen by listen(); tests append the path and query of the image
    // they want served.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

    // Public so a test can count the requests that reached the server and compare the first one.
    QList<QByteArray> requestLines;

private:
    QByteArray m_response;
};

// Encodes a small solid red image as PNG in memory, giving a body that an image decoder accepts,
// unlike the HTML body of the negative row.
QByteArray pngBytes()
{
    QImage image(24, 12, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes the response by hand. Content-Length comes from the body, so the client reads exactly
// that much: for status 404 and body "missing" it says 7. The reason phrase is a fixed
// placeholder; only the status code is meant to vary.
QByteArray httpResponse(int status, const QByteArray &body, const QByteArray &type)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Builds a catalog with no strings and one purpose graphic. arg(version) fills %1 first, then the
// two-argument arg() fills %2 and %3 in one pass, so text inserted there is not scanned again for
// placeholders. Example: kind "remoteImage" and version 7 give "version": 7 and that kind.
QByteArray catalogWithPurpose(const QString &kind, const QString &value, int version)
{
    return QStringLiteral(R"({"version": %1, "locale": "en", "strings": {},
        "onboardingGraphics": {"purpose": {"kind": "%2", "value": "%3"}}})")
        .arg(version)
        .arg(kind, value)
        .toUtf8();
}

} // namespace

class TestOnboarding : public QObject
{
    Q_OBJECT

private:
    // Each finder returns nullptr when no child carries the name, and the callers dereference the
    // result directly, so renaming a widget in the view breaks these tests.
    static QPushButton *forward(TrevalinOnboardingView &view)
    {
        return view.findChild<QPushButton *>(QStringLiteral("forwardButton"));
    }
    static QPushButton *back(TrevalinOnboardingView &view)
    {
        return view.findChild<QPushButton *>(QStringLiteral("backButton"));
    }
    // Project is the zero-based row on the third page: 0 finds "projectName0".
    static QLineEdit *nameField(TrevalinOnboardingView &view, int project)
    {
        return view.findChild<QLineEdit *>(QStringLiteral("projectName%1").arg(project));
    }
    // Day runs 0 to 2 from oldest to newest, and day 2 is the row's "Today" mark: project 1, day 2
    // finds "mark_1_2".
    static OnboardingMarkButton *markButton(TrevalinOnboardingView &view, int project, int day)
    {
        return view.findChild<OnboardingMarkButton *>(QStringLiteral("mark_%1_%2").arg(project).arg(day));
    }
    // Whether this platform theme presses a focused push button on Return, as
    // GNOME's does; Qt's default presses only on Space.
    static bool platformPressesFocusedButtonsOnReturn()
    {
        // Auto-default is off, so only the theme's focus-plus-Return handling can click the probe,
        // not default-button logic.
        QPushButton button(QStringLiteral("Probe"));
        button.setAutoDefault(false);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        button.show();
        button.activateWindow();
        // Key events go to the focus widget of the active window; if the window never becomes
        // active, the probe reports that Return does not press.
        if (!QTest::qWaitForWindowActive(&button))
            return false;
        button.setFocus();
        QTest::keyClick(&button, Qt::Key_Return);
        // Exactly one click means Return pressed the focused button once.
        return clicked.count() == 1;
    }
    static QString progressText(TrevalinOnboardingView &view)
    {
        // The progress label is one-based while step() is zero-based: step 0 shows "1 of 3".
        return view.findChild<QLabel *>(QStringLiteral("progressLabel"))->text();
    }

private Q_SLOTS:
    // Test mode points every QStandardPaths lookup at test locations, so nothing found through it
    // reaches a user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Texts of a catalog from the network are shown as written, tool tips included.
    void catalogTextsInToolTipsStayLiteral()
    {
        StoreFixture fixture;
        // A catalog from markupcatalog.h is shipped under the resource name the store reads, in
        // place of the default copy.
        fixture.appInfo->resources.insert(QStringLiteral("DefaultTrevalinCopy.json"), markedUpCatalogJson());
        auto store = fixture.start();
        TrevalinOnboardingView view(store.get());
        view.show();
        // Two forward clicks reach the marks page. Clicking the second row's Today mark puts a
        // progress mark next to zero marks, so both mark tool tips are in play.
        QTest::mouseClick(forward(view), Qt::LeftButton);
        QTest::mouseClick(forward(view), Qt::LeftButton);
        QTest::mouseClick(markButton(view, 1, 2), Qt::LeftButton);

        // Filled with the catalog keys of the tool tips that were checked; the comparison below
        // requires both mark tips, zero and progress, and no others.
        QSet<QString> keys;
        const QStringList problems = toolTipsNotShownLiterally(&view, &keys);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QCOMPARE(keys,
            QSet<QString>(
                { QStringLiteral("mac.cell.mark.zero"), QStringLiteral("mac.cell.mark.progress") }));
    }

    void pagesAndNavigation()
    {
        StoreFixture fixture;
        auto store = fixture.start();
        // A fresh fixture has no projects yet, so the store asks for onboarding.
        QVERIFY(store->needsOnboarding());
        TrevalinOnboardingView view(store.get());
        view.show();
        // The view keeps a fixed size.
        QCOMPARE(view.size(), QSize(560, 440));

        QCOMPARE(view.step(), 0);
        // Back is hidden only on the first page and shown from the second page on.
        QVERIFY(back(view)->isHidden());
        QCOMPARE(progressText(view), QStringLiteral("1 of 3"));
        QCOMPARE(forward(view)->text(), QStringLiteral("Continue"));
        QVERIFY(view.findChild<QLabel *>() != nullptr);

        QTest::mouseClick(forward(view), Qt::LeftButton);
        QCOMPARE(view.step(), 1);
        QVERIFY(!back(view)->isHidden());
        QCOMPARE(back(view)->text(), QStringLiteral("Back"));
        QCOMPARE(progressText(view), QStringLiteral("2 of 3"));
        QCOMPARE(forward(view)->text(), QStringLiteral("Continue"));

        QTest::mouseClick(forward(view), Qt::LeftButton);
        QCOMPARE(view.step(), 2);
        QCOMPARE(progressText(view), QStringLiteral("3 of 3"));
        // Only the last page turns the forward button into Start.
        QCOMPARE(forward(view)->text(), QStringLiteral("Start Trevalin"));

        // Typed names and marks survive moving between pages.
        nameField(view, 0)->setText(QStringLiteral("Thesis"));
        // The mark is set and the first name typed on the last page, then the test leaves for the
        // first page and comes back; both must still be there.
        QTest::mouseClick(markButton(view, 1, 2), Qt::LeftButton);
        QTest::mouseClick(back(view), Qt::LeftButton);
        QCOMPARE(view.step(), 1);
        QTest::mouseClick(back(view), Qt::LeftButton);
        QCOMPARE(view.step(), 0);
        QVERIFY(back(view)->isHidden());
        QTest::mouseClick(forward(view), Qt::LeftButton);
        QTest::mouseClick(forward(view), Qt::LeftButton);
        QCOMPARE(nameField(view, 0)->text(), QStringLiteral("Thesis"));
        // names() returns the raw field texts, with an empty string for the untouched second row.
        QCOMPARE(view.names(), QStringList({ QStringLiteral("Thesis"), QString() }));
        // worked() holds one list per project and one flag per day, oldest first, so the second
        // row's clicked Today mark is the last flag.
        QCOMPARE(view.worked().at(1), QList<bool>({ false, false, true }));
        QVERIFY(markButton(view, 1, 2)->isChecked());

        // Page texts come from the catalog.
        const QList<QLabel *> labels = view.findChildren<QLabel *>();
        QStringList texts;
        for (const QLabel *label : labels)
            texts.append(label->text());
        // Each string must be the full text of some label; a label that only contains it does not
        // count.
        for (const char *text : { "Make every day count", "Record progress each day",
                 "Create your starting view", "You can rename projects and adjust these marks at any time.",
                 "Project", "2 days ago", "Yesterday", "Today" })
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        // Placeholders number rows from 1, so row index 1 reads "Project 2".
        QCOMPARE(nameField(view, 1)->placeholderText(), QStringLiteral("Project 2"));
    }

    void startEnablement_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("enabled");
        // Names made only of spaces, tabs or newlines count as empty; any visible character in
        // both fields enables Start.
        QTest::newRow("both empty") << QString() << QString() << false;
        QTest::newRow("second empty") << QStringLiteral("Work") << QString() << false;
        QTest::newRow("first only spaces") << QStringLiteral("   ") << QStringLiteral("Home") << false;
        QTest::newRow("second only newlines and tabs")
            << QStringLiteral("Work") << QStringLiteral("\n\t \n") << false;
        QTest::newRow("both visible") << QStringLiteral("Work") << QStringLiteral(" x ") << true;
        QTest::newRow("one character each") << QStringLiteral("a") << QStringLiteral("b") << true;
    }

    void startEnablement()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, enabled);
        StoreFixture fixture;
        auto store = fixture.start();
        TrevalinOnboardingView view(store.get());
        view.show();
        QTest::mouseClick(forward(view), Qt::LeftButton);
        QTest::mouseClick(forward(view), Qt::LeftButton);
        QCOMPARE(view.step(), 2);
        // On arrival both fields are empty, so Start begins disabled.
        QVERIFY(!forward(view)->isEnabled());

        nameField(view, 0)->setText(first);
        nameField(view, 1)->setText(second);
        QCOMPARE(forward(view)->isEnabled(), enabled);

        // Neither a click nor Return gets past a disabled Start.
        QTest::mouseClick(forward(view), Qt::LeftButton);
        QTest::keyClick(nameField(view, 1), Qt::Key_Return);
        // Return presses Start with animateClick, which holds it down until its click.
        QTRY_VERIFY(!forward(view)->isDown());
        // A Start that went through creates one project per row, both rows; a blocked one leaves
        // the document empty and onboarding still needed.
        QCOMPARE(store->document().projects.size(), enabled ? 2 : 0);
        QCOMPARE(store->needsOnboarding(), !enabled);
    }

    void startCreatesTrimmedProjectsWithMarks_data()
    {
        QTest::addColumn<QList<QList<bool>>>("worked");
        QTest::newRow("nothing marked")
            << QList<QList<bool>> { { false, false, false }, { false, false, false } };
        QTest::newRow("all six marked") << QList<QList<bool>> { { true, true, true }, { true, true, true } };
        QTest::newRow("mixed") << QList<QList<bool>> { { true, false, true }, { false, true, false } };
    }

    void startCreatesTrimmedProjectsWithMarks()
    {
        QFETCH(QList<QList<bool>>, worked);
        StoreFixture fixture;
        auto store = fixture.start();
        TrevalinOnboardingView view(store.get());
        view.show();
        QTest::mouseClick(forward(view), Qt::LeftButton);
        QTest::mouseClick(forward(view), Qt::LeftButton);

        // keyClicks types the spaces as real keystrokes, so names() keeps them while the stored
        // projects must have them trimmed.
        QTest::keyClicks(nameField(view, 0), QStringLiteral("  Thesis "));
        QTest::keyClicks(nameField(view, 1), QStringLiteral(" Garden"));
        for (int project = 0; project < 2; ++project) {
            for (int day = 0; day < 3; ++day) {
                // One click flips a mark from zero to progress, so only the days flagged true are
                // clicked.
                if (worked.at(project).at(day))
                    QTest::mouseClick(markButton(view, project, day), Qt::LeftButton);
            }
        }
        QCOMPARE(view.worked(), worked);
        QCOMPARE(view.names(), QStringList({ QStringLiteral("  Thesis "), QStringLiteral(" Garden") }));

        QTest::mouseClick(forward(view), Qt::LeftButton);

        // These are the day keys of the three marks, oldest first, fixed by the clock the fixture
        // supplies; index 2 is the Today mark.
        const QStringList days
            = { QStringLiteral("2026-12-12"), QStringLiteral("2026-12-13"), QStringLiteral("2026-12-14") };
        const QStringList names = { QStringLiteral("Thesis"), QStringLiteral("Garden") };
        // Shared by the store check and the disk check. Only marked days get an entry, each with
        // the "in-progress" state and an empty note; unmarked days have no entry at all, and no
        // project gets a category.
        auto checkProjects = [&](const QList<TrackedProject> &projects) {
            QCOMPARE(projects.size(), 2);
            for (int project = 0; project < 2; ++project) {
                QCOMPARE(projects.at(project).name, names.at(project));
                QVERIFY(!projects.at(project).categoryID);
                DayEntries expected;
                for (int day = 0; day < 3; ++day) {
                    if (worked.at(project).at(day))
                        expected.insert(days.at(day),
                            DayEntry { DayState { QStringLiteral("in-progress") }, QString() });
                }
                QCOMPARE(projects.at(project).entries, expected);
            }
        };
        checkProjects(store->document().projects);
        QVERIFY(!store->needsOnboarding());
        // Finishing also sets the completion flag in the configuration, and the store stops asking
        // for onboarding.
        QCOMPARE(store->config().onboardingCompleted, std::optional<bool>(true));

        // Both files on disk hold the result.
        const auto onDisk
            = parseDataMarkdown(StoreFixture::read(fixture.appFolder() + QStringLiteral("/Trevalin.md")));
        QVERIFY(onDisk);
        checkProjects(onDisk.value().projects);
        const auto configOnDisk = parseConfigurationMarkdown(
            StoreFixture::read(fixture.appFolder() + QStringLiteral("/TrevalinConfig.md")));
        QVERIFY(configOnDisk);
        QCOMPARE(configOnDisk.value().onboardingCompleted, std::optional<bool>(true));
    }

    void dayButtonsFlipAndDescribeThemselves()
    {
        StoreFixture fixture;
        auto store = fixture.start();
        TrevalinOnboardingView view(store.get());
        view.show();
        QTest::mouseClick(forward(view), Qt::LeftButton);
        QTest::mouseClick(forward(view), Qt::LeftButton);

        OnboardingMarkButton *today = markButton(view, 1, 2);
        // Exposes the button to assistive tools as a plain Button whose Value holds both the
        // numeric mark and its words.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(today);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        // An unnamed row is described by its placeholder.
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Project 2, Today"));
        // An unmarked day reads "0, Zero day"; after one click it reads "1, Made progress", and
        // the tool tip follows with the words alone.
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("0, Zero day"));
        QCOMPARE(accessible->text(QAccessible::Description),
            QStringLiteral("Switches between zero day and made progress."));
        QCOMPARE(today->toolTip(), QStringLiteral("Zero day"));

        QTest::mouseClick(today, Qt::LeftButton);
        QCOMPARE(today->mark(), DayMark::progress);
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("1, Made progress"));
        QCOMPARE(today->toolTip(), QStringLiteral("Made progress"));
        QTest::mouseClick(today, Qt::LeftButton);
        // A second click returns to zero, so the mark alternates between exactly two states.
        QCOMPARE(today->mark(), DayMark::zero);
        QCOMPARE(view.worked().at(1), QList<bool>({ false, false, false }));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("0, Zero day"));

        // Space toggles a focused day as well.
        today->setFocus();
        // Space on the focused button toggles it like a click: the Today flag of the second row
        // becomes true.
        QTest::keyClick(today, Qt::Key_Space);
        QCOMPARE(view.worked().at(1).at(2), true);

        // A named row uses the name as typed, untrimmed.
        nameField(view, 0)->setText(QStringLiteral("Thesis"));
        QCOMPARE(QAccessible::queryAccessibleInterface(markButton(view, 0, 1))->text(QAccessible::Name),
            QStringLiteral("Thesis, Yesterday"));
        nameField(view, 1)->setText(QStringLiteral("  "));
        // The placeholder is used only for an empty field; a name of two spaces is shown as typed,
        // giving "  , Today".
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("  , Today"));
        QVERIFY(accessible->actionInterface());
        // The press action toggles like a click, turning the Today mark set by Space back to zero.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(view.worked().at(1).at(2), false);
    }

    void returnTriggersTheForwardButton()
    {
        StoreFixture fixture;
        auto store = fixture.start();
        TrevalinOnboardingView view(store.get());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Return sent to the view itself, not a child, advances; QTRY waits because the press is
        // animated before the click lands.
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_COMPARE(view.step(), 1);
        // The keypad Enter key advances from the middle page as Return does.
        QTest::keyClick(forward(view), Qt::Key_Enter);
        QTRY_COMPARE(view.step(), 2);

        // Return in a name field with both names filled in starts.
        QTest::keyClicks(nameField(view, 0), QStringLiteral("Thesis"));
        QTest::keyClicks(nameField(view, 1), QStringLiteral("Garden"));
        // With both names filled, Return in the last field presses Start and creates the two
        // projects.
        QTest::keyClick(nameField(view, 1), Qt::Key_Return);
        QTRY_COMPARE(store->document().projects.size(), 2);
        QVERIFY(!store->needsOnboarding());
    }

    // Return is the sheet's default action wherever the focus is. Under a
    // platform theme that presses a focused button with Return (GNOME's; this
    // test also runs under it) a focused mark or Back button took the key.
    void returnPressesForwardWhateverHasFocus_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        // Lists, for each page, every widget the test puts focus on there; with both keys this
        // gives 20 rows, named like "page 3, mark_1_2, enter".
        const QList<std::pair<int, QStringList>> steps = {
            { 0, { QStringLiteral("forwardButton") } },
            { 1, { QStringLiteral("forwardButton"), QStringLiteral("backButton") } },
            { 2,
                { QStringLiteral("projectName0"), QStringLiteral("projectName1"), QStringLiteral("mark_0_0"),
                    QStringLiteral("mark_0_1"), QStringLiteral("mark_1_2"), QStringLiteral("backButton"),
                    QStringLiteral("forwardButton") } },
        };
        for (const auto &[step, targets] : steps) {
            for (const QString &target : targets) {
                for (const int key : { int(Qt::Key_Return), int(Qt::Key_Enter) }) {
                    // The page number in the row name is one-based; step holds the zero-based
                    // value used by the test.
                    QTest::addRow("page %d, %s, %s", step + 1, qPrintable(target),
                        key == Qt::Key_Return ? "return" : "enter")
                        << step << target << key;
                }
            }
        }
    }

    void returnPressesForwardWhateverHasFocus()
    {
        QFETCH(int, step);
        QFETCH(QString, focus);
        QFETCH(int, key);
        // The run under the GNOME theme must really have Return pressing buttons.
        if (qgetenv("QT_QPA_PLATFORMTHEME") == "gnome")
            QVERIFY(platformPressesFocusedButtonsOnReturn());

        StoreFixture fixture;
        auto store = fixture.start();
        // Uses the sheet rather than a bare view, since the sheet is what handles Return; the view
        // is taken from it.
        OnboardingSheet sheet(store.get(), nullptr);
        TrevalinOnboardingView &view = *sheet.view();
        sheet.show();
        sheet.activateWindow();
        // An active window is needed, otherwise the key click would not reach the widget focused
        // below.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        // One forward click per page reaches the requested step.
        for (int page = 0; page < step; ++page)
            QTest::mouseClick(forward(view), Qt::LeftButton);
        QCOMPARE(view.step(), step);
        // On the last page both names are filled so Start is enabled, and two marks are set so a
        // mark that swallowed Return would show up as a changed flag.
        if (step == 2) {
            QTest::keyClicks(nameField(view, 0), QStringLiteral("Thesis"));
            QTest::keyClicks(nameField(view, 1), QStringLiteral("Garden"));
            QTest::mouseClick(markButton(view, 0, 1), Qt::LeftButton);
            QTest::mouseClick(markButton(view, 1, 2), Qt::LeftButton);
        }
        // Snapshots of marks and of both files let the checks below prove the key changed nothing
        // but the page.
        const QList<QList<bool>> worked = view.worked();
        const QByteArray dataBefore = StoreFixture::read(store->files().dataFilePath());
        const QByteArray configurationBefore = StoreFixture::read(store->files().configurationFilePath());

        auto *target = view.findChild<QWidget *>(focus);
        QVERIFY(target);
        // Tab focus reason mimics keyboard navigation; QTRY waits until the focus has really moved
        // before the key is sent.
        target->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key(key));
        // No mark has changed, on the sheet or anywhere else.
        QCOMPARE(view.worked(), worked);

        // On the first two pages Return only moves forward: same marks, byte-identical files and
        // no projects.
        if (step < 2) {
            QTRY_COMPARE(view.step(), step + 1);
            QCOMPARE(view.worked(), worked);
            QCOMPARE(StoreFixture::read(store->files().dataFilePath()), dataBefore);
            QCOMPARE(StoreFixture::read(store->files().configurationFilePath()), configurationBefore);
            QVERIFY(store->document().projects.isEmpty());
            return;
        }
        QTRY_VERIFY(!store->needsOnboarding());
        QCOMPARE(view.worked(), worked);
        const QList<TrackedProject> &projects = store->document().projects;
        QCOMPARE(projects.size(), 2);
        // Starts from the current document so only the projects are compared; their ids are taken
        // from the store because the store assigns them.
        TrevalinDocument expected = store->document();
        // The mark on Thesis day index 1 gives one entry on the second day key, the mark on Garden
        // day index 2 one entry on the third; no other day has an entry.
        expected.projects = {
            { projects.at(0).id, QStringLiteral("Thesis"), std::nullopt,
                { { QStringLiteral("2026-12-13"), { { QStringLiteral("in-progress") }, QString() } } } },
            { projects.at(1).id, QStringLiteral("Garden"), std::nullopt,
                { { QStringLiteral("2026-12-14"), { { QStringLiteral("in-progress") }, QString() } } } },
        };
        QVERIFY(store->document() == expected);
        const auto rendered
            = renderDataMarkdown(expected.categories, expected.projects, store->config().statuses);
        QVERIFY(rendered);
        QCOMPARE(StoreFixture::read(store->files().dataFilePath()), rendered.value());
    }

    void escapeDoesNotDismissTheSheet()
    {
        StoreFixture fixture;
        auto store = fixture.start();
        // Hosted like the main window hosts it: inside a modal dialog.
        QDialog dialog;
        // The view is a child of the dialog and placed in a margin-free layout, so the dialog owns
        // and deletes it.
        auto *view = new TrevalinOnboardingView(store.get(), &dialog);
        auto *layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // Escape is tried on the first page with the forward button focused, then on the last page
        // from a name field and a mark.
        QTest::keyClick(forward(*view), Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(forward(*view), Qt::LeftButton);
        QTest::mouseClick(forward(*view), Qt::LeftButton);
        QTest::keyClick(nameField(*view, 0), Qt::Key_Escape);
        QTest::keyClick(markButton(*view, 0, 0), Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        // The dialog was never rejected and the view stayed on its last page.
        QCOMPARE(rejected.count(), 0);
        QCOMPARE(view->step(), 2);
    }

    void remoteImageURL_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<QString>("expected"); // empty: not a URL
        // The version is added as an onboardingVersion query item: "?" when the URL has no query,
        // "&" after an existing one, even an empty one, and always before the fragment.
        QTest::newRow("no query gets a question mark")
            << QStringLiteral("https://trevalin.app/img/purpose.png") << qint64(3)
            << QStringLiteral("https://trevalin.app/img/purpose.png?onboardingVersion=3");
        QTest::newRow("a query gets an ampersand")
            << QStringLiteral("https://trevalin.app/img/purpose.png?size=2") << qint64(12)
            << QStringLiteral("https://trevalin.app/img/purpose.png?size=2&onboardingVersion=12");
        QTest::newRow("an empty query counts as a query")
            << QStringLiteral("https://trevalin.app/p.png?") << qint64(2)
            << QStringLiteral("https://trevalin.app/p.png?&onboardingVersion=2");
        QTest::newRow("fragment stays last")
            << QStringLiteral("https://trevalin.app/p.png#top") << qint64(2)
            << QStringLiteral("https://trevalin.app/p.png?onboardingVersion=2#top");
        // A symbol name, a malformed URL or an empty value gives no URL at all.
        QTest::newRow("symbol name is no URL")
            << QStringLiteral("square.grid.3x3.fill") << qint64(2) << QString();
        QTest::newRow("malformed") << QStringLiteral("https://exa mple.com/%zz") << qint64(2) << QString();
        QTest::newRow("empty") << QString() << qint64(2) << QString();
    }

    void remoteImageURL()
    {
        QFETCH(QString, value);
        QFETCH(qint64, version);
        QFETCH(QString, expected);
        const std::optional<QUrl> url = onboardingRemoteImageURL(value, version);
        if (expected.isEmpty()) {
            QVERIFY(!url);
            return;
        }
        QVERIFY(url);
        // Compares the fully encoded form, so the test sees exactly the text that would be sent.
        QCOMPARE(url->toString(QUrl::FullyEncoded), expected);
    }

    void purposePictureFollowsTheCatalog_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("loaded");
        // A 404 and a body that is not an image both fail, so success needs a good status and a
        // decodable image.
        QTest::newRow("image") << 200 << pngBytes() << true;
        QTest::newRow("not found") << 404 << QByteArray("missing") << false;
        QTest::newRow("not an image") << 200 << QByteArray("<html>") << false;
    }

    void purposePictureFollowsTheCatalog()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, loaded);
        // Every row claims image/png, so for the HTML body only the decoding decides the failure.
        OneAnswerServer server(httpResponse(status, body, "image/png"));
        QVERIFY(server.isListening());
        StoreFixture fixture;
        // The catalog address already has a query, so the version 7 is appended with "&".
        fixture.appInfo->resources.insert(QStringLiteral("DefaultTrevalinCopy.json"),
            catalogWithPurpose(QStringLiteral("remoteImage"),
                server.base() + QStringLiteral("/purpose.png?theme=light"), 7));
        auto store = fixture.start();
        TrevalinOnboardingView view(store.get());
        OnboardingPicture *picture = view.purposePicture();
        QCOMPARE(picture->requestedURL().toString(),
            server.base() + QStringLiteral("/purpose.png?theme=light&onboardingVersion=7"));
        // While it loads, the grid symbol stands in.
        QCOMPARE(picture->shownSymbol(), QStringLiteral("square.grid.2x2.fill"));

        QSignalSpy finished(picture, &OnboardingPicture::loadFinished);
        // Waits up to five seconds for the single loadFinished signal; its first argument tells
        // whether an image was loaded.
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toBool(), loaded);
        QCOMPARE(picture->showsImage(), loaded);
        // After a failure the picture keeps the grid symbol it showed while loading; after success
        // it shows no symbol.
        QCOMPARE(picture->shownSymbol(), loaded ? QString() : QStringLiteral("square.grid.2x2.fill"));
        // Exactly one request reached the server, with the version in its query.
        QCOMPARE(server.requestLines.size(), 1);
        QCOMPARE(server.requestLines.first(),
            QByteArray("GET /purpose.png?theme=light&onboardingVersion=7 HTTP/1.1"));
    }

    void purposePictureSymbols_data()
    {
        QTest::addColumn<QByteArray>("catalog"); // empty: none shipped
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("refusesAddress"); // an address was given, and refused unloaded
        // With no catalog the built-in graphic is the 3x3 grid symbol, a different one from the
        // 2x2 symbol shown while an image loads or after a refusal.
        QTest::newRow("built-in") << QByteArray() << QStringLiteral("square.grid.3x3.fill") << false;
        QTest::newRow("catalog symbol")
            << catalogWithPurpose(QStringLiteral("sfSymbol"), QStringLiteral("checkmark.square.fill"), 3)
            << QStringLiteral("checkmark.square.fill") << false;
        // A remote value that does not parse as a URL is shown as a symbol name.
        QTest::newRow("remote value that is no URL is a symbol")
            << catalogWithPurpose(QStringLiteral("remoteImage"), QStringLiteral("checkmark.square.fill"), 3)
            << QStringLiteral("checkmark.square.fill") << false;
        // Only web addresses are fetched.
        QTest::newRow("local file is not loaded")
            << catalogWithPurpose(QStringLiteral("remoteImage"), QStringLiteral("file:///etc/hostname"), 3)
            << QStringLiteral("square.grid.2x2.fill") << true;
    }

    void purposePictureSymbols()
    {
        QFETCH(QByteArray, catalog);
        QFETCH(QString, symbol);
        QFETCH(bool, refusesAddress);
        StoreFixture fixture;
        if (!catalog.isEmpty())
            fixture.appInfo->resources.insert(QStringLiteral("DefaultTrevalinCopy.json"), catalog);
        auto store = fixture.start();
        TrevalinOnboardingView view(store.get());
        QSignalSpy finished(view.purposePicture(), &OnboardingPicture::loadFinished);
        // A refused address reports a failed load from the event loop; a symbol starts none.
        if (refusesAddress) {
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(finished.first().first().toBool(), false);
        } else {
            // Delivers queued events, so a failure posted from the constructor would already be
            // counted; zero proves that no load started.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(finished.count(), 0);
        }
        QCOMPARE(view.purposePicture()->shownSymbol(), symbol);
        // None of these rows ever shows an image.
        QVERIFY(!view.purposePicture()->showsImage());
    }
};

// With the widgets module linked, QTEST_MAIN creates a QApplication, which the widget tests need.
QTEST_MAIN(TestOnboarding)
#include "tst_onboarding.moc"
