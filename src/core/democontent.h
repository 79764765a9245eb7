#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"

#include <QDateTime>

// Sample categories and projects for demo mode, dated relative to `now`.
// Also stores the sample categories into the configuration.
TrevalinDocument demoContent(TrevalinConfig &config, const QDateTime &now);

// The samples followed by numbered copies up to `projectCount` projects.
TrevalinDocument demoDocument(TrevalinConfig &config, const QDateTime &now, int projectCount);
