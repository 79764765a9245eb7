#pragma once

#include <QWidget>

class AppearanceSettingsTab;
class CalendarSettingsTab;
class QGroupBox;
class SettingsHeader;
class TrevalinStore;

// The Advanced tab: matrix colours beside the calendar settings.
class AdvancedSettingsTab final : public QWidget
{
    Q_OBJECT

public:
    explicit AdvancedSettingsTab(TrevalinStore *store, QWidget *parent = nullptr);

private:
    void refreshTexts();

    TrevalinStore *m_store;
    SettingsHeader *m_header = nullptr;
    QGroupBox *m_appearanceBox = nullptr;
    QGroupBox *m_calendarBox = nullptr;
};
