/*
 * Exercises the main window, settings and onboarding views for accessibility, along three paths.
 * The accessible tree is walked depth first, as a screen reader does, and checked for names,
 * roles, values, states and hints. Colours are read back from the window's backing store and
 * measured with the WCAG contrast ratio. The appearance is switched directly through Appearance,
 * and also through a fake settings portal served on a private dbus-daemon. Keyboard paths are
 * replayed with QTest key clicks on whichever widget holds focus. Each test builds its own
 * WindowFixture, and cleanup resets the palette to the platform's light one so a dark switch
 * cannot leak into the next test.
 */
#include "config/trevalinconfig.h"
#include "core/trevalinstore.h"
#include "platform/localfilesystem.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"
#include "support/ui/windowfixture.h"
#include "ui/app/trevalinmainwindow.h"
#include "ui/common/appearance.h"
#include "ui/common/daymarkbadge.h"
#include "ui/common/destructiveconfirmation.h"
#include "ui/matrix/daycell.h"
#include "ui/matrix/inlineaddprojectrow.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/trevalinview.h"
#include "ui/onboarding/onboardingbadgepair.h"
#include "ui/onboarding/onboardingmarkbutton.h"
#include "ui/onboarding/onboardingpicture.h"
#include "ui/onboarding/trevalinonboardingview.h"
#include "ui/settings/daymarklegenditem.h"
#include "ui/settings/trevalinsettingsview.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Alpha has progress and a note on the 13th; Beta has nothing.
TrevalinDocument alphaAndBeta(const WindowFixture &fixture)
{
    // Alpha gets one in-progress entry with a note, keyed by an ISO date string. Beta has no
    // entries, so all its cells show zero days.
    TrackedProject alpha { fixture.alpha, QStringLiteral("Alpha"), std::nullopt, {} };
    alpha.entries.insert(QStringLiteral("2026-12-13"),
        { { QStringLiteral("in-progress") }, QStringLiteral("Met the team") });
    // No categories; Alpha comes first and Beta second, giving matrix rows 0 and 1 and the indices
    // used with projects.at().
    return TrevalinDocument { {}, { alpha, { fixture.beta, QStringLiteral("Beta"), std::nullopt, {} } } };
}

// Every interface below `root`, depth first, the way a screen reader walks it.
QList<QAccessibleInterface *> accessibleTree(QAccessibleInterface *root)
{
    // A visited list and a stack of interfaces still to visit.
    QList<QAccessibleInterface *> found;
    QList<QAccessibleInterface *> pending { root };
    // The walk is capped at 20000 interfaces, so it ends even if child links never run out.
    while (!pending.isEmpty() && found.size() < 20000) {
        // takeLast makes pending a stack. Children are pushed from last to first, so child 0 is
        // popped next, which gives pre-order.
        QAccessibleInterface *current = pending.takeLast();
        // Null or invalid children are dropped rather than recorded, so callers may use every
        // returned entry.
        if (!current || !current->isValid())
            continue;
        found.append(current);
        for (int index = current->childCount() - 1; index >= 0; --index)
            pending.append(current->child(index));
    }
    return found;
}

QAccessibleInterface *findByName(const QList<QAccessibleInterface *> &tree, const QString &name)
{
    // Returns the first match in pre-order, so a name shared by several items yields the one the
    // walk reaches first; null when nothing matches.
    for (QAccessibleInterface *candidate : tree) {
        if (candidate->text(QAccessible::Name) == name)
            return candidate;
    }
    return nullptr;
}

// Whether `item` is reached from `ancestor` through parent().
bool descendsFrom(QAccessibleInterface *item, QAccessibleInterface *ancestor)
{
    // Matches by object and role rather than by interface pointer. An ancestor reached through
    // parent() therefore counts even if it is a different interface for the same object.
    for (QAccessibleInterface *current = item; current; current = current->parent()) {
        if (current->object() == ancestor->object() && current->role() == ancestor->role())
            return true;
    }
    return false;
}

// What the window shows on screen at a point of `widget`: the backing store,
// not a fresh rendering, so a widget that does not repaint is caught.
QColor screenPixel(QWidget *widget, QPoint at)
{
    // grabWindow takes window coordinates, so the point is first mapped from the widget to its
    // top-level window. A 1×1 grab reads just that pixel.
    QWidget *top = widget->window();
    const QPoint inWindow = widget->mapTo(top, at);
    return top->screen()
        ->grabWindow(top->winId(), inWindow.x(), inWindow.y(), 1, 1)
        .toImage()
        .pixelColor(0, 0);
}

// A point inside the fill of the badge drawn centred in `area`, clear of its
// digit and its rounded corners.
QPoint badgeFillPoint(const QRect &area)
{
    // Shifted left along the centre line so the digit drawn at the centre is not sampled.
    return area.center() - QPoint(14, 0);
}

QPushButton *buttonWithText(QWidget *parent, const QString &text)
{
    // Returns the first button whose text matches exactly, or null; callers check the result with
    // QVERIFY.
    const QList<QPushButton *> buttons = parent->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// WCAG contrast ratio of two opaque colours.
qreal contrast(const QColor &first, const QColor &second)
{
    // Relative luminance: each channel is linearised, then weighted with green counting most.
    auto luminance = [](const QColor &color) {
        auto channel = [](qreal value) {
            // Linearises an sRGB channel in 0..1. For example, 0.5 becomes ((0.5 + 0.055) /
            // 1.055)^2.4 ≈ 0.214.
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
            + 0.0722 * channel(color.blueF());
    };
    const qreal a = luminance(first) + 0.05;
    const qreal b = luminance(second) + 0.05;
    // Larger over smaller, so the ratio is at least 1 in either argument order. White on black
    // gives 1.05 / 0.05 = 21.
    return qMax(a, b) / qMin(a, b);
}

// Every widget of the window follows the application palette's appearance.
QStringList widgetsNotFollowing(QWidget *window, bool dark)
{
    QStringList stuck;
    // findChildren returns only descendants, so the window's own palette is not checked here.
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // Each widget's own resolved palette is tested, so a widget that set a palette of its own
        // and did not update it is listed by class and object name.
        if (isDarkAppearance(widget->palette()) != dark)
            stuck.append(QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ')
                + widget->objectName());
    }
    return stuck;
}

// Hands the next popup menu to `inspect` once it is open; gives up after a second.
void onNextMenu(std::function<void(QMenu *)> inspect)
{
    // Parentless and released with deleteLater once it stops, so it outlives this call. The tick
    // counter is shared through the lambda's copy of the pointer.
    auto *timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(10);
    // Installed before the key that opens the menu, so the poll runs from the event loop while the
    // menu is up.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ticks, inspect] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu && ++*ticks < 500) // up to five seconds on a slow (sanitizer) build
            return;
        timer->stop();
        timer->deleteLater();
        // If no popup appears within the limit, `inspect` is never called, and the caller's own
        // QTRY check on its result fails.
        if (menu)
            inspect(menu);
    });
    timer->start();
}

QStringList menuTitles(const QMenu *menu)
{
    QStringList titles;
    for (const QAction *action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    return titles;
}

// Chooses the item with `title` by keyboard alone.
void chooseByKeyboard(QMenu *menu, const QString &title)
{
    // At most one Down press per action, so the loop ends even if the title is never reached.
    for (int step = 0; step < menu->actions().size(); ++step) {
        if (menu->activeAction() && menu->activeAction()->text() == title)
            break;
        QTest::keyClick(menu, Qt::Key_Down);
    }
    // Return triggers whichever action is active, as it would for a keyboard user.
    QTest::keyClick(menu, Qt::Key_Return);
}

// A private message bus, so the portal tests neither reach nor disturb the desktop's.
class PrivateBus
{
public:
    // Starts a session bus from a config file written into a temporary folder. Any failure leaves
    // m_address empty, which isRunning reports and the tests turn into a skip.
    PrivateBus()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // With no executable on the path or no usable temporary folder, the constructor returns
        // with no address.
        if (program.isEmpty() || !m_folder.isValid())
            return;
        const QString configPath = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile config(configPath);
        if (!config.open(QIODevice::WriteOnly))
            return;
        // No service folders: a missing portal must stay missing, not be started.
        config.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:tmpdir=%1</listen><auth>EXTERNAL</auth>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                         .arg(m_folder.path())
                         .toUtf8());
        config.close();
        // --nofork keeps the daemon a child process that the destructor can terminate, and
        // --print-address=1 writes the bus address to standard output.
        m_daemon.start(program,
            { QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted(5000))
            return;
        // Waits until a whole line is buffered, each wait lasting up to five seconds; that first
        // line is the address.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) { }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

    ~PrivateBus()
    {
        // Every named connection is dropped before the daemon is stopped.
        for (const QString &name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

    Q_DISABLE_COPY_MOVE(PrivateBus)

    bool isRunning() const { return !m_address.isEmpty(); }

    // Each name is recorded for the destructor. connectToBus hands back an existing connection of
    // the same name, so each role needs its own name, like "application" and "portal".
    QDBusConnection connect(const QString &name)
    {
        m_connections.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    // Holds bus.conf and the daemon's socket; the daemon is stopped in the destructor body before
    // this member is destroyed.
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

} // namespace

// Stands in for xdg-desktop-portal's settings interface.
class FakeSettingsPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // The connection is kept for registering the object and for sending signals.
    explicit FakeSettingsPortal(QDBusConnection connection) : m_connection(std::move(connection)) { }

    // Registers this object at the portal path with all its slots exported, then claims the
    // portal's service name. Fails if either step fails, and the name is only claimed once the
    // object is in place.
    bool publish()
    {
        // For Read's return type; the application must not rely on this.
        qRegisterMetaType<QDBusVariant>();
        return m_connection.registerObject(QLatin1String(Appearance::portalPath), this,
                   QDBusConnection::ExportAllSlots)
            && m_connection.registerService(QLatin1String(Appearance::portalService));
    }

    // What Read answers; no value: the setting is unknown.
    std::optional<uint> colorScheme;
    // Counts Read calls, including those answered with an error, so tests can check that the
    // application asked exactly once.
    int reads = 0;

    // Sends SettingChanged with the namespace, the key and the value wrapped once in a variant.
    void announce(const QString &nameSpace, const QString &key, uint value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(Appearance::portalPath),
            QLatin1String(Appearance::portalInterface), QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(QVariant(value)));
        m_connection.send(signal);
    }

    // Stores the value before announcing it, so a client that reads after the signal gets the same
    // answer.
    void announceColorScheme(uint value)
    {
        colorScheme = value;
        announce(QLatin1String(Appearance::appearanceNamespace), QLatin1String(Appearance::colorSchemeKey),
            value);
    }

public Q_SLOTS:
    // Answers only the colour-scheme key in the appearance namespace, and only once colorScheme is
    // set. Anything else gets a NotFound error reply, which takes the place of the empty return
    // value.
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        ++reads;
        if (!colorScheme || nameSpace != QLatin1String(Appearance::appearanceNamespace)
            || key != QLatin1String(Appearance::colorSchemeKey)) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                QStringLiteral("no such setting"));
            return {};
        }
        // The real portal wraps the value in one variant more than the signal does.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(*colorScheme))));
    }

private:
    QDBusConnection m_connection;
};

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    // First, while nothing in this process has used D-Bus types yet.
    void portalSignalReachesAFreshApplication();

    void mainWindowTreeExposesNamesValuesAndHints_data();
    void mainWindowTreeExposesNamesValuesAndHints();
    void addFieldIsNamedWhenOpen();
    void noNamelessControls_data();
    void noNamelessControls();
    void onboardingTreeHidesDecoration();

    void paletteSwitchRepaintsBadges_data();
    void paletteSwitchRepaintsBadges();
    void focusRingStandsOut_data();
    void focusRingStandsOut();
    void noteMarkerOnlyOnNotedCells();
    void onboardingPictureAndFieldsStandOut_data();
    void onboardingPictureAndFieldsStandOut();
    void paletteSwitchReachesEveryWidget();
    void paletteSwitchRecoloursCategoryCircles();

    void colorSchemeFromPortalValue_data();
    void colorSchemeFromPortalValue();
    void darkPreferenceOverridesOnlyALightPalette();
    void darkPaletteIsLegible_data();
    void darkPaletteIsLegible();
    void portalSwitchesAppearanceLive();
    void missingPortalChangesNothing_data();
    void missingPortalChangesNothing();

    void keyboardReachesEveryCommand();
    void keyboardOpensContextMenus();
    void keyboardCompletesOnboarding();
};

// Test mode points QStandardPaths away from the user's real folders. The suite also requires the
// palette to start light, because tests compare against light colours first.
void TestAccessibility::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(!isDarkAppearance(QApplication::palette()));
}

void TestAccessibility::cleanup()
{
    // Every test starts from the platform's own light palette.
    QApplication::setPalette(QPalette());
    QVERIFY(!isDarkAppearance(QApplication::palette()));
}

// Runs before any other test has touched D-Bus types, so it covers the subscription made right
// after start-up.
void TestAccessibility::portalSignalReachesAFreshApplication()
{
    // Skipped when dbus-daemon cannot be found or started.
    PrivateBus bus;
    if (!bus.isRunning())
        QSKIP("dbus-daemon is not installed");
    // The application subscribes before anything has registered the types of
    // the signal's arguments, as it does right after starting.
    Appearance appearance;
    // followDesktop must report listening even though no portal owns the name yet.
    appearance.followDesktop(bus.connect(QStringLiteral("application")));
    QVERIFY(appearance.isListening());
    FakeSettingsPortal portal(bus.connect(QStringLiteral("portal")));
    QVERIFY(portal.publish());
    // The portal appears after the subscription; repeat until its new owner is known.
    for (int attempt = 0; attempt < 50 && !isDarkAppearance(QApplication::palette()); ++attempt) {
        portal.announceColorScheme(1);
        QTest::qWait(50); // dbus-daemon learns the portal's name in its own time; a retry, not a check
    }
    QVERIFY(isDarkAppearance(QApplication::palette()));
    QCOMPARE(appearance.desktopColorScheme(), Appearance::ColorScheme::preferDark);
}

void TestAccessibility::mainWindowTreeExposesNamesValuesAndHints_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("description");
    // Day cells are named with the locale's long date format, so the expected names follow the
    // machine's locale.
    const QString locale13 = QLocale().toString(QDate(2026, 12, 13), QLocale::LongFormat);
    const QString locale14 = QLocale().toString(QDate(2026, 12, 14), QLocale::LongFormat);
    // The value starts with 1 for progress and 0 for a zero day; the test ties that digit to the
    // checked state.
    QTest::newRow("day cell with progress and note")
        << QStringLiteral("Alpha, ") + locale13 << int(QAccessible::Cell)
        << QStringLiteral("1, Made progress, has note")
        << QStringLiteral("Made progress. Note: Met the team");
    QTest::newRow("day cell, zero day")
        << QStringLiteral("Beta, ") + locale14 << int(QAccessible::Cell) << QStringLiteral("0, Zero day")
        << QStringLiteral("Zero day");
    // A null value or description means that column is not checked; an empty string would be
    // compared.
    QTest::newRow("project cell")
        << QStringLiteral("Alpha") << int(QAccessible::RowHeader) << QString()
        << QStringLiteral("Streak is 1 day hot");
    QTest::newRow("matrix")
        << QStringLiteral("Projects by day") << int(QAccessible::Table) << QString() << QString();
    // This name expects the fixture's today to be the 14th.
    QTest::newRow("today's header cell")
        << QStringLiteral("M 14 TODAY") << int(QAccessible::ColumnHeader) << QString() << QString();
    QTest::newRow("project column header")
        << QStringLiteral("PROJECT") << int(QAccessible::ColumnHeader) << QString() << QString();
    QTest::newRow("gear button")
        << QStringLiteral("Trevalin Settings") << int(QAccessible::Button) << QString() << QString();
    QTest::newRow("note field")
        << QStringLiteral("Selected cell note") << int(QAccessible::EditableText)
        << QStringLiteral("Met the team") << QString();
    QTest::newRow("add project button")
        << QStringLiteral("Add project") << int(QAccessible::Button) << QString() << QString();
}

void TestAccessibility::mainWindowTreeExposesNamesValuesAndHints()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, value);
    QFETCH(QString, description);

    WindowFixture fixture;
    fixture.open(alphaAndBeta(fixture));
    // The note editor shows the note of the selected cell.
    fixture.window->view()->setFocusedCell(fixture.cell(fixture.alpha, 13));
    // Lets the focused-cell change reach the note editor before the tree is read.
    settle();

    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(fixture.window.get());
    QVERIFY(root);
    QCOMPARE(root->role(), QAccessible::Window);
    const QList<QAccessibleInterface *> tree = accessibleTree(root);
    QAccessibleInterface *item = findByName(tree, name);
    QVERIFY2(item, qPrintable(name));
    QCOMPARE(int(item->role()), role);
    // Null, not empty, skips the value check.
    if (!value.isNull()) {
        QString actual = item->text(QAccessible::Value);
        // An editable field may expose its content only through the text interface, so the whole
        // text from 0 to characterCount is read instead.
        if (actual.isEmpty() && item->textInterface())
            actual = item->textInterface()->text(0, item->textInterface()->characterCount());
        QCOMPARE(actual, value);
    }
    if (!description.isNull())
        QCOMPARE(item->text(QAccessible::Description), description);
    // A day cell's mark is its checked state; the hint moved to Help.
    if (item->role() == QAccessible::Cell) {
        // For example, "1, Made progress, has note" expects the cell checked, and "0, Zero day"
        // expects it unchecked.
        QCOMPARE(bool(item->state().checked), value.startsWith(QLatin1Char('1')));
        QCOMPARE(item->text(QAccessible::Help),
            QStringLiteral("Switches between zero day and made progress."));
    }
    // The row header's one action renames its project.
    if (item->role() == QAccessible::RowHeader) {
        QVERIFY(item->actionInterface());
        QCOMPARE(item->actionInterface()->actionNames(), QStringList { QStringLiteral("Rename Project") });
        QCOMPARE(item->text(QAccessible::Help), QStringLiteral("Rename project Alpha"));
        // Triggering the action must start an inline rename of Alpha; it is then cancelled so no
        // editor is left open.
        item->actionInterface()->doAction(QStringLiteral("Rename Project"));
        QCOMPARE(fixture.window->view()->rowsView()->renamingProject(), std::optional<QUuid>(fixture.alpha));
        fixture.window->view()->rowsView()->cancelRename();
    }
    // The gear takes focus from the keyboard like any button.
    if (name == u"Trevalin Settings") {
        QVERIFY(item->state().focusable);
        QVERIFY(fixture.window->settingsButton()->focusPolicy() & Qt::TabFocus);
    }
    // Reached from the window, and it leads back there.
    QVERIFY(descendsFrom(item, root));
    // The item must also be visible with a non-empty rectangle, so a screen reader can point at
    // it.
    QVERIFY(!item->state().invisible);
    QVERIFY(!item->rect().isEmpty());
}

void TestAccessibility::addFieldIsNamedWhenOpen()
{
    WindowFixture fixture;
    fixture.open(alphaAndBeta(fixture));
    InlineAddProjectRow *addRow = fixture.window->view()->addRow();
    addRow->expand();
    settle();
    // Typing both confirms the field has focus and gives it a value to expose.
    QTest::keyClicks(addRow->nameField(), QStringLiteral("Gam"));

    const QList<QAccessibleInterface *> tree
        = accessibleTree(QAccessible::queryAccessibleInterface(fixture.window.get()));
    QAccessibleInterface *field = nullptr;
    // Matched by object rather than by name, since the name is what is being tested; the last
    // match wins.
    for (QAccessibleInterface *candidate : tree) {
        if (candidate->object() == addRow->nameField())
            field = candidate;
    }
    QVERIFY(field);
    QCOMPARE(field->role(), QAccessible::EditableText);
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Add project"));
    QCOMPARE(field->text(QAccessible::Value), QStringLiteral("Gam"));
    QVERIFY(field->state().focused);
}

void TestAccessibility::noNamelessControls_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << QStringLiteral("main");
    QTest::newRow("settings window") << QStringLiteral("settings");
}

void TestAccessibility::noNamelessControls()
{
    QFETCH(QString, window);
    WindowFixture fixture;
    fixture.open(alphaAndBeta(fixture));
    QWidget *top = fixture.window.get();
    // For the settings row, the checks run on the settings window, which is opened from the main
    // window.
    if (window == QLatin1String("settings")) {
        fixture.window->openSettings();
        top = fixture.window->settingsView();
        QVERIFY(QTest::qWaitForWindowExposed(top));
    }
    settle();

    // Whatever a user can operate must say what it is, on every tab.
    QTabWidget *tabs = top->findChild<QTabWidget *>();
    // Without a tab widget, the loop runs once on the window as it is.
    const int pages = tabs ? tabs->count() : 1;
    for (int page = 0; page < pages; ++page) {
        if (tabs) {
            // Only the current page is shown, so each page is selected and settled before its tree
            // is read.
            tabs->setCurrentIndex(page);
            settle();
        }
        const QList<QAccessibleInterface *> tree = accessibleTree(QAccessible::queryAccessibleInterface(top));
        QStringList nameless;
        for (QAccessibleInterface *item : tree) {
            const QAccessible::State state = item->state();
            // Containers are announced through their children.
            if (state.invisible || state.offscreen || item->childCount() > 0)
                continue;
            // Only these operable roles need a name; every other role is skipped.
            switch (item->role()) {
            case QAccessible::Button:
            case QAccessible::CheckBox:
            case QAccessible::RadioButton:
            case QAccessible::ComboBox:
            case QAccessible::SpinBox:
            case QAccessible::EditableText:
            case QAccessible::Cell:
            case QAccessible::ColumnHeader:
            case QAccessible::PageTab:
            case QAccessible::MenuItem:
                break;
            default:
                continue;
            }
            if (item->text(QAccessible::Name).trimmed().isEmpty()) {
                QObject *object = item->object();
                // Reports the class and object name, or the role number when the interface has no
                // object behind it.
                nameless.append(object
                        ? QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ')
                            + object->objectName()
                        : QStringLiteral("item of role %1").arg(int(item->role())));
            }
        }
        // Fails per page, so the message says which tab holds the nameless controls.
        QVERIFY2(nameless.isEmpty(),
            qPrintable(QStringLiteral("page %1: ").arg(page) + nameless.join(QStringLiteral(", "))));
    }
}

void TestAccessibility::onboardingTreeHidesDecoration()
{
    WindowFixture fixture;
    // Onboarding runs on a store built from nullopt document and configuration, rather than
    // through fixture.open.
    fixture.store = std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, fixture.environment());
    TrevalinOnboardingView view(fixture.store.get());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Page 2 carries the decorative pair of badges, page 3 the mark buttons.
    QPushButton *forward = nullptr;
    // Keeps the button labelled Continue; each click moves one page forward.
    for (QPushButton *button : view.findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Continue"))
            forward = button;
    }
    QVERIFY(forward);
    forward->click();
    settle();
    QAccessibleInterface *pair
        = QAccessible::queryAccessibleInterface(view.findChild<OnboardingBadgePair *>());
    QVERIFY(pair);
    // Decoration must be hidden from assistive tools: its state is invisible and it has no name.
    QVERIFY(pair->state().invisible);
    QVERIFY(pair->text(QAccessible::Name).isEmpty());

    forward->click();
    settle();
    const QList<QAccessibleInterface *> tree = accessibleTree(QAccessible::queryAccessibleInterface(&view));
    // Mark buttons are named by project and relative day. They act as buttons whose value uses the
    // same digit-first form as matrix cells.
    QAccessibleInterface *today = findByName(tree, QStringLiteral("Project 1, Today"));
    QVERIFY(today);
    QCOMPARE(today->role(), QAccessible::Button);
    QCOMPARE(today->text(QAccessible::Value), QStringLiteral("0, Zero day"));
    QCOMPARE(today->text(QAccessible::Description),
        QStringLiteral("Switches between zero day and made progress."));
    QVERIFY(findByName(tree, QStringLiteral("Project 2, 2 days ago")));
}

void TestAccessibility::paletteSwitchRepaintsBadges_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<int>("mark");
    // Each row picks the surface whose badge is sampled and the mark whose fill is expected there.
    QTest::newRow("matrix, progress") << QStringLiteral("matrix") << int(DayMark::progress);
    QTest::newRow("matrix, zero") << QStringLiteral("matrix") << int(DayMark::zero);
    QTest::newRow("onboarding day button") << QStringLiteral("onboarding") << int(DayMark::zero);
    QTest::newRow("onboarding picture") << QStringLiteral("picture") << int(DayMark::zero);
    QTest::newRow("settings legend") << QStringLiteral("legend") << int(DayMark::progress);
}

void TestAccessibility::paletteSwitchRepaintsBadges()
{
    QFETCH(QString, surface);
    QFETCH(int, mark);
    const DayMark dayMark = DayMark(mark);

    WindowFixture fixture;
    // Owns the settings or onboarding window for those rows; the matrix rows use the fixture's
    // window.
    std::unique_ptr<QWidget> window;
    QWidget *painted = nullptr;
    QPoint at;
    if (surface == QLatin1String("matrix")) {
        fixture.open(alphaAndBeta(fixture));
        painted = fixture.rows();
        // Alpha: progress on the 13th (column 6), nothing on the 14th.
        at = badgeFillPoint(fixture.rows()->cellRect(0, dayMark == DayMark::progress ? 6 : 7));
    } else if (surface == QLatin1String("legend")) {
        fixture.store
            = std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, fixture.environment());
        window = std::make_unique<TrevalinSettingsView>(fixture.store.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (DayMarkLegendItem *item : window->findChildren<DayMarkLegendItem *>()) {
            if (item->mark() == dayMark)
                painted = item;
        }
        QVERIFY(painted);
        // The badge is sampled as if it sits at x 0 of the legend item, centred vertically, so the
        // rectangle is rebuilt from badgeSize.
        at = badgeFillPoint(QRect(0, (painted->height() - DayMarkBadge::badgeSize) / 2,
            DayMarkBadge::badgeSize, DayMarkBadge::badgeSize));
    } else {
        fixture.store
            = std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, fixture.environment());
        window = std::make_unique<TrevalinOnboardingView>(fixture.store.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QPushButton *forward = buttonWithText(window.get(), QStringLiteral("Continue"));
        QVERIFY(forward);
        forward->click();
        // One Continue reaches the page with the badge pair; the day-button row needs one click
        // more.
        if (surface == QLatin1String("picture")) {
            painted = window->findChild<OnboardingBadgePair *>();
            QVERIFY(painted);
            // The zero badge is the left one.
            at = badgeFillPoint(QRect(0, (painted->height() - DayMarkBadge::badgeSize) / 2,
                DayMarkBadge::badgeSize, DayMarkBadge::badgeSize));
        } else {
            forward->click();
            painted = window->findChild<OnboardingMarkButton *>();
            QVERIFY(painted);
            at = badgeFillPoint(painted->rect());
        }
        settle();
    }
    QVERIFY(painted->isVisible());

    // Retries until the backing store shows the light fill, since the first paint may still be
    // pending.
    QTRY_COMPARE(screenPixel(painted, at), DayMarkBadge::fillColor(dayMark, false));
    // A local Appearance drives the switch directly, with no bus involved.
    Appearance appearance;
    appearance.applyColorScheme(Appearance::ColorScheme::preferDark);
    // The widget's palette must resolve dark before its pixel is expected to change.
    QTRY_VERIFY(isDarkAppearance(painted->palette()));
    QTRY_COMPARE(screenPixel(painted, at), DayMarkBadge::fillColor(dayMark, true));
    // Switching back must repaint the same spot with the light fill again.
    appearance.applyColorScheme(Appearance::ColorScheme::preferLight);
    QTRY_COMPARE(screenPixel(painted, at), DayMarkBadge::fillColor(dayMark, false));
}

void TestAccessibility::focusRingStandsOut_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("mark");
    QTest::newRow("light, progress") << false << int(DayMark::progress);
    QTest::newRow("light, zero") << false << int(DayMark::zero);
    QTest::newRow("dark, progress") << true << int(DayMark::progress);
    QTest::newRow("dark, zero") << true << int(DayMark::zero);
}

// The ring around the focused cell's badge, measured on screen: at least 3:1
// against the badge inside it and the background outside it.
void TestAccessibility::focusRingStandsOut()
{
    QFETCH(bool, dark);
    QFETCH(int, mark);

    WindowFixture fixture;
    fixture.open(alphaAndBeta(fixture));
    Appearance appearance;
    if (dark) {
        appearance.applyColorScheme(Appearance::ColorScheme::preferDark);
        // Waits until the rows view has taken the dark palette before measuring.
        QTRY_VERIFY(isDarkAppearance(fixture.rows()->palette()));
    }
    // Alpha: progress on the 13th (column 6), nothing on the 14th (column 7).
    const int dayOfMonth = DayMark(mark) == DayMark::progress ? 13 : 14;
    // Column is day minus 7, so the 13th is column 6 and the 14th is column 7, matching
    // alphaAndBeta.
    const QRect cell = fixture.rows()->cellRect(0, dayOfMonth - 7);
    // The badge is centred in the cell; the ring runs round it, 2 px wide.
    const int badgeTop = cell.top() + (cell.height() - DayMarkBadge::badgeSize) / 2;
    // One pixel above the badge's top edge, at the cell's horizontal centre, falls on the 2 px
    // ring.
    const QPoint onRing(cell.left() + cell.width() / 2, badgeTop - 1);
    // The same column at the cell's top edge lies outside the ring, so it serves as the background
    // sample.
    const QPoint outside(onRing.x(), cell.top());
    const QPoint inside = badgeFillPoint(cell);

    // The window opens with the ring on today's first cell: measure without it first.
    fixture.window->view()->clearFocusedCell();
    // With no focused cell, the ring position must match the background, which also shows that
    // both points sample the same surface.
    QTRY_COMPARE(screenPixel(fixture.rows(), onRing), screenPixel(fixture.rows(), outside));
    const QColor unfocused = screenPixel(fixture.rows(), onRing);

    fixture.rows()->setFocus();
    fixture.window->view()->setFocusedCell(fixture.cell(fixture.alpha, dayOfMonth));
    // Waits for the ring to appear before ring, background and badge are sampled.
    QTRY_VERIFY(screenPixel(fixture.rows(), onRing) != unfocused);
    const QColor ring = screenPixel(fixture.rows(), onRing);
    const QColor background = screenPixel(fixture.rows(), outside);
    const QColor badge = screenPixel(fixture.rows(), inside);
    // Confirms the inside point really hit the badge fill, so the contrast below is measured
    // against it.
    QCOMPARE(badge, DayMarkBadge::fillColor(DayMark(mark), dark));
    QVERIFY2(contrast(ring, background) >= 3.0,
        qPrintable(QStringLiteral("ring %1 on background %2: %3:1")
                       .arg(ring.name(), background.name())
                       .arg(contrast(ring, background), 0, 'f', 2)));
    QVERIFY2(contrast(ring, badge) >= 3.0,
        qPrintable(QStringLiteral("ring %1 on badge %2: %3:1")
                       .arg(ring.name(), badge.name())
                       .arg(contrast(ring, badge), 0, 'f', 2)));

    // Only the focused cell has it.
    const QRect neighbour = fixture.rows()->cellRect(1, dayOfMonth - 7);
    // In row 1, Beta, at the same offset above its badge, the ring position must equal its own
    // background.
    QCOMPARE(screenPixel(fixture.rows(), QPoint(onRing.x(), neighbour.top() + (onRing.y() - cell.top()))),
        screenPixel(fixture.rows(), QPoint(outside.x(), neighbour.top())));
}

void TestAccessibility::onboardingPictureAndFieldsStandOut_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Measured on screen: the first page's picture and the name fields' outlines
// (unfocused and focused) stand out at least 3:1 against what is around them.
void TestAccessibility::onboardingPictureAndFieldsStandOut()
{
    QFETCH(bool, dark);
    WindowFixture fixture;
    fixture.store = std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, fixture.environment());
    Appearance appearance;
    if (dark)
        appearance.applyColorScheme(Appearance::ColorScheme::preferDark);
    // Applies light on every way out of the test, including an early return from a failed check.
    const auto light = qScopeGuard([&appearance] {
        appearance.applyColorScheme(Appearance::ColorScheme::preferLight);
    });
    TrevalinOnboardingView view(fixture.store.get());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(isDarkAppearance(view.palette()), dark);
    settle();
    // Builds messages of the form "picture: #rrggbb on #rrggbb, 4.50:1" for failures and for qInfo
    // output.
    auto report = [](const char *what, const QColor &first, const QColor &second) {
        return QStringLiteral("%1: %2 on %3, %4:1")
            .arg(QLatin1String(what), first.name(), second.name())
            .arg(contrast(first, second), 0, 'f', 2);
    };

    // The picture: its strongest pixel against the sheet behind it in the box's corner.
    auto *picture = view.findChild<OnboardingPicture *>();
    QVERIFY(picture && picture->isVisible());
    const QPoint origin = picture->mapTo(&view, QPoint(0, 0));
    // Grabs the picture's whole area in one call, using window coordinates.
    const QImage shown
        = view.screen()
              ->grabWindow(view.winId(), origin.x(), origin.y(), picture->width(), picture->height())
              .toImage();
    // Pixel (1, 1), just inside the box's corner, is taken as the sheet colour behind the picture.
    const QColor sheet = shown.pixelColor(1, 1);
    // Starts at the sheet, with contrast 1, and keeps whichever pixel contrasts most with it.
    QColor strongest = sheet;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            if (contrast(pixel, sheet) > contrast(strongest, sheet))
                strongest = pixel;
        }
    }
    QVERIFY2(contrast(strongest, sheet) >= 3.0, qPrintable(report("picture", strongest, sheet)));
    qInfo("%s", qPrintable(report("picture", strongest, sheet)));

    // The name fields on the setup card: the outline against the card
    // outside it and the field inside it.
    QPushButton *forward = buttonWithText(&view, QStringLiteral("Continue"));
    QVERIFY(forward);
    forward->click();
    // Two Continue clicks reach the setup page, where the name fields are.
    forward->click();
    settle();
    auto *field = view.findChild<QLineEdit *>(QStringLiteral("projectName1"));
    QVERIFY(field && field->isVisible());
    const int middle = field->height() / 2;
    // Three pixels left of the field is the card, x 0 is the outline, and five pixels in from the
    // right edge is the field's inside, clear of the outline.
    const QColor card = screenPixel(field, QPoint(-3, middle));
    const QColor inside = screenPixel(field, QPoint(field->width() - 5, middle));
    const QColor outline = screenPixel(field, QPoint(0, middle));
    QVERIFY2(contrast(outline, card) >= 3.0, qPrintable(report("outline on card", outline, card)));
    QVERIFY2(contrast(outline, inside) >= 3.0, qPrintable(report("outline on field", outline, inside)));
    qInfo("%s", qPrintable(report("outline on card", outline, card)));

    field->setFocus();
    // Focus recolours the outline. The pixel one in from the left must differ from the inside
    // before it is measured.
    QTRY_VERIFY(screenPixel(field, QPoint(1, middle)) != inside);
    const QColor focused = screenPixel(field, QPoint(1, middle));
    QVERIFY2(contrast(focused, card) >= 3.0, qPrintable(report("focused outline on card", focused, card)));
    QVERIFY2(contrast(focused, inside) >= 3.0,
        qPrintable(report("focused outline on field", focused, inside)));
    qInfo("%s", qPrintable(report("focused outline on card", focused, card)));
}

// A dot in the top-right corner of the badge of a day with a note.
void TestAccessibility::noteMarkerOnlyOnNotedCells()
{
    WindowFixture fixture;
    fixture.open(alphaAndBeta(fixture));
    // Samples 7 px in from the badge's top-right corner, where the note dot is drawn.
    auto cornerOf = [&](int row, int column) {
        const QRect cell = fixture.rows()->cellRect(row, column);
        const int badgeLeft = cell.left() + (cell.width() - DayMarkBadge::badgeSize) / 2;
        const int badgeTop = cell.top() + (cell.height() - DayMarkBadge::badgeSize) / 2;
        return screenPixel(fixture.rows(), QPoint(badgeLeft + DayMarkBadge::badgeSize - 7, badgeTop + 7));
    };
    // Alpha's 13th has progress and a note; Beta's 13th has neither.
    QTRY_COMPARE(cornerOf(0, 6), DayMarkBadge::textColor(DayMark::progress, false));
    // Beta's 13th and Alpha's 14th both show their zero fill at that spot, so the dot appears only
    // on the cell with a note.
    QCOMPARE(cornerOf(1, 6), DayMarkBadge::fillColor(DayMark::zero, false));
    QCOMPARE(cornerOf(0, 7), DayMarkBadge::fillColor(DayMark::zero, false));

    // The marker follows the note.
    fixture.store->setNote(fixture.alpha, day(13), QString());
    // Clearing the note through the store must repaint the corner with the plain progress fill.
    QTRY_COMPARE(cornerOf(0, 6), DayMarkBadge::fillColor(DayMark::progress, false));
}

void TestAccessibility::paletteSwitchReachesEveryWidget()
{
    WindowFixture fixture;
    fixture.open(alphaAndBeta(fixture));
    // The add field and the rename field set palettes of their own.
    fixture.window->view()->addRow()->expand();
    // Opens a rename editor on row 1, so its field is among the widgets checked.
    fixture.rows()->beginRename(1);
    fixture.window->openSettings();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window->settingsView()));
    TrevalinOnboardingView onboarding(fixture.store.get());
    onboarding.show();
    QVERIFY(QTest::qWaitForWindowExposed(&onboarding));
    // The onboarding view shares the fixture's store and is checked as a third top-level window.
    const QList<QWidget *> windows { fixture.window.get(), fixture.window->settingsView(), &onboarding };

    Appearance appearance;
    // Dark, light, dark: a widget that follows only the first switch, or does not come back, is
    // caught.
    for (const bool dark : { true, false, true }) {
        appearance.applyColorScheme(
            dark ? Appearance::ColorScheme::preferDark : Appearance::ColorScheme::preferLight);
        settle();
        for (QWidget *window : windows) {
            const QStringList stuck = widgetsNotFollowing(window, dark);
            QVERIFY2(stuck.isEmpty(), qPrintable(stuck.join(QStringLiteral(", "))));
        }
    }

    // The plate of a project without category: the grey of the light or
    // the dark appearance, as painted on screen.
    MatrixRowsView *rows = fixture.rows();
    // Inside the plate (padded 5 in its slot), left of the name (padded 10 more).
    const QPoint plate = rows->cellRect(0, -1).topLeft() + QPoint(9, 23);
    // The loop ended on dark, so the plate starts in its dark grey; column -1 of cellRect gives
    // the project's slot.
    QTRY_COMPARE(screenPixel(rows, plate), QColor(0x2C, 0x2C, 0x2E));
    // noPreference on the light platform palette must fall back to the light grey.
    appearance.applyColorScheme(Appearance::ColorScheme::noPreference);
    QTRY_COMPARE(screenPixel(rows, plate), QColor(0xF2, 0xF2, 0xF7));
}

void TestAccessibility::paletteSwitchRecoloursCategoryCircles()
{
    // The list draws its colour circles as icons: pixmaps made for one appearance.
    WindowFixture fixture;
    // A configuration with onboarding completed and one category with a hex colour; the document
    // below carries the same categories.
    TrevalinConfig config = defaultConfiguration(fixture.root.path() + QStringLiteral("/app/Trevalin.md"));
    config.onboardingCompleted = true;
    config.categories = { { QUuid::createUuid(), QStringLiteral("Errands"), { QStringLiteral("#FF9500") } } };
    TrevalinDocument document;
    document.categories = config.categories;
    fixture.store = std::make_unique<TrevalinStore>(document, config, true, fixture.environment());
    TrevalinSettingsView settings(fixture.store.get());
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    auto *list = settings.findChild<QListWidget *>(QStringLiteral("categoryList"));
    QVERIFY(list);
    QCOMPARE(list->count(), 1);

    // Scans the first list row on screen for any pixel within 2 of each channel of the expected
    // colour, which allows for small rounding in the drawn icon.
    auto showsColor = [&](const QColor &expected) {
        const QRect row = list->visualItemRect(list->item(0));
        QWidget *viewport = list->viewport();
        const QPoint origin = viewport->mapTo(&settings, row.topLeft());
        const QImage image
            = settings.screen()
                  ->grabWindow(settings.winId(), origin.x(), origin.y(), row.width(), row.height())
                  .toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (qAbs(pixel.red() - expected.red()) <= 2 && qAbs(pixel.green() - expected.green()) <= 2
                    && qAbs(pixel.blue() - expected.blue()) <= 2)
                    return true;
            }
        }
        return false;
    };
    // The colour the circle must show in each appearance; each appearance must show its own colour
    // and not the other one.
    const QColor light(0xE8, 0x78, 0x00);
    const QColor dark(0xFF, 0xB3, 0x40);
    QTRY_VERIFY(showsColor(light));
    // Checked without retry, because the light colour already showed in this paint.
    QVERIFY(!showsColor(dark));
    Appearance appearance;
    appearance.applyColorScheme(Appearance::ColorScheme::preferDark);
    QTRY_VERIFY(showsColor(dark));
    QVERIFY(!showsColor(light));
    appearance.applyColorScheme(Appearance::ColorScheme::preferLight);
    QTRY_VERIFY(showsColor(light));
}

void TestAccessibility::colorSchemeFromPortalValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");
    using Scheme = Appearance::ColorScheme;
    // Portal values 0, 1 and 2 map to no preference, dark and light. Any other number, type or an
    // empty variant falls back to noPreference.
    QTest::newRow("no preference") << QVariant(uint(0)) << int(Scheme::noPreference);
    QTest::newRow("dark") << QVariant(uint(1)) << int(Scheme::preferDark);
    QTest::newRow("light") << QVariant(uint(2)) << int(Scheme::preferLight);
    QTest::newRow("unknown number") << QVariant(uint(3)) << int(Scheme::noPreference);
    QTest::newRow("negative") << QVariant(-1) << int(Scheme::noPreference);
    QTest::newRow("text") << QVariant(QStringLiteral("dark")) << int(Scheme::noPreference);
    QTest::newRow("empty") << QVariant() << int(Scheme::noPreference);
    // The doubly wrapped variant that the fake Read sends must unwrap to the same result as a bare
    // 1.
    QTest::newRow("wrapped twice, as Read answers") << QVariant::fromValue(QDBusVariant(QVariant::fromValue(
        QDBusVariant(QVariant(uint(1)))))) << int(Scheme::preferDark);
}

void TestAccessibility::colorSchemeFromPortalValue()
{
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QCOMPARE(int(Appearance::colorSchemeFromVariant(value)), expected);
}

void TestAccessibility::darkPreferenceOverridesOnlyALightPalette()
{
    // The light palette set by cleanup, kept for comparison once the override is removed.
    const QPalette light = QApplication::palette();
    Appearance appearance;
    QSignalSpy changes(&appearance, &Appearance::desktopColorSchemeChanged);

    appearance.applyColorScheme(Appearance::ColorScheme::preferDark);
    QVERIFY(appearance.overridesPalette());
    QCOMPARE(appearance.desktopColorScheme(), Appearance::ColorScheme::preferDark);
    QVERIFY(isDarkAppearance(QApplication::palette()));
    QCOMPARE(QApplication::palette().color(QPalette::Base), Appearance::darkPalette().color(QPalette::Base));
    // Applying the same scheme a second time must not emit desktopColorSchemeChanged again.
    appearance.applyColorScheme(Appearance::ColorScheme::preferDark);
    QCOMPARE(changes.count(), 1);

    // Back to the platform theme's own palette, not a copy of it.
    appearance.applyColorScheme(Appearance::ColorScheme::noPreference);
    QVERIFY(!appearance.overridesPalette());
    QCOMPARE(QApplication::palette(), light);
    // AA_SetPalette is the attribute Qt sets while an application palette is installed explicitly;
    // it must be clear after the override is removed.
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_SetPalette));
    QCOMPARE(changes.count(), 2);

    // A desktop theme that is dark already keeps its own colours, and a
    // light preference never turns it light.
    QPalette themeDark = Appearance::darkPalette();
    // A recognisable window colour shows below whether the theme's own palette survives both
    // preferences.
    themeDark.setColor(QPalette::Window, QColor(0x10, 0x20, 0x30));
    QApplication::setPalette(themeDark);
    appearance.applyColorScheme(Appearance::ColorScheme::preferDark);
    // preferDark on a palette that is already dark installs no override.
    QVERIFY(!appearance.overridesPalette());
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    appearance.applyColorScheme(Appearance::ColorScheme::preferLight);
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
}

void TestAccessibility::darkPaletteIsLegible_data()
{
    QTest::addColumn<int>("group");
    QTest::newRow("active") << int(QPalette::Active);
    QTest::newRow("inactive") << int(QPalette::Inactive);
}

void TestAccessibility::darkPaletteIsLegible()
{
    QFETCH(int, group);
    const QPalette dark = Appearance::darkPalette();
    const auto colorGroup = QPalette::ColorGroup(group);
    QVERIFY(isDarkAppearance(dark));
    // Text pairs need 7:1, while highlight and link need 4.5:1, in both the active and the
    // inactive group.
    QVERIFY(contrast(dark.color(colorGroup, QPalette::Text), dark.color(colorGroup, QPalette::Base)) >= 7);
    QVERIFY(contrast(dark.color(colorGroup, QPalette::WindowText), dark.color(colorGroup, QPalette::Window))
        >= 7);
    QVERIFY(contrast(dark.color(colorGroup, QPalette::ButtonText), dark.color(colorGroup, QPalette::Button))
        >= 7);
    QVERIFY(contrast(dark.color(colorGroup, QPalette::HighlightedText),
                dark.color(colorGroup, QPalette::Highlight))
        >= 4.5);
    QVERIFY(contrast(dark.color(colorGroup, QPalette::Link), dark.color(colorGroup, QPalette::Base)) >= 4.5);
    QVERIFY(
        contrast(dark.color(colorGroup, QPalette::ToolTipText), dark.color(colorGroup, QPalette::ToolTipBase))
        >= 7);
    // Disabled text stays readable, yet set apart from enabled text.
    const QColor disabled = dark.color(QPalette::Disabled, QPalette::Text);
    QVERIFY(contrast(disabled, dark.color(QPalette::Disabled, QPalette::Base)) >= 3);
    // At least 2:1 against enabled text keeps disabled text distinguishable from it.
    QVERIFY(contrast(disabled, dark.color(colorGroup, QPalette::Text)) >= 2);
}

void TestAccessibility::portalSwitchesAppearanceLive()
{
    PrivateBus bus;
    if (!bus.isRunning())
        QSKIP("dbus-daemon is not installed");
    FakeSettingsPortal portal(bus.connect(QStringLiteral("portal")));
    QVERIFY(portal.publish());
    // Set without a signal, so only Read can reveal it, when the application first asks.
    portal.colorScheme = 1;

    WindowFixture fixture;
    fixture.open(alphaAndBeta(fixture));
    MatrixRowsView *rows = fixture.rows();
    const QPoint zeroBadge = badgeFillPoint(rows->cellRect(0, 7));
    // The window opens light, before anything has read the portal.
    QTRY_COMPARE(screenPixel(rows, zeroBadge), DayMarkBadge::fillColor(DayMark::zero, false));

    // The desktop is dark when the application starts.
    Appearance appearance;
    appearance.followDesktop(bus.connect(QStringLiteral("application")));
    QTRY_VERIFY(isDarkAppearance(QApplication::palette()));
    // followDesktop reads the setting exactly once at start.
    QCOMPARE(portal.reads, 1);
    QCOMPARE(appearance.desktopColorScheme(), Appearance::ColorScheme::preferDark);
    QTRY_COMPARE(screenPixel(rows, zeroBadge), DayMarkBadge::fillColor(DayMark::zero, true));

    // The user switches the desktop while the window is open, both ways.
    portal.announceColorScheme(2);
    QTRY_VERIFY(!isDarkAppearance(QApplication::palette()));
    QTRY_COMPARE(screenPixel(rows, zeroBadge), DayMarkBadge::fillColor(DayMark::zero, false));
    portal.announceColorScheme(1);
    QTRY_VERIFY(isDarkAppearance(QApplication::palette()));
    QTRY_COMPARE(screenPixel(rows, zeroBadge), DayMarkBadge::fillColor(DayMark::zero, true));

    // Other settings, and the same key in another namespace, change nothing.
    QSignalSpy changes(&appearance, &Appearance::desktopColorSchemeChanged);
    // A wrong namespace and then a wrong key must both be ignored, so only the third signal, value
    // 0, may emit a change.
    portal.announce(QStringLiteral("org.gnome.desktop.interface"), QLatin1String(Appearance::colorSchemeKey),
        2);
    portal.announce(QLatin1String(Appearance::appearanceNamespace), QStringLiteral("accent-color"), 2);
    portal.announceColorScheme(0);
    QTRY_COMPARE(changes.count(), 1);
    // The signal's first argument carries the new scheme.
    QCOMPARE(changes.constFirst().constFirst().value<Appearance::ColorScheme>(),
        Appearance::ColorScheme::noPreference);
    QVERIFY(!isDarkAppearance(QApplication::palette()));
}

void TestAccessibility::missingPortalChangesNothing_data()
{
    QTest::addColumn<bool>("portalRuns");
    QTest::newRow("no portal on the bus") << false;
    QTest::newRow("portal without the setting") << true;
}

void TestAccessibility::missingPortalChangesNothing()
{
    QFETCH(bool, portalRuns);
    PrivateBus bus;
    if (!bus.isRunning())
        QSKIP("dbus-daemon is not installed");
    // The portal object exists in both rows but is published only when portalRuns, so in the first
    // row no service answers.
    FakeSettingsPortal portal(bus.connect(QStringLiteral("portal")));
    if (portalRuns)
        QVERIFY(portal.publish());

    const QPalette before = QApplication::palette();
    Appearance appearance;
    QSignalSpy changes(&appearance, &Appearance::desktopColorSchemeChanged);
    appearance.followDesktop(bus.connect(QStringLiteral("application")));
    // With the portal up, Read is called exactly once and answered with NotFound, since
    // colorScheme was never set.
    if (portalRuns)
        QTRY_COMPARE(portal.reads, 1);
    // The answer, an error either way, has been handled once its watcher is gone.
    QTRY_VERIFY(appearance.findChildren<QDBusPendingCallWatcher *>().isEmpty());
    QCOMPARE(QApplication::palette(), before);
    QCOMPARE(appearance.desktopColorScheme(), Appearance::ColorScheme::noPreference);
    QCOMPARE(changes.count(), 0);

    // Without a bus at all nothing happens either.
    Appearance offline;
    // A connection name that was never connected gives an unconnected QDBusConnection, on which
    // followDesktop must not listen.
    offline.followDesktop(QDBusConnection(QStringLiteral("not connected")));
    QVERIFY(!offline.isListening());
    QCOMPARE(QApplication::palette(), before);
}

void TestAccessibility::keyboardReachesEveryCommand()
{
    WindowFixture fixture;
    fixture.open(alphaAndBeta(fixture));
    TrevalinMainWindow *window = fixture.window.get();
    MatrixRowsView *rows = fixture.rows();
    rows->setFocus(Qt::OtherFocusReason);
    // Down in the rows view must give a cell focus before the test moves focus to Beta's 14th.
    QTest::keyClick(rows, Qt::Key_Down);
    QVERIFY(fixture.window->view()->focusedCell());
    fixture.window->view()->setFocusedCell(fixture.cell(fixture.beta, 14));

    // F2 renames the project of the focused cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(rows->renamingProject(), std::optional<QUuid>(fixture.beta));
    // Rename moves keyboard focus into the field; Return commits the new name and hands focus back
    // to the rows view.
    QCOMPARE(QApplication::focusWidget(), rows->renameField());
    QTest::keyClicks(rows->renameField(), QStringLiteral("Gamma"));
    QTest::keyClick(rows->renameField(), Qt::Key_Return);
    QCOMPARE(fixture.store->document().projects.at(1).name, QStringLiteral("Gamma"));
    QCOMPARE(QApplication::focusWidget(), rows);

    // Ctrl+N opens the add row with the focus in its field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    InlineAddProjectRow *addRow = fixture.window->view()->addRow();
    QVERIFY(addRow->isExpanded());
    QCOMPARE(QApplication::focusWidget(), addRow->nameField());
    QTest::keyClicks(addRow->nameField(), QStringLiteral("Delta"));
    QTest::keyClick(addRow->nameField(), Qt::Key_Return);
    // Return adds the project at the end of the list and folds the row back up.
    QCOMPARE(fixture.store->document().projects.size(), 3);
    QCOMPARE(fixture.store->document().projects.at(2).name, QStringLiteral("Delta"));
    QVERIFY(!addRow->isExpanded());

    // Ctrl+, opens the settings; Ctrl+W and Escape close them again.
    for (const QKeyCombination close :
        { QKeyCombination(Qt::CTRL, Qt::Key_W), QKeyCombination(Qt::Key_Escape) }) {
        // The main window must be active for Ctrl+, to reach it. Each pass reopens the settings
        // and closes them with a different key.
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        TrevalinSettingsView *settings = window->settingsView();
        QVERIFY(settings);
        QTRY_VERIFY(settings->isVisible());
        QTRY_VERIFY(settings->isActiveWindow());
        // A keyboard user lands inside the window, and its tabs follow Ctrl+Tab.
        QVERIFY(settings->isAncestorOf(QApplication::focusWidget()));
        QTabWidget *tabs = settings->tabs();
        const int tab = tabs->currentIndex();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        // Ctrl+Tab advances one tab and wraps; with 3 tabs, index 2 goes to 0.
        QCOMPARE(tabs->currentIndex(), (tab + 1) % tabs->count());
        QTest::keyClick(QApplication::focusWidget(), close.key(), close.keyboardModifiers());
        QTRY_VERIFY(!settings->isVisible());
    }
}

void TestAccessibility::keyboardOpensContextMenus()
{
    WindowFixture fixture;
    fixture.open(alphaAndBeta(fixture));
    MatrixRowsView *rows = fixture.rows();
    rows->setFocus(Qt::OtherFocusReason);
    fixture.window->view()->setFocusedCell(fixture.cell(fixture.beta, 14));
    const TrackedProject beta = fixture.store->document().projects.at(1);
    // Beta's 14th starts as a zero day, so the toggle below has a visible effect.
    QCOMPARE(fixture.store->dayMark(beta, day(14)), DayMark::zero);

    // Shift+F10 opens the focused cell's menu; its items work from the keyboard.
    QStringList dayMenu;
    // The inspector is set up before the key that opens the menu, since it polls for the popup.
    onNextMenu([&](QMenu *menu) {
        dayMenu = menuTitles(menu);
        chooseByKeyboard(menu, QStringLiteral("Toggle Day"));
    });
    QTest::keyClick(rows, Qt::Key_F10, Qt::ShiftModifier);
    // The first item must be Toggle Day; choosing it turns Beta's zero day into progress.
    QTRY_COMPARE(dayMenu.value(0), QStringLiteral("Toggle Day"));
    QVERIFY(dayMenu.contains(QStringLiteral("Add Note")));
    QTRY_COMPARE(fixture.store->dayMark(fixture.store->document().projects.at(1), day(14)),
        DayMark::progress);

    // Ctrl+Shift+F10 opens the menu of the focused cell's project; the
    // confirmation's destructive button is reached with Tab from Cancel.
    QStringList projectMenu;
    onNextMenu([&](QMenu *menu) {
        projectMenu = menuTitles(menu);
        chooseByKeyboard(menu, QStringLiteral("Delete Project"));
    });
    // The observer receives the confirmation box. Cancel has focus and no object name, and one Tab
    // reaches the destructive button, which Space presses.
    setDestructiveConfirmationObserver([](QMessageBox *box) {
        // Closed whatever happens, so a failure cannot leave the test waiting.
        const auto close = qScopeGuard([box] { box->reject(); });
        QVERIFY(QTest::qWaitForWindowActive(box));
        QCOMPARE(QApplication::focusWidget()->objectName(), QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("destructiveButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    });
    // Removes the observer on any way out, so later confirmations are no longer intercepted.
    const auto restore = qScopeGuard([] { setDestructiveConfirmationObserver({}); });
    QTest::keyClick(rows, Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(projectMenu.value(0), QStringLiteral("Rename Project…"));
    QCOMPARE(projectMenu.value(1), QStringLiteral("History…"));
    QCOMPARE(projectMenu.value(3), QStringLiteral("Set Category"));
    // Deleting Beta through the project menu leaves only Alpha.
    QTRY_COMPARE(fixture.store->document().projects.size(), 1);
    QCOMPARE(fixture.store->document().projects.at(0).id, fixture.alpha);
    // The keyboard is back in the main window.
    QTRY_VERIFY(fixture.window->isActiveWindow());

    // In a text field the key opens that field's own menu.
    fixture.window->view()->addRow()->expand();
    QLineEdit *field = fixture.window->view()->addRow()->nameField();
    // Expanding the add row puts focus in its field, where Shift+F10 must open a non-empty menu of
    // the field's own.
    QCOMPARE(QApplication::focusWidget(), field);
    bool fieldMenu = false;
    onNextMenu([&](QMenu *menu) {
        fieldMenu = !menu->actions().isEmpty();
        // Closed at once, so the test does not wait on the open menu.
        menu->close();
    });
    QTest::keyClick(field, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(fieldMenu);
}

void TestAccessibility::keyboardCompletesOnboarding()
{
    WindowFixture fixture;
    fixture.store = std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, true, fixture.environment());
    TrevalinOnboardingView view(fixture.store.get());
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Key clicks go to whichever widget holds focus, as a real keyboard's would; the view is the
    // fallback when no widget has focus.
    auto focused = [] { return QApplication::focusWidget(); };

    QTest::keyClick(focused() ? focused() : &view, Qt::Key_Return);
    QTest::keyClick(focused() ? focused() : &view, Qt::Key_Return);
    // After two Returns, step() must be 2, the setup page with the name fields.
    QCOMPARE(view.step(), 2);
    auto *firstName = qobject_cast<QLineEdit *>(focused());
    QVERIFY2(firstName, "the first name field takes the focus on the setup page");
    QTest::keyClicks(firstName, QStringLiteral("Thesis"));
    // Tab walks the three day buttons of the row; Space marks one.
    QTest::keyClick(focused(), Qt::Key_Tab);
    QVERIFY(qobject_cast<OnboardingMarkButton *>(focused()));
    QTest::keyClick(focused(), Qt::Key_Space);
    // worked() is indexed by row, then by day button. Row 0's first and third buttons are marked,
    // and the second is passed over with a plain Tab.
    QCOMPARE(view.worked().at(0).at(0), true);
    QTest::keyClick(focused(), Qt::Key_Tab);
    QTest::keyClick(focused(), Qt::Key_Tab);
    QTest::keyClick(focused(), Qt::Key_Space);
    QCOMPARE(view.worked().at(0).at(2), true);
    QTest::keyClick(focused(), Qt::Key_Tab);
    auto *secondName = qobject_cast<QLineEdit *>(focused());
    QVERIFY(secondName && secondName != firstName);
    QTest::keyClicks(secondName, QStringLiteral("Garden"));
    // Return in the second name field finishes onboarding. The store gets two projects, the first
    // with two entries for its two marked days.
    QTest::keyClick(secondName, Qt::Key_Return);
    QTRY_COMPARE(fixture.store->document().projects.size(), 2);
    QCOMPARE(fixture.store->document().projects.at(0).entries.size(), 2);
}

// QTEST_MAIN creates a full application object, which widgets, palettes and screen grabs need.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
