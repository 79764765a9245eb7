#pragma once

#include <QString>
#include <QStringList>

// The holiday field's text: entries joined with ", ".
QString holidayListText(const QStringList &dates);
// Splits at commas, trims each piece and drops empty ones; order and
// duplicates are kept and pieces are not checked to be dates.
QStringList parseHolidayListText(const QString &text);
