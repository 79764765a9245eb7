/*
 * Maps a locale and a whole count to a plural category name. pluralCategory reduces the locale to
 * a lowercase language code, takes the count's magnitude and applies the rule of that language's
 * group. isPluralCategory checks a name against the six names, as catalog decoding does for form
 * keys.
 */
#include "copy/pluralrules.h"

using namespace Qt::StringLiterals;

namespace {

// "pt_BR" and "pt-BR" both read as "pt".
QString languageOf(const QString &locale)
{
    // For example, "EN-us" gives "en", and a locale with no separator is lowercased as it is.
    return locale.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
}

// Counts are whole numbers here, so only the integer parts of the rules apply.
QString slavicCategory(qint64 n)
{
    const qint64 mod10 = n % 10;
    const qint64 mod100 = n % 100;
    // For example, 1 and 21 give one, 11 gives many, 2 and 22 give few, 12 gives many, and 5 and 0
    // give many.
    if (mod10 == 1 && mod100 != 11)
        return u"one"_s;
    if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14))
        return u"few"_s;
    return u"many"_s;
}

QString polishCategory(qint64 n)
{
    // Unlike the Slavic rule, only 1 itself is one, so 21 gives many.
    if (n == 1)
        return u"one"_s;
    const qint64 mod10 = n % 10;
    const qint64 mod100 = n % 100;
    if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14))
        return u"few"_s;
    return u"many"_s;
}

QString arabicCategory(qint64 n)
{
    const qint64 mod100 = n % 100;
    if (n == 0)
        return u"zero"_s;
    if (n == 1)
        return u"one"_s;
    if (n == 2)
        return u"two"_s;
    if (mod100 >= 3 && mod100 <= 10)
        return u"few"_s;
    // For n of 100 or more, a remainder of 0, 1 or 2 falls through to other: 102 gives other and
    // 111 gives many.
    if (mod100 >= 11)
        return u"many"_s;
    return u"other"_s;
}

} // namespace

QString pluralCategory(const QString &locale, qint64 count)
{
    // Categories depend on magnitude only, so -1 reads as 1 and gives "one".
    const qint64 n = count < 0 ? -count : count;
    const QString language = languageOf(locale);
    if (language == u"ja" || language == u"zh" || language == u"ko" || language == u"vi" || language == u"th"
        || language == u"id")
        return u"other"_s;
    if (language == u"fr" || language == u"pt")
        return n <= 1 ? u"one"_s : u"other"_s;
    if (language == u"ru" || language == u"uk" || language == u"be")
        return slavicCategory(n);
    if (language == u"pl")
        return polishCategory(n);
    if (language == u"cs" || language == u"sk") {
        if (n == 1)
            return u"one"_s;
        return n >= 2 && n <= 4 ? u"few"_s : u"other"_s;
    }
    if (language == u"ar")
        return arabicCategory(n);
    // Covers English and any language not listed above.
    return n == 1 ? u"one"_s : u"other"_s;
}

bool isPluralCategory(const QString &name)
{
    return name == u"zero" || name == u"one" || name == u"two" || name == u"few" || name == u"many"
        || name == u"other";
}
