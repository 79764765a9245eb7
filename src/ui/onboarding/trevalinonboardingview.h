#pragma once

#include <QWidget>

class TrevalinStore;

// The first-run sheet: two explanatory pages and the setup page.
// The main window shows it modally while the store needs onboarding.
class TrevalinOnboardingView final : public QWidget
{
    Q_OBJECT

public:
    explicit TrevalinOnboardingView(TrevalinStore *store, QWidget *parent = nullptr);

private:
    TrevalinStore *m_store;
};
