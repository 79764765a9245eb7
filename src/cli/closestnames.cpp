/*
 * Ranks names by how near they are to a typed text, ignoring case. editDistance fills the
 * Levenshtein table one row at a time, and closestNames scores every name with it, keeps those
 * within range, sorts them by distance and returns the first few.
 */
#include "cli/closestnames.h"

#include <algorithm>
#include <numeric>

qsizetype editDistance(const QString &a, const QString &b)
{
    const QString left = a.toCaseFolded();
    const QString right = b.toCaseFolded();
    // row[j] holds the distance from the first i folded characters of left to the first j of
    // right; it starts as 0, 1, 2 and so on, the cost of j insertions.
    QList<qsizetype> row(right.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (qsizetype i = 1; i <= left.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= right.size(); ++j) {
            const qsizetype above = row[j];
            // This takes the cheapest of deletion, insertion or substitution, where diagonal is
            // the previous row's value at j - 1; for example, "mrak" against "mark" costs 2.
            row[j] = std::min(
                { row[j] + 1, row[j - 1] + 1, diagonal + (left.at(i - 1) == right.at(j - 1) ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[right.size()];
}

QStringList
closestNames(const QString &text, const QStringList &names, qsizetype count, qsizetype withinDistance)
{
    QList<std::pair<qsizetype, qsizetype>> ranked; // distance, index
    for (qsizetype index = 0; index < names.size(); ++index) {
        const qsizetype distance = editDistance(text, names.at(index));
        if (withinDistance < 0 || distance <= withinDistance)
            ranked.append({ distance, index });
    }
    // Being stable, the sort keeps names of equal distance in their order in names.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.first < b.first;
    });
    QStringList closest;
    for (qsizetype index = 0; index < std::min(count, ranked.size()); ++index)
        closest.append(names.at(ranked.at(index).second));
    return closest;
}
