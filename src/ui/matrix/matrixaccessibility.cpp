#include "ui/matrix/matrixaccessibility.h"

#include "ui/matrix/matrixrowsaccessible.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/timelineheader.h"
#include "ui/matrix/timelineheaderaccessible.h"

namespace {

QAccessibleInterface *matrixAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("MatrixRowsView"))
        return new MatrixRowsAccessible(static_cast<MatrixRowsView *>(object));
    if (className == QLatin1String("TimelineHeader"))
        return new TimelineHeaderAccessible(static_cast<TimelineHeader *>(object));
    return nullptr;
}

} // namespace

void installMatrixAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(matrixAccessibleFactory);
}

void notifyMatrixCellFocused(MatrixRowsView *rows, int row, int column)
{
    if (!QAccessible::isActive() || !rows->hasFocus())
        return;
    auto *owner = dynamic_cast<MatrixRowsAccessible *>(QAccessible::queryAccessibleInterface(rows));
    if (!owner)
        return;
    if (QAccessibleInterface *item = owner->itemAt(row, column)) {
        QAccessibleEvent event(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void notifyMatrixCellMarkChanged(MatrixRowsView *rows, int row, int column)
{
    if (!QAccessible::isActive())
        return;
    auto *owner = dynamic_cast<MatrixRowsAccessible *>(QAccessible::queryAccessibleInterface(rows));
    if (!owner)
        return;
    if (QAccessibleInterface *item = owner->itemAt(row, column)) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
    }
}
