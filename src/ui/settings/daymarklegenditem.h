#pragma once

#include "model/trevalindocument.h"

#include <QWidget>

// One entry of the day-mark legend: the badge and the mark's text, drawn as
// a single element so assistive technology reads it as one.
class DayMarkLegendItem final : public QWidget
{
    Q_OBJECT

public:
    explicit DayMarkLegendItem(DayMark mark, QWidget *parent = nullptr);

    DayMark mark() const { return m_mark; }
    void setText(const QString &text);
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DayMark m_mark;
    QString m_text;
};
