#include "copy/trevalincopycatalog.h"

#include "copy/pluralrules.h"
#include "platform/trevalinerror.h"

#include <algorithm>
#include <optional>

namespace {

// The form for the counts among `placeholders`; nothing when a count is
// missing or not a number, so the plain text shows rather than a wrong form.
std::optional<QString>
pluralForm(const CopyPluralText &plural, const QString &locale, const CopyPlaceholders &placeholders)
{
    QStringList categories;
    for (const QString &name : plural.counts) {
        const auto found = std::find_if(placeholders.cbegin(), placeholders.cend(),
            [&](const std::pair<QString, QString> &entry) { return entry.first == name; });
        if (found == placeholders.cend())
            return std::nullopt;
        bool isNumber = false;
        const qint64 count = found->second.toLongLong(&isNumber);
        if (!isNumber)
            return std::nullopt;
        categories.append(pluralCategory(locale, count));
    }
    if (const auto form = plural.forms.constFind(categories.join(u' ')); form != plural.forms.cend())
        return *form;
    // A category the catalog has no form for reads as "other".
    QStringList other(categories.size(), QStringLiteral("other"));
    if (const auto form = plural.forms.constFind(other.join(u' ')); form != plural.forms.cend())
        return *form;
    return std::nullopt;
}

QString withPlaceholders(QString text, const CopyPlaceholders &placeholders)
{
    // Entries apply in list order, so a value may hold a later placeholder.
    for (const auto &[name, value] : placeholders)
        text.replace(u'{' + name + u'}', value);
    return text;
}

} // namespace

QString
copyText(const QString &key, const CopyPlaceholders &placeholders, const QHash<QString, QString> &strings)
{
    // An empty text in the active catalog still wins: it was put there on purpose.
    QString text;
    if (const auto found = strings.constFind(key); found != strings.cend())
        text = *found;
    else
        text = builtInCopyCatalog().strings.value(key, key);
    return withPlaceholders(text, placeholders);
}

QString copyText(const QString &key, const QHash<QString, QString> &strings)
{
    return copyText(key, {}, strings);
}

QString copyText(const QString &key, const TrevalinCopyCatalog &catalog, const CopyPlaceholders &placeholders)
{
    const TrevalinCopyCatalog &builtIn = builtInCopyCatalog();
    std::optional<QString> form;
    if (const auto own = catalog.plurals.constFind(key); own != catalog.plurals.cend()) {
        form = pluralForm(*own, catalog.locale, placeholders);
    } else if (const auto builtInPlural = builtIn.plurals.constFind(key);
               builtInPlural != builtIn.plurals.cend()) {
        // A catalog that rewords the text without giving forms keeps its words.
        const auto text = catalog.strings.constFind(key);
        if (text == catalog.strings.cend() || *text == builtIn.strings.value(key))
            form = pluralForm(*builtInPlural, builtIn.locale, placeholders);
    }
    if (form)
        return withPlaceholders(*form, placeholders);
    return copyText(key, placeholders, catalog.strings);
}

QString builtInCopyText(const QString &key, const CopyPlaceholders &placeholders)
{
    return copyText(key, builtInCopyCatalog(), placeholders);
}

QString copyText(const TrevalinError &error, const QHash<QString, QString> &strings)
{
    return renderTrevalinError(error, [&](const QString &kind) { return copyText(kind, strings); });
}
