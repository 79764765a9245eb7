/*
 * Exposes the painted matrix rows to screen readers, both as a flat list of child items followed
 * by the widget's real children and as a table. Each project row takes columnsPerRow consecutive
 * item indexes: first its name, then one per visible date, so plain index arithmetic maps an item
 * to its row and column and back. Item interfaces come from m_items, which is cleared when the
 * view reports changed rows or columns, or on a table model change, because an old index would
 * then name another cell. Texts, states and actions are read live from the view and the store on
 * every call.
 */
#include "ui/matrix/matrixrowsaccessible.h"

#include "core/trevalinstore.h"
#include "ui/matrix/daycell.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/projectcell.h"
#include "ui/matrix/timelineheader.h"
#include "ui/matrix/trevalinview.h"

MatrixRowsAccessible::MatrixRowsAccessible(MatrixRowsView *view)
    : QAccessibleWidget(view, QAccessible::Table), m_items(this, this)
{
    // Indexes name rows and columns: a change of either makes old items meaningless.
    QObject::connect(view, &MatrixRowsView::itemsChanged, view, [this] { m_items.clear(); });
}

MatrixRowsView *MatrixRowsAccessible::rowsView() const
{
    return static_cast<MatrixRowsView *>(widget());
}

int MatrixRowsAccessible::columnsPerRow() const
{
    // One slot for the project name plus one per visible date; with 7 dates each row spans 8
    // indexes.
    return int(rowsView()->dates().size()) + 1;
}

int MatrixRowsAccessible::itemCount() const
{
    return int(rowsView()->rows().size()) * columnsPerRow();
}

int MatrixRowsAccessible::itemIndex(int row, int column) const
{
    // The +1 puts column -1, the project name, on the first slot of its row. With 7 dates, row 2
    // column 3 gives 2*8+3+1 = 20, and the item methods below invert it as 20/8 = 2 and 20%8-1 =
    // 3.
    return row * columnsPerRow() + column + 1;
}

QAccessibleInterface *MatrixRowsAccessible::itemAt(int row, int column)
{
    const int index = itemIndex(row, column);
    // Column -1 is allowed for the name; column+1 >= columnsPerRow rejects a date past the last
    // one, and the index check rejects a row past the last one, and every row when there are no
    // projects.
    if (row < 0 || column < -1 || column + 1 >= columnsPerRow() || index >= itemCount())
        return nullptr;
    return m_items.item(index);
}

QAccessibleInterface *MatrixRowsAccessible::child(int index) const
{
    if (index < 0)
        return nullptr;
    const int items = itemCount();
    // Painted items come first; the real widget children follow, shifted by the item count, which
    // indexOfChild adds back when it finds one.
    if (index < items)
        return m_items.item(index);
    return QAccessibleWidget::child(index - items);
}

int MatrixRowsAccessible::childCount() const
{
    return itemCount() + QAccessibleWidget::childCount();
}

int MatrixRowsAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const int item = m_items.indexOf(child);
    if (item >= 0)
        return item;
    const int widgetIndex = QAccessibleWidget::indexOfChild(child);
    return widgetIndex < 0 ? -1 : itemCount() + widgetIndex;
}

QAccessibleInterface *MatrixRowsAccessible::childAt(int x, int y) const
{
    // Real child widgets (the add row, the rename field) lie on top.
    if (QAccessibleInterface *widgetChild = QAccessibleWidget::childAt(x, y))
        return widgetChild;
    MatrixRowsView *view = rowsView();
    // hitTest works in view coordinates, while x and y arrive as global screen coordinates.
    const std::optional<MatrixRowsView::Hit> hit = view->hitTest(view->mapFromGlobal(QPoint(x, y)));
    // In the project column only the name plate is an item; the rest of that cell has no element
    // of its own.
    if (!hit || (hit->column < 0 && !hit->onName))
        return nullptr;
    return m_items.item(itemIndex(hit->row, hit->column));
}

QAccessibleInterface *MatrixRowsAccessible::focusChild() const
{
    MatrixRowsView *view = rowsView();
    const std::optional<CellSelection> &focused = view->view()->focusedCell();
    // A cell counts only while the rows hold keyboard focus and its project and date are still
    // shown; otherwise the widget's own focus child is reported.
    if (view->hasFocus() && focused) {
        const int row = view->rowOf(focused->projectID);
        const int column = view->columnOf(focused->day);
        if (row >= 0 && column >= 0)
            return m_items.item(itemIndex(row, column));
    }
    return QAccessibleWidget::focusChild();
}

bool MatrixRowsAccessible::isItemValid(int index) const
{
    return widget() && index >= 0 && index < itemCount();
}

QString MatrixRowsAccessible::itemText(int index, QAccessible::Text text) const
{
    MatrixRowsView *view = rowsView();
    const TrevalinStore &store = *view->store();
    // Splits the index the way itemIndex built it; column -1 is the row's name slot.
    const int row = index / columnsPerRow();
    const int column = index % columnsPerRow() - 1;
    const TrackedProject &project = view->rows().at(row);
    if (column < 0) {
        switch (text) {
        // The row header says the project; renaming it is its action.
        case QAccessible::Name:
            return project.name;
        case QAccessible::Description:
            return ProjectCell::streakText(store, project);
        case QAccessible::Help:
            return ProjectCell::renameAccessibleName(store.texts(), project);
        default:
            return {};
        }
    }
    const QDateTime &day = view->dates().at(column);
    switch (text) {
    case QAccessible::Name:
        return DayCell::accessibleName(store.texts(), project, day);
    case QAccessible::Value:
        return DayCell::accessibleValue(store.texts(), store.dayMark(project, day),
            DayCell::hasNote(store, project.id, day));
    case QAccessible::Description:
        return DayCell::accessibleDescription(store, project.id, day, store.dayMark(project, day));
    case QAccessible::Help:
        return DayCell::accessibleHint(store.texts());
    default:
        return {};
    }
}

QRect MatrixRowsAccessible::itemRect(int index) const
{
    MatrixRowsView *view = rowsView();
    const int row = index / columnsPerRow();
    const int column = index % columnsPerRow() - 1;
    // A name item covers only the name plate, not the whole project cell; the local rectangle
    // moves to screen coordinates with its size kept.
    const QRect local = column < 0 ? view->nameRect(row) : view->cellRect(row, column);
    return { view->mapToGlobal(local.topLeft()), local.size() };
}

QAccessible::Role MatrixRowsAccessible::itemRole(int index) const
{
    return index % columnsPerRow() == 0 ? QAccessible::RowHeader : QAccessible::Cell;
}

QAccessible::State MatrixRowsAccessible::itemState(int index) const
{
    MatrixRowsView *view = rowsView();
    const int row = index / columnsPerRow();
    const int column = index % columnsPerRow() - 1;
    QAccessible::State state;
    const QRect local = column < 0 ? view->nameRect(row) : view->cellRect(row, column);
    // A cell scrolled out of the visible part of the rows is reported both offscreen and
    // invisible.
    if (!view->rect().intersects(local)) {
        state.offscreen = true;
        state.invisible = true;
    }
    // The name item has no focus, selection or check state; only its visibility is reported.
    if (column < 0)
        return state;
    state.focusable = true;
    state.selectable = true;
    // The mark is a check: screen readers say "checked" for a day with progress.
    const TrackedProject &project = view->rows().at(row);
    state.checkable = true;
    state.checked = view->store()->dayMark(project, view->dates().at(column)) == DayMark::progress;
    const CellSelection cell = DayCell::identity(project.id, view->dates().at(column));
    state.focused = view->hasFocus() && view->view()->focusedCell() == cell;
    // Focus and selection are separate: focus is the view's keyboard cell, reported only while the
    // rows hold focus, and selection is the store's current cell.
    state.selected = view->store()->selection().current() == cell;
    return state;
}

QStringList MatrixRowsAccessible::itemActionNames(int index) const
{
    // Its name is the words a screen reader says for it: "Rename Project".
    if (index % columnsPerRow() == 0)
        return { rowsView()->store()->texts().text(QStringLiteral("project.rename")) };
    // Both day-cell actions do the same thing in doItemAction: they toggle the mark.
    return { QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction() };
}

void MatrixRowsAccessible::doItemAction(int index, const QString &actionName)
{
    MatrixRowsView *view = rowsView();
    const int row = index / columnsPerRow();
    const int column = index % columnsPerRow() - 1;
    if (column < 0) {
        // The rename text is looked up again here, so it matches the name itemActionNames offered
        // as long as the texts are unchanged; a plain press renames too.
        if (actionName == view->store()->texts().text(QStringLiteral("project.rename"))
            || actionName == QAccessibleActionInterface::pressAction())
            view->beginRename(row);
        return;
    }
    if (actionName == QAccessibleActionInterface::pressAction()
        || actionName == QAccessibleActionInterface::toggleAction())
        view->toggle(DayCell::identity(view->rows().at(row).id, view->dates().at(column)));
}

void *MatrixRowsAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

bool MatrixRowsAccessible::isItemTableCell(int index) const
{
    return index % columnsPerRow() != 0;
}

int MatrixRowsAccessible::itemRowIndex(int index) const
{
    return index / columnsPerRow();
}

int MatrixRowsAccessible::itemColumnIndex(int index) const
{
    return index % columnsPerRow() - 1;
}

QList<QAccessibleInterface *> MatrixRowsAccessible::itemRowHeaders(int index) const
{
    // The index minus its offset inside the row is the row's first slot, its name item: with 8
    // slots per row, 20 - 20%8 = 16.
    return { m_items.item(index - index % columnsPerRow()) };
}

QList<QAccessibleInterface *> MatrixRowsAccessible::itemColumnHeaders(int index) const
{
    // The date header is a widget of its own above the scrolling rows.
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(rowsView()->view()->header());
    if (!header)
        return {};
    // Date items are taken from the header's child 1 onward, so table column 0 asks for child 1.
    QAccessibleInterface *date = header->child(itemColumnIndex(index) + 1);
    return date ? QList<QAccessibleInterface *> { date } : QList<QAccessibleInterface *>();
}

QAccessibleInterface *MatrixRowsAccessible::caption() const
{
    return nullptr;
}

QAccessibleInterface *MatrixRowsAccessible::summary() const
{
    return nullptr;
}

QAccessibleInterface *MatrixRowsAccessible::cellAt(int row, int column) const
{
    // Table coordinates count only the day columns, so column 0 here is the first date, not the
    // name; itemIndex's +1 places it after the name slot.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return m_items.item(itemIndex(row, column));
}

std::optional<QPair<int, int>> MatrixRowsAccessible::selectedCell() const
{
    // The store's selection counts only while its project and date are among the shown rows and
    // columns, so at most one cell is ever reported selected.
    const std::optional<CellSelection> &selection = rowsView()->store()->selection().current();
    if (!selection)
        return std::nullopt;
    const int row = rowsView()->rowOf(selection->projectID);
    const int column = rowsView()->columnOf(selection->day);
    if (row < 0 || column < 0)
        return std::nullopt;
    return QPair<int, int>(row, column);
}

int MatrixRowsAccessible::selectedCellCount() const
{
    return selectedCell() ? 1 : 0;
}

QList<QAccessibleInterface *> MatrixRowsAccessible::selectedCells() const
{
    const std::optional<QPair<int, int>> cell = selectedCell();
    if (!cell)
        return {};
    return { cellAt(cell->first, cell->second) };
}

QString MatrixRowsAccessible::columnDescription(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    return rowsView()->view()->header()->dateAccessibleText(column);
}

QString MatrixRowsAccessible::rowDescription(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return rowsView()->rows().at(row).name;
}

int MatrixRowsAccessible::selectedColumnCount() const
{
    return 0;
}

int MatrixRowsAccessible::selectedRowCount() const
{
    return 0;
}

int MatrixRowsAccessible::columnCount() const
{
    return columnsPerRow() - 1;
}

int MatrixRowsAccessible::rowCount() const
{
    return int(rowsView()->rows().size());
}

QList<int> MatrixRowsAccessible::selectedColumns() const
{
    return {};
}

QList<int> MatrixRowsAccessible::selectedRows() const
{
    return {};
}

bool MatrixRowsAccessible::isColumnSelected(int) const
{
    return false;
}

bool MatrixRowsAccessible::isRowSelected(int) const
{
    return false;
}

// One cell is selected at a time; whole rows and columns never are.
bool MatrixRowsAccessible::selectRow(int)
{
    return false;
}

bool MatrixRowsAccessible::selectColumn(int)
{
    return false;
}

bool MatrixRowsAccessible::unselectRow(int)
{
    return false;
}

bool MatrixRowsAccessible::unselectColumn(int)
{
    return false;
}

void MatrixRowsAccessible::modelChange(QAccessibleTableModelChangeEvent *)
{
    // Any table model change drops the cached items, as a change of the view's rows or columns
    // does.
    m_items.clear();
}
