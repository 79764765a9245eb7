/*
 * Summarises timing samples as interpolated quantiles and formats milliseconds and ratios with
 * fewer decimals as values grow.
 */
#include "samples.h"

#include <algorithm>
#include <cmath>

double Samples::quantile(double q) const
{
    if (m_values.isEmpty())
        return std::nan("");
    QList<double> sorted = m_values;
    std::sort(sorted.begin(), sorted.end());
    // For values 1–5 and q = 0.9, position is 3.6, giving 4 × 0.4 + 5 × 0.6 = 4.6. upper is
    // clamped, so q = 1 or a single value reads the last element.
    const double position = q * double(sorted.size() - 1);
    const auto lower = qsizetype(std::floor(position));
    const auto upper = std::min(lower + 1, sorted.size() - 1);
    const double weight = position - double(lower);
    return sorted.at(lower) * (1.0 - weight) + sorted.at(upper) * weight;
}

QString Samples::cell() const
{
    if (m_values.isEmpty())
        return QStringLiteral("–");
    return QStringLiteral("%1 (%2–%3)")
        .arg(formatMilliseconds(median()), QString::number(quantile(0.1), 'f', precisionFor(quantile(0.1))),
            QString::number(quantile(0.9), 'f', precisionFor(quantile(0.9))));
}

int Samples::precisionFor(double milliseconds)
{
    // Examples: 0.05 gets 4 decimals, 3.4 gets 2, 42 gets 1 and 250 gets 0.
    if (milliseconds < 0.1)
        return 4;
    if (milliseconds < 10)
        return 2;
    if (milliseconds < 100)
        return 1;
    return 0;
}

QString formatMilliseconds(double milliseconds)
{
    return QString::number(milliseconds, 'f', Samples::precisionFor(milliseconds)) + QStringLiteral(" ms");
}

QString formatRatio(double numerator, double denominator)
{
    // The negated comparisons also turn NaN and -1 failure results into "–".
    if (!(numerator > 0) || !(denominator > 0))
        return QStringLiteral("–");
    return QString::number(numerator / denominator, 'f', 2) + QStringLiteral("×");
}
