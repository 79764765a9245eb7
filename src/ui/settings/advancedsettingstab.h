#pragma once

#include <QWidget>

class CopyTexts;
class AppearanceSettingsTab;
class CalendarSettingsTab;
class QGroupBox;
class SettingsHeader;

// The Advanced tab: matrix colours beside the calendar settings. It shows
// only texts of its own; the two boxes it holds work with the store.
class AdvancedSettingsTab final : public QWidget
{
    Q_OBJECT

public:
    AdvancedSettingsTab(const CopyTexts &texts, AppearanceSettingsTab *appearance,
        CalendarSettingsTab *calendar, QWidget *parent = nullptr);

private:
    void refreshTexts();

    const CopyTexts &m_texts;
    SettingsHeader *m_header = nullptr;
    QGroupBox *m_appearanceBox = nullptr;
    QGroupBox *m_calendarBox = nullptr;
};
