/*
 * Draws one setup-card day as a badge that follows the checked state. It dims while pressed and
 * has a highlight ring when focused. It keeps an accessible value and hint that the accessibility
 * interface reads. setAccessibleTexts notifies assistive tools when these change.
 */
#include "ui/onboarding/onboardingmarkbutton.h"

#include "ui/common/appearance.h"
#include "ui/common/daymarkbadge.h"
#include "ui/onboarding/onboardingaccessibility.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

OnboardingMarkButton::OnboardingMarkButton(QWidget *parent) : QAbstractButton(parent)
{
    installOnboardingAccessibility();
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OnboardingMarkButton::setAccessibleTexts(const QString &label, const QString &value, const QString &hint)
{
    setAccessibleName(label);
    setAccessibleDescription(hint);
    // The name and description are always reapplied. The value-change event is sent only when the
    // value or hint really changed, so repeated refreshes stay quiet.
    if (m_accessibleValue == value && m_accessibleHint == hint)
        return;
    m_accessibleValue = value;
    m_accessibleHint = hint;
    // Events are built only while an assistive tool is listening.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

QSize OnboardingMarkButton::sizeHint() const
{
    // Six pixels taller than the badge, leaving room for the focus ring drawn 2 pixels outside it.
    return { buttonWidth, DayMarkBadge::badgeSize + 6 };
}

QSize OnboardingMarkButton::minimumSizeHint() const
{
    return sizeHint();
}

void OnboardingMarkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    QRectF badge(0, 0, DayMarkBadge::badgeSize, DayMarkBadge::badgeSize);
    badge.moveCenter(QRectF(rect()).center());
    // A pressed button is drawn at 70% opacity as feedback.
    painter.setOpacity(isDown() ? 0.7 : 1.0);
    DayMarkBadge::paint(&painter, badge, mark(), isDarkAppearance(palette()));
    painter.setOpacity(1.0);
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPen ring(palette().color(QPalette::Highlight), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // The ring grows the badge by 2 on each side and the corner radius by the same 2, so it
        // follows the badge's shape.
        painter.drawRoundedRect(badge.adjusted(-2, -2, 2, 2), DayMarkBadge::cornerRadius + 2,
            DayMarkBadge::cornerRadius + 2);
    }
}
