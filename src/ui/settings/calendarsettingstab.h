#pragma once

#include "config/trevalinconfig.h"

#include <QList>
#include <QWidget>

class CopyTexts;
class ColorPickerButton;
class DayCountStepper;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TrevalinStore;

// The calendar section: the days shown around today, the visible weekdays,
// how each kind of day is drawn, and the holiday dates. Every edit is
// normalised and saved by the store at once.
class CalendarSettingsTab final : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarSettingsTab(TrevalinStore *store, QWidget *parent = nullptr);

private:
    enum class StyleKind { weekday, weekend, holiday };
    struct StyleRow
    {
        StyleKind kind;
        QLabel *label = nullptr;
        QComboBox *representation = nullptr;
        ColorPickerButton *picker = nullptr;
    };

    QWidget *buildLeftColumn();
    QWidget *buildRightColumn();
    void refresh();
    void refreshTexts();
    void writeCalendar(const TrevalinCalendarConfig &calendar);
    void setWeekdayVisible(int weekday, bool visible);
    void holidayTextEdited(const QString &text);
    void holidayEditingFinished();
    static TrevalinDayStyle &style(TrevalinCalendarConfig &calendar, StyleKind kind);
    static const TrevalinDayStyle &style(const TrevalinCalendarConfig &calendar, StyleKind kind);

    TrevalinStore *m_store;
    const CopyTexts &m_texts; // the store's, for the texts alone
    QLabel *m_explanation = nullptr;
    DayCountStepper *m_pastDays = nullptr;
    DayCountStepper *m_futureDays = nullptr;
    QLabel *m_weekdaysHeading = nullptr;
    QList<QCheckBox *> m_weekdayBoxes; // index = weekday number - 1
    QList<StyleRow> m_styleRows;
    QLabel *m_holidaysHeading = nullptr;
    QLineEdit *m_holidayField = nullptr;
};
