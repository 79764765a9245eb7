#pragma once

#include "model/trevalindocument.h"
#include "platform/trevalinerror.h"

#include <QList>
#include <QString>
#include <QUuid>

// PROJECT on the command line: a project's UUID, its exact name, or its name
// in any case when only one project has it. An unknown or ambiguous name is
// an error that lists the candidates.
TrevalinResult<QUuid> findProject(const QList<TrackedProject> &projects, const QString &text);
