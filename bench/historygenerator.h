#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"

#include <QDate>

// Deterministic project histories for the benchmark, so every run measures
// the same bytes.

// `projects` × `daysPerProject` day entries ending at `lastDay` (each project
// walks back over about 14 % more calendar days): a mix of "in-progress",
// "complete", "not-needed" and note-only days with gaps, short notes on about
// a quarter of them, four categories and some projects without one.
TrevalinDocument generateHistory(qsizetype projects, qsizetype daysPerProject, QDate lastDay);

// `projects` projects whose current streaks run back from `today` for
// `minimumStreak` to about twice as many days, each with a zero day before it.
TrevalinDocument generateStreakHistory(int projects, int minimumStreak, QDate today);

// The configuration that goes with a generated history.
TrevalinConfig benchConfiguration(const TrevalinDocument &document, const QString &dataFilePath);
