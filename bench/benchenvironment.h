#pragma once

#include "core/trevalinstore.h"

#include <QString>

// A store environment on the real file system in `folder`, with in-memory
// device settings and a copy refresh that never leaves the machine.
TrevalinStoreEnvironment benchStoreEnvironment(const QString &folder);
