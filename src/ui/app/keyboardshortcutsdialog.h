#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QList>

class CopyTexts;
class QTableWidget;

// Help → Keyboard Shortcuts: every key the main window answers, the
// commands' own and the matrix's, in a table a screen reader reads by row.
class KeyboardShortcutsDialog final : public QDialog
{
    Q_OBJECT

public:
    struct Entry
    {
        QString text;
        QList<QKeySequence> keys;
    };

    KeyboardShortcutsDialog(const CopyTexts &texts, const QList<Entry> &entries, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    // The keys as shown: each sequence in the desktop's words, joined by commas.
    static QString keysText(const QList<QKeySequence> &keys);

private:
    QTableWidget *m_table;
};
