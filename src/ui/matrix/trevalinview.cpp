#include "ui/matrix/trevalinview.h"

#include "core/trevalinstore.h"
#include "model/daykeys.h"
#include "ui/matrix/daycell.h"
#include "ui/matrix/matrixaccessibility.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/notefooter.h"
#include "ui/matrix/placeholdertextview.h"
#include "ui/matrix/timelineheader.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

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
    m_verticalBar = new QScrollBar(Qt::Vertical, this);
    m_verticalBar->setObjectName(QStringLiteral("matrixVerticalScrollBar"));
    m_verticalBar->hide();
    m_horizontalBar = new QScrollBar(Qt::Horizontal, this);
    m_horizontalBar->setObjectName(QStringLiteral("matrixHorizontalScrollBar"));
    m_horizontalBar->hide();
    connect(m_verticalBar, &QScrollBar::valueChanged, this, &TrevalinView::applyScrollOffsets);
    connect(m_horizontalBar, &QScrollBar::valueChanged, this, &TrevalinView::applyScrollOffsets);
    connect(m_horizontalBar, &QScrollBar::valueChanged, this, [this] {
        if (!m_revealingToday)
            m_followToday = false;
    });

    m_lastSelection = store->selection().current();
    m_lastComposing = store->selection().isComposingEmptyNote();
    connect(store, &TrevalinStore::documentChanged, this, &TrevalinView::onDocumentChanged);
    connect(store, &TrevalinStore::configChanged, this, &TrevalinView::onDocumentChanged);
    connect(&store->texts(), &CopyTexts::copyChanged, this, &TrevalinView::onDocumentChanged);
    connect(&store->selection(), &MatrixSelection::selectionChanged, this, &TrevalinView::onSelectionChanged);

    m_dayChangeTimer = new QTimer(this);
    m_dayChangeTimer->setObjectName(QStringLiteral("dayChangeTimer"));
    m_dayChangeTimer->setSingleShot(true);
    connect(m_dayChangeTimer, &QTimer::timeout, this, &TrevalinView::checkDayChange);
    m_shownDay = startOfLocalDay(store->now()).date();
    scheduleDayCheck();
    scheduleLayout();
}

TrevalinView::~TrevalinView() = default;

InlineAddProjectRow *TrevalinView::addRow() const
{
    return m_rows->addRow();
}

int TrevalinView::gridContentHeight() const
{
    return MatrixGeometry::gridContentHeight(int(m_store->document().projects.size()));
}

int TrevalinView::noteFooterHeight() const
{
    const std::optional<CellSelection> &selection = m_store->selection().current();
    if (!selection || !m_store->selection().showsNote())
        return collapsedFooterHeight;
    const std::optional<DayEntry> entry = m_store->dayEntry(selection->projectID, selection->day);
    QString text = entry ? entry->comment : QString();
    if (text.isEmpty())
        text = m_store->texts().text(QStringLiteral("note.placeholder"));
    return noteFooterHeightForText(m_footer->measureTextHeight(text, noteTextWidth(int(m_dates.size()))));
}

void TrevalinView::setFocusedCell(const CellSelection &cell)
{
    const bool changed = m_focusedCell != cell;
    m_focusedCell = cell;
    if (changed)
        m_store->selection().select(cell.projectID, cell.day, false);
    if (!m_rows->hasFocus())
        m_rows->setFocus(Qt::OtherFocusReason);
    scrollToCell(cell);
    m_rows->update();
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
    if (focused && requestFocus)
        m_footer->requestEditorFocus();
}

void TrevalinView::moveFocus(TrevalinGridMove direction, const CellSelection &from)
{
    const QList<TrackedProject> &rows = m_rows->rows();
    int row = m_rows->rowOf(from.projectID);
    int column = m_rows->columnOf(from.day);
    if (row < 0 || column < 0)
        return;
    // Movement stops at the edges; it never wraps.
    switch (direction) {
    case TrevalinGridMove::left:
        column = qMax(column - 1, 0);
        break;
    case TrevalinGridMove::right:
        column = qMin(column + 1, int(m_dates.size()) - 1);
        break;
    case TrevalinGridMove::up:
        row = qMax(row - 1, 0);
        break;
    case TrevalinGridMove::down:
        row = qMin(row + 1, int(rows.size()) - 1);
        break;
    }
    const CellSelection next = DayCell::identity(rows.at(row).id, m_dates.at(column));
    m_store->selection().select(next.projectID, next.day, false);
    setFocusedCell(next);
}

void TrevalinView::openNote(const CellSelection &cell)
{
    m_noteReturnSelection = cell;
    // Composing, so the editor opens even for a day without a note.
    m_store->selection().select(cell.projectID, cell.day,
        !DayCell::hasNote(*m_store, cell.projectID, cell.day));
    clearFocusedCell();
    setNoteFocused(true);
}

void TrevalinView::returnToCell()
{
    const std::optional<CellSelection> target
        = m_noteReturnSelection ? m_noteReturnSelection : m_store->selection().current();
    m_noteReturnSelection.reset();
    setNoteFocused(false);
    m_store->selection().setComposingEmptyNote(false);
    if (target) {
        m_store->selection().select(target->projectID, target->day, false);
        setFocusedCell(*target);
    }
}

void TrevalinView::onDocumentChanged()
{
    m_rows->refreshRows();
    m_header->update();
    scheduleLayout();
}

void TrevalinView::onSelectionChanged()
{
    const std::optional<CellSelection> selection = m_store->selection().current();
    const bool composing = m_store->selection().isComposingEmptyNote();
    const bool selectionMoved = selection != m_lastSelection;
    const bool composingStarted = composing && !m_lastComposing;
    m_lastSelection = selection;
    m_lastComposing = composing;

    if (selectionMoved && !composing) {
        setNoteFocused(false);
        // The editor now belongs to another cell: leaving it returns there,
        // not to a cell whose note was edited earlier.
        m_noteReturnSelection.reset();
    }
    if (composingStarted) {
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
    QMetaObject::invokeMethod(this, &TrevalinView::layoutNow, Qt::QueuedConnection);
}

void TrevalinView::layoutNow()
{
    m_layoutPending = false;
    const QList<QDateTime> dates = m_store->visibleDates(m_store->now());
    const bool datesChanged = dates != m_dates;
    m_dates = dates;
    if (datesChanged)
        m_rows->refreshColumns();
    const int days = int(m_dates.size());
    const int projects = int(m_store->document().projects.size());
    const int footer = noteFooterHeight();
    m_layout = computeMatrixLayout(size(), days, projects, footer);

    const int frameWidth = qMin(m_layout.width, m_layout.contentWidth);
    const int rowsWidth = qMax(frameWidth - m_layout.verticalGutter, 0);
    const int headerShown = qMin(headerHeight, m_layout.viewportHeight);
    const int rowsShown = qMax(m_layout.viewportHeight - headerShown, 0);
    m_header->setDates(m_dates);
    // Not over the vertical scroll bar's gutter: the dates end where the rows do.
    m_header->setGeometry(0, 0, rowsWidth, headerShown);
    m_rows->setGeometry(0, headerShown, rowsWidth, rowsShown);

    m_verticalBar->setGeometry(rowsWidth, headerShown, m_layout.verticalGutter, rowsShown);
    m_verticalBar->setRange(0, m_layout.verticalScroll ? qMax(0, rowHeight * (projects + 1) - rowsShown) : 0);
    m_verticalBar->setPageStep(qMax(rowsShown, 1));
    m_verticalBar->setSingleStep(rowHeight / 2);
    m_verticalBar->setVisible(m_layout.verticalScroll);

    // A footer taller than the room left shows its top part; the editor
    // then scrolls inside it instead of running off the window.
    const int footerTop = m_layout.viewportHeight;
    const int footerShown = qMax(0, qMin(footer, height() - footerTop - m_layout.horizontalGutter));
    m_footer->setGeometry(0, footerTop, rowsWidth, footerShown);

    m_horizontalBar->setGeometry(0, footerTop + footerShown, m_layout.width, m_layout.horizontalGutter);
    m_horizontalBar->setRange(0, m_layout.horizontalScroll ? m_layout.contentWidth - m_layout.width : 0);
    m_horizontalBar->setPageStep(qMax(rowsWidth, 1));
    m_horizontalBar->setSingleStep(dayColumnWidth / 2);
    m_horizontalBar->setVisible(m_layout.horizontalScroll);
    if (m_followToday && m_layout.horizontalScroll)
        revealToday();

    applyScrollOffsets();
    m_footer->sync(days);
    m_rows->update();
    m_header->update();
    if (m_noteFocused && m_footer->showsEditor() && !m_footer->editor()->hasFocus())
        m_footer->requestEditorFocus();

    m_request = windowSizeRequest(days, projects, footer);
    applyWindowSize();
}

void TrevalinView::applyScrollOffsets()
{
    const int horizontal = m_horizontalBar->isVisibleTo(this) ? m_horizontalBar->value() : 0;
    const int vertical = m_verticalBar->isVisibleTo(this) ? m_verticalBar->value() : 0;
    m_header->setHorizontalOffset(horizontal);
    m_rows->setOffsets(horizontal, vertical);
    m_footer->setHorizontalOffset(horizontal);
}

void TrevalinView::scrollByWheel(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const bool sideways = qAbs(delta.x()) > qAbs(delta.y()) || (event->modifiers() & Qt::ShiftModifier);
    QScrollBar *bar = sideways ? m_horizontalBar : m_verticalBar;
    if (!bar->isVisibleTo(this)) {
        event->ignore();
        return;
    }
    QCoreApplication::sendEvent(bar, event);
}

void TrevalinView::revealToday()
{
    const QDate today = startOfLocalDay(m_store->now()).date();
    for (int column = 0; column < m_dates.size(); ++column) {
        if (m_dates.at(column).toLocalTime().date() != today)
            continue;
        // As little as shows today whole, so the names stay in view where they can.
        const int right = projectColumnWidth + (column + 1) * dayColumnWidth;
        m_revealingToday = true;
        m_horizontalBar->setValue(qMax(0, right - m_rows->width()));
        m_revealingToday = false;
        return;
    }
}

void TrevalinView::scrollToCell(const CellSelection &cell)
{
    m_followToday = false;
    const int row = m_rows->rowOf(cell.projectID);
    const int column = m_rows->columnOf(cell.day);
    if (row < 0 || column < 0)
        return;
    const int top = row * rowHeight;
    const int visibleHeight = m_rows->height();
    if (top < m_verticalBar->value())
        m_verticalBar->setValue(top);
    else if (top + rowHeight > m_verticalBar->value() + visibleHeight)
        m_verticalBar->setValue(top + rowHeight - visibleHeight);

    const int left = projectColumnWidth + column * dayColumnWidth;
    const int visibleWidth = m_rows->width();
    if (left < m_horizontalBar->value())
        m_horizontalBar->setValue(left);
    else if (left + dayColumnWidth > m_horizontalBar->value() + visibleWidth)
        m_horizontalBar->setValue(left + dayColumnWidth - visibleWidth);
}

void TrevalinView::applyWindowSize()
{
    if (m_appliedSignature == m_request.signature)
        return;
    // Resize outside the layout pass, on the next turn of the event loop;
    // the timer dies with this view.
    QTimer::singleShot(0, this, &TrevalinView::applyWindowSizeNow);
}

void TrevalinView::applyWindowSizeNow()
{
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
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    const QSize content = fittedContentSize(m_request.desired, visible);

    // Menu bar and tool bar keep their size; only the content changes.
    if (win != this && win->layout())
        win->layout()->activate();
    const QSize chrome = win == this ? QSize() : win->size() - size();
    const QPoint topLeft = win->pos();
    win->resize(content + chrome);
    // Grow and shrink downwards and to the right.
    if (win->pos() != topLeft)
        win->move(topLeft);
    m_appliedSignature = m_request.signature;
    Q_EMIT windowSizeApplied(m_request.signature, content);
}

void TrevalinView::checkDayChange()
{
    // Days follow the store's clock, as everything else painted here does.
    const QDate today = startOfLocalDay(m_store->now()).date();
    if (today != m_shownDay) {
        m_shownDay = today;
        m_rows->update();
        m_header->update();
        scheduleLayout();
        Q_EMIT dayChanged();
    }
    scheduleDayCheck();
}

void TrevalinView::scheduleDayCheck()
{
    constexpr qint64 longestWait = 60 * 1000;
    const QDateTime now = m_store->now();
    // A second past midnight, so the new day has surely begun.
    const qint64 untilNextDay = now.msecsTo(dayByAdding(1, now)) + 1000;
    m_dayChangeTimer->start(int(qBound(qint64(1000), untilNextDay, longestWait)));
}

void TrevalinView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutNow();
}

void TrevalinView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleLayout();
}

void TrevalinView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        scheduleLayout();
    QWidget::changeEvent(event);
}
