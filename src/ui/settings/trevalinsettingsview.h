#pragma once

#include <QWidget>

#include <memory>

class CopyTexts;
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
    // About the size it opens at where the screen has room; it can grow and
    // shrink, and each tab scrolls when its content does not fit.
    static constexpr int contentWidth = 800;
    static constexpr int contentHeight = 530;
    static constexpr int smallestWidth = 420;
    static constexpr int smallestHeight = 300;

    explicit TrevalinSettingsView(TrevalinStore *store, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    OrganizationSettingsTab *organizationTab() const { return m_organization; }
    AdvancedSettingsTab *advancedTab() const { return m_advanced; }
    StorageSettingsTab *storageTab() const { return m_storage; }
    void setFileReveal(std::shared_ptr<TrevalinFileReveal> reveal);
    QSize sizeHint() const override;
    // Sizes and places the window inside the available area of `screen`.
    void fitInto(const QRect &available);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshTexts();

    TrevalinStore *m_store;
    const CopyTexts &m_texts; // the store's, for the texts alone
    QTabWidget *m_tabs = nullptr;
    OrganizationSettingsTab *m_organization = nullptr;
    AdvancedSettingsTab *m_advanced = nullptr;
    StorageSettingsTab *m_storage = nullptr;
    bool m_placed = false;
};
