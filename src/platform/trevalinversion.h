#pragma once

#include <QString>

// The version of this build, from the CMake project version: the one place
// that sets it.
QString trevalinVersion();
