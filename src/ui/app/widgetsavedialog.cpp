#include "ui/app/widgetsavedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

WidgetSaveDialog::WidgetSaveDialog(QWidget *parent) : m_parent(parent) { }

std::optional<QString> WidgetSaveDialog::chooseSaveLocation(const QString &title, const QString &proposedName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QFileDialog dialog(m_parent, title, QDir(folder).filePath(proposedName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({ QFileDialog::tr("Markdown (*.md *.markdown)"),
        QFileDialog::tr("Plain text (*.txt)"), QFileDialog::tr("All files (*)") });
    dialog.setDefaultSuffix(QStringLiteral("md"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
