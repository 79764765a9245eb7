/*
 * Paints the project rows of the matrix itself: one project cell and one day cell per visible date
 * in each row, with no child widget per cell. It keeps a copy of the store's ordered projects,
 * plus a map from project id to its row and to its index in the stored document, so a single
 * project can be refreshed without rebuilding every row. Two child widgets sit among the painted
 * cells, the add row under the last project and a rename field over a name plate, and both are
 * moved with the scroll offsets by placeChildren. Clicks, keys and menus toggle marks through the
 * store, while the keyboard cell is kept in TrevalinView; a rename runs from beginRename to
 * commitRename or cancelRename, with event filters ending it.
 */
#include "ui/matrix/matrixrowsview.h"

#include "core/trevalinstore.h"
#include "model/daykeys.h"
#include "ui/common/plaintext.h"
#include "ui/matrix/daycell.h"
#include "ui/matrix/inlineaddprojectrow.h"
#include "ui/matrix/inlinenamefield.h"
#include "ui/matrix/matrixaccessibility.h"
#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixstyle.h"
#include "ui/matrix/projectcell.h"
#include "ui/matrix/projecttimelinerow.h"
#include "ui/matrix/trevalinview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QRegion>
#include <QToolTip>

using namespace MatrixGeometry;

namespace {

// Focus that moves because a window was deactivated or a menu opened does
// not mean the user left the field or the cell.
bool isTransientFocusLoss(Qt::FocusReason reason)
{
    // Any other reason, a click elsewhere or Tab included, counts as the user leaving.
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

MatrixRowsView::MatrixRowsView(TrevalinStore *store, TrevalinView *view, QWidget *parent)
    : QWidget(parent), m_store(store), m_view(view)
{
    setObjectName(QStringLiteral("matrixRows"));
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers every exposed pixel, either with the background fill or with the day
    // cells, so Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_addRow = new InlineAddProjectRow(store, this);

    m_renameField = new InlineNameField(this);
    m_renameField->setObjectName(QStringLiteral("renameField"));
    m_renameField->setFont(ProjectCell::nameFont(font()));
    m_renameField->setPlaceholderText(store->texts().text(QStringLiteral("project.rename.placeholder")));
    m_renameField->setTextMargins(0, 0, 0, 0);
    m_renameField->hide();
    // The filter catches Escape, the double click that opens the history, and focus loss, all of
    // which end the rename.
    m_renameField->installEventFilter(this);
    connect(m_renameField, &QLineEdit::returnPressed, this, &MatrixRowsView::commitRename);

    // Runs last because refreshRows sets the rename field's placeholder and places the children,
    // so both children must already exist.
    refreshRows();
}

const QList<QDateTime> &MatrixRowsView::dates() const
{
    return m_view->dates();
}

void MatrixRowsView::refreshRows()
{
    QList<TrackedProject> rows = m_store->orderedProjects();
    // Rows count as the same only with equal length and the same ids in the same order; names and
    // marks may differ.
    bool sameRows = rows.size() == m_rows.size();
    for (qsizetype index = 0; sameRows && index < rows.size(); ++index)
        sameRows = rows.at(index).id == m_rows.at(index).id;
    m_rows = std::move(rows);
    m_positions.clear();
    m_positions.reserve(m_rows.size());
    // A repeated id keeps the position of its first row; documentIndex stays -1 until the document
    // scan below finds it.
    for (int row = 0; row < m_rows.size(); ++row)
        if (!m_positions.contains(m_rows.at(row).id))
            m_positions.insert(m_rows.at(row).id, Position { row, -1 });
    // A hand-edited file may repeat an id: such rows are re-read together.
    m_idsAreUnique = m_positions.size() == m_rows.size();
    const QList<TrackedProject> &projects = m_store->document().projects;
    // Records the first document index of each shown id, which refreshProject and paintEvent check
    // again before trusting it.
    for (qsizetype index = 0; index < projects.size(); ++index) {
        const auto found = m_positions.find(projects.at(index).id);
        if (found != m_positions.end() && found->documentIndex < 0)
            found->documentIndex = index;
    }
    m_renameField->setPlaceholderText(m_store->texts().text(QStringLiteral("project.rename.placeholder")));
    setAccessibleName(m_store->texts().text(QStringLiteral("matrix.accessibility")));
    // Children are placed before repainting because the add row follows the row count.
    placeChildren();
    update();
    // A mark or a name changing keeps every item where it was.
    if (!sameRows)
        Q_EMIT itemsChanged();
}

void MatrixRowsView::refreshProject(const QUuid &projectID)
{
    const auto found = m_positions.constFind(projectID);
    const QList<TrackedProject> &projects = m_store->document().projects;
    // Only a project the rows already hold, still where it was.
    if (!m_idsAreUnique || found == m_positions.cend() || found->documentIndex < 0
        || found->documentIndex >= projects.size() || projects.at(found->documentIndex).id != projectID) {
        // Duplicate ids, an unknown project or a document that moved it all fall back to a full
        // rebuild, which also emits itemsChanged if the order changed.
        refreshRows();
        return;
    }
    // Only the row's copy is replaced: its position and the item indexes stay valid.
    m_rows[found->row] = projects.at(found->documentIndex);
    // The whole row: its marks, and the streak on the project cell.
    update(QRect(0, found->row * rowHeight - m_verticalOffset, width(), rowHeight));
}

void MatrixRowsView::releaseProjectDays(const QUuid &projectID)
{
    const auto found = m_positions.constFind(projectID);
    // The row check guards against a map entry left from rows that are no longer held; only the
    // copy's entries are emptied, not the stored project.
    if (found != m_positions.cend() && found->row < m_rows.size())
        m_rows[found->row].entries = {};
}

void MatrixRowsView::refreshColumns()
{
    placeChildren();
    update();
    // Always signals, because item indexes depend on the number of columns even when the rows stay
    // the same.
    Q_EMIT itemsChanged();
}

void MatrixRowsView::setOffsets(int horizontal, int vertical)
{
    // Old minus new: scrolling right from 0 to 46 gives dx = -46, which moves the painted pixels
    // left.
    const int dx = m_horizontalOffset - horizontal;
    const int dy = m_verticalOffset - vertical;
    m_horizontalOffset = horizontal;
    m_verticalOffset = vertical;
    // Everything painted here moves with the offsets: shifting the pixels
    // already painted (and the children) leaves only the uncovered strip to
    // paint, instead of every visible cell on each scroll step.
    if (dx != 0 || dy != 0)
        scroll(dx, dy);
    // Placed again after scroll moved the children, so their geometry comes from the new offsets
    // and not from the shift alone.
    placeChildren();
}

int MatrixRowsView::rowOf(const QUuid &projectID) const
{
    // An unknown id yields a default Position; the callers here read a negative row as not shown.
    return m_positions.value(projectID).row;
}

int MatrixRowsView::columnOf(const QDateTime &day) const
{
    const QList<QDateTime> &visible = dates();
    // Compares local calendar dates, not times, so any time on the same day finds the column; it
    // returns the first match, or -1 for a day not shown.
    const QDate date = localDate(day);
    for (int column = 0; column < visible.size(); ++column) {
        if (localDate(visible.at(column)) == date)
            return column;
    }
    return -1;
}

QRect MatrixRowsView::cellRect(int row, int column) const
{
    const int y = row * rowHeight - m_verticalOffset;
    if (column < 0)
        return { -m_horizontalOffset, y, projectColumnWidth, rowHeight };
    return { projectColumnWidth + column * dayColumnWidth - m_horizontalOffset, y, dayColumnWidth,
        rowHeight };
}

QRect MatrixRowsView::nameRect(int row) const
{
    return ProjectCell::nameRect(QRectF(cellRect(row, -1)), font()).toAlignedRect();
}

std::optional<MatrixRowsView::Hit> MatrixRowsView::hitTest(QPoint position) const
{
    const int x = position.x() + m_horizontalOffset;
    const int y = position.y() + m_verticalOffset;
    // Checked before the division, because integer division rounds toward zero and y = -10 would
    // otherwise land on row 0.
    if (x < 0 || y < 0)
        return std::nullopt;
    Hit hit;
    hit.row = y / rowHeight;
    // Points below the last project, the add row included, hit nothing here.
    if (hit.row >= m_rows.size())
        return std::nullopt;
    if (x < projectColumnWidth) {
        hit.column = -1;
        // nameRect is in view coordinates, so the unshifted position is tested, not x and y.
        hit.onName = nameRect(hit.row).contains(position);
        return hit;
    }
    // For a point 300 pixels from the left at no offset: (300 - 215) / 46 = 1, the second date.
    hit.column = (x - projectColumnWidth) / dayColumnWidth;
    if (hit.column >= dates().size())
        return std::nullopt;
    return hit;
}

void MatrixRowsView::beginRename(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Ends any rename already under way, saving its text, before the field is reused for this row.
    commitRename();
    m_renamingProject = m_rows.at(row).id;
    m_renameField->setText(m_rows.at(row).name);
    m_renameField->setAccessibleName(ProjectCell::renameAccessibleName(m_store->texts(), m_rows.at(row)));
    placeChildren();
    m_renameField->show();
    m_renameField->setFocus(Qt::OtherFocusReason);
    m_renameField->selectAll();
    // A click on something that takes no focus (a date header, the tool bar)
    // must end the rename as well, or the field could stay open and empty.
    qApp->installEventFilter(this);
    update();
}

void MatrixRowsView::closeRenameField()
{
    // Reset before anything else, so the focus-out that hiding or refocusing causes finds no
    // rename and commits nothing.
    m_renamingProject.reset();
    qApp->removeEventFilter(this);
    // Focus first: hiding the focused field would pass it on as Tab does,
    // which lands on a cell.
    if (m_renameField->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_renameField->hide();
    update();
}

void MatrixRowsView::cancelRename()
{
    if (m_renamingProject)
        closeRenameField();
}

void MatrixRowsView::commitRename()
{
    if (!m_renamingProject)
        return;
    const QUuid projectID = *m_renamingProject;
    // Both are copied before closing, since closing clears the project id the field was bound to.
    const QString name = m_renameField->text();
    // Editing ends before the store is called, so the focus loss that
    // follows a Return commits nothing a second time.
    closeRenameField();
    m_store->renameProject(projectID, name);
}

void MatrixRowsView::toggle(const CellSelection &cell)
{
    // The toggled cell becomes the keyboard cell first, so a mouse click also moves focus there.
    m_view->setFocusedCell(cell);
    m_store->toggleDayMark(cell.projectID, cell.day);
    // Row and column are looked up after the store call, so the notice uses where the cell is at
    // that moment.
    notifyMatrixCellMarkChanged(this, rowOf(cell.projectID), columnOf(cell.day));
}

void MatrixRowsView::placeChildren()
{
    m_addRow->setGeometry(-m_horizontalOffset, int(m_rows.size()) * rowHeight - m_verticalOffset,
        matrixWidth(int(dates().size())), rowHeight);

    if (!m_renamingProject)
        return;
    const int row = rowOf(*m_renamingProject);
    if (row < 0) {
        // The project went away while being renamed: nothing left to commit to.
        closeRenameField();
        return;
    }
    const QRect name = nameRect(row);
    const int height = qMax(name.height(), m_renameField->sizeHint().height());
    // Centred on the name plate and never shorter than the field's own size hint, one pixel lower
    // than exact centring.
    m_renameField->setGeometry(name.left(), name.center().y() - height / 2 + 1, name.width(), height);
}

void MatrixRowsView::focusDefaultCell()
{
    if (m_view->focusedCell())
        return;
    if (const std::optional<CellSelection> cell = defaultFocusCell())
        m_view->setFocusedCell(*cell);
}

std::optional<CellSelection> MatrixRowsView::defaultFocusCell() const
{
    const QList<QDateTime> &visible = dates();
    if (m_rows.isEmpty() || visible.isEmpty())
        return std::nullopt;
    if (const std::optional<CellSelection> &selected = m_store->selection().current()) {
        // The store's selection is kept only if it is shown; otherwise today's column in the first
        // row, or the first column when today is not shown.
        if (rowOf(selected->projectID) >= 0 && columnOf(selected->day) >= 0)
            return selected;
    }
    const int today = columnOf(m_store->now());
    return DayCell::identity(m_rows.first().id, visible.at(today >= 0 ? today : 0));
}

bool MatrixRowsView::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Tab on a cell opens its note instead of moving focus along the chain.
        if (key->key() == Qt::Key_Tab
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
            && m_view->focusedCell()) {
            m_view->openNote(*m_view->focusedCell());
            key->accept();
            return true;
        }
    } else if (event->type() == QEvent::ToolTip) {
        showToolTip(static_cast<QHelpEvent *>(event));
        // Always consumed, even when showToolTip shows nothing.
        return true;
    }
    return QWidget::event(event);
}

bool MatrixRowsView::eventFilter(QObject *watched, QEvent *event)
{
    // Escape only while a rename runs and with no modifier; the key goes no further, so the field
    // never sees it.
    if (watched == m_renameField && event->type() == QEvent::KeyPress && m_renamingProject
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        cancelRename();
        return true;
    }
    // Presses anywhere else in this window while renaming (the application
    // filter is installed only then).
    if (m_renamingProject && event->type() == QEvent::MouseButtonPress && watched != m_renameField
        && watched->isWidgetType()) {
        auto *pressed = static_cast<QWidget *>(watched);
        if (pressed->window() == window() && !m_renameField->isAncestorOf(pressed))
            commitRename();
    }
    // The first click of a double click on the name began a rename: the
    // second lands in the rename field and opens the history instead.
    if (watched == m_renameField && event->type() == QEvent::MouseButtonDblClick && m_renamingProject
        && m_renameClicked.isValid() && m_renameClicked.elapsed() <= QApplication::doubleClickInterval()) {
        const QUuid projectID = *m_renamingProject;
        const int row = rowOf(projectID);
        if (row >= 0 && m_renameField->text() == m_rows.at(row).name) {
            commitRename();
            Q_EMIT historyRequested(projectID);
            return true;
        }
    }
    if (watched == m_renameField && event->type() == QEvent::FocusOut
        && !isTransientFocusLoss(static_cast<QFocusEvent *>(event)->reason()))
        commitRename();
    return QWidget::eventFilter(watched, event);
}

void MatrixRowsView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    const QColor background = MatrixStyle::textBackground(palette());
    // For an exposed strip from y 0 to 99 at vertical offset 20: first = 20/46 = 0, last = 119/46
    // = 2, capped at the last row.
    const int first = qMax(0, (exposed.top() + m_verticalOffset) / rowHeight);
    const int last = qMin(int(m_rows.size()) - 1, (exposed.bottom() + m_verticalOffset) / rowHeight);
    // The day cells paint their own background: filling behind them too
    // would go over most of a large window twice.
    QRegion unfilled(exposed);
    // The block of day cells for rows first to last is cut out of the fill, leaving the project
    // column, the part below the rows and anything right of the last date.
    if (first <= last && !dates().isEmpty())
        unfilled
            -= QRect(cellRect(first, 0).topLeft(), cellRect(last, int(dates().size()) - 1).bottomRight());
    for (const QRect &part : unfilled)
        painter.fillRect(part, background);

    ProjectTimelineRow::PaintContext context;
    context.background = background;
    context.store = m_store;
    context.dates = &dates();
    context.now = m_store->now();
    context.palette = &palette();
    context.exposed = exposed;
    context.columns.reserve(dates().size());
    context.dayKeys.reserve(dates().size());
    // Column looks and day keys are built once per paint and shared by every row.
    for (const QDateTime &day : dates()) {
        context.columns.append(DayCell::columnLook(day, m_store->config(), context.now, palette()));
        context.dayKeys.append(dayKey(day));
    }
    const std::optional<CellSelection> focused = m_view->focusedCell();
    const int focusedColumn = focused ? columnOf(focused->day) : -1;

    const QList<TrackedProject> &stored = m_store->document().projects;
    for (int row = first; row <= last; ++row) {
        const TrackedProject &project = m_rows.at(row);
        // Only the focused project's row gets the focused column; every other row paints none.
        context.focusedColumn = focused && focused->projectID == project.id ? focusedColumn : -1;
        context.editingName = m_renamingProject == project.id;
        // The store keeps the streaks of its own projects only; a row holds a copy.
        const qsizetype index = m_idsAreUnique ? m_positions.value(project.id).documentIndex : -1;
        // Falls back to no store project when ids repeat or the recorded index no longer holds
        // this id.
        context.storeProject = index >= 0 && index < stored.size() && stored.at(index).id == project.id
            ? &stored.at(index)
            : nullptr;
        ProjectTimelineRow::paint(&painter, cellRect(row, -1).topLeft(), project, context);
    }
}

void MatrixRowsView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Only the hit is remembered; the action waits for the release.
    m_pressed = hitTest(event->position().toPoint());
    event->accept();
}

void MatrixRowsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Hit pressed = *m_pressed;
    m_pressed.reset();
    const std::optional<Hit> released = hitTest(event->position().toPoint());
    // A plain button: the click counts only when released where it began.
    if (!released || released->row != pressed.row || released->column != pressed.column)
        return;
    if (pressed.column >= 0) {
        toggle(DayCell::identity(m_rows.at(pressed.row).id, dates().at(pressed.column)));
    } else if (pressed.onName && released->onName) {
        beginRename(pressed.row);
        // Starts the clock eventFilter checks to turn the second click of a double click into
        // opening the history.
        m_renameClicked.start();
    }
    event->accept();
}

void MatrixRowsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const std::optional<Hit> hit = hitTest(event->position().toPoint());
    // Any double click in the project column opens the history, on the name plate or not.
    if (event->button() == Qt::LeftButton && hit && hit->column < 0) {
        m_pressed.reset();
        Q_EMIT historyRequested(m_rows.at(hit->row).id);
        event->accept();
        return;
    }
    // Elsewhere the second click acts as a new press, so two quick clicks on a day toggle it
    // twice.
    mousePressEvent(event);
}

void MatrixRowsView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool isActivation = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool isMove
        = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // Other keys, Tab among them when event did not take it, go to the default handling.
    if (!isActivation && !isMove) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const std::optional<CellSelection> focused = m_view->focusedCell();
    if (!focused) {
        // The rows hold focus but no cell does yet (focus came by mouse or
        // after a rename): the first key lands on a cell.
        if (const std::optional<CellSelection> cell = defaultFocusCell())
            m_view->setFocusedCell(*cell);
        return;
    }
    if (isActivation) {
        toggle(*focused);
        return;
    }
    switch (key) {
    case Qt::Key_Left:
        m_view->moveFocus(TrevalinGridMove::left, *focused);
        break;
    case Qt::Key_Right:
        m_view->moveFocus(TrevalinGridMove::right, *focused);
        break;
    case Qt::Key_Up:
        m_view->moveFocus(TrevalinGridMove::up, *focused);
        break;
    default:
        m_view->moveFocus(TrevalinGridMove::down, *focused);
        break;
    }
}

void MatrixRowsView::contextMenuEvent(QContextMenuEvent *event)
{
    QPoint position = event->pos();
    // From the keyboard the menu opens at the centre of the focused cell; with no shown focused
    // cell there is no menu.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const std::optional<CellSelection> focused = m_view->focusedCell();
        const int row = focused ? rowOf(focused->projectID) : -1;
        const int column = focused ? columnOf(focused->day) : -1;
        if (row < 0 || column < 0)
            return;
        position = cellRect(row, column).center();
    }
    const std::optional<Hit> hit = hitTest(position);
    if (!hit)
        return;
    // A copy, so the project stays valid even if the rows are rebuilt while menu.exec runs its own
    // event loop.
    const TrackedProject project = m_rows.at(hit->row);
    QMenu menu(this);
    const QPointer<MatrixRowsView> self(this);
    const QUuid projectID = project.id;
    const auto populateProjectItems = [&] {
        // The callbacks hold a guarded pointer and the id, and the rename one looks the row up
        // again when chosen, since the view or its rows may change before then.
        ProjectCell::populateContextMenu(
            &menu, m_store, project,
            [self, projectID] {
                if (self)
                    Q_EMIT self->historyRequested(projectID);
            },
            [self, projectID] {
                if (self)
                    self->beginRename(self->rowOf(projectID));
            });
    };
    if (hit->column < 0) {
        populateProjectItems();
    } else {
        const QDateTime day = dates().at(hit->column);
        const CellSelection cell = DayCell::identity(project.id, day);
        const QPointer<MatrixRowsView> self(this);
        DayCell::MenuActions actions;
        actions.toggle = [self, cell] {
            if (self)
                self->toggle(cell);
        };
        actions.openNote = [self, cell] {
            if (self)
                self->m_view->openNote(cell);
        };
        DayCell::populateContextMenu(&menu, m_store, project, day, actions);
        // From the keyboard the row's own menu is out of reach: its items follow.
        if (event->reason() == QContextMenuEvent::Keyboard) {
            menu.addSection(menuText(project.name));
            populateProjectItems();
        }
    }
    menu.exec(mapToGlobal(position));
}

void MatrixRowsView::focusInEvent(QFocusEvent *event)
{
    // Only Tab or Backtab places a default cell; focus gained by a click leaves that to the click
    // itself.
    if ((event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        && !m_view->focusedCell()) {
        if (const std::optional<CellSelection> cell = defaultFocusCell())
            m_view->setFocusedCell(*cell);
    }
    // Repainted because the focused cell is drawn only while the rows hold focus.
    update();
    QWidget::focusInEvent(event);
}

void MatrixRowsView::focusOutEvent(QFocusEvent *event)
{
    if (!isTransientFocusLoss(event->reason()))
        m_view->clearFocusedCell();
    update();
    QWidget::focusOutEvent(event);
}

void MatrixRowsView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_renameField->setFont(ProjectCell::nameFont(font()));
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        QPalette fieldPalette = palette();
        // A transparent base lets the name plate painted beneath show through the rename field.
        fieldPalette.setColor(QPalette::Base, Qt::transparent);
        m_renameField->setPalette(fieldPalette);
        placeChildren();
        update();
    }
    QWidget::changeEvent(event);
}

void MatrixRowsView::resizeEvent(QResizeEvent *event)
{
    placeChildren();
    QWidget::resizeEvent(event);
}

void MatrixRowsView::showToolTip(QHelpEvent *event)
{
    const std::optional<Hit> hit = hitTest(event->pos());
    if (!hit) {
        QToolTip::hideText();
        event->ignore();
        return;
    }
    const TrackedProject &project = m_rows.at(hit->row);
    const QRect area = cellRect(hit->row, hit->column);
    QString text;
    if (hit->column >= 0) {
        // A day's tooltip depends only on its mark.
        text = DayCell::toolTip(m_store->texts(), m_store->dayMark(project, dates().at(hit->column)));
    } else if (ProjectCell::nameIsElided(QRectF(area), font(), project.name)) {
        // The full name of a project whose name is cut short on its plate.
        text = project.name;
    }
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return;
    }
    // The cell rectangle is passed so the tooltip hides once the pointer leaves that cell.
    QToolTip::showText(event->globalPos(), plainToolTip(text), this, area);
}
