#pragma once

#include <QString>

// The plural category of a count in a language, by the names languages'
// plural rules use: "zero", "one", "two", "few", "many", "other". Languages
// without a rule here get "one" for 1 and "other" for everything else.
QString pluralCategory(const QString &locale, qint64 count);

// Whether `name` is one of the six category names.
bool isPluralCategory(const QString &name);
