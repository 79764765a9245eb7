/*
 * Edits the calendar part of the store's config: how many past and future days are shown, which
 * weekdays are visible, how weekdays, weekends and holidays are drawn, and the holiday dates. Each
 * handler copies the stored calendar config, changes one field and passes the copy to
 * writeCalendar, which saves it and then calls refresh, so the widgets show what the store kept
 * after normalising. refresh also runs on configChanged and blocks the signals of the checkboxes
 * and combo boxes while it sets them. The holiday field is parsed on every edit but is reformatted
 * only when the stored list differs or focus leaves.
 */
#include "ui/settings/calendarsettingstab.h"

#include "config/colorvalues.h"
#include "core/trevalinstore.h"
#include "ui/common/textstyle.h"
#include "ui/settings/colorpickerbutton.h"
#include "ui/settings/daycountstepper.h"
#include "ui/settings/holidaylisttext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int leftColumnWidth = 185;
constexpr int styleLabelWidth = 68;
// Fixed well size used by the pickers in the style rows.
constexpr QSize compactPickerSize(30, 24);

// Indexed by weekday number minus one, so weekday 1 is Sunday and weekday 7 is Saturday; the
// checkboxes are created in the same order.
const char *const weekdayKeys[] = { "weekday.sunday", "weekday.monday", "weekday.tuesday",
    "weekday.wednesday", "weekday.thursday", "weekday.friday", "weekday.saturday" };

// This order fixes the order of the combo box items, so an item's index maps straight back to a
// representation, and refreshTexts labels the items by the same index.
constexpr DayRepresentation representations[]
    = { DayRepresentation::standard, DayRepresentation::tinted, DayRepresentation::dimmed };

} // namespace

CalendarSettingsTab::CalendarSettingsTab(TrevalinStore *store, QWidget *parent)
    : QWidget(parent), m_store(store), m_texts(store->texts())
{
    setObjectName(QStringLiteral("calendarSection"));
    m_explanation = makeStyledLabel(QString(), TextStyle::caption, true, this);
    m_explanation->setWordWrap(true);

    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(20);
    columns->addWidget(buildLeftColumn(), 0, Qt::AlignTop);
    columns->addWidget(buildRightColumn(), 1, Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(m_explanation);
    layout->addLayout(columns);
    layout->addStretch(1);

    connect(m_store, &TrevalinStore::configChanged, this, &CalendarSettingsTab::refresh);
    connect(&m_texts, &CopyTexts::copyChanged, this, &CalendarSettingsTab::refreshTexts);
    refreshTexts();
    refresh();
}

QWidget *CalendarSettingsTab::buildLeftColumn()
{
    auto *column = new QWidget(this);
    column->setFixedWidth(leftColumnWidth);

    m_pastDays = new DayCountStepper(column);
    m_pastDays->setObjectName(QStringLiteral("pastDaysStepper"));
    // Only pastDays is replaced, in a fresh copy of the stored calendar, so the other settings are
    // kept as the store has them.
    connect(m_pastDays, &DayCountStepper::valueStepped, this, [this](qint64 value) {
        TrevalinCalendarConfig calendar = m_store->config().calendar;
        calendar.pastDays = value;
        writeCalendar(calendar);
    });
    m_futureDays = new DayCountStepper(column);
    m_futureDays->setObjectName(QStringLiteral("futureDaysStepper"));
    connect(m_futureDays, &DayCountStepper::valueStepped, this, [this](qint64 value) {
        TrevalinCalendarConfig calendar = m_store->config().calendar;
        calendar.futureDays = value;
        writeCalendar(calendar);
    });
    m_weekdaysHeading = makeStyledLabel(QString(), TextStyle::headline, false, column);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(5);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        auto *box = new QCheckBox(column);
        box->setObjectName(QStringLiteral("weekday%1").arg(weekday));
        // The handler is bound to clicked, which fires only on user interaction, so the setChecked
        // calls in refresh do not write the weekday back.
        connect(box, &QCheckBox::clicked, this, [this, weekday](bool checked) {
            setWeekdayVisible(weekday, checked);
        });
        // Lays the boxes out in two columns, filling row by row: weekday 1 goes to (0,0), 2 to
        // (0,1), 3 to (1,0), and weekday 7 alone to (3,0).
        grid->addWidget(box, (weekday - 1) / 2, (weekday - 1) % 2, Qt::AlignLeft);
        m_weekdayBoxes.append(box);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 10);
    grid->setColumnMinimumWidth(1, 10);

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_pastDays, 0, Qt::AlignLeft);
    layout->addWidget(m_futureDays, 0, Qt::AlignLeft);
    layout->addWidget(m_weekdaysHeading);
    layout->addLayout(grid);
    return column;
}

QWidget *CalendarSettingsTab::buildRightColumn()
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);

    // The rows are listed in StyleKind order, because names here and styleKeys in refreshTexts are
    // indexed by int(kind).
    m_styleRows = { StyleRow { StyleKind::weekday }, StyleRow { StyleKind::weekend },
        StyleRow { StyleKind::holiday } };
    const QString names[]
        = { QStringLiteral("weekday"), QStringLiteral("weekend"), QStringLiteral("holiday") };
    for (StyleRow &row : m_styleRows) {
        const StyleKind kind = row.kind;
        const QString &name = names[int(kind)];
        row.label = makeStyledLabel(QString(), TextStyle::body, false, column);
        row.label->setFixedWidth(styleLabelWidth);
        row.representation = new QComboBox(column);
        row.representation->setObjectName(name + QStringLiteral("Representation"));
        // Each item carries the representation as an int, so refresh can find the item with
        // findData.
        for (DayRepresentation representation : representations)
            row.representation->addItem(QString(), int(representation));
        // activated fires only on a user choice, not on setCurrentIndex in refresh. qBound keeps
        // the index within 0..2, the three entries of representations.
        connect(row.representation, &QComboBox::activated, this, [this, kind](int index) {
            TrevalinCalendarConfig calendar = m_store->config().calendar;
            style(calendar, kind).representation = representations[qBound(0, index, 2)];
            writeCalendar(calendar);
        });
        row.representation->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        row.picker = new ColorPickerButton(column);
        row.picker->setObjectName(name + QStringLiteral("ColorPicker"));
        // A narrower well leaves the picker room for its longest choice.
        row.picker->setFixedSize(compactPickerSize);
        connect(row.picker, &ColorPickerButton::colorChosen, this, [this, kind](const QColor &color) {
            TrevalinCalendarConfig calendar = m_store->config().calendar;
            style(calendar, kind).colorHex = hexString(color);
            writeCalendar(calendar);
        });
        auto *rowLayout = new QHBoxLayout;
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(4);
        rowLayout->addWidget(row.label);
        rowLayout->addWidget(row.representation);
        rowLayout->addWidget(row.picker);
        rowLayout->addStretch(1);
        layout->addLayout(rowLayout);
    }

    m_holidaysHeading = makeStyledLabel(QString(), TextStyle::headline, false, column);
    layout->addWidget(m_holidaysHeading);
    m_holidayField = new QLineEdit(column);
    m_holidayField->setObjectName(QStringLiteral("holidayField"));
    followSecondaryTextColor(m_holidayField, QPalette::PlaceholderText);
    // Bound to textEdited rather than textChanged, so the setText calls in refresh and
    // holidayEditingFinished do not parse the text again and write it back.
    connect(m_holidayField, &QLineEdit::textEdited, this, &CalendarSettingsTab::holidayTextEdited);
    connect(m_holidayField, &QLineEdit::editingFinished, this, &CalendarSettingsTab::holidayEditingFinished);
    layout->addWidget(m_holidayField);
    return column;
}

// Maps a kind to the matching style in the config; any kind that is not weekday or weekend falls
// through to the holiday style, so every path returns a reference.
TrevalinDayStyle &CalendarSettingsTab::style(TrevalinCalendarConfig &calendar, StyleKind kind)
{
    switch (kind) {
    case StyleKind::weekday:
        return calendar.weekdayStyle;
    case StyleKind::weekend:
        return calendar.weekendStyle;
    case StyleKind::holiday:
        break;
    }
    return calendar.holidayStyle;
}

const TrevalinDayStyle &CalendarSettingsTab::style(const TrevalinCalendarConfig &calendar, StyleKind kind)
{
    // The const_cast only shares the switch above; the result goes back out as a const reference,
    // so nothing is written through it.
    return style(const_cast<TrevalinCalendarConfig &>(calendar), kind);
}

void CalendarSettingsTab::writeCalendar(const TrevalinCalendarConfig &calendar)
{
    m_store->setCalendar(calendar);
    // Normalising may have changed what was asked for (a weekday put back),
    // even when the store had nothing new to publish.
    refresh();
}

void CalendarSettingsTab::setWeekdayVisible(int weekday, bool visible)
{
    TrevalinCalendarConfig calendar = m_store->config().calendar;
    // Inserting a day that is already visible, or erasing one that is not, leaves the set
    // unchanged before it is written.
    if (visible)
        calendar.visibleWeekdays.insert(weekday);
    else
        calendar.visibleWeekdays.erase(weekday);
    writeCalendar(calendar);
}

void CalendarSettingsTab::holidayTextEdited(const QString &text)
{
    TrevalinCalendarConfig calendar = m_store->config().calendar;
    // Each keystroke is parsed and saved, so the store holds the parsed list even while the text
    // is unfinished.
    calendar.holidayDates = parseHolidayListText(text);
    writeCalendar(calendar);
}

void CalendarSettingsTab::holidayEditingFinished()
{
    // When focus leaves, the field shows the stored list formatted by holidayListText, so text
    // that produced no stored date no longer remains.
    const QString shown = holidayListText(m_store->config().calendar.holidayDates);
    if (m_holidayField->text() != shown)
        m_holidayField->setText(shown);
}

void CalendarSettingsTab::refresh()
{
    const TrevalinCalendarConfig &calendar = m_store->config().calendar;
    m_pastDays->setValue(calendar.pastDays);
    m_futureDays->setValue(calendar.futureDays);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        QCheckBox *box = m_weekdayBoxes.at(weekday - 1);
        // The blocker keeps the box's signals quiet while its state is synchronised from the
        // store.
        const QSignalBlocker blocker(box);
        box->setChecked(calendar.visibleWeekdays.count(weekday) > 0);
    }
    for (StyleRow &row : m_styleRows) {
        const TrevalinDayStyle &dayStyle = style(calendar, row.kind);
        const QSignalBlocker blocker(row.representation);
        // findData returns -1 when no item has that representation, which leaves the combo box
        // with no current item.
        row.representation->setCurrentIndex(row.representation->findData(int(dayStyle.representation)));
        row.picker->setColorValue(dayStyle.colorHex);
    }
    // While the user types, a comma or a space just typed must stay; the
    // field is rewritten only when the stored list says something else.
    const QStringList &dates = calendar.holidayDates;
    // A field without focus is always brought into line with the stored list. A focused field is
    // rewritten only when its parsed text differs from the stored list, so a trailing separator
    // that parses to the same list stays.
    if (!m_holidayField->hasFocus() || parseHolidayListText(m_holidayField->text()) != dates) {
        const QString shown = holidayListText(dates);
        if (m_holidayField->text() != shown)
            m_holidayField->setText(shown);
    }
}

void CalendarSettingsTab::refreshTexts()
{
    m_explanation->setText(m_texts.text(QStringLiteral("settings.calendar.compactExplanation")));
    m_pastDays->setLabelTemplate(m_texts.text(QStringLiteral("settings.calendar.pastDays")));
    m_futureDays->setLabelTemplate(m_texts.text(QStringLiteral("settings.calendar.futureDays")));
    m_weekdaysHeading->setText(m_texts.text(QStringLiteral("settings.calendar.visibleWeekdays")));
    // The boxes are stored in weekday order, so index i gets the text of weekdayKeys[i].
    for (int index = 0; index < m_weekdayBoxes.size(); ++index)
        m_weekdayBoxes.at(index)->setText(
            literalMnemonicText(m_texts.text(QLatin1String(weekdayKeys[index]))));
    const char *const styleKeys[]
        = { "settings.calendar.weekdays", "settings.calendar.weekends", "settings.calendar.holidays" };
    for (StyleRow &row : m_styleRows) {
        const QString label = m_texts.text(QLatin1String(styleKeys[int(row.kind)]));
        row.label->setText(label);
        row.representation->setAccessibleName(label);
        // An item's index is also its index into representations, because the items were added in
        // that order.
        for (int index = 0; index < row.representation->count(); ++index)
            row.representation->setItemText(index,
                m_texts.text(representationCopyKey(representations[index])));
        // The picker's title fills the "style" placeholder of the template with this row's label,
        // giving one title per kind of day.
        row.picker->setTitle(m_texts.text(QStringLiteral("settings.calendar.styleColor"),
            { { QStringLiteral("style"), label } }));
    }
    m_holidaysHeading->setText(m_texts.text(QStringLiteral("settings.calendar.holidayDates")));
    // The field's accessible name reuses the heading text that was just set.
    m_holidayField->setAccessibleName(m_holidaysHeading->text());
    m_holidayField->setPlaceholderText(m_texts.text(QStringLiteral("settings.calendar.holidayPlaceholder")));
}
