#pragma once

#include <QAccessibleWidget>
#include <QHash>

class HeatmapView;

// Makes the painted heatmaps readable by screen readers (a factory keyed on
// the class name); safe to call more than once.
void installHistoryAccessibility();

// The heatmap as a table: one row per weekday, one column per week, each
// day a cell whose text says the date and whether it had progress. Cells
// of the neighbouring years in the first and last week are blank.
class HeatmapAccessible final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit HeatmapAccessible(HeatmapView *view);
    ~HeatmapAccessible() override;

    HeatmapView *view() const;

    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override { }

    // Drops the cell interfaces: the year changed.
    void clearCells();

private:
    mutable QHash<int, QAccessible::Id> m_cells; // row-major index -> registered cell
};
