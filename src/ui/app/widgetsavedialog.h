#pragma once

#include "platform/trevalinsavedialog.h"

#include <QPointer>
#include <QWidget>

// The desktop's file-save dialog over the given window.
class WidgetSaveDialog final : public TrevalinSaveDialog
{
public:
    explicit WidgetSaveDialog(QWidget *parent = nullptr);
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    std::optional<QString> chooseSaveLocation(const QString &title, const QString &proposedName) override;

    // The dialog's filters for a proposed file name, its own kind first: the
    // dialog gives the name the first filter's suffix, so a CSV export under
    // a Markdown filter would turn into a .md file.
    static QStringList nameFilters(const QString &proposedName);

private:
    QPointer<QWidget> m_parent;
};
