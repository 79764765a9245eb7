#pragma once

#include <QWidget>

// The picture of the day-mark page: a zero badge beside a progress badge.
// Decoration only, so it is hidden from assistive technology.
class OnboardingBadgePair final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pictureHeight = 92;
    static constexpr int badgeSpacing = 12;

    explicit OnboardingBadgePair(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
