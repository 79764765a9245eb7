#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"

#include <QDateTime>
#include <QList>

// The matrix columns: start of every visible day from pastDays before to
// futureDays after the day of `now`, oldest first. Each side is capped at
// maximumCalendarWindowDays so a hand-edited window cannot exhaust memory.
QList<QDateTime> visibleDates(const QDateTime &now, const TrevalinCalendarConfig &calendar);
