#pragma once

#include <QWidget>

#include <memory>

class AdvancedSettingsTab;
class OrganizationSettingsTab;
class QTabWidget;
class StorageSettingsTab;
class TrevalinFileReveal;
class TrevalinStore;

// The settings window: Organization, Advanced and Storage tabs. It keeps no
// state of its own; every control writes through the store.
class TrevalinSettingsView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 800;
    static constexpr int contentHeight = 530;

    explicit TrevalinSettingsView(TrevalinStore *store, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    OrganizationSettingsTab *organizationTab() const { return m_organization; }
    AdvancedSettingsTab *advancedTab() const { return m_advanced; }
    StorageSettingsTab *storageTab() const { return m_storage; }
    void setFileReveal(std::shared_ptr<TrevalinFileReveal> reveal);

private:
    void refreshTexts();

    TrevalinStore *m_store;
    QTabWidget *m_tabs = nullptr;
    OrganizationSettingsTab *m_organization = nullptr;
    AdvancedSettingsTab *m_advanced = nullptr;
    StorageSettingsTab *m_storage = nullptr;
};
