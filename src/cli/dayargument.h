#pragma once

#include "platform/trevalinerror.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

// DAY on the command line: "YYYY-MM-DD", "today", "yesterday", "tomorrow" or
// "-N" for N days ago, in local time. Gives the day key, or an error that
// names the accepted forms.
TrevalinResult<QString> resolveDayArgument(QStringView text, const QDateTime &now);
TrevalinError notADayError(const QString &text);

// Whether an argument is "-N": QCommandLineParser would take it for an option.
bool isDaysAgoArgument(QStringView text);
