#pragma once

#include <QAbstractSpinBox>

// A stepper for a day count with a label around the number ("Past days: 7").
// It steps within 0...31, but shows a value from a hand-edited file that lies
// outside that range unchanged until the user steps; the text is not typed.
class DayCountStepper final : public QAbstractSpinBox
{
    Q_OBJECT

public:
    static constexpr qint64 minimumDays = 0;
    static constexpr qint64 maximumDays = 31;

    explicit DayCountStepper(QWidget *parent = nullptr);

    // The label with "{count}" where the number goes.
    void setLabelTemplate(const QString &labelTemplate);
    // Shows a value without reporting it as a change.
    void setValue(qint64 value);
    qint64 value() const { return m_value; }
    QString shownText() const;

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user stepped to `value`.
    void valueStepped(qint64 value);

protected:
    StepEnabled stepEnabled() const override;

private:
    void updateText();

    qint64 m_value = 0;
    QString m_template;
};
