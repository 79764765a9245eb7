/*
 * Builds the Advanced tab from two ready-made sections, appearance and calendar, which it
 * reparents into titled group boxes placed side by side under a header. The tab sets only texts:
 * the header and both box titles are read from the copy texts, and they are set again on each
 * copyChanged signal. The embedded sections keep their own connections to the store.
 */
#include "ui/settings/advancedsettingstab.h"

#include "copy/copytexts.h"
#include "ui/common/textstyle.h"
#include "ui/settings/appearancesettingstab.h"
#include "ui/settings/calendarsettingstab.h"
#include "ui/settings/settingsheader.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int appearanceBoxWidth = 330;

// Makes the new box the Qt parent of content, so the section is destroyed with the box; the zero
// margins leave the box frame and title as the only chrome added around the section.
QGroupBox *wrapInGroupBox(QWidget *content, const QString &objectName, QWidget *parent)
{
    auto *box = new QGroupBox(parent);
    box->setObjectName(objectName);
    content->setParent(box);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return box;
}

} // namespace

AdvancedSettingsTab::AdvancedSettingsTab(const CopyTexts &texts, AppearanceSettingsTab *appearance,
    CalendarSettingsTab *calendar, QWidget *parent)
    : QWidget(parent), m_texts(texts)
{
    m_header = new SettingsHeader(this);
    m_appearanceBox = wrapInGroupBox(appearance, QStringLiteral("appearanceBox"), this);
    // The width is fixed because the calendar box, added with stretch 1, is meant to take all the
    // remaining width.
    m_appearanceBox->setFixedWidth(appearanceBoxWidth);
    m_calendarBox = wrapInGroupBox(calendar, QStringLiteral("calendarBox"), this);

    auto *boxes = new QHBoxLayout;
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->setSpacing(14);
    boxes->addWidget(m_appearanceBox, 0, Qt::AlignTop);
    boxes->addWidget(m_calendarBox, 1, Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20 + 36, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(m_header);
    layout->addLayout(boxes);
    layout->addStretch(1);

    // Connected before the first refreshTexts call, so later copy changes retitle the header and
    // boxes as well.
    connect(&m_texts, &CopyTexts::copyChanged, this, &AdvancedSettingsTab::refreshTexts);
    refreshTexts();
}

void AdvancedSettingsTab::refreshTexts()
{
    m_header->setTexts(m_texts.text(QStringLiteral("settings.advanced")),
        m_texts.text(QStringLiteral("settings.advanced.explanation")));
    m_appearanceBox->setTitle(literalMnemonicText(m_texts.text(QStringLiteral("settings.appearance"))));
    m_calendarBox->setTitle(literalMnemonicText(m_texts.text(QStringLiteral("settings.calendar"))));
}
