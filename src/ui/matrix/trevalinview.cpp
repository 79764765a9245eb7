/*
 * Builds the matrix view and coordinates its parts: the header, rows and footer inside a scroll
 * area, a date navigator, and the time-navigation actions. Store and selection signals funnel into
 * scheduleLayout, which queues one layoutNow per event-loop turn. layoutNow recomputes the visible
 * dates from the calendar position, sizes the scroll area and footer, and builds a window size
 * request. applyWindowSize then applies that request on a later turn, once per signature. Cell
 * focus, note focus and the store's selection are kept in step by setFocusedCell, openNote,
 * returnToCell and onSelectionChanged. A single-shot timer re-arms itself to notice when the local
 * day changes.
 */
#include "ui/matrix/trevalinview.h"

#include "core/trevalinstore.h"
#include "model/daykeys.h"
#include "ui/matrix/datenavigator.h"
#include "ui/matrix/daycell.h"
#include "ui/matrix/matrixaccessibility.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/matrixscrollarea.h"
#include "ui/matrix/notefooter.h"
#include "ui/matrix/placeholdertextview.h"
#include "ui/matrix/timelineheader.h"
#include "ui/matrix/timenavigationactions.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

using namespace MatrixGeometry;

TrevalinView::TrevalinView(TrevalinStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    installMatrixAccessibility();
    setObjectName(QStringLiteral("trevalinView"));
    setMinimumSize(minimumContentWidth, minimumContentHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_header = new TimelineHeader(store, this);
    m_rows = new MatrixRowsView(store, this, this);
    m_footer = new NoteFooter(store, this, this);
    // The scroll area needs the header, rows and footer, so it is created after them; the
    // navigator then sits in its header accessory slot.
    m_area = new MatrixScrollArea(m_header, m_rows, m_footer, this);
    m_navigator = new DateNavigator(this, m_area);
    m_area->setHeaderAccessory(m_navigator);
    m_timeNavigation = new TimeNavigationActions(this);
    // Any scroll the view did not start itself stops the anchor from being followed.
    // revealAnchorDay raises m_revealingAnchor around its own setValue call.
    connect(horizontalBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_revealingAnchor)
            m_followAnchor = false;
    });

    // Seeded from the store so the first selectionChanged is compared against the real state.
    m_lastSelection = store->selection().current();
    m_lastComposing = store->selection().isComposingEmptyNote();
    connect(store, &TrevalinStore::projectsChanged, this, &TrevalinView::onProjectsChanged);
    connect(store, &TrevalinStore::projectEntriesChanged, this, &TrevalinView::onProjectEntriesChanged);
    // Sent straight to the rows, ahead of the store changing project days.
    connect(store, &TrevalinStore::projectDaysAboutToChange, m_rows, &MatrixRowsView::releaseProjectDays);
    // Config and copy changes take the same full refresh path as a change to the project list.
    connect(store, &TrevalinStore::configChanged, this, &TrevalinView::onProjectsChanged);
    connect(&store->texts(), &CopyTexts::copyChanged, this, &TrevalinView::onProjectsChanged);
    connect(&store->selection(), &MatrixSelection::selectionChanged, this, &TrevalinView::onSelectionChanged);

    m_dayChangeTimer = new QTimer(this);
    m_dayChangeTimer->setObjectName(QStringLiteral("dayChangeTimer"));
    m_dayChangeTimer->setSingleShot(true);
    connect(m_dayChangeTimer, &QTimer::timeout, this, &TrevalinView::checkDayChange);
    // This baseline is what checkDayChange compares against.
    m_shownDay = startOfLocalDay(store->now()).date();
    scheduleDayCheck();
    // The first layout is queued; resizeEvent and showEvent also lay out as the view gets its
    // size.
    scheduleLayout();
}

TrevalinView::~TrevalinView() = default;

InlineAddProjectRow *TrevalinView::addRow() const
{
    return m_rows->addRow();
}

QScrollBar *TrevalinView::verticalBar() const
{
    return m_area->verticalScrollBar();
}

QScrollBar *TrevalinView::horizontalBar() const
{
    return m_area->horizontalScrollBar();
}

int TrevalinView::gridContentHeight() const
{
    return MatrixGeometry::gridContentHeight(int(m_store->document().projects.size()));
}

int TrevalinView::noteFooterHeight() const
{
    const std::optional<CellSelection> &selection = m_store->selection().current();
    // With no selection, or a selection whose note is not shown, the footer stays collapsed.
    if (!selection || !m_store->selection().showsNote())
        return collapsedFooterHeight;
    const std::optional<DayEntry> entry = m_store->dayEntry(selection->projectID, selection->day);
    QString text = entry ? entry->comment : QString();
    // An empty note is measured by its placeholder text, so the footer has room for what the
    // editor shows.
    if (text.isEmpty())
        text = m_store->texts().text(QStringLiteral("note.placeholder"));
    return noteFooterHeightForText(m_footer->measureTextHeight(text, noteTextWidth(int(m_dates.size()))));
}

void TrevalinView::setFocusedCell(const CellSelection &cell)
{
    // The store is told only on a real change, but focus, scrolling, repaint and the accessibility
    // notice happen every time.
    const bool changed = m_focusedCell != cell;
    m_focusedCell = cell;
    if (changed)
        m_store->selection().select(cell.projectID, cell.day, false);
    if (!m_rows->hasFocus())
        m_rows->setFocus(Qt::OtherFocusReason);
    scrollToCell(cell);
    m_rows->update();
    // Accessibility is told the row and column in the rows view, which are -1 if the cell is not
    // shown.
    notifyMatrixCellFocused(m_rows, m_rows->rowOf(cell.projectID), m_rows->columnOf(cell.day));
}

void TrevalinView::clearFocusedCell()
{
    if (!m_focusedCell)
        return;
    m_focusedCell.reset();
    m_rows->update();
}

void TrevalinView::setNoteFocused(bool focused, bool requestFocus)
{
    m_noteFocused = focused;
    // One editing of a note is one step back, however many keys it took.
    if (!focused)
        m_store->undoHistory().seal();
    if (focused && requestFocus)
        m_footer->requestEditorFocus();
}

void TrevalinView::moveFocus(TrevalinGridMove direction, const CellSelection &from)
{
    const QList<TrackedProject> &rows = m_rows->rows();
    int row = m_rows->rowOf(from.projectID);
    int column = m_rows->columnOf(from.day);
    // A cell not among the current rows or dates cannot be moved from.
    if (row < 0 || column < 0)
        return;
    // Movement stops at the edges; it never wraps.
    switch (direction) {
    case TrevalinGridMove::left:
        column = qMax(column - 1, 0);
        break;
    case TrevalinGridMove::right:
        // With 7 dates, moving right from column 6 stays at column 6.
        column = qMin(column + 1, int(m_dates.size()) - 1);
        break;
    case TrevalinGridMove::up:
        row = qMax(row - 1, 0);
        break;
    case TrevalinGridMove::down:
        row = qMin(row + 1, int(rows.size()) - 1);
        break;
    }
    // The target cell is rebuilt from the row's project and the column's date.
    const CellSelection next = DayCell::identity(rows.at(row).id, m_dates.at(column));
    m_store->selection().select(next.projectID, next.day, false);
    setFocusedCell(next);
}

void TrevalinView::openNote(const CellSelection &cell)
{
    // Remembered so returnToCell goes back to this cell however the selection changes while the
    // note is edited.
    m_noteReturnSelection = cell;
    // Composing, so the editor opens even for a day without a note.
    m_store->selection().select(cell.projectID, cell.day,
        !DayCell::hasNote(*m_store, cell.projectID, cell.day));
    // Keyboard focus passes to the editor, so no day cell keeps it.
    clearFocusedCell();
    setNoteFocused(true);
}

void TrevalinView::returnToCell()
{
    // The remembered cell wins; otherwise whatever the store has selected now.
    const std::optional<CellSelection> target
        = m_noteReturnSelection ? m_noteReturnSelection : m_store->selection().current();
    m_noteReturnSelection.reset();
    setNoteFocused(false);
    // Composing ends, so an empty note is not held open after leaving the editor.
    m_store->selection().setComposingEmptyNote(false);
    if (target) {
        m_store->selection().select(target->projectID, target->day, false);
        setFocusedCell(*target);
    }
}

void TrevalinView::onProjectsChanged()
{
    m_rows->refreshRows();
    m_header->update();
    scheduleLayout();
}

void TrevalinView::onProjectEntriesChanged(const QUuid &projectID)
{
    // Marks, notes and the streak of one row; the order stays. The layout
    // still runs: a note can change the footer's height.
    m_rows->refreshProject(projectID);
    scheduleLayout();
}

void TrevalinView::showPreviousPage()
{
    CalendarWindowPosition position = m_position;
    // movePages reports whether it moved; when it did not, the window stays as it is.
    if (position.movePages(-1, m_store->config().calendar, localDate(m_store->now())))
        moveWindow(position);
}

void TrevalinView::showNextPage()
{
    CalendarWindowPosition position = m_position;
    if (position.movePages(1, m_store->config().calendar, localDate(m_store->now())))
        moveWindow(position);
}

void TrevalinView::showToday()
{
    CalendarWindowPosition position = m_position;
    // Passed on even if the position is unchanged, so moveWindow brings today back into view.
    position.returnToToday();
    moveWindow(position);
}

void TrevalinView::showDay(QDate day)
{
    CalendarWindowPosition position = m_position;
    position.goTo(day, m_store->config().calendar, localDate(m_store->now()));
    moveWindow(position);
}

void TrevalinView::moveWindow(const CalendarWindowPosition &position)
{
    // The anchor day comes into view even when it was shown already.
    m_followAnchor = true;
    // An unchanged position still gets an immediate layout, which reveals the anchor because
    // following was just switched on.
    if (position == m_position) {
        layoutNow();
        return;
    }
    const std::optional<CellSelection> focused = m_focusedCell;
    // The column is read before the position changes, because layoutNow refreshes the rows'
    // columns. Focus in column 5 stays in column 5 of the new page; a page of 4 days clamps it to
    // column 3.
    const int focusedColumn = focused ? m_rows->columnOf(focused->day) : -1;
    m_position = position;
    layoutNow();
    // The focus keeps its place in the grid, so the arrows go on from there.
    if (focused && focusedColumn >= 0 && !m_dates.isEmpty())
        setFocusedCell(
            DayCell::identity(focused->projectID, m_dates.at(qMin(focusedColumn, int(m_dates.size()) - 1))));
}

void TrevalinView::onSelectionChanged()
{
    const std::optional<CellSelection> selection = m_store->selection().current();
    const bool composing = m_store->selection().isComposingEmptyNote();
    // Comparing with the last published state tells a move to another cell apart from the start of
    // composing.
    const bool selectionMoved = selection != m_lastSelection;
    const bool composingStarted = composing && !m_lastComposing;
    m_lastSelection = selection;
    m_lastComposing = composing;

    // Moving to another cell without composing takes focus away from the note.
    if (selectionMoved && !composing) {
        setNoteFocused(false);
        // The editor now belongs to another cell: leaving it returns there,
        // not to a cell whose note was edited earlier.
        m_noteReturnSelection.reset();
    }
    if (composingStarted) {
        // Composing on a cell: remember it for returnToCell and hand the keyboard to the editor.
        m_noteReturnSelection = selection;
        clearFocusedCell();
        setNoteFocused(true);
    }
    m_rows->update();
    scheduleLayout();
}

void TrevalinView::scheduleLayout()
{
    // Several store signals usually arrive for one operation; the layout
    // runs once after all of them, as a declarative view would.
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    // The flag is cleared at the top of layoutNow, so a call made during a pass queues another
    // one.
    QMetaObject::invokeMethod(this, &TrevalinView::layoutNow, Qt::QueuedConnection);
}

void TrevalinView::layoutNow()
{
    m_layoutPending = false;
    // Dates are derived from the window position, the store's clock and the calendar config.
    const QList<QDateTime> dates = m_position.visibleDates(m_store->now(), m_store->config().calendar);
    const bool datesChanged = dates != m_dates;
    m_dates = dates;
    // The rows rebuild their columns only when the dates really changed.
    if (datesChanged)
        m_rows->refreshColumns();
    const int days = int(m_dates.size());
    const int projects = int(m_store->document().projects.size());
    const int footer = noteFooterHeight();
    m_layout = computeMatrixLayout(size(), days, projects, footer);

    // The frame is never wider than the content, so a short matrix leaves no empty area inside the
    // scroll area.
    const int frameWidth = qMin(m_layout.width, m_layout.contentWidth);
    // The header never takes more height than the viewport has.
    const int headerShown = qMin(headerHeight, m_layout.viewportHeight);
    m_header->setDates(m_dates);
    // A footer taller than the room left shows its top part; the editor
    // then scrolls inside it instead of running off the window.
    const int footerShown
        = qMax(0, qMin(footer, height() - m_layout.viewportHeight - m_layout.horizontalGutter));
    m_area->setGeometry(0, 0, frameWidth, m_layout.viewportHeight + footerShown + m_layout.horizontalGutter);
    // Content height allows one row beyond the projects.
    m_area->setContent(QSize(matrixWidth(days), rowHeight * (projects + 1)), headerShown, footerShown,
        m_layout.verticalScroll, m_layout.horizontalScroll);
    // Revealing the anchor only matters when there is horizontal scrolling.
    if (m_followAnchor && m_layout.horizontalScroll)
        revealAnchorDay();

    m_footer->sync(days);
    // After sync, focus goes back to the editor if the note should have it and the editor does
    // not.
    if (m_noteFocused && m_footer->showsEditor() && !m_footer->editor()->hasFocus())
        m_footer->requestEditorFocus();

    // The request is rebuilt on every pass; applying it is skipped when its signature was already
    // applied.
    m_request = windowSizeRequest(days, projects, footer);
    applyWindowSize();
}

void TrevalinView::revealAnchorDay()
{
    // The anchor day is resolved against today's local date.
    const QDate anchor = m_position.anchorDay(localDate(m_store->now()));
    for (int column = 0; column < m_dates.size(); ++column) {
        if (m_dates.at(column).toLocalTime().date() != anchor)
            continue;
        // As little as shows the day whole, so the names stay in view where they can.
        const int right = projectColumnWidth + (column + 1) * dayColumnWidth;
        // Marks this scroll as the view's own, so the valueChanged handler keeps following the
        // anchor.
        m_revealingAnchor = true;
        horizontalBar()->setValue(qMax(0, right - m_rows->width()));
        m_revealingAnchor = false;
        return;
    }
}

void TrevalinView::scrollToCell(const CellSelection &cell)
{
    // Scrolling to a cell on request ends anchor following.
    m_followAnchor = false;
    const int row = m_rows->rowOf(cell.projectID);
    const int column = m_rows->columnOf(cell.day);
    if (row < 0 || column < 0)
        return;
    QScrollBar *vertical = verticalBar();
    const int top = row * rowHeight;
    const int visibleHeight = m_rows->height();
    // Scrolls only as far as needed. A row above the view aligns to the top, one below it to the
    // bottom. With rows 30 high, row 10 (top 300) in a 200-high view at value 50 ends at 330 >
    // 250, so the value becomes 130.
    if (top < vertical->value())
        vertical->setValue(top);
    else if (top + rowHeight > vertical->value() + visibleHeight)
        vertical->setValue(top + rowHeight - visibleHeight);

    QScrollBar *horizontal = horizontalBar();
    const int left = projectColumnWidth + column * dayColumnWidth;
    const int visibleWidth = m_rows->width();
    // The same minimal scroll horizontally, with the day columns placed after the project column.
    if (left < horizontal->value())
        horizontal->setValue(left);
    else if (left + dayColumnWidth > horizontal->value() + visibleWidth)
        horizontal->setValue(left + dayColumnWidth - visibleWidth);
}

void TrevalinView::applyWindowSize()
{
    // Nothing is queued when this signature is already applied.
    if (m_appliedSignature == m_request.signature)
        return;
    // Resize outside the layout pass, on the next turn of the event loop;
    // the timer dies with this view.
    QTimer::singleShot(0, this, &TrevalinView::applyWindowSizeNow);
}

void TrevalinView::applyWindowSizeNow()
{
    // Checked again because several requests can be queued before the timer fires; the first to
    // run applies the latest request and the rest return here.
    if (m_appliedSignature == m_request.signature)
        return;
    QWidget *win = window();
    if (!win)
        return;
    // A full-screen or maximized window keeps the size the desktop gave it.
    if (win->isFullScreen() || win->isMaximized())
        return;
    QScreen *screen = win->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen an empty rectangle is passed, and the fit is left to fittedContentSize.
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    const QSize content = fittedContentSize(m_request.desired, visible);

    // Menu bar and tool bar keep their size; only the content changes.
    if (win != this && win->layout())
        win->layout()->activate();
    // The chrome is whatever the window adds around this view: zero when the view is the window
    // itself.
    const QSize chrome = win == this ? QSize(0, 0) : win->size() - size();
    const QPoint topLeft = win->pos();
    win->resize(content + chrome);
    // Grow and shrink downwards and to the right.
    if (win->pos() != topLeft)
        win->move(topLeft);
    // Recorded only after a resize. The early returns leave it unset, so a later request with the
    // same signature tries again.
    m_appliedSignature = m_request.signature;
    Q_EMIT windowSizeApplied(m_request.signature, content);
}

void TrevalinView::checkDayChange()
{
    // Days follow the store's clock, as everything else painted here does.
    const QDate today = startOfLocalDay(m_store->now()).date();
    // Repaints and a new layout happen only when the local date actually differs.
    if (today != m_shownDay) {
        m_shownDay = today;
        m_rows->update();
        m_header->update();
        scheduleLayout();
        Q_EMIT dayChanged();
    }
    // The timer is re-armed on every tick, whether or not the day changed.
    scheduleDayCheck();
}

void TrevalinView::scheduleDayCheck()
{
    constexpr qint64 longestWait = 60 * 1000;
    const QDateTime now = m_store->now();
    // A second past midnight, so the new day has surely begun.
    const qint64 untilNextDay = now.msecsTo(dayByAdding(1, now)) + 1000;
    // The wait is clamped between one second and one minute. Ten minutes before midnight gives
    // 601000 ms, which is clamped to 60000.
    m_dayChangeTimer->start(int(qBound(qint64(1000), untilNextDay, longestWait)));
}

void TrevalinView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize lays out at once rather than queued, so the content follows the new size straight
    // away.
    layoutNow();
}

void TrevalinView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleLayout();
}

void TrevalinView::changeEvent(QEvent *event)
{
    // The palette and font can change the footer's measured text and the window size, so another
    // layout is queued.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        scheduleLayout();
    QWidget::changeEvent(event);
}
