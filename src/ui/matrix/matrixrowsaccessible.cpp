#include "ui/matrix/matrixrowsaccessible.h"

#include "core/trevalinstore.h"
#include "ui/matrix/daycell.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/projectcell.h"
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
    return int(rowsView()->dates().size()) + 1;
}

int MatrixRowsAccessible::itemCount() const
{
    return int(rowsView()->rows().size()) * columnsPerRow();
}

int MatrixRowsAccessible::itemIndex(int row, int column) const
{
    return row * columnsPerRow() + column + 1;
}

QAccessibleInterface *MatrixRowsAccessible::itemAt(int row, int column)
{
    const int index = itemIndex(row, column);
    if (row < 0 || column < -1 || column + 1 >= columnsPerRow() || index >= itemCount())
        return nullptr;
    return m_items.item(index);
}

QAccessibleInterface *MatrixRowsAccessible::child(int index) const
{
    if (index < 0)
        return nullptr;
    const int items = itemCount();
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
    const std::optional<MatrixRowsView::Hit> hit = view->hitTest(view->mapFromGlobal(QPoint(x, y)));
    if (!hit || (hit->column < 0 && !hit->onName))
        return nullptr;
    return m_items.item(itemIndex(hit->row, hit->column));
}

QAccessibleInterface *MatrixRowsAccessible::focusChild() const
{
    MatrixRowsView *view = rowsView();
    const std::optional<CellSelection> &focused = view->view()->focusedCell();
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
    const int row = index / columnsPerRow();
    const int column = index % columnsPerRow() - 1;
    const TrackedProject &project = view->rows().at(row);
    if (column < 0) {
        switch (text) {
        case QAccessible::Name:
            return ProjectCell::renameAccessibleName(store, project);
        case QAccessible::Description:
            return ProjectCell::streakText(store, project);
        default:
            return {};
        }
    }
    const QDateTime &day = view->dates().at(column);
    switch (text) {
    case QAccessible::Name:
        return DayCell::accessibleName(store, project, day);
    case QAccessible::Value:
        return DayCell::accessibleValue(store, store.dayMark(project, day), DayCell::hasNote(store, project.id, day));
    case QAccessible::Description:
    case QAccessible::Help:
        return DayCell::accessibleHint(store);
    default:
        return {};
    }
}

QRect MatrixRowsAccessible::itemRect(int index) const
{
    MatrixRowsView *view = rowsView();
    const int row = index / columnsPerRow();
    const int column = index % columnsPerRow() - 1;
    const QRect local = column < 0 ? view->nameRect(row) : view->cellRect(row, column);
    return { view->mapToGlobal(local.topLeft()), local.size() };
}

QAccessible::Role MatrixRowsAccessible::itemRole(int index) const
{
    return index % columnsPerRow() == 0 ? QAccessible::Button : QAccessible::Cell;
}

QAccessible::State MatrixRowsAccessible::itemState(int index) const
{
    MatrixRowsView *view = rowsView();
    const int row = index / columnsPerRow();
    const int column = index % columnsPerRow() - 1;
    QAccessible::State state;
    const QRect local = column < 0 ? view->nameRect(row) : view->cellRect(row, column);
    if (!view->rect().intersects(local)) {
        state.offscreen = true;
        state.invisible = true;
    }
    if (column < 0)
        return state;
    state.focusable = true;
    state.selectable = true;
    const CellSelection cell = DayCell::identity(view->rows().at(row).id, view->dates().at(column));
    state.focused = view->hasFocus() && view->view()->focusedCell() == cell;
    state.selected = view->store()->selection() == cell;
    return state;
}

QStringList MatrixRowsAccessible::itemActionNames(int index) const
{
    if (index % columnsPerRow() == 0)
        return { QAccessibleActionInterface::pressAction() };
    return { QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction() };
}

void MatrixRowsAccessible::doItemAction(int index, const QString &actionName)
{
    MatrixRowsView *view = rowsView();
    const int row = index / columnsPerRow();
    const int column = index % columnsPerRow() - 1;
    if (column < 0) {
        if (actionName == QAccessibleActionInterface::pressAction())
            view->beginRename(row);
        return;
    }
    if (actionName == QAccessibleActionInterface::pressAction()
        || actionName == QAccessibleActionInterface::toggleAction())
        view->toggle(DayCell::identity(view->rows().at(row).id, view->dates().at(column)));
}
