/*
 * Draws the day-mark page's picture: a zero badge and a progress badge side by side, vertically
 * centred in a box of fixed size.
 */
#include "ui/onboarding/onboardingbadgepair.h"

#include "ui/common/appearance.h"
#include "ui/common/daymarkbadge.h"
#include "ui/onboarding/onboardingaccessibility.h"

#include <QPainter>

OnboardingBadgePair::OnboardingBadgePair(QWidget *parent) : QWidget(parent)
{
    // Installed before the widget is shown, so the factory is in place to hide the picture from
    // assistive tools.
    installOnboardingAccessibility();
    setFixedSize(sizeHint());
}

QSize OnboardingBadgePair::sizeHint() const
{
    // Two badges plus the 12-pixel gap between them, 92 high.
    return { 2 * DayMarkBadge::badgeSize + badgeSpacing, pictureHeight };
}

QSize OnboardingBadgePair::minimumSizeHint() const
{
    return sizeHint();
}

void OnboardingBadgePair::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    const bool dark = isDarkAppearance(palette());
    // Half the spare height sits above the badges, so they are centred vertically.
    const qreal top = (height() - DayMarkBadge::badgeSize) / 2.0;
    DayMarkBadge::paint(&painter, QRectF(0, top, DayMarkBadge::badgeSize, DayMarkBadge::badgeSize),
        DayMark::zero, dark);
    DayMarkBadge::paint(&painter,
        QRectF(DayMarkBadge::badgeSize + badgeSpacing, top, DayMarkBadge::badgeSize, DayMarkBadge::badgeSize),
        DayMark::progress, dark);
}
