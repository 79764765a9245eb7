/*
 * Exposes a painted heatmap to assistive technology as a table of lightweight cell interfaces. A
 * factory, installed once, creates a HeatmapAccessible for each HeatmapView. The table builds cell
 * interfaces lazily in cellAt, registers them with QAccessible and caches their ids by row-major
 * index. When the view emits cellsChanged, and when the table is destroyed, the cached cells are
 * deregistered, so later queries build fresh ones. Cells hold only their row and column and ask
 * the view for text, geometry and focus each time.
 */
#include "ui/history/heatmapaccessible.h"

#include "ui/history/heatmapview.h"

#include <QWidget>

namespace {

// A cell has no QObject and reads everything through its table's view, so it is correct only while
// the view's layout matches the row and column it was built for.
class HeatmapCellAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    HeatmapCellAccessible(HeatmapAccessible *table, int row, int column)
        : m_table(table), m_row(row), m_column(column)
    { }

    bool isValid() const override
    {
        // Negative indices are not checked because cellAt never creates them; a narrower layout
        // makes an existing cell invalid.
        return m_table->isValid() && m_row < m_table->rowCount() && m_column < m_table->columnCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_table->window(); }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return m_table; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text type) const override
    {
        return type == QAccessible::Name ? m_table->view()->cellText(m_row, m_column) : QString();
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        const HeatmapView *view = m_table->view();
        const QRect cell = view->cellRect(m_row, m_column);
        // cellRect is in view coordinates, while accessibility rects are global, so only the
        // corner is mapped.
        return QRect(view->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        // The week straddling the new year has cells of the neighbouring year: blank.
        const HeatmapView *view = m_table->view();
        const std::optional<HistoryDay> day = view->dayAt(m_row, m_column);
        state.invisible = !day.has_value();
        state.focusable = day.has_value();
        state.focused = day && view->hasFocus() && day->date == view->currentDay();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface
            ? static_cast<QAccessibleTableCellInterface *>(this)
            : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return m_table; }

private:
    HeatmapAccessible *m_table;
    int m_row;
    int m_column;
};

QAccessibleInterface *historyAccessibleFactory(const QString &className, QObject *object)
{
    // The class name and the isWidgetType check guard the static_cast; any other object returns
    // null, leaving it to other factories or the default.
    if (className == QLatin1String("HeatmapView") && object && object->isWidgetType())
        return new HeatmapAccessible(static_cast<HeatmapView *>(object));
    return nullptr;
}

} // namespace

void installHistoryAccessibility()
{
    // The static flag keeps the factory from being installed twice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(historyAccessibleFactory);
}

HeatmapAccessible::HeatmapAccessible(HeatmapView *view) : QAccessibleWidget(view, QAccessible::Table)
{
    // The view is also the context object, so the connection ends when the view is destroyed.
    QObject::connect(view, &HeatmapView::cellsChanged, view, [this] { clearCells(); });
}

HeatmapAccessible::~HeatmapAccessible()
{
    clearCells();
}

HeatmapView *HeatmapAccessible::view() const
{
    return static_cast<HeatmapView *>(widget());
}

void HeatmapAccessible::clearCells()
{
    // The ids are copied and the hash emptied before deletion, so the hash no longer names any
    // interface that is being deleted.
    const QList<QAccessible::Id> ids = m_cells.values();
    m_cells.clear();
    for (const QAccessible::Id id : ids)
        QAccessible::deleteAccessibleInterface(id);
}

int HeatmapAccessible::rowCount() const
{
    return HeatmapLayout::rows;
}

int HeatmapAccessible::columnCount() const
{
    return view()->layout().columns;
}

QString HeatmapAccessible::rowDescription(int row) const
{
    return view()->rowName(row);
}

QString HeatmapAccessible::columnDescription(int column) const
{
    return view()->columnName(column);
}

QAccessibleInterface *HeatmapAccessible::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    // Row-major order: with 53 columns, row 2, column 5 is index 111.
    const int index = row * columnCount() + column;
    if (const auto known = m_cells.constFind(index); known != m_cells.cend())
        return QAccessible::accessibleInterface(*known);
    auto *cell = new HeatmapCellAccessible(const_cast<HeatmapAccessible *>(this), row, column);
    // Registration hands the cell to QAccessible, and the returned id is what clearCells later
    // deletes.
    m_cells.insert(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int HeatmapAccessible::childCount() const
{
    return rowCount() * columnCount();
}

QAccessibleInterface *HeatmapAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // The inverse of cellAt's index: with 53 columns, index 111 gives row 2, column 5.
    return cellAt(index / columnCount(), index % columnCount());
}

int HeatmapAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Only children of this table are indexed, and the cell interface supplies the row and column.
    if (!child || child->parent() != this)
        return -1;
    const QAccessibleTableCellInterface *cell
        = const_cast<QAccessibleInterface *>(child)->tableCellInterface();
    if (!cell)
        return -1;
    return cell->rowIndex() * columnCount() + cell->columnIndex();
}

QAccessibleInterface *HeatmapAccessible::childAt(int x, int y) const
{
    const QPoint local = view()->mapFromGlobal(QPoint(x, y));
    // Checks every cell's rectangle in turn; a point on no cell, such as a blank margin, gives
    // null.
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            if (view()->cellRect(row, column).contains(local))
                return cellAt(row, column);
        }
    }
    return nullptr;
}

void *HeatmapAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}
