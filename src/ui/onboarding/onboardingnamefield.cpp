/*
 * A line edit that paints its own outline over the style's frame after the normal painting. The
 * colour comes from outlineColor: the highlight when focused, otherwise a midpoint between text
 * and field colours. Both are adjusted by standingOut against the field's base colour.
 */
#include "ui/onboarding/onboardingnamefield.h"

#include "ui/common/colorcontrast.h"

#include <QPainter>

OnboardingNameField::OnboardingNameField(QWidget *parent) : QLineEdit(parent) { }

QColor OnboardingNameField::outlineColor(const QPalette &palette, bool focused)
{
    const QColor base = palette.color(QPalette::Base);
    if (focused)
        return standingOut(palette.color(QPalette::Highlight), { base });
    // The text colour softened halfway towards the field, as far as 3:1 allows.
    const QColor text = palette.color(QPalette::Text);
    // Each channel is averaged. For example, white text on a black field gives a 0.5 grey before
    // standingOut adjusts it.
    const QColor soft = QColor::fromRgbF(float((text.redF() + base.redF()) / 2),
        float((text.greenF() + base.greenF()) / 2), float((text.blueF() + base.blueF()) / 2));
    return standingOut(soft, { base });
}

void OnboardingNameField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const qreal width = focused ? focusedOutlineWidth : 1;
    painter.setPen(QPen(outlineColor(palette(), focused), width));
    painter.setBrush(Qt::NoBrush);
    // Over the style's own frame, on the outermost pixels.
    const qreal inset = width / 2;
    // A pen is centred on its path, so insetting by half its width keeps the stroke inside the
    // widget. A 2-pixel focused outline is inset by 1.
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 3, 3);
}
