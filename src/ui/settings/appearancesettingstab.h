#pragma once

#include <QList>
#include <QWidget>

class CopyTexts;
class ColorPickerButton;
class ColorSwatchButton;
class QLabel;
class QPushButton;
class TrevalinStore;

// The appearance section: the colours of today's column and of the note
// surface, and the reset of every user-visible colour.
class AppearanceSettingsTab final : public QWidget
{
    Q_OBJECT

public:
    explicit AppearanceSettingsTab(TrevalinStore *store, QWidget *parent = nullptr);

private:
    enum class Field { today, note };
    struct ColorRow
    {
        Field field;
        QLabel *label = nullptr;
        QList<ColorSwatchButton *> presets;
        ColorPickerButton *picker = nullptr;
    };

    QWidget *buildRow(ColorRow &row, QWidget *parent);
    void refresh();
    void refreshTexts();
    void setColor(Field field, const QString &hex);
    QString currentValue(Field field) const;

    TrevalinStore *m_store;
    const CopyTexts &m_texts; // the store's, for the texts alone
    QLabel *m_explanation = nullptr;
    QList<ColorRow> m_rows;
    QPushButton *m_resetButton = nullptr;
};
