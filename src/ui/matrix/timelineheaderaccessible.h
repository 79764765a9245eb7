/*
 * Declares the accessible interface for the timeline header. The standard child queries inherited
 * from QAccessibleWidget are answered from the item callbacks required by PaintedItemSource, and a
 * PaintedItemCache holds the child interfaces built from those callbacks.
 */
#pragma once

#include "ui/matrix/painteditemcache.h"
#include "ui/matrix/painteditemsource.h"

#include <QAccessibleWidget>

class TimelineHeader;

// The header for screen readers: the project column title, then one
// element per date combining its three texts.
class TimelineHeaderAccessible final : public QAccessibleWidget, public PaintedItemSource
{
public:
    explicit TimelineHeaderAccessible(TimelineHeader *header);

    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    bool isItemValid(int index) const override;
    QString itemText(int index, QAccessible::Text text) const override;
    QRect itemRect(int index) const override;
    QAccessible::Role itemRole(int index) const override;
    QAccessible::State itemState(int index) const override;
    QStringList itemActionNames(int index) const override;
    void doItemAction(int index, const QString &actionName) override;

private:
    TimelineHeader *header() const;

    // Mutable so the const child queries can call into the cache.
    mutable PaintedItemCache m_items;
};
