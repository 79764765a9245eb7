#include "copy/trevalincopycatalog.h"

#include "platform/trevalinerror.h"

QString
copyText(const QString &key, const CopyPlaceholders &placeholders, const QHash<QString, QString> &strings)
{
    // An empty text in the active catalog still wins: it was put there on purpose.
    QString text;
    if (const auto found = strings.constFind(key); found != strings.cend())
        text = *found;
    else
        text = builtInCopyCatalog().strings.value(key, key);

    // Entries apply in list order, so a value may hold a later placeholder.
    for (const auto &[name, value] : placeholders)
        text.replace(u'{' + name + u'}', value);
    return text;
}

QString copyText(const QString &key, const QHash<QString, QString> &strings)
{
    return copyText(key, {}, strings);
}

QString copyText(const QString &key, const TrevalinCopyCatalog &catalog, const CopyPlaceholders &placeholders)
{
    return copyText(key, placeholders, catalog.strings);
}

QString builtInCopyText(const QString &key, const CopyPlaceholders &placeholders)
{
    return copyText(key, placeholders, builtInCopyCatalog().strings);
}

QString copyText(const TrevalinError &error, const QHash<QString, QString> &strings)
{
    return renderTrevalinError(error, [&](const QString &kind) { return copyText(kind, strings); });
}
