#pragma once

#include <QString>

// Gives the process a mount namespace of its own, with nothing propagating
// back, so a test's mounts vanish with it. Call before any thread starts.
// Returns why that failed, or an empty text.
QString enterPrivateMountNamespace();
