/*
 * Builds the four time-navigation actions and wires them up: previous page, next page and today go
 * straight to the view's slots, and Go to Date opens a dialog from here. Their labels are re-read
 * from the store's copy texts whenever the copy changes. At most one dialog exists at a time; it
 * is tracked through a QPointer that empties itself when the dialog deletes itself on close.
 */
#include "ui/matrix/timenavigationactions.h"

#include "core/trevalinstore.h"
#include "model/daykeys.h"
#include "ui/common/plaintext.h"
#include "ui/matrix/gotodatedialog.h"
#include "ui/matrix/trevalinview.h"

#include <QAction>

namespace {

// The parent owns the action, and the object name lets it be found with findChild.
QAction *command(const char *name, const QKeySequence &key, QObject *parent)
{
    auto *action = new QAction(parent);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    return action;
}

} // namespace

TimeNavigationActions::TimeNavigationActions(TrevalinView *view) : QObject(view), m_view(view)
{
    m_previous = command("previousPageAction", QKeySequence(Qt::Key_PageUp), this);
    m_next = command("nextPageAction", QKeySequence(Qt::Key_PageDown), this);
    m_today = command("todayAction", QKeySequence(Qt::Key_Home), this);
    m_goToDate = command("goToDateAction", QKeySequence(Qt::CTRL | Qt::Key_G), this);
    connect(m_previous, &QAction::triggered, view, &TrevalinView::showPreviousPage);
    connect(m_next, &QAction::triggered, view, &TrevalinView::showNextPage);
    connect(m_today, &QAction::triggered, view, &TrevalinView::showToday);
    connect(m_goToDate, &QAction::triggered, this, &TimeNavigationActions::openGoToDate);

    connect(&view->store()->texts(), &CopyTexts::copyChanged, this, &TimeNavigationActions::refresh);
    // Called once here so the actions have labels before any copy change arrives.
    refresh();
}

void TimeNavigationActions::refresh()
{
    TrevalinStore *store = m_view->store();
    // Each label is re-read by key, so a change in the copy reaches the menu without recreating
    // the actions.
    m_previous->setText(menuText(store->texts().text(QStringLiteral("command.previousPage"))));
    m_next->setText(menuText(store->texts().text(QStringLiteral("command.nextPage"))));
    m_today->setText(menuText(store->texts().text(QStringLiteral("command.today"))));
    m_goToDate->setText(menuText(store->texts().text(QStringLiteral("command.goToDate"))));
}

GoToDateDialog *TimeNavigationActions::goToDateDialog() const
{
    return m_dialog;
}

void TimeNavigationActions::openGoToDate()
{
    // A second request brings the existing dialog to the front rather than opening another.
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    const QDate today = localDate(m_view->store()->now());
    // The dialog starts on the anchor day of the window as it currently stands, computed against
    // today.
    m_dialog
        = new GoToDateDialog(m_view->store()->texts(), m_view->windowPosition().anchorDay(today), m_view);
    // Deleting on close empties the m_dialog QPointer, so the next request builds a new dialog.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<GoToDateDialog> dialog = m_dialog;
    // The view is the context, so the connection ends with it. The captured QPointer is checked
    // before the date is read.
    connect(m_dialog, &QDialog::accepted, m_view, [view = m_view, dialog] {
        if (dialog)
            view->showDay(dialog->date());
    });
    // open() shows the dialog window-modally and returns at once; the result arrives through the
    // accepted signal.
    m_dialog->open();
}
