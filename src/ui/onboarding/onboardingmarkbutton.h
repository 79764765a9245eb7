#pragma once

#include "model/trevalindocument.h"

#include <QAbstractButton>

// A day of the setup card: a borderless button showing the day's 0/1 badge.
// Clicking flips it. Its accessible value and hint are read by the
// accessibility interface installed for this class.
class OnboardingMarkButton final : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int buttonWidth = 78;

    explicit OnboardingMarkButton(QWidget *parent = nullptr);

    DayMark mark() const { return isChecked() ? DayMark::progress : DayMark::zero; }
    void setAccessibleTexts(const QString &label, const QString &value, const QString &hint);
    QString accessibleValue() const { return m_accessibleValue; }
    QString accessibleHint() const { return m_accessibleHint; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_accessibleValue;
    QString m_accessibleHint;
};
