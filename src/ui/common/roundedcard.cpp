/*
 * Paints the widget's whole rectangle as an antialiased rounded rectangle filled with the
 * palette's Base colour, using the radius given at construction.
 */
#include "ui/common/roundedcard.h"

#include <QPainter>
#include <QPainterPath>

RoundedCard::RoundedCard(qreal cornerRadius, QWidget *parent) : QWidget(parent), m_cornerRadius(cornerRadius)
{ }

void RoundedCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(path, palette().color(QPalette::Base));
}
