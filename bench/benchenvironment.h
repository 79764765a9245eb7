#pragma once

#include "core/trevalinstore.h"

#include <QString>

// A store environment on the real file system in `folder`, with in-memory
// device settings and a copy refresh that never leaves the machine.
TrevalinStoreEnvironment benchStoreEnvironment(const QString &folder);

// The device settings in a settings file under `folder`, emptied first, as the
// application keeps them: writing it is a file written whole and flushed.
// QSettings' place is process-wide, so this moves every store's file there.
void useSettingsFileIn(TrevalinStoreEnvironment &environment, const QString &folder);
