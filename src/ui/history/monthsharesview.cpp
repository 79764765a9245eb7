/*
 * Draws up to twelve bars, one per MonthShare in list order, each a rounded track filled from the
 * bottom in proportion to the month's share, with the rounded percent above it and the short month
 * name below. setShares stores the shares and tint and also builds the accessible description from
 * monthTexts, so screen readers get the same figures in words. A month whose share() has no value
 * shows a dash and a "none" text.
 */
#include "ui/history/monthsharesview.h"

#include "copy/copytexts.h"
#include "ui/common/appearance.h"

#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

MonthSharesView::MonthSharesView(const CopyTexts *texts, QWidget *parent) : QWidget(parent), m_texts(texts)
{
    setObjectName(QStringLiteral("historyMonthShares"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MonthSharesView::setShares(const QList<MonthShare> &shares, const TrevalinColor &tint)
{
    m_shares = shares;
    m_tint = tint;
    setAccessibleName(m_texts->text(QStringLiteral("history.monthShares")));
    // The description is built only here, so it changes only when setShares is called again.
    setAccessibleDescription(monthTexts().join(QStringLiteral("; ")));
    update();
}

QStringList MonthSharesView::monthTexts() const
{
    QStringList texts;
    for (const MonthShare &share : m_shares) {
        const QString month = QLocale().standaloneMonthName(share.month, QLocale::LongFormat);
        // The share is a fraction; 0.456 is spoken as 46 percent, together with the month's
        // counted days.
        if (const std::optional<double> value = share.share())
            texts.append(m_texts->text(QStringLiteral("history.month.share"),
                { { QStringLiteral("month"), month },
                    { QStringLiteral("percent"), QString::number(std::lround(*value * 100)) },
                    { QStringLiteral("days"), QString::number(share.countedDays) } }));
        else
            texts.append(
                m_texts->text(QStringLiteral("history.month.none"), { { QStringLiteral("month"), month } }));
    }
    return texts;
}

bool MonthSharesView::event(QEvent *event)
{
    // Track, label and bar colours come from the palette while painting, so a palette change only
    // needs a repaint.
    if (event->type() == QEvent::PaletteChange)
        update();
    return QWidget::event(event);
}

void MonthSharesView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(palette());
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    const QColor track = dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 20);
    const QColor bar = m_tint.resolved(dark);
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.8);
    painter.setFont(small);
    // One line of the small font plus 2 pixels, used for both the percent row and the month row.
    const int labelHeight = QFontMetrics(small).height() + 2;
    const int slot = width() / 12;
    // At the hint's width of 432, a slot is 36 pixels and a bar 22; narrow slots still get bars at
    // least 6 pixels wide.
    const int barWidth = std::max(6, slot - 14);
    // The chart takes the height between the two label rows.
    const QRect chart(0, labelHeight, width(), height() - 2 * labelHeight);
    // More than twelve shares are never drawn.
    for (int index = 0; index < m_shares.size() && index < 12; ++index) {
        const MonthShare &share = m_shares.at(index);
        // The bar is centred in its slot: index 2 at slot 36 starts at 72 + 7 = 79.
        const int left = index * slot + (slot - barWidth) / 2;
        const QRectF whole(left, chart.top(), barWidth, chart.height());
        QPainterPath trackPath;
        trackPath.addRoundedRect(whole, 3, 3);
        painter.fillPath(trackPath, track);
        const std::optional<double> value = share.share();
        if (value && *value > 0) {
            // The fill grows up from the track's bottom: a share of 0.5 in a 60-pixel chart fills
            // 30 pixels.
            const double filled = whole.height() * *value;
            QPainterPath barPath;
            barPath.addRoundedRect(QRectF(whole.left(), whole.bottom() - filled, whole.width(), filled), 3,
                3);
            painter.fillPath(barPath, bar);
        }
        painter.setPen(secondary);
        painter.drawText(QRect(index * slot, 0, slot, labelHeight), Qt::AlignCenter,
            value ? QStringLiteral("%1%").arg(std::lround(*value * 100)) : QStringLiteral("–"));
        painter.drawText(QRect(index * slot, chart.bottom() + 2, slot, labelHeight), Qt::AlignCenter,
            QLocale().standaloneMonthName(share.month, QLocale::ShortFormat));
    }
}
