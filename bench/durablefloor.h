#pragma once

#include <QByteArray>
#include <QString>

// The least a durable whole-file replacement can cost: write the bytes to a
// temporary file in the same folder, fsync it, rename it over the target,
// fsync the folder. Returns the milliseconds taken, or a negative number
// when any step failed.
double durableFloorWrite(const QString &folder, const QByteArray &bytes);
