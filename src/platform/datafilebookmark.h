#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Stand-in for a security-scoped bookmark: the chosen file's absolute path.
QByteArray createDataFileBookmark(const QString &path);
std::optional<QString> resolveDataFileBookmarkData(const QByteArray &bookmark);
// Access "starts" when the file's folder exists.
bool startDataFileAccess(const QString &path);
