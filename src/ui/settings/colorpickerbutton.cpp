/*
 * Shows a colour value as a rounded well inside a push-button frame and, on click, asks a chooser
 * for a new colour, which it emits as an opaque RGB colour. The chooser is one std::function kept
 * in a function-local static and shared by every picker; while it is empty, the Qt colour dialog
 * is used instead. setColorValue only stores the value and repaints, and choose only emits, so the
 * owner decides whether a picked colour becomes the shown value. The shown colour is resolved from
 * the value and the palette at each use.
 */
#include "ui/settings/colorpickerbutton.h"

#include "config/colorvalues.h"
#include "ui/common/appearance.h"
#include "ui/common/plaintext.h"

#include <QColorDialog>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

ColorPickerButton::Chooser &chooserOverride()
{
    // Function-local static, created empty on first use; an empty chooser makes choose fall back
    // to chooseWithDialog.
    static ColorPickerButton::Chooser chooser;
    return chooser;
}

std::optional<QColor> chooseWithDialog(const QColor &initial, QWidget *parent, const QString &title)
{
    // No ShowAlphaChannel: the stored form has no opacity.
    const QColor chosen = QColorDialog::getColor(initial, parent, title);
    // QColorDialog::getColor returns an invalid colour when the dialog is cancelled; that is
    // turned into nullopt.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

} // namespace

ColorPickerButton::ColorPickerButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &ColorPickerButton::choose);
}

void ColorPickerButton::setColorValue(const QString &value)
{
    // An unchanged value skips the repaint.
    if (m_colorValue == value)
        return;
    m_colorValue = value;
    update();
}

QColor ColorPickerButton::shownColor() const
{
    // Recomputed from the palette on every call, so after a switch between light and dark
    // appearance the next paint shows the other variant of the same value.
    return resolveColor(m_colorValue).resolved(isDarkAppearance(palette()));
}

void ColorPickerButton::setTitle(const QString &title)
{
    m_title = title;
    setAccessibleName(title);
    setToolTip(plainToolTip(title));
}

void ColorPickerButton::setChooser(Chooser chooser)
{
    chooserOverride() = std::move(chooser);
}

QSize ColorPickerButton::sizeHint() const
{
    return { 44, 24 };
}

void ColorPickerButton::choose()
{
    const Chooser &chooser = chooserOverride();
    // Both routes start from the colour as shown, not from the stored value string.
    const std::optional<QColor> chosen
        = chooser ? chooser(shownColor(), this, m_title) : chooseWithDialog(shownColor(), this, m_title);
    // An invalid colour from a custom chooser counts as a cancel, and no signal is sent.
    if (!chosen || !chosen->isValid())
        return;
    // Converts to RGB and forces full alpha: a chooser answering QColor(255, 0, 0, 128) still
    // emits red with alpha 255.
    QColor opaque = chosen->toRgb();
    opaque.setAlpha(255);
    Q_EMIT colorChosen(opaque);
}

void ColorPickerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);

    painter.setRenderHint(QPainter::Antialiasing);
    // The well sits 5 px inside the frame; at the 44×24 size hint that leaves 34×14.
    const QRectF well = QRectF(rect()).adjusted(5, 5, -5, -5);
    QPainterPath path;
    path.addRoundedRect(well, 3, 3);
    painter.fillPath(path, shownColor());
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.25);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(path);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
