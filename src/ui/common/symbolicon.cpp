/*
 * Maps icon names to bundled one-colour SVG drawings and wraps each drawing in a SymbolIconEngine
 * icon. Every public function first checks the name against the fixed table, so an unknown name
 * gives a null icon or an empty path. A known name's file is read once and cached by name, and a
 * failed read is cached too.
 */
#include "ui/common/symbolicon.h"

#include "ui/common/symboliconengine.h"

#include <QFile>
#include <QHash>

namespace {

// Every icon name the application draws; the bundled drawing is
// resources/icons/<name>.svg.
constexpr const char *symbolTable[] = {
    "gearshape",
    "checkmark",
    "note.text",
    "eraser",
    "plus",
    "minus",
    "square.grid.2x2",
    "square.grid.2x2.fill",
    "square.grid.3x3.fill",
    "checkmark.square.fill",
    "slider.horizontal.3",
    "externaldrive",
    "checkmark.syncfolder",
    "syncfolder",
    "exclamationmark.syncfolder",
    "hand.raised",
    "questionmark.circle",
    "folder",
    "chevron.left",
    "chevron.right",
    "circle.fill",
    "xmark",
    // Dialogs: message boxes and the file dialog.
    "exclamationmark.triangle",
    "info.circle",
    "xmark.octagon",
    "doc",
    "arrow.up",
    "folder.badge.plus",
    "list.bullet",
    "house",
    "desktopcomputer",
    "arrow.uturn.backward",
    "arrow.uturn.forward",
};

// Linear scan of the table; the comparison is case-sensitive, so "Plus" is unknown.
bool isKnownSymbol(const QString &name)
{
    for (const char *symbol : symbolTable) {
        if (name == QLatin1String(symbol))
            return true;
    }
    return false;
}

QByteArray bundledSvg(const QString &name)
{
    // A failed read is cached as an empty array, so the file is not opened again for that name.
    static QHash<QString, QByteArray> cache;
    const auto found = cache.constFind(name);
    if (found != cache.cend())
        return *found;
    QFile file(symbolResourcePath(name));
    QByteArray svg;
    if (file.open(QIODevice::ReadOnly))
        svg = file.readAll();
    cache.insert(name, svg);
    return svg;
}

QIcon bundledIcon(const QString &name, const QColor &color)
{
    const QByteArray svg = bundledSvg(name);
    // An empty or unreadable drawing gives a null QIcon rather than an engine that would paint
    // nothing.
    if (svg.isEmpty())
        return {};
    return QIcon(new SymbolIconEngine(svg, color));
}

} // namespace

// The invalid QColor tells the engine to use the palette's text colour at each paint.
QIcon symbolIcon(const QString &iconName)
{
    if (!isKnownSymbol(iconName))
        return {};
    // Never the desktop theme's icon: themes cover only some of these names,
    // and their full-colour icons would sit beside our one-colour ones.
    return bundledIcon(iconName, QColor());
}

QIcon symbolIcon(const QString &iconName, const QColor &color)
{
    if (!isKnownSymbol(iconName))
        return {};
    return bundledIcon(iconName, color);
}

QStringList knownSymbolNames()
{
    QStringList names;
    for (const char *symbol : symbolTable)
        names.append(QLatin1String(symbol));
    return names;
}

// For example, "plus" gives ":/resources/icons/plus.svg"; bundledSvg reads from this path.
QString symbolResourcePath(const QString &iconName)
{
    if (!isKnownSymbol(iconName))
        return {};
    return QStringLiteral(":/resources/icons/") + iconName + QStringLiteral(".svg");
}
