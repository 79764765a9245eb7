#include "ui/settings/trevalinsettingsview.h"

#include "core/trevalinstore.h"
#include "ui/app/symbolicon.h"
#include "ui/settings/advancedsettingstab.h"
#include "ui/settings/organizationsettingstab.h"
#include "ui/settings/storagesettingstab.h"
#include "ui/settings/textstyle.h"

#include <QTabWidget>
#include <QVBoxLayout>

TrevalinSettingsView::TrevalinSettingsView(TrevalinStore *store, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("settingsView"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(false);
    m_organization = new OrganizationSettingsTab(store, m_tabs);
    m_advanced = new AdvancedSettingsTab(store, m_tabs);
    m_storage = new StorageSettingsTab(store, m_tabs);
    m_tabs->addTab(m_organization, symbolIcon(QStringLiteral("square.grid.2x2")), QString());
    m_tabs->addTab(m_advanced, symbolIcon(QStringLiteral("slider.horizontal.3")), QString());
    m_tabs->addTab(m_storage, symbolIcon(QStringLiteral("externaldrive")), QString());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    // The content keeps its size whatever the window around it does.
    setFixedSize(contentWidth, contentHeight);

    connect(m_store, &TrevalinStore::copyChanged, this, &TrevalinSettingsView::refreshTexts);
    refreshTexts();
}

void TrevalinSettingsView::setFileReveal(std::shared_ptr<TrevalinFileReveal> reveal)
{
    m_storage->setFileReveal(std::move(reveal));
}

void TrevalinSettingsView::refreshTexts()
{
    m_tabs->setTabText(0, literalMnemonicText(m_store->text(QStringLiteral("settings.organization"))));
    m_tabs->setTabText(1, literalMnemonicText(m_store->text(QStringLiteral("settings.advanced"))));
    m_tabs->setTabText(2, literalMnemonicText(m_store->text(QStringLiteral("settings.storage"))));
    setWindowTitle(m_store->text(QStringLiteral("toolbar.settings")));
}
