/*
 * Builds a read-only two-column table of commands and their keys from a list of entries, then
 * sizes the dialog to fit that table within its screen. The constructor fills one row per entry,
 * in the given order. The keys cell of each row comes from keysText. The Done button is wired only
 * to reject, so pressing it just closes the dialog.
 */
#include "ui/app/keyboardshortcutsdialog.h"

#include "copy/copytexts.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

KeyboardShortcutsDialog::KeyboardShortcutsDialog(const CopyTexts &texts, const QList<Entry> &entries,
    QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("keyboardShortcutsDialog"));
    setWindowTitle(texts.text(QStringLiteral("shortcuts.title")));

    // The row count is fixed from the entries up front; the loop below fills column 0 with each
    // entry's text and column 1 with its joined keys.
    m_table = new QTableWidget(int(entries.size()), 2, this);
    m_table->setObjectName(QStringLiteral("shortcutsTable"));
    m_table->setAccessibleName(texts.text(QStringLiteral("shortcuts.title")));
    m_table->setHorizontalHeaderLabels(
        { texts.text(QStringLiteral("shortcuts.action")), texts.text(QStringLiteral("shortcuts.keys")) });
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(false);
    for (int row = 0; row < entries.size(); ++row) {
        // Plain items: catalog texts and names never render as markup here.
        m_table->setItem(row, 0, new QTableWidgetItem(entries.at(row).text));
        m_table->setItem(row, 1, new QTableWidgetItem(keysText(entries.at(row).keys)));
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // An empty list leaves no current cell; otherwise the first row starts current, so the arrow
    // keys begin at the top.
    if (!entries.isEmpty())
        m_table->setCurrentCell(0, 0);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(texts.text(QStringLiteral("button.done")));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    // The width is the columns' total plus both frame edges plus 40 pixels of margin; for example,
    // columns of 380 with a frame of 1 give 422, which stays above the 420 floor applied below.
    const int width = m_table->horizontalHeader()->length() + 2 * m_table->frameWidth() + 40;
    const int height = m_table->verticalHeader()->length() + m_table->horizontalHeader()->height()
        + 2 * m_table->frameWidth() + buttons->sizeHint().height() + 40;
    QSize size(qMax(width, 420), qMax(height, 300));
    // The table scrolls rather than the window outgrowing its screen (200 % on a laptop).
    if (const QScreen *shownOn = parent ? parent->screen() : screen())
        size = size.boundedTo(shownOn->availableGeometry().size() * 0.85);
    resize(size);
}

QString KeyboardShortcutsDialog::keysText(const QList<QKeySequence> &keys)
{
    QStringList shown;
    for (const QKeySequence &key : keys)
        shown.append(key.toString(QKeySequence::NativeText));
    return shown.join(QStringLiteral(", "));
}
