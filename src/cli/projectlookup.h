#pragma once

#include "model/trevalindocument.h"
#include "platform/trevalinerror.h"

#include <QList>
#include <QString>
#include <QUuid>

// PROJECT on the command line: a project's UUID, its exact name, or its name
// in any case when only one project has it. An ambiguous name is an error
// that lists the candidates with their UUIDs; an unknown one names the
// closest names, or with `verbose` every project with its UUID.
TrevalinResult<QUuid>
findProject(const QList<TrackedProject> &projects, const QString &text, bool verbose = false);
