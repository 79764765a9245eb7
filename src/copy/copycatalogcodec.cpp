/*
 * Turns catalog JSON into a TrevalinCopyCatalog, layers one catalog over another, and picks an
 * onboarding picture. decodeCopyCatalog requires the top-level version, locale, strings and
 * onboardingGraphics, and reads plurals only when that key is there. It checks each graphic
 * through decodeGraphic and each plural entry through decodePlural, and any failure gives up the
 * whole catalog. mergeCopyCatalogs copies base and then applies the overlay's non-empty entries
 * over it. onboardingGraphicFor looks in the given table, then in the built-in catalog, then uses
 * a fixed symbol.
 */
#include "copy/copycatalogcodec.h"

#include "copy/jsonwholenumber.h"
#include "copy/pluralrules.h"
#include "platform/storednames.h"

#include <simdjson.h>

#include <algorithm>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

QString toQString(std::string_view text)
{
    // The explicit length limits the conversion to exactly the view's bytes, embedded NUL
    // characters included.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<QString> stringMember(simdjson::dom::object object, std::string_view key)
{
    std::string_view text;
    // A missing key and a non-string value both fail here and give nothing; an empty string is
    // accepted.
    if (object[key].get_string().get(text) != simdjson::SUCCESS)
        return std::nullopt;
    return toQString(text);
}

std::optional<TrevalinOnboardingGraphicKind> graphicKind(const QString &name)
{
    // Only these two names are known, compared exactly, so any other kind makes decodeGraphic fail
    // and with it the whole catalog.
    if (name == StoredNames::namedIconSource)
        return TrevalinOnboardingGraphicKind::namedIcon;
    if (name == u"remoteImage")
        return TrevalinOnboardingGraphicKind::remoteImage;
    return std::nullopt;
}

std::optional<TrevalinOnboardingGraphic> decodeGraphic(simdjson::dom::element element)
{
    simdjson::dom::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;
    const std::optional<QString> kindName = stringMember(object, "kind");
    const std::optional<QString> value = stringMember(object, "value");
    // Both members are required, but an empty value passes; mergeCopyCatalogs later skips graphics
    // with an empty value.
    if (!kindName || !value)
        return std::nullopt;
    const std::optional<TrevalinOnboardingGraphicKind> kind = graphicKind(*kindName);
    if (!kind)
        return std::nullopt;
    return TrevalinOnboardingGraphic { *kind, *value };
}

// {"counts": ["count"], "forms": {"one": "…", "other": "…"}}: every form key
// names one known category per count, and "other" alone must be there.
std::optional<CopyPluralText> decodePlural(simdjson::dom::element element)
{
    simdjson::dom::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;
    CopyPluralText plural;
    simdjson::dom::array counts;
    if (object["counts"].get_array().get(counts) != simdjson::SUCCESS)
        return std::nullopt;
    for (const simdjson::dom::element count : counts) {
        std::string_view name;
        // An empty count name is refused, since it could never match a placeholder.
        if (count.get_string().get(name) != simdjson::SUCCESS || name.empty())
            return std::nullopt;
        plural.counts.append(toQString(name));
    }
    // With no counts there would be no categories to key forms by.
    if (plural.counts.isEmpty())
        return std::nullopt;
    simdjson::dom::object forms;
    if (object["forms"].get_object().get(forms) != simdjson::SUCCESS)
        return std::nullopt;
    for (const simdjson::dom::key_value_pair field : forms) {
        std::string_view text;
        if (field.value.get_string().get(text) != simdjson::SUCCESS)
            return std::nullopt;
        const QString key = toQString(field.key);
        // For example, with counts ["days", "hours"] the key "one other" splits into two known
        // names and is kept, while "one" has the wrong count and "one  other" yields an empty
        // name; both of those fail.
        const QStringList categories = key.split(u' ');
        if (categories.size() != plural.counts.size()
            || !std::all_of(categories.cbegin(), categories.cend(), isPluralCategory))
            return std::nullopt;
        plural.forms.insert(key, toQString(text));
    }
    // For two counts this is "other other", the form copyText falls back to when a computed
    // combination has no entry.
    const QString allOther = QStringList(plural.counts.size(), u"other"_s).join(u' ');
    if (!plural.forms.contains(allOther))
        return std::nullopt;
    return plural;
}

} // namespace

std::optional<TrevalinCopyCatalog> decodeCopyCatalog(QByteArrayView json)
{
    // An empty body (a 200 with nothing in it) is no catalog; simdjson must
    // not be handed its null pointer.
    if (json.isEmpty())
        return std::nullopt;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // The parser holds the parsed document, so root and every element taken from it live only as
    // long as parser does; all text is copied into QString before returning.
    if (parser.parse(json.data(), size_t(json.size())).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::object top;
    if (root.get_object().get(top) != simdjson::SUCCESS)
        return std::nullopt;

    TrevalinCopyCatalog catalog;
    simdjson::dom::element versionElement;
    if (top["version"].get(versionElement) != simdjson::SUCCESS)
        return std::nullopt;
    // Accepts 14 as well as 14.0 or 1.4e1; a fraction or an out-of-range number fails the catalog.
    const std::optional<int64_t> version = jsonWholeNumber(versionElement);
    if (!version)
        return std::nullopt;
    catalog.version = *version;

    const std::optional<QString> locale = stringMember(top, "locale");
    if (!locale)
        return std::nullopt;
    catalog.locale = *locale;

    simdjson::dom::object strings;
    if (top["strings"].get_object().get(strings) != simdjson::SUCCESS)
        return std::nullopt;
    // If a key repeats in the JSON, insert replaces the earlier text, so the last one wins.
    for (const simdjson::dom::key_value_pair field : strings) {
        std::string_view text;
        if (field.value.get_string().get(text) != simdjson::SUCCESS)
            return std::nullopt;
        catalog.strings.insert(toQString(field.key), toQString(text));
    }

    simdjson::dom::object graphics;
    if (top["onboardingGraphics"].get_object().get(graphics) != simdjson::SUCCESS)
        return std::nullopt;
    for (const simdjson::dom::key_value_pair field : graphics) {
        std::optional<TrevalinOnboardingGraphic> graphic = decodeGraphic(field.value);
        if (!graphic)
            return std::nullopt;
        catalog.onboardingGraphics.insert(toQString(field.key), std::move(*graphic));
    }

    // Optional, so catalogs written before plural forms still read.
    simdjson::dom::element pluralsElement;
    // Only a missing key skips plurals; a plurals value that is present but not an object fails
    // the catalog.
    if (top["plurals"].get(pluralsElement) == simdjson::SUCCESS) {
        simdjson::dom::object plurals;
        if (pluralsElement.get_object().get(plurals) != simdjson::SUCCESS)
            return std::nullopt;
        for (const simdjson::dom::key_value_pair field : plurals) {
            std::optional<CopyPluralText> plural = decodePlural(field.value);
            if (!plural)
                return std::nullopt;
            catalog.plurals.insert(toQString(field.key), std::move(*plural));
        }
    }
    return catalog;
}

TrevalinCopyCatalog mergeCopyCatalogs(const TrevalinCopyCatalog &base, const TrevalinCopyCatalog &overlay)
{
    // Starting from a full copy keeps every base entry the overlay does not mention.
    TrevalinCopyCatalog merged = base;
    // For example, base 3 and overlay 2 give 3, so merging never lowers the version.
    merged.version = std::max(base.version, overlay.version);
    if (!overlay.locale.isEmpty())
        merged.locale = overlay.locale;
    // An empty text or graphic in a catalog is a gap, not a deliberate blank.
    for (auto it = overlay.strings.cbegin(); it != overlay.strings.cend(); ++it) {
        // An empty overlay text leaves the base text and its forms in place. A reworded text with
        // no overlay forms, such as "{n} d" replacing "{n} days", removes the base forms so the
        // new words show. Plural forms supplied by the overlay are put in place by the last loop.
        if (it.value().isEmpty())
            continue;
        // Forms of the old words would hide the new ones.
        if (it.value() != base.strings.value(it.key()) && !overlay.plurals.contains(it.key()))
            merged.plurals.remove(it.key());
        merged.strings.insert(it.key(), it.value());
    }
    for (auto it = overlay.onboardingGraphics.cbegin(); it != overlay.onboardingGraphics.cend(); ++it) {
        // Only the value is checked for emptiness; the kind is taken as given.
        if (!it.value().value.isEmpty())
            merged.onboardingGraphics.insert(it.key(), it.value());
    }
    // Each entry replaces the base's entry whole: if the base has "one" and "other" and the
    // overlay has only "other", only "other" is left. This loop runs after the strings loop, so a
    // removal there cannot drop the overlay's own forms.
    for (auto it = overlay.plurals.cbegin(); it != overlay.plurals.cend(); ++it)
        merged.plurals.insert(it.key(), it.value());
    return merged;
}

TrevalinOnboardingGraphic
onboardingGraphicFor(const QString &key, const QHash<QString, TrevalinOnboardingGraphic> &graphics)
{
    // A found entry is returned as is, even with an empty value.
    if (const auto found = graphics.constFind(key); found != graphics.cend())
        return *found;
    const QHash<QString, TrevalinOnboardingGraphic> &builtIn = builtInCopyCatalog().onboardingGraphics;
    if (const auto found = builtIn.constFind(key); found != builtIn.cend())
        return *found;
    // The last resort, used when neither table has the key.
    return { TrevalinOnboardingGraphicKind::namedIcon, u"square.grid.2x2.fill"_s };
}
