#pragma once

#include "calendar/projecthistory.h"
#include "config/colorvalues.h"

#include <QList>
#include <QWidget>

class CopyTexts;

// Twelve small bars: the share of each month's counted days with progress.
// Screen readers get the same figures as its description.
class MonthSharesView final : public QWidget
{
    Q_OBJECT

public:
    MonthSharesView(const CopyTexts *texts, QWidget *parent = nullptr);

    void setShares(const QList<MonthShare> &shares, const TrevalinColor &tint);
    // One line per month, as a screen reader hears it.
    QStringList monthTexts() const;

    QSize sizeHint() const override { return QSize(12 * 36, 96); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    const CopyTexts *m_texts;
    QList<MonthShare> m_shares;
    TrevalinColor m_tint;
};
