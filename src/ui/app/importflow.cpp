/*
 * Runs an import as a fixed sequence: refuse when persistence is off, choose a file, read and plan
 * it, show the summary, ask to confirm, apply it through the store, then report the count and the
 * backup folder. The prompts are passed in as callbacks, so dialogs builds the real message boxes
 * while other callers can supply their own.
 */
#include "ui/app/importflow.h"

#include "core/preparedimport.h"
#include "core/trevalinstore.h"
#include "platform/localfilesystem.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

ImportFlow::Prompts ImportFlow::dialogs(QWidget *parent, TrevalinStore *store)
{
    Prompts prompts;
    prompts.chooseFile = [parent, store]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(parent,
            store->texts().text(QStringLiteral("import.panelTitle")), QDir::homePath(),
            store->texts().text(QStringLiteral("import.fileFilter")));
        // A cancelled file dialog returns an empty path, which becomes no choice.
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    prompts.confirm = [parent, store](const QString &title, const QString &text) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Cancel, parent);
        box.setTextFormat(Qt::PlainText);
        QPushButton *import
            = box.addButton(store->texts().text(QStringLiteral("import.confirm")), QMessageBox::AcceptRole);
        box.setDefaultButton(import);
        box.exec();
        // Only the import button confirms; Cancel, Escape or closing the box all return false.
        return box.clickedButton() == import;
    };
    prompts.inform = [parent](const QString &title, const QString &text) {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    prompts.warn = [parent](const QString &title, const QString &text) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    return prompts;
}

void ImportFlow::run(TrevalinStore &store, const Prompts &prompts)
{
    const QString failedTitle = store.texts().text(QStringLiteral("import.error.title"));
    if (!store.persistenceEnabled()) {
        prompts.warn(failedTitle, store.texts().text(QStringLiteral("import.error.demo")));
        return;
    }
    const std::optional<QString> path = prompts.chooseFile();
    // An empty path is also treated as cancelling, for prompts that return one.
    if (!path || path->isEmpty())
        return;
    const TrevalinResult<PreparedImport> prepared = PreparedImport::read(*path, store, LocalFileSystem());
    if (!prepared) {
        prompts.warn(failedTitle, store.texts().text(prepared.error()));
        return;
    }
    const ImportPlan &plan = prepared.value().plan;
    const QString title = prepared.value().title(store.texts());
    const QString text = prepared.value().summaryText(store.texts());
    // A file that changes nothing is only reported, without asking for confirmation.
    if (!prepared.value().changesSomething()) {
        prompts.inform(title, text);
        return;
    }
    if (!prompts.confirm(title, text))
        return;
    // importDays gives the backup folder on success; no value means it failed.
    const std::optional<QString> backup = store.importDays(plan);
    if (!backup)
        return; // the store shows why
    // The count is the plan's number of changed days, so 3 days gives count "3".
    prompts.inform(store.texts().text(QStringLiteral("import.done.title")),
        store.texts().text(QStringLiteral("import.done.message"),
            { { QStringLiteral("count"), QString::number(plan.summary().changedDays) },
                { QStringLiteral("folder"), QDir::toNativeSeparators(*backup) } }));
}
