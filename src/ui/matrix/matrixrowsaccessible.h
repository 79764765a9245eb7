#pragma once

#include "ui/matrix/painteditemcache.h"
#include "ui/matrix/painteditemsource.h"

#include <QAccessibleWidget>
#include <QPair>

#include <optional>

class MatrixRowsView;

// The rows of the matrix for screen readers: per row the project name
// button, then one element per day cell; then the real child widgets.
// As a table: one row per project, one column per date; the project name
// heads its row and the date header's items head the columns.
class MatrixRowsAccessible final
    : public QAccessibleWidget,
      public PaintedItemSource,
      public QAccessibleTableInterface
{
public:
    explicit MatrixRowsAccessible(MatrixRowsView *view);

    int itemCount() const;
    int itemIndex(int row, int column) const; // column -1: the project name
    QAccessibleInterface *itemAt(int row, int column);

    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    bool isItemValid(int index) const override;
    QString itemText(int index, QAccessible::Text text) const override;
    QRect itemRect(int index) const override;
    QAccessible::Role itemRole(int index) const override;
    QAccessible::State itemState(int index) const override;
    QStringList itemActionNames(int index) const override;
    void doItemAction(int index, const QString &actionName) override;
    bool isItemTableCell(int index) const override;
    int itemRowIndex(int index) const override;
    int itemColumnIndex(int index) const override;
    QList<QAccessibleInterface *> itemRowHeaders(int index) const override;
    QList<QAccessibleInterface *> itemColumnHeaders(int index) const override;

    QAccessibleInterface *caption() const override;
    QAccessibleInterface *summary() const override;
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

private:
    MatrixRowsView *rowsView() const;
    int columnsPerRow() const;
    std::optional<QPair<int, int>> selectedCell() const; // row, column

    mutable PaintedItemCache m_items;
};
