/*
 * Builds the main window around the matrix view: a tool bar holding the sync sign and the settings
 * button, the menus, the window-wide keyboard shortcuts and the error alert. Every action starts
 * with no text, and updateTexts fills the texts in once the constructor ends and again on each
 * copy change. It finds the shortcut actions that have no member by their object names. On the
 * first show the window is fitted to the matrix's desired size within the free screen area. After
 * each show, updateOnboarding opens or finishes the first-run sheet as the store requires.
 */
#include "ui/app/trevalinmainwindow.h"

#include "core/trevalinstore.h"
#include "ui/app/aboutdialog.h"
#include "ui/app/erroralert.h"
#include "ui/app/importflow.h"
#include "ui/app/onboardingsheet.h"
#include "ui/app/syncproblemindicator.h"
#include "ui/common/plaintext.h"
#include "ui/common/symbolicon.h"
#include "ui/history/projecthistorywindow.h"
#include "ui/settings/storagesettingstab.h"

#include "ui/matrix/inlineaddprojectrow.h"
#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/projectcell.h"
#include "ui/matrix/timenavigationactions.h"
#include "ui/matrix/trevalinview.h"
#include "ui/settings/trevalinsettingsview.h"
#include <QTabWidget>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLayout>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <optional>

namespace {

// The row the keyboard commands act on, scrolled into view: the focused
// cell's, or the selected cell's once focus has moved on (to the note
// editor, say). -1 when there is none.
int keyboardProjectRow(TrevalinView *view, TrevalinStore *store)
{
    std::optional<CellSelection> cell = view->focusedCell();
    if (!cell)
        cell = store->selection().current();
    if (!cell)
        return -1;
    // The cell is scrolled into view before its row is looked up; a project with no row in the
    // rows view still yields -1, which every caller checks.
    view->scrollToCell(*cell);
    return view->rowsView()->rowOf(cell->projectID);
}

// The free area of the window's screen; nothing while the desktop decides
// its size (full screen, maximized) or without a screen.
std::optional<QRect> freeScreenArea(const QWidget *window)
{
    if (window->isFullScreen() || window->isMaximized())
        return std::nullopt;
    // When the window has no screen yet, the primary screen is used; if there is none either, the
    // result is empty.
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

} // namespace

TrevalinMainWindow::TrevalinMainWindow(TrevalinStore *store, QWidget *parent)
    : QMainWindow(parent), m_store(store)
{
    setObjectName(QStringLiteral("trevalinMainWindow"));
    // No tool-bar toggling menu on a right click that no child handled.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setUnifiedTitleAndToolBarOnMac(true);

    m_view = new TrevalinView(store, this);
    setCentralWidget(m_view);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("mainToolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(18, 18));
    // With its toggle action hidden, the tool bar cannot be switched off from a menu.
    toolBar->toggleViewAction()->setVisible(false);
    // The expanding spacer pushes the sync sign and the settings button to the right-hand end.
    auto *spacer = new QWidget(toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar->addWidget(spacer);
    auto *syncProblem = new SyncProblemIndicator(&store->sync(), &store->texts(), toolBar);
    // The indicator receives the action that addWidget returns, so it can show and hide itself
    // through that action.
    syncProblem->setToolBarAction(toolBar->addWidget(syncProblem));
    // openSettings runs first, so m_settings exists before its storage tab is selected.
    connect(syncProblem, &SyncProblemIndicator::storageSettingsRequested, this, [this] {
        openSettings();
        m_settings->tabs()->setCurrentWidget(m_settings->storageTab());
    });
    m_toolbarSettingsAction = toolBar->addAction(symbolIcon(QStringLiteral("gearshape")), QString());
    m_toolbarSettingsAction->setObjectName(QStringLiteral("toolbarSettingsAction"));
    connect(m_toolbarSettingsAction, &QAction::triggered, this, &TrevalinMainWindow::openSettings);
    addToolBar(Qt::TopToolBarArea, toolBar);

    buildMenus();
    connect(m_view->rowsView(), &MatrixRowsView::historyRequested, this, [this](const QUuid &projectID) {
        ProjectHistoryWindow::open(m_store, projectID, this);
    });
    m_errorAlert = new ErrorAlert(&store->errors(), &store->texts(), this);

    connect(store, &TrevalinStore::windowTitleChanged, this, [this] {
        setWindowTitle(m_store->windowTitle());
    });
    // The ongoing streaks are counted up to today: a new day can end some.
    connect(m_view, &TrevalinView::dayChanged, this, [this] { setWindowTitle(m_store->windowTitle()); });
    connect(&store->texts(), &CopyTexts::copyChanged, this, &TrevalinMainWindow::updateTexts);
    // Document and config changes both re-check onboarding, so the sheet finishes as soon as the
    // store stops needing it.
    connect(store, &TrevalinStore::documentChanged, this, &TrevalinMainWindow::updateOnboarding);
    connect(store, &TrevalinStore::configChanged, this, &TrevalinMainWindow::updateOnboarding);
    // The menus built above have no names yet; they get them here.
    updateTexts();

    // This is the size before the first show; showEvent replaces it with the fitted size unless
    // the window is maximized or full screen.
    resize(defaultWidth, defaultHeight);
    // The matrix sizes the window to itself; menus and tool bar come on top.
    connect(m_view, &TrevalinView::windowSizeApplied, this, &TrevalinMainWindow::keepInsideScreen);
    // Keyboard users start in the matrix: the first arrow key lands on a cell.
    m_view->rowsView()->setFocus(Qt::OtherFocusReason);
}

void TrevalinMainWindow::showEvent(QShowEvent *event)
{
    // Before the window is mapped: it opens at its size, on screen, and the
    // matrix lays out once for that size (scrolled to today when it must scroll).
    if (!m_fittedOnce) {
        // The flag limits fitting to the first show, so a window that is hidden and shown again
        // keeps the size the user gave it.
        m_fittedOnce = true;
        fitToScreen();
        // Keyboard users see where they are from the first frame.
        if (m_view->rowsView()->hasFocus() || focusWidget() == m_view->rowsView())
            m_view->rowsView()->focusDefaultCell();
    }
    QMainWindow::showEvent(event);
    // The sheet covers the window as soon as it is on screen.
    QTimer::singleShot(0, this, &TrevalinMainWindow::updateOnboarding);
}

TrevalinMainWindow::~TrevalinMainWindow() = default;

QToolButton *TrevalinMainWindow::settingsButton() const
{
    // The tool bar creates the button for the settings action itself, so the button is found
    // through widgetForAction on each tool bar; nullptr means no tool bar carries the action.
    const QList<QToolBar *> toolBars = findChildren<QToolBar *>();
    for (QToolBar *toolBar : toolBars) {
        if (auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(m_toolbarSettingsAction)))
            return button;
    }
    return nullptr;
}

void TrevalinMainWindow::buildMenus()
{
    // Every menu and action starts with empty text; updateTexts sets the texts and needs every
    // member assigned here to exist.
    m_fileMenu = menuBar()->addMenu(QString());
    m_exportAction = m_fileMenu->addAction(QString());
    m_exportAction->setObjectName(QStringLiteral("exportAction"));
    // Only the Markdown export has a key; the CSV export is reached from the menu alone.
    m_exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    connect(m_exportAction, &QAction::triggered, this, [this] { m_store->exportMarkdown(); });
    m_exportCsvAction = m_fileMenu->addAction(QString());
    m_exportCsvAction->setObjectName(QStringLiteral("exportCsvAction"));
    connect(m_exportCsvAction, &QAction::triggered, this, [this] { m_store->exportCsv(); });
    m_importAction = m_fileMenu->addAction(QString());
    m_importAction->setObjectName(QStringLiteral("importAction"));
    connect(m_importAction, &QAction::triggered, this, [this] {
        // ImportFlow is handed real dialogs parented to this window and runs the whole choose,
        // confirm and import sequence.
        ImportFlow::run(*m_store, ImportFlow::dialogs(this, m_store));
    });
    m_fileMenu->addSeparator();
    m_settingsAction = m_fileMenu->addAction(QString());
    m_settingsAction->setObjectName(QStringLiteral("settingsAction"));
    m_settingsAction->setMenuRole(QAction::PreferencesRole);
    // The standard key is empty on some Linux desktops.
    m_settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(m_settingsAction, &QAction::triggered, this, &TrevalinMainWindow::openSettings);
    m_fileMenu->addSeparator();
    m_quitAction = m_fileMenu->addAction(QString());
    m_quitAction->setObjectName(QStringLiteral("quitAction"));
    m_quitAction->setMenuRole(QAction::QuitRole);
    m_quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Quit closes every top-level window instead of exiting at once, so each window goes through
    // its close handling.
    connect(m_quitAction, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    m_editMenu = menuBar()->addMenu(QString());
    // Text fields keep these keys for their own text while they have focus.
    m_undoAction = m_editMenu->addAction(symbolIcon(QStringLiteral("arrow.uturn.backward")), QString());
    m_undoAction->setObjectName(QStringLiteral("undoAction"));
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(m_undoAction, &QAction::triggered, this, [this] { m_store->undoHistory().undo(); });
    m_redoAction = m_editMenu->addAction(symbolIcon(QStringLiteral("arrow.uturn.forward")), QString());
    m_redoAction->setObjectName(QStringLiteral("redoAction"));
    m_redoAction->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    connect(m_redoAction, &QAction::triggered, this, [this] { m_store->undoHistory().redo(); });
    // Runs now for the starting state and again each time the undo history changes.
    const auto updateUndo = [this] {
        m_undoAction->setEnabled(m_store->undoHistory().canUndo());
        m_redoAction->setEnabled(m_store->undoHistory().canRedo());
    };
    connect(&m_store->undoHistory(), &UndoHistory::changed, this, updateUndo);
    updateUndo();

    m_projectMenu = menuBar()->addMenu(QString());
    m_projectMenu->setObjectName(QStringLiteral("projectMenu"));
    // The project menu is rebuilt on every opening, because its items depend on the row under the
    // keyboard at that moment.
    connect(m_projectMenu, &QMenu::aboutToShow, this, &TrevalinMainWindow::fillProjectMenu);

    m_viewMenu = menuBar()->addMenu(QString());
    m_fullScreenAction = m_viewMenu->addAction(QString());
    m_fullScreenAction->setObjectName(QStringLiteral("fullScreenAction"));
    m_fullScreenAction->setShortcuts(
        { QKeySequence(Qt::Key_F11), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F) });
    connect(m_fullScreenAction, &QAction::triggered, this,
        &TrevalinMainWindow::toggleFullScreenOfActiveWindow);
    m_viewMenu->addSeparator();
    m_viewMenu->addActions(m_view->timeNavigation()->actions());
    // These actions are also added to the window, so their keys work while the menu bar is hidden.
    addActions(m_view->timeNavigation()->actions());
    m_helpMenu = menuBar()->addMenu(QString());
    m_aboutAction = m_helpMenu->addAction(QString());
    m_aboutAction->setObjectName(QStringLiteral("aboutAction"));
    m_aboutAction->setMenuRole(QAction::AboutRole);
    connect(m_aboutAction, &QAction::triggered, this, &TrevalinMainWindow::openAbout);
    // Owned by the window rather than the menu, then inserted before About so it heads the Help
    // menu.
    m_shortcutsAction = new QAction(this);
    m_shortcutsAction->setObjectName(QStringLiteral("keyboardShortcutsAction"));
    m_shortcutsAction->setShortcuts({ QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_Question),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Question) });
    connect(m_shortcutsAction, &QAction::triggered, this, &TrevalinMainWindow::openKeyboardShortcuts);
    m_helpMenu->insertAction(m_aboutAction, m_shortcutsAction);
    addAction(m_shortcutsAction);

    // Shortcuts keep working while the menu bar is hidden (full screen).
    addActions(
        { m_exportAction, m_settingsAction, m_quitAction, m_fullScreenAction, m_undoAction, m_redoAction });

    // What the mouse reaches through the add row and the project cell, for
    // keyboard users. The menus keep only the application's own commands,
    // so these are window shortcuts; the keys are the usual Linux ones.
    auto addShortcut = [this](const char *name, const QList<QKeySequence> &keys, auto handler) {
        // A window-level action that is in no menu; it fires while any widget in this window has
        // focus.
        auto *action = new QAction(this);
        // Named for the shortcuts window; set in updateTexts.
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };

    addShortcut("addProjectAction", { QKeySequence(Qt::CTRL | Qt::Key_N) }, [this] {
        InlineAddProjectRow *addRow = m_view->addRow();
        addRow->expand();
        // The add row is the last one.
        m_view->verticalBar()->setValue(m_view->verticalBar()->maximum());
    });
    addShortcut("renameProjectAction", { QKeySequence(Qt::Key_F2) }, [this] {
        // Nothing happens without a focused or selected cell.
        const int row = keyboardProjectRow(m_view, m_store);
        if (row >= 0)
            m_view->rowsView()->beginRename(row);
    });
    // The context menu key has Shift+F10 beside it on keyboards without one.
    addShortcut("contextMenuAction", { QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10) },
        [] {
            // The event goes to whichever widget holds focus, positioned at its centre, as if the
            // menu key were pressed over it; with no focused widget the key does nothing.
            QWidget *focused = QApplication::focusWidget();
            if (!focused)
                return;
            const QPoint center = focused->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Keyboard, center, focused->mapToGlobal(center));
            QCoreApplication::sendEvent(focused, &event);
        });
    // The project cell's menu (category, delete) for the row of the focused cell.
    addShortcut("projectMenuAction", { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F10) }, [this] {
        const int row = keyboardProjectRow(m_view, m_store);
        if (row < 0)
            return;
        MatrixRowsView *rows = m_view->rowsView();
        const QPoint center = rows->nameRect(row).center();
        // The menu opens at the middle of the row's name cell, delivered as a context-menu event
        // to the rows view itself.
        QContextMenuEvent event(QContextMenuEvent::Other, center, rows->mapToGlobal(center));
        QCoreApplication::sendEvent(rows, &event);
    });
}

void TrevalinMainWindow::updateTexts()
{
    setWindowTitle(m_store->windowTitle());
    // Menu names come from the desktop's conventions, not the catalog.
    m_fileMenu->setTitle(tr("&File"));
    m_editMenu->setTitle(tr("&Edit"));
    m_viewMenu->setTitle(tr("&View"));
    m_undoAction->setText(menuText(m_store->texts().text(QStringLiteral("command.undo"))));
    m_redoAction->setText(menuText(m_store->texts().text(QStringLiteral("command.redo"))));
    m_helpMenu->setTitle(tr("&Help"));
    m_aboutAction->setText(menuText(m_store->texts().text(QStringLiteral("command.about"))));
    m_settingsAction->setText(tr("Settings…"));
    m_quitAction->setText(tr("&Quit"));
    m_exportAction->setText(menuText(m_store->texts().text(QStringLiteral("command.export"))));
    m_exportCsvAction->setText(menuText(m_store->texts().text(QStringLiteral("command.exportCsv"))));
    m_projectMenu->setTitle(tr("&Project"));
    // The project menu's items carry catalog texts, so the menu is rebuilt here as well.
    fillProjectMenu();
    m_shortcutsAction->setText(menuText(m_store->texts().text(QStringLiteral("shortcuts.title"))));
    // Each pair is an object name from buildMenus and the catalog key for that action's text; the
    // names must match the ones given to addShortcut.
    const QList<std::pair<const char *, const char *>> windowShortcuts = {
        { "addProjectAction", "project.add.accessibility" },
        { "renameProjectAction", "project.rename" },
        { "contextMenuAction", "shortcuts.contextMenu" },
        { "projectMenuAction", "shortcuts.projectMenu" },
    };
    for (const auto &[name, key] : windowShortcuts) {
        // Only direct children are searched, so an action with the same name inside a child widget
        // is never renamed.
        if (auto *action = findChild<QAction *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            action->setText(m_store->texts().text(QLatin1String(key)));
    }
    m_importAction->setText(menuText(m_store->texts().text(QStringLiteral("command.import"))));
    m_fullScreenAction->setText(menuText(m_store->texts().text(QStringLiteral("command.toggleFullScreen"))));

    const QString settingsText = m_store->texts().text(QStringLiteral("toolbar.settings"));
    m_toolbarSettingsAction->setText(menuText(settingsText));
    m_toolbarSettingsAction->setToolTip(plainToolTip(settingsText));
    // With no button found, only the action's text and tooltip change.
    if (QToolButton *button = settingsButton()) {
        button->setAccessibleName(settingsText);
        // Tool bar buttons take no focus by default: this one is the way to the settings.
        button->setFocusPolicy(Qt::TabFocus);
    }
}

void TrevalinMainWindow::openSettings()
{
    // Created on first use and kept: with WA_DeleteOnClose off, closing only hides the window, and
    // the next call shows the same one with its state intact.
    if (!m_settings) {
        m_settings = new TrevalinSettingsView(m_store, this);
        // The Window flag makes the view its own top-level window while this window stays its
        // parent.
        m_settings->setWindowFlag(Qt::Window);
        m_settings->setAttribute(Qt::WA_DeleteOnClose, false);
        // The settings label is used as the title only when the view set none of its own.
        if (m_settings->windowTitle().isEmpty())
            m_settings->setWindowTitle(m_store->texts().text(QStringLiteral("toolbar.settings")));
        // A preferences window closes from the keyboard as on GNOME and KDE.
        auto *close = new QAction(m_settings);
        close->setObjectName(QStringLiteral("closeSettingsAction"));
        close->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape) });
        connect(close, &QAction::triggered, m_settings, &QWidget::close);
        m_settings->addAction(close);
    }
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void TrevalinMainWindow::fillProjectMenu()
{
    // The menu is cleared first because it is refilled on every opening and on every copy change.
    m_projectMenu->clear();
    // The row under the keyboard, without scrolling to it yet.
    std::optional<CellSelection> cell = m_view->focusedCell();
    if (!cell)
        cell = m_store->selection().current();
    // A cell whose project has no row gives -1, the same as having no cell.
    const int row = cell ? m_view->rowsView()->rowOf(cell->projectID) : -1;
    if (row < 0) {
        // Nothing to act on: the items show, greyed, so the menu says what it holds.
        for (const char *key : { "project.rename", "command.history", "category.set", "project.delete" })
            m_projectMenu->addAction(menuText(m_store->texts().text(QLatin1String(key))))->setEnabled(false);
        return;
    }
    // The project is copied now; the callbacks keep only its ID and look the row up again when
    // they run, since the rows may change between opening the menu and choosing an item.
    const TrackedProject project = m_view->rowsView()->rows().at(row);
    const QUuid projectID = project.id;
    // QPointer becomes null if the window is destroyed, so a late callback does nothing instead of
    // using a deleted window.
    const QPointer<TrevalinMainWindow> self(this);
    ProjectCell::populateContextMenu(
        m_projectMenu, m_store, project,
        [self, projectID] {
            if (self)
                ProjectHistoryWindow::open(self->m_store, projectID, self);
        },
        [self, projectID] {
            if (!self)
                return;
            MatrixRowsView *rows = self->m_view->rowsView();
            const int current = rows->rowOf(projectID);
            if (current < 0)
                return;
            // The view scrolls only when the selection is on this project; otherwise the rename
            // starts on the row where it already is.
            if (const std::optional<CellSelection> at = self->m_store->selection().current();
                at && at->projectID == projectID)
                self->m_view->scrollToCell(*at);
            rows->beginRename(current);
        });
}

QList<KeyboardShortcutsDialog::Entry> TrevalinMainWindow::shortcutEntries() const
{
    const CopyTexts &texts = m_store->texts();
    // These matrix keys belong to no action, so they are listed by hand, ahead of every command.
    QList<KeyboardShortcutsDialog::Entry> entries {
        { texts.text(QStringLiteral("shortcuts.move")),
            { QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_Up),
                QKeySequence(Qt::Key_Down) } },
        { texts.text(QStringLiteral("shortcuts.toggle")),
            { QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Return) } },
        { texts.text(QStringLiteral("shortcuts.note")), { QKeySequence(Qt::Key_Tab) } },
        { texts.text(QStringLiteral("shortcuts.contextMenu")), { QKeySequence(Qt::Key_Menu) } },
        { texts.text(QStringLiteral("shortcuts.cancel")), { QKeySequence(Qt::Key_Escape) } },
    };
    // Every command with keys, in menu order first, then the window's own.
    QList<QAction *> commands;
    // Only menu-bar entries that own a menu are walked; their actions come in menu order.
    for (QAction *menu : menuBar()->actions()) {
        if (menu->menu())
            commands.append(menu->menu()->actions());
    }
    // Window actions already found in a menu are skipped, so each action is listed only once.
    for (QAction *action : actions()) {
        if (!commands.contains(action))
            commands.append(action);
    }
    for (QAction *action : std::as_const(commands)) {
        // An action with no keys or no text has nothing to show, so it is skipped.
        if (action->shortcuts().isEmpty() || action->text().isEmpty())
            continue;
        QString text = action->text();
        // Mnemonic markers are removed: a lone & is dropped and && becomes a literal &. For
        // example, "&Quit" becomes "Quit", and in "Save && Close" only the second & is dropped,
        // giving "Save & Close".
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        text.replace(QStringLiteral("&&"), QStringLiteral("&"));
        const auto same = std::find_if(entries.begin(), entries.end(),
            [&](const KeyboardShortcutsDialog::Entry &entry) { return entry.text == text; });
        // An action whose text matches an existing entry adds only the keys that entry lacks. For
        // example, the context-menu shortcut has the same catalog text as the hand-written row;
        // Menu is already there, so only Shift+F10 is appended.
        if (same != entries.end()) {
            for (const QKeySequence &key : action->shortcuts()) {
                if (!same->keys.contains(key))
                    same->keys.append(key);
            }
        } else {
            entries.append({ text, action->shortcuts() });
        }
    }
    return entries;
}

void TrevalinMainWindow::openKeyboardShortcuts()
{
    // Made afresh each time: the keys follow the catalog and the menus as they are now.
    if (m_shortcuts)
        m_shortcuts->deleteLater();
    // Closing deletes the new dialog; an older one that is still open is replaced by this fresh
    // one.
    m_shortcuts = new KeyboardShortcutsDialog(m_store->texts(), shortcutEntries(), this);
    m_shortcuts->setAttribute(Qt::WA_DeleteOnClose);
    m_shortcuts->show();
    m_shortcuts->raise();
    m_shortcuts->activateWindow();
}

AboutDialog *TrevalinMainWindow::aboutDialog() const
{
    return m_about;
}

void TrevalinMainWindow::openAbout()
{
    // Created once on first use; later calls show, raise and focus the same dialog.
    if (!m_about)
        m_about = new AboutDialog(&m_store->texts(), &m_store->files(), this);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void TrevalinMainWindow::toggleFullScreenOfActiveWindow()
{
    // The action works on whichever window is active; with none, it does nothing.
    QWidget *active = QApplication::activeWindow();
    if (!active)
        return;
    // XOR flips only the full-screen bit, so the maximized and minimized bits stay as they were.
    active->setWindowState(active->windowState() ^ Qt::WindowFullScreen);
}

void TrevalinMainWindow::fitToScreen()
{
    const std::optional<QRect> available = freeScreenArea(this);
    if (!available)
        return;
    // The view and the layout are settled first, so that the window's size minus the view's size
    // measures the menus and tool bar around it.
    m_view->layoutNow();
    if (layout())
        layout()->activate();
    // For example, a 900×700 window around a 900×640 view gives a chrome of 0×60, which is added
    // back to the fitted content size.
    const QSize chrome = size() - m_view->size();
    resize(fittedContentSize(m_view->sizeRequest().desired, *available) + chrome);
    keepInsideScreen();
}

void TrevalinMainWindow::keepInsideScreen()
{
    const std::optional<QRect> found = freeScreenArea(this);
    if (!found)
        return;
    const QRect available = *found;
    // The window manager's frame is known once the window is mapped.
    const QSize frame = frameGeometry().size() - size();
    const QSize room = available.size() - frame;
    // The window shrinks only when it is too large in some direction; boundedTo keeps the smaller
    // value of each dimension.
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
    QRect placed = frameGeometry();
    if (!available.contains(placed)) {
        // Left is clamped between the area's left edge and the last position that keeps the right
        // edge inside. For example, in an area from 0 to 1919, a window 1000 wide at left 1200
        // moves to 1919 − 1000 + 1 = 920.
        placed.moveLeft(qBound(available.left(), placed.left(), available.right() - placed.width() + 1));
        placed.moveTop(qBound(available.top(), placed.top(), available.bottom() - placed.height() + 1));
        // move takes the frame's top-left corner, the same coordinates frameGeometry reports.
        move(placed.topLeft());
    }
}

void TrevalinMainWindow::updateOnboarding()
{
    const bool needed = m_store->needsOnboarding();
    if (needed && !m_onboarding) {
        // A hidden window gets no sheet yet; showEvent calls this again once the window is
        // visible.
        if (!isVisible())
            return;
        m_onboarding = new OnboardingSheet(m_store, this);
        m_onboarding->setAttribute(Qt::WA_DeleteOnClose);
        // open() shows the sheet window-modal and returns at once, so the event loop keeps running
        // beneath it.
        m_onboarding->open();
        // The start-up alert (files that could not be restored) is read first.
        m_errorAlert->showAbove(m_onboarding);
    } else if (!needed && m_onboarding) {
        // finish is the only call that lets the sheet close.
        m_onboarding->finish();
    }
}
