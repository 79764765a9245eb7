#include "ui/app/importflow.h"

#include "core/importplan.h"
#include "core/importsource.h"
#include "core/trevalinstore.h"
#include "platform/localfilesystem.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

ImportFlow::Prompts ImportFlow::dialogs(QWidget *parent, TrevalinStore *store)
{
    Prompts prompts;
    prompts.chooseFile = [parent, store]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(parent,
            store->texts().text(QStringLiteral("import.panelTitle")), QDir::homePath(),
            store->texts().text(QStringLiteral("import.fileFilter")));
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

QString ImportFlow::summaryText(const CopyTexts &texts, const ImportSummary &summary)
{
    const auto count = [](int value) {
        return CopyPlaceholders { { QStringLiteral("count"), QString::number(value) } };
    };
    QStringList lines;
    lines.append(texts.text(QStringLiteral("import.summary.rows"),
        { { QStringLiteral("rows"), QString::number(summary.rows) },
            { QStringLiteral("projects"), QString::number(summary.projects) } }));
    if (!summary.newProjects.isEmpty())
        lines.append(texts.text(QStringLiteral("import.summary.newProjects"),
            { { QStringLiteral("names"), summary.newProjects.join(QStringLiteral(", ")) } }));
    if (summary.marks > 0)
        lines.append(texts.text(QStringLiteral("import.summary.marks"), count(summary.marks)));
    if (summary.notes > 0)
        lines.append(texts.text(QStringLiteral("import.summary.notes"), count(summary.notes)));
    if (summary.kept > 0)
        lines.append(texts.text(QStringLiteral("import.summary.kept"), count(summary.kept)));
    if (summary.same > 0)
        lines.append(texts.text(QStringLiteral("import.summary.same"), count(summary.same)));
    if (summary.duplicates > 0)
        lines.append(texts.text(QStringLiteral("import.summary.duplicates"), count(summary.duplicates)));
    if (!summary.missing.isEmpty())
        lines.append(texts.text(QStringLiteral("import.summary.missing"),
            { { QStringLiteral("names"), summary.missing.join(QStringLiteral(", ")) } }));
    lines.append(QString());
    lines.append(texts.text(summary.changedDays > 0 || !summary.newProjects.isEmpty()
            ? QStringLiteral("import.summary.backup")
            : QStringLiteral("import.summary.nothing")));
    return lines.join(u'\n');
}

void ImportFlow::run(TrevalinStore &store, const Prompts &prompts)
{
    const QString failedTitle = store.texts().text(QStringLiteral("import.error.title"));
    if (!store.persistenceEnabled()) {
        prompts.warn(failedTitle, store.texts().text(QStringLiteral("import.error.demo")));
        return;
    }
    const std::optional<QString> path = prompts.chooseFile();
    if (!path || path->isEmpty())
        return;
    const TrevalinResult<ImportSource> source = ImportSource::read(*path, LocalFileSystem());
    if (!source) {
        prompts.warn(failedTitle, store.texts().text(source.error()));
        return;
    }
    ImportPlan plan = ImportPlan::make(source.value().days, store.document(), store.config().categories,
        store.config().statuses);
    plan.summary().missing = source.value().missing;
    const QString title = store.texts().text(QStringLiteral("import.summary.title"),
        { { QStringLiteral("file"), QFileInfo(*path).fileName() } });
    const QString text = summaryText(store.texts(), plan.summary());
    if (plan.changesNothing() && plan.summary().newProjects.isEmpty()) {
        prompts.inform(title, text);
        return;
    }
    if (!prompts.confirm(title, text))
        return;
    const std::optional<QString> backup = store.importDays(plan);
    if (!backup)
        return; // the store shows why
    prompts.inform(store.texts().text(QStringLiteral("import.done.title")),
        store.texts().text(QStringLiteral("import.done.message"),
            { { QStringLiteral("count"), QString::number(plan.summary().changedDays) },
                { QStringLiteral("folder"), QDir::toNativeSeparators(*backup) } }));
}
