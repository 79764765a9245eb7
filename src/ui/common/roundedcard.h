#pragma once

#include <QWidget>

// A panel on a rounded rectangle in the palette's control background (the
// colour of text fields), used for the cards of the settings and the sheet.
class RoundedCard final : public QWidget
{
    Q_OBJECT

public:
    explicit RoundedCard(qreal cornerRadius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_cornerRadius;
};
