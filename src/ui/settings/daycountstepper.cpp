/*
 * A spin box that shows a day count inside a label template and changes only through its arrows.
 * setValue shows a value without emitting, even one outside 0–31, while stepBy clamps to that
 * range and emits valueStepped only when the value moves; stepEnabled turns off the arrow that
 * would leave the range. Each change of template or value rewrites the line edit text and the
 * accessible name together.
 */
#include "ui/settings/daycountstepper.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

DayCountStepper::DayCountStepper(QWidget *parent)
    : QAbstractSpinBox(parent), m_template(QStringLiteral("{count}"))
{
    // A read-only line edit leaves the arrows and keys as the only way to change the value.
    lineEdit()->setReadOnly(true);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // Holding an arrow keeps the same pace instead of speeding up.
    setAccelerated(false);
    updateText();
}

void DayCountStepper::setLabelTemplate(const QString &labelTemplate)
{
    m_template = labelTemplate;
    updateText();
    // A new template can change the width, so layouts must ask for sizeHint again.
    updateGeometry();
}

void DayCountStepper::setValue(qint64 value)
{
    if (m_value == value)
        return;
    m_value = value;
    updateText();
}

QString DayCountStepper::shownText() const
{
    QString text = m_template;
    // Every "{count}" is replaced: "Past days: {count}" with value 7 gives "Past days: 7".
    return text.replace(QStringLiteral("{count}"), QString::number(m_value));
}

void DayCountStepper::updateText()
{
    lineEdit()->setText(shownText());
    setAccessibleName(shownText());
    update();
}

void DayCountStepper::stepBy(int steps)
{
    // Clamping also brings an out-of-range value from a file back in range.
    const qint64 next = qBound(minimumDays, m_value + steps, maximumDays);
    // A value of 40 from a file stepped up once clamps to 31 and emits 31; at 31, another step up
    // leaves 31 and emits nothing.
    if (next == m_value)
        return;
    m_value = next;
    updateText();
    Q_EMIT valueStepped(m_value);
}

QAbstractSpinBox::StepEnabled DayCountStepper::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    // With a value of 40 only stepping down is enabled; with 0 only stepping up.
    if (m_value < maximumDays)
        enabled |= StepUpEnabled;
    if (m_value > minimumDays)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State DayCountStepper::validate(QString &input, int &) const
{
    // Only the exact shown text is acceptable, so any typed change is rejected.
    return input == shownText() ? QValidator::Acceptable : QValidator::Invalid;
}

QSize DayCountStepper::sizeHint() const
{
    ensurePolished();
    QString widest = m_template;
    // Measuring a two-digit number keeps the width from jumping between 9 and 10; the shown text
    // is measured as well for wider out-of-range values, and 8 px are added.
    widest.replace(QStringLiteral("{count}"), QStringLiteral("00"));
    const QFontMetrics metrics = fontMetrics();
    const int width = qMax(metrics.horizontalAdvance(widest), metrics.horizontalAdvance(shownText())) + 8;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize content(width, lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
}

QSize DayCountStepper::minimumSizeHint() const
{
    // The minimum equals the hint, so the label is never clipped.
    return sizeHint();
}
