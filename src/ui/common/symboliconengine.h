#pragma once

#include <QByteArray>
#include <QColor>
#include <QIconEngine>

// Renders a bundled one-colour SVG, replacing "currentColor" at paint time:
// with a fixed colour when given, otherwise with the application palette's
// text colour for the icon's mode, so the icon follows light and dark.
class SymbolIconEngine final : public QIconEngine
{
public:
    SymbolIconEngine(QByteArray svg, QColor fixedColor);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    bool isNull() override;

    QColor colorFor(QIcon::Mode mode) const;

private:
    QByteArray m_svg;
    QColor m_fixedColor;
};
