#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

// Icons by name, each a bundled one-colour SVG in resources/icons, so every
// icon shows on a bare machine and all of them match, whatever icon theme
// the desktop has.

// The bundled drawing in the palette's text colour (follows light and dark
// live). Null for unknown names.
QIcon symbolIcon(const QString &iconName);
// The bundled drawing in a fixed colour (status symbols); null for unknown names.
QIcon symbolIcon(const QString &iconName, const QColor &color);

// Every icon name the table knows.
QStringList knownSymbolNames();
// Resource path of the bundled drawing (":/resources/icons/<name>.svg"); empty when unknown.
QString symbolResourcePath(const QString &iconName);
