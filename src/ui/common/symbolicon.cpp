#include "ui/common/symbolicon.h"

#include "ui/common/symboliconengine.h"

#include <QFile>
#include <QHash>

namespace {

struct SymbolEntry
{
    const char *symbol;
    const char *themeIcon;
};

// Icon name -> freedesktop icon name. The bundled drawing is
// resources/icons/<symbol>.svg.
constexpr SymbolEntry symbolTable[] = {
    { "gearshape", "preferences-system" },
    { "checkmark", "object-select" },
    { "note.text", "document-edit" },
    { "eraser", "edit-clear" },
    { "plus", "list-add" },
    { "minus", "list-remove" },
    { "square.grid.2x2", "view-grid" },
    { "square.grid.2x2.fill", "view-app-grid" },
    { "square.grid.3x3.fill", "view-app-grid" },
    { "checkmark.square.fill", "checkbox-checked" },
    { "slider.horizontal.3", "preferences-other" },
    { "externaldrive", "drive-harddisk" },
    { "checkmark.syncfolder", "emblem-default" },
    { "syncfolder", "folder-remote" },
    { "exclamationmark.syncfolder", "dialog-warning" },
    { "hand.raised", "security-high" },
    { "questionmark.circle", "help-about" },
    { "folder", "folder" },
    { "chevron.left", "go-previous" },
    { "chevron.right", "go-next" },
    { "circle.fill", "media-record" },
    { "xmark", "window-close" },
};

const SymbolEntry *findSymbol(const QString &name)
{
    for (const SymbolEntry &entry : symbolTable) {
        if (name == QLatin1String(entry.symbol))
            return &entry;
    }
    return nullptr;
}

QByteArray bundledSvg(const QString &name)
{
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
    if (svg.isEmpty())
        return {};
    return QIcon(new SymbolIconEngine(svg, color));
}

} // namespace

QIcon symbolIcon(const QString &iconName)
{
    const SymbolEntry *entry = findSymbol(iconName);
    if (!entry)
        return {};
    return QIcon::fromTheme(QLatin1String(entry->themeIcon), bundledIcon(iconName, QColor()));
}

QIcon symbolIcon(const QString &iconName, const QColor &color)
{
    if (!findSymbol(iconName))
        return {};
    return bundledIcon(iconName, color);
}

QStringList knownSymbolNames()
{
    QStringList names;
    for (const SymbolEntry &entry : symbolTable)
        names.append(QLatin1String(entry.symbol));
    return names;
}

QString symbolThemeIconName(const QString &iconName)
{
    const SymbolEntry *entry = findSymbol(iconName);
    return entry ? QLatin1String(entry->themeIcon) : QString();
}

QString symbolResourcePath(const QString &iconName)
{
    if (!findSymbol(iconName))
        return {};
    return QStringLiteral(":/resources/icons/") + iconName + QStringLiteral(".svg");
}
