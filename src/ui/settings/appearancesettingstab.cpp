/*
 * Lets the user choose the colour of today's column and of the note surface, each from a row of
 * preset swatches or from a free picker, and reset the colours to their defaults. Each choice
 * copies the store's current colours, changes one field and hands the whole set to setColors.
 * Widgets are updated only in refresh, which runs on configChanged, so they always show what the
 * store holds. Labels, tooltips and accessible names are set separately in refreshTexts on
 * copyChanged.
 */
#include "ui/settings/appearancesettingstab.h"

#include "config/colorvalues.h"
#include "core/trevalinstore.h"
#include "ui/common/plaintext.h"
#include "ui/common/roundedcard.h"
#include "ui/common/textstyle.h"
#include "ui/settings/colorpickerbutton.h"
#include "ui/settings/colorswatchbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int presetDiameter = 14;

// Gives the prefix for the object names of a row's widgets; for the today field these become
// "todayRow" and "todayPicker".
QString fieldName(bool today)
{
    return today ? QStringLiteral("today") : QStringLiteral("note");
}

} // namespace

AppearanceSettingsTab::AppearanceSettingsTab(TrevalinStore *store, QWidget *parent)
    : QWidget(parent), m_store(store), m_texts(store->texts())
{
    setObjectName(QStringLiteral("appearanceSection"));
    m_explanation = makeStyledLabel(QString(), TextStyle::caption, true, this);
    m_explanation->setWordWrap(true);

    auto *card = new RoundedCard(10, this);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(14, 14, 14, 14);
    cardLayout->setSpacing(10);
    // The two rows must exist in m_rows before the loop, because buildRow fills each row's label,
    // presets and picker through the reference it is given.
    m_rows = { ColorRow { Field::today, {}, {}, {} }, ColorRow { Field::note, {}, {}, {} } };
    for (ColorRow &row : m_rows)
        cardLayout->addWidget(buildRow(row, card));

    m_resetButton = new QPushButton(this);
    m_resetButton->setObjectName(QStringLiteral("resetColorsButton"));
    // Only the store is reset here; the swatches and pickers follow through the configChanged
    // connection.
    connect(m_resetButton, &QPushButton::clicked, this, [this] { m_store->resetColorsToDefaults(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(m_explanation);
    layout->addWidget(card);
    layout->addWidget(m_resetButton, 0, Qt::AlignLeft);
    layout->addStretch(1);

    connect(m_store, &TrevalinStore::configChanged, this, &AppearanceSettingsTab::refresh);
    connect(&m_texts, &CopyTexts::copyChanged, this, &AppearanceSettingsTab::refreshTexts);
    refreshTexts();
    refresh();
}

QWidget *AppearanceSettingsTab::buildRow(ColorRow &row, QWidget *parent)
{
    const QString name = fieldName(row.field == Field::today);
    auto *widget = new QWidget(parent);
    widget->setObjectName(name + QStringLiteral("Row"));
    row.label = makeStyledLabel(QString(), TextStyle::body, false, widget);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(row.label);
    layout->addStretch(1);
    // The field and the hex value are captured by value, so the lambdas never refer to the row
    // itself, which lives inside a QList.
    const Field field = row.field;
    for (const TrevalinColorPreset &preset : colorPresets()) {
        auto *button = new ColorSwatchButton(preset.hex, presetDiameter, widget);
        // The object name drops the first character of the preset's hex value.
        button->setObjectName(name + QStringLiteral("Preset_") + preset.hex.mid(1));
        const QString hex = preset.hex;
        connect(button, &QAbstractButton::clicked, this, [this, field, hex] { setColor(field, hex); });
        row.presets.append(button);
        layout->addWidget(button);
    }
    layout->addSpacing(6);
    row.picker = new ColorPickerButton(widget);
    row.picker->setObjectName(name + QStringLiteral("Picker"));
    // The chosen QColor is converted with hexString, so a colour from the picker is stored in the
    // same string form as a preset.
    connect(row.picker, &ColorPickerButton::colorChosen, this, [this, field](const QColor &color) {
        setColor(field, hexString(color));
    });
    layout->addWidget(row.picker);
    return widget;
}

QString AppearanceSettingsTab::currentValue(Field field) const
{
    const TrevalinColors &colors = m_store->config().colors;
    return field == Field::today ? colors.today : colors.note;
}

void AppearanceSettingsTab::setColor(Field field, const QString &hex)
{
    // The whole colour set is copied so that only the chosen field changes; setColors always
    // receives every colour.
    TrevalinColors colors = m_store->config().colors;
    (field == Field::today ? colors.today : colors.note) = hex;
    m_store->setColors(colors);
}

void AppearanceSettingsTab::refresh()
{
    for (ColorRow &row : m_rows) {
        const QString value = currentValue(row.field);
        row.picker->setColorValue(value);
        for (ColorSwatchButton *preset : std::as_const(row.presets))
            preset->setCurrent(preset->colorValue().compare(value, Qt::CaseInsensitive) == 0);
    }
}

void AppearanceSettingsTab::refreshTexts()
{
    m_explanation->setText(m_texts.text(QStringLiteral("settings.appearance.compactExplanation")));
    for (ColorRow &row : m_rows) {
        const QString label = m_texts.text(row.field == Field::today
                ? QStringLiteral("settings.appearance.today")
                : QStringLiteral("settings.appearance.note"));
        row.label->setText(label);
        row.picker->setTitle(label);
        const QList<TrevalinColorPreset> &presets = colorPresets();
        // Bounded by both lists, so differing counts of buttons and presets can never index past
        // either one.
        for (qsizetype index = 0; index < row.presets.size() && index < presets.size(); ++index) {
            const QString presetName = m_texts.text(presets.at(index).copyKey);
            row.presets.at(index)->setToolTip(plainToolTip(presetName));
            row.presets.at(index)->setAccessibleName(presetName);
        }
    }
    m_resetButton->setText(
        literalMnemonicText(m_texts.text(QStringLiteral("mac.settings.appearance.resetMacColors"))));
}
