/*
 * Finds the default application folder under the user's writable generic data location, and the
 * user's home folder.
 */
#include "platform/trevalinpaths.h"

#include <QDir>
#include <QStandardPaths>

QString defaultApplicationFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trevalin");
}

QString homeFolder()
{
    return QDir::homePath();
}
