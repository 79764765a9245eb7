#pragma once

#include <QWidget>

class TrevalinStore;

// The settings window: Organization, Advanced and Storage tabs.
class TrevalinSettingsView final : public QWidget
{
    Q_OBJECT

public:
    explicit TrevalinSettingsView(TrevalinStore *store, QWidget *parent = nullptr);

private:
    TrevalinStore *m_store;
};
