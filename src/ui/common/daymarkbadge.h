#pragma once

#include "model/trevalindocument.h"

#include <QColor>
#include <QWidget>

class QPainter;
class QRectF;

// The "0"/"1" badge of a day: a 39 x 39 rounded square in the mark's colours.
// Shared by the matrix (painted), the onboarding sheet and the settings legend.
class DayMarkBadge final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int badgeSize = 39;
    static constexpr qreal cornerRadius = 8;

    explicit DayMarkBadge(DayMark mark = DayMark::zero, QWidget *parent = nullptr);

    DayMark mark() const { return m_mark; }
    void setMark(DayMark mark);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Draws the badge centred in `rect` (a 39 x 39 square when `rect` is larger).
    static void paint(QPainter *painter, const QRectF &rect, DayMark mark, bool dark);
    // The square the badge takes in `rect`.
    static QRectF square(const QRectF &rect);
    static QColor textColor(DayMark mark, bool dark);
    static QColor fillColor(DayMark mark, bool dark);
    // The body font in bold; its digits are tabular in the fonts we ship with.
    static QFont badgeFont(const QFont &base);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    DayMark m_mark;
};
