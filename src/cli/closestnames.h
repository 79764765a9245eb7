#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Edit distance (insertions, deletions, substitutions), ignoring case: how a
// mistyped name is matched to the names there are.
qsizetype editDistance(const QString &a, const QString &b);

// Up to `count` of `names` nearest to `text`, nearest first; names equally
// near keep their order in `names`. With `withinDistance`, only names at
// most that far.
QStringList
closestNames(const QString &text, const QStringList &names, qsizetype count, qsizetype withinDistance = -1);
