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

private:
    QPointer<QWidget> m_parent;
};
