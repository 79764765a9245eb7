#pragma once

#include <QWidget>

class CategoriesSettingsTab;
class DayMarkLegendItem;
class QGroupBox;
class TrevalinStore;

// The Organization tab: the day-mark legend and the category editor.
class OrganizationSettingsTab final : public QWidget
{
    Q_OBJECT

public:
    explicit OrganizationSettingsTab(TrevalinStore *store, QWidget *parent = nullptr);

    CategoriesSettingsTab *categoriesEditor() const { return m_categories; }

private:
    void refreshTexts();

    TrevalinStore *m_store;
    QGroupBox *m_legendBox = nullptr;
    DayMarkLegendItem *m_zeroItem = nullptr;
    DayMarkLegendItem *m_progressItem = nullptr;
    QGroupBox *m_categoriesBox = nullptr;
    CategoriesSettingsTab *m_categories = nullptr;
};
