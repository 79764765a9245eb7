#pragma once

#include <QWidget>

class CopyTexts;
class CategoriesSettingsTab;
class DayMarkLegendItem;
class QGroupBox;

// The Organization tab: the day-mark legend and the category editor. It shows
// only texts of its own; the editor it holds works with the store.
class OrganizationSettingsTab final : public QWidget
{
    Q_OBJECT

public:
    OrganizationSettingsTab(const CopyTexts &texts, CategoriesSettingsTab *categories,
        QWidget *parent = nullptr);

    CategoriesSettingsTab *categoriesEditor() const { return m_categories; }

private:
    void refreshTexts();

    const CopyTexts &m_texts;
    QGroupBox *m_legendBox = nullptr;
    DayMarkLegendItem *m_zeroItem = nullptr;
    DayMarkLegendItem *m_progressItem = nullptr;
    QGroupBox *m_categoriesBox = nullptr;
    CategoriesSettingsTab *m_categories = nullptr;
};
