#pragma once

#include "ui/matrix/painteditemcache.h"
#include "ui/matrix/painteditemsource.h"

#include <QAccessibleWidget>

class MatrixRowsView;

// The rows of the matrix for screen readers: per row the project name
// button, then one element per day cell; then the real child widgets.
class MatrixRowsAccessible final : public QAccessibleWidget, public PaintedItemSource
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

    bool isItemValid(int index) const override;
    QString itemText(int index, QAccessible::Text text) const override;
    QRect itemRect(int index) const override;
    QAccessible::Role itemRole(int index) const override;
    QAccessible::State itemState(int index) const override;
    QStringList itemActionNames(int index) const override;
    void doItemAction(int index, const QString &actionName) override;

private:
    MatrixRowsView *rowsView() const;
    int columnsPerRow() const;

    mutable PaintedItemCache m_items;
};
