/*
 * Gives the matrix widgets custom accessible interfaces by installing, once, a factory keyed on
 * class name. The scroll area's interface lists, in reading order, the parts the area names, not
 * only its viewport and scroll bars. The two notify functions raise a focus event or a
 * checked-state change for one cell's item through the rows view's interface. They do nothing when
 * no accessibility client is active.
 */
#include "ui/matrix/matrixaccessibility.h"

#include "ui/matrix/matrixrowsaccessible.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/matrixscrollarea.h"
#include "ui/matrix/timelineheader.h"
#include "ui/matrix/timelineheaderaccessible.h"

#include <QScrollBar>

namespace {

// Qt's own interface for a scroll area offers only the viewport and the
// scroll bars; the header, its buttons and the note footer that live in the
// margins must be reachable too, in reading order.
class MatrixScrollAreaAccessible final : public QAccessibleWidget
{
public:
    explicit MatrixScrollAreaAccessible(MatrixScrollArea *area) : QAccessibleWidget(area, QAccessible::Pane)
    { }

    // Counted from the same filtered list that child() indexes.
    int childCount() const override { return int(children().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> widgets = children();
        // An index outside the list returns nullptr.
        return index >= 0 && index < widgets.size()
            ? QAccessible::queryAccessibleInterface(widgets.at(index))
            : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // A null child returns -1, and so does a child whose object is not in the list.
        return child ? int(children().indexOf(child->object())) : -1;
    }

private:
    // Rebuilt on every call from the area's readingOrder. Null entries are dropped, so indices
    // stay contiguous and match across childCount, child and indexOfChild.
    QList<QWidget *> children() const
    {
        auto *area = static_cast<MatrixScrollArea *>(widget());
        QList<QWidget *> widgets;
        for (QWidget *part : area->readingOrder()) {
            if (part)
                widgets.append(part);
        }
        return widgets;
    }
};

// Matches by class name. Returning nullptr leaves every other class to Qt's own interfaces.
QAccessibleInterface *matrixAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("MatrixScrollArea"))
        return new MatrixScrollAreaAccessible(static_cast<MatrixScrollArea *>(object));
    if (className == QLatin1String("MatrixRowsView"))
        return new MatrixRowsAccessible(static_cast<MatrixRowsView *>(object));
    if (className == QLatin1String("TimelineHeader"))
        return new TimelineHeaderAccessible(static_cast<TimelineHeader *>(object));
    return nullptr;
}

} // namespace

void installMatrixAccessibility()
{
    // The static flag means repeated calls install the factory only once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(matrixAccessibleFactory);
}

void notifyMatrixCellFocused(MatrixRowsView *rows, int row, int column)
{
    // A focus event is sent only when a client is listening and the rows view itself has the
    // keyboard focus.
    if (!QAccessible::isActive() || !rows->hasFocus())
        return;
    // Uses dynamic_cast because the interface Qt returns is only a MatrixRowsAccessible if this
    // file's factory made it.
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
        // The event's state marks only the checked flag as changed.
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
    }
}
