#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The chosen data file as remembered in the device settings: its absolute path.
QByteArray encodeChosenDataFile(const QString &path);
std::optional<QString> decodeChosenDataFile(const QByteArray &stored);
// A remembered file is used only while its folder exists.
bool dataFileFolderExists(const QString &path);
