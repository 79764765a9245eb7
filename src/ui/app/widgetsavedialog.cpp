/*
 * Asks the user where to save an export through a modal QFileDialog over the parent window. It
 * starts in the documents folder with the proposed name and offers filters chosen from that name's
 * suffix.
 */
#include "ui/app/widgetsavedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

WidgetSaveDialog::WidgetSaveDialog(QWidget *parent) : m_parent(parent) { }

QStringList WidgetSaveDialog::nameFilters(const QString &proposedName)
{
    const QString all = QFileDialog::tr("All files (*)");
    // A name ending in .csv, in any letter case, gets the CSV filter first. Every other name, with
    // or without a suffix, gets Markdown first.
    if (QFileInfo(proposedName).suffix().compare(u"csv", Qt::CaseInsensitive) == 0)
        return { QFileDialog::tr("CSV (*.csv)"), all };
    return { QFileDialog::tr("Markdown (*.md *.markdown)"), QFileDialog::tr("Plain text (*.txt)"), all };
}

std::optional<QString> WidgetSaveDialog::chooseSaveLocation(const QString &title, const QString &proposedName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QFileDialog dialog(m_parent, title, QDir(folder).filePath(proposedName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters(proposedName));
    const QString suffix = QFileInfo(proposedName).suffix();
    // A proposed name without a suffix, such as "report", is saved as .md.
    dialog.setDefaultSuffix(suffix.isEmpty() ? QStringLiteral("md") : suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
