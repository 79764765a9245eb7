/*
 * Paints the add button as a "plus" symbol at the left, centred vertically, in the secondary label
 * colour, or the primary one while pressed. With focus, the style's focus frame is drawn 3 pixels
 * around the symbol.
 */
#include "ui/matrix/addprojectbutton.h"

#include "ui/common/symbolicon.h"
#include "ui/matrix/matrixstyle.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

AddProjectButton::AddProjectButton(QWidget *parent) : QAbstractButton(parent)
{
    // Tab only, so a mouse click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
}

QSize AddProjectButton::sizeHint() const
{
    return { symbolSize, symbolSize };
}

void AddProjectButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect symbol(0, (height() - symbolSize) / 2, symbolSize, symbolSize);
    QColor color = MatrixStyle::secondaryLabel(palette());
    if (isDown())
        color = MatrixStyle::primaryLabel(palette());
    symbolIcon(QStringLiteral("plus"), color).paint(&painter, symbol);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = symbol.adjusted(-3, -3, 3, 3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
