#include "ui/onboarding/trevalinonboardingview.h"

TrevalinOnboardingView::TrevalinOnboardingView(TrevalinStore *store, QWidget *parent)
    : QWidget(parent), m_store(store)
{
}
