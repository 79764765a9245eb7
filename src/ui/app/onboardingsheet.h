#pragma once

#include <QDialog>

class TrevalinOnboardingView;
class TrevalinStore;

// Window-modal sheet around the first-run view. The user cannot dismiss it:
// it closes only when the store no longer needs onboarding.
class OnboardingSheet final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 560;
    static constexpr int contentHeight = 440;

    OnboardingSheet(TrevalinStore *store, QWidget *parent);

    TrevalinOnboardingView *view() const { return m_view; }
    // Closes the sheet for good (onboarding finished).
    void finish();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TrevalinOnboardingView *m_view;
    bool m_finishing = false;
};
