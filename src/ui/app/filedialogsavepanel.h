#pragma once

#include "platform/trevalinsavepanel.h"

#include <QPointer>
#include <QWidget>

// The save panel of the desktop: a file dialog over the given window.
class FileDialogSavePanel final : public TrevalinSavePanel
{
public:
    explicit FileDialogSavePanel(QWidget *parent = nullptr);
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    std::optional<QString> chooseSaveLocation(const QString &title, const QString &proposedName) override;

private:
    QPointer<QWidget> m_parent;
};
