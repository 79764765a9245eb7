#pragma once

#include <QList>
#include <QString>

#include <chrono>

// Timings of one measurement, in milliseconds.
class Samples final
{
public:
    void add(double milliseconds) { m_values.append(milliseconds); }
    bool isEmpty() const { return m_values.isEmpty(); }
    qsizetype count() const { return m_values.size(); }

    double median() const { return quantile(0.5); }
    // Linear interpolation between the closest ranks.
    double quantile(double q) const;

    // "3.41 ms (3.30–3.62)": median, then the 10th and 90th percentiles.
    QString cell() const;

    // Decimals that keep about three significant digits.
    static int precisionFor(double milliseconds);

private:
    QList<double> m_values;
};

// Milliseconds since `start`.
inline double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs `work` once and returns how long it took.
template<typename Work>
double timeMilliseconds(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return millisecondsSince(start);
}

QString formatMilliseconds(double milliseconds);
// "1.32×", or "–" when either side is missing.
QString formatRatio(double numerator, double denominator);
