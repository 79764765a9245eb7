/*
 * Builds the Organization settings tab: a group box with the two day-mark legend entries in a row,
 * and a fixed-height group box hosting the categories editor passed in by the caller. The editor
 * is reparented into its box, so the tab owns it from then on. The tab fills only its own box
 * titles and legend texts from the copy texts, once at construction and again on each copyChanged.
 */
#include "ui/settings/organizationsettingstab.h"

#include "copy/copytexts.h"
#include "ui/common/textstyle.h"
#include "ui/settings/categoriessettingstab.h"
#include "ui/settings/daymarklegenditem.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Fixed height in pixels of the categories box; the editor fills it with no margins.
constexpr int categoriesBoxHeight = 150;

} // namespace

OrganizationSettingsTab::OrganizationSettingsTab(const CopyTexts &texts, CategoriesSettingsTab *categories,
    QWidget *parent)
    : QWidget(parent), m_texts(texts)
{
    m_legendBox = new QGroupBox(this);
    m_legendBox->setObjectName(QStringLiteral("dayMarksBox"));
    m_zeroItem = new DayMarkLegendItem(DayMark::zero, m_legendBox);
    m_zeroItem->setObjectName(QStringLiteral("legendZero"));
    m_progressItem = new DayMarkLegendItem(DayMark::progress, m_legendBox);
    m_progressItem->setObjectName(QStringLiteral("legendProgress"));
    auto *legend = new QHBoxLayout(m_legendBox);
    legend->setContentsMargins(8, 8, 8, 8);
    legend->setSpacing(28);
    legend->addWidget(m_zeroItem);
    legend->addWidget(m_progressItem);
    legend->addStretch(1);

    m_categoriesBox = new QGroupBox(this);
    m_categoriesBox->setObjectName(QStringLiteral("categoriesBox"));
    m_categoriesBox->setFixedHeight(categoriesBoxHeight);
    m_categories = categories;
    // Reparenting hands ownership of the editor to the box; categories must not be null, since it
    // is used without a check.
    m_categories->setParent(m_categoriesBox);
    auto *categoriesLayout = new QVBoxLayout(m_categoriesBox);
    categoriesLayout->setContentsMargins(0, 0, 0, 0);
    categoriesLayout->addWidget(m_categories);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 36, 20, 12);
    layout->setSpacing(12);
    layout->addWidget(m_legendBox);
    layout->addWidget(m_categoriesBox);
    layout->addStretch(1);

    connect(&m_texts, &CopyTexts::copyChanged, this, &OrganizationSettingsTab::refreshTexts);
    // The first call fills the texts; later calls come from copyChanged.
    refreshTexts();
}

void OrganizationSettingsTab::refreshTexts()
{
    m_legendBox->setTitle(literalMnemonicText(m_texts.text(QStringLiteral("mac.settings.dayMarks"))));
    // The legend entries use the cell-mark texts, so they read the same as the marks in the cells.
    m_zeroItem->setText(m_texts.text(QStringLiteral("mac.cell.mark.zero")));
    m_progressItem->setText(m_texts.text(QStringLiteral("mac.cell.mark.progress")));
    m_categoriesBox->setTitle(literalMnemonicText(m_texts.text(QStringLiteral("settings.categories"))));
}
