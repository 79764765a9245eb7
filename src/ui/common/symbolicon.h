#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

// Icons by name. One table maps each name the application uses to
// a freedesktop theme icon (used where the desktop has one) and a bundled
// SVG in resources/icons (used everywhere else), so icons show on a bare machine.

// The theme icon if the desktop has it, else the bundled drawing in the
// palette's text colour (follows light and dark live). Null for unknown names.
QIcon symbolIcon(const QString &iconName);
// The bundled drawing in a fixed colour (status symbols); null for unknown names.
QIcon symbolIcon(const QString &iconName, const QColor &color);

// Every symbol name the table knows, and the theme icon name for one of them.
QStringList knownSymbolNames();
QString symbolThemeIconName(const QString &iconName);
// Resource path of the bundled drawing (":/resources/icons/<name>.svg"); empty when unknown.
QString symbolResourcePath(const QString &iconName);
