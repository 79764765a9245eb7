/*
 * Tests the copy-text layer with Qt Test: text lookup with placeholder substitution, plural
 * category choice per locale, plural forms, strict JSON decoding of catalogs, merging an overlay
 * onto the built-in catalog, onboarding graphics, the shipped catalog file, and the catalog and
 * website URLs. Most checks are table-driven: each *_data slot declares columns and rows, and
 * QTest runs the matching slot once per row with QFETCH reading that row's values. Many rows use
 * builtInCopyCatalog() as their base or expected value. StaticAppInfo supplies resources and info
 * entries, so loading and URL code runs without real bundle files. The free helpers build catalogs
 * and graphics for the rows.
 */
#include "copy/copycatalogcodec.h"
#include "copy/pluralrules.h"
#include "copy/remotecopyrefresh.h"
#include "copy/shippedcopycatalog.h"
#include "copy/trevalincopycatalog.h"
#include "copy/trevalinwebsite.h"
#include "platform/trevalinappinfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
using StringMap = QHash<QString, QString>;

namespace {

// A catalog of its own forms for three categories, and one entry with "other" alone.
TrevalinCopyCatalog catalogOfForms()
{
    // Version and locale are set so the catalog is complete, but the plural tests only read its
    // strings and plurals.
    TrevalinCopyCatalog catalog;
    catalog.version = 3;
    catalog.locale = u"ru"_s;
    // Each plural key also has a plain text; every row using this catalog expects a form to be
    // chosen, so the plain "x" for project.streak never shows up in a result.
    catalog.strings = { { u"history.currentStreak"_s, u"{count} дней"_s }, { u"project.streak"_s, u"x"_s } };
    // All four Russian categories have a form here, so the pluralForms rows can hit each one: 3 is
    // few, 11 is many and 21 is one.
    catalog.plurals.insert(u"history.currentStreak"_s,
        CopyPluralText { { u"count"_s },
            { { u"one"_s, u"{count} день"_s }, { u"few"_s, u"{count} дня"_s },
                { u"many"_s, u"{count} дней"_s }, { u"other"_s, u"{count} дня"_s } } });
    // Only "one" and "other" exist here, so a Russian count whose category is few or many must
    // fall back to "other"; 5 is many, which gives "5 other".
    catalog.plurals.insert(u"project.streak"_s,
        CopyPluralText { { u"count"_s },
            { { u"one"_s, u"{count} one"_s }, { u"other"_s, u"{count} other"_s } } });
    return catalog;
}

} // namespace

// Each private slot is one test, and a slot named X_data feeds rows to slot X; QTest calls them in
// the order declared.
class TestCopyCatalog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInCatalogHasEveryText();
    void builtInTextsAreExact_data();
    void builtInTextsAreExact();
    void copyTextLookup_data();
    void copyTextLookup();
    void placeholdersApplyInListOrder_data();
    void placeholdersApplyInListOrder();
    void builtInCopyTextIgnoresActiveCatalog();
    void pluralCategories_data();
    void pluralCategories();
    void pluralForms_data();
    void pluralForms();
    void builtInPluralsMatchTheirTexts();

    void decodeAcceptsCatalog();
    void decodeIsStrict_data();
    void decodeIsStrict();
    void versionIsAnyWholeNumber_data();
    void versionIsAnyWholeNumber();
    void merge_data();
    void merge();
    void onboardingGraphic_data();
    void onboardingGraphic();
    void shippedCatalogFallsBack_data();
    void shippedCatalogFallsBack();
    void catalogURL_data();
    void catalogURL();
    void refreshURLKeepsQuery_data();
    void refreshURLKeepsQuery();
    void websiteURLs();
    void shippedFileRewordsPlatformTexts();
};

// Pins the size, version, locale and graphics of the built-in catalog, so adding or removing a
// built-in text means changing the 390 here too.
void TestCopyCatalog::builtInCatalogHasEveryText()
{
    const TrevalinCopyCatalog &catalog = builtInCopyCatalog();
    QCOMPARE(catalog.strings.size(), 390);
    QCOMPARE(catalog.version, 2);
    QCOMPARE(catalog.locale, u"en"_s);
    const QHash<QString, TrevalinOnboardingGraphic> graphics = {
        { u"purpose"_s, { TrevalinOnboardingGraphicKind::namedIcon, u"square.grid.3x3.fill"_s } },
        { u"mark"_s, { TrevalinOnboardingGraphicKind::namedIcon, u"checkmark.square.fill"_s } },
    };
    // The built-in catalog holds exactly these two graphics; "setup" is not among them, and
    // onboardingGraphic relies on that.
    QCOMPARE(catalog.onboardingGraphics, graphics);
    // QVERIFY2 prints the key on failure, so an empty text or a key containing a space is named in
    // the test log.
    for (auto it = catalog.strings.cbegin(); it != catalog.strings.cend(); ++it) {
        QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
        QVERIFY2(!it.key().contains(u' '), qPrintable(it.key()));
    }
}

// Each row compares one raw built-in text, with its placeholders left unreplaced.
void TestCopyCatalog::builtInTextsAreExact_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // First and last of the catalog, the texts with non-ASCII characters and a few placeholders.
    QTest::newRow("first") << u"mac.cell.mark.zero"_s << u"Zero day"_s;
    QTest::newRow("last") << u"storage.panelTitle"_s << u"Choose Trevalin Data Location"_s;
    // The expected text uses the single ellipsis character U+2026, so writing three dots in the
    // catalog fails this row.
    QTest::newRow("ellipsis") << u"sync.connecting"_s << u"Connecting to iCloud\u2026"_s;
    QTest::newRow("export ellipsis") << u"command.export"_s << u"Export Markdown\u2026"_s;
    // The em dashes are U+2014, the same check for a second non-ASCII character.
    QTest::newRow("em dash")
        << u"onboarding.page.purpose.body"_s
        << u"Trevalin gives each project one small mark per day. The matrix makes progress "
           u"\u2014 and the gaps \u2014 clear at a glance."_s;
    // The raw text keeps {projects} and {streaks}; only copyText substitutes them.
    QTest::newRow("window title")
        << u"app.window.title"_s << u"Trevalin - {projects} projects, {streaks} ongoing streaks"_s;
    // The plain text and a separate ".one" key both exist, and each is checked on its own.
    QTest::newRow("streak") << u"project.streak"_s << u"Streak is {count} days hot"_s;
    QTest::newRow("streak of one day") << u"project.streak.one"_s << u"Streak is {count} day hot"_s;
    QTest::newRow("codec error")
        << u"error.codec.missingDataBlock"_s
        << u"The Markdown file does not contain a complete Trevalin JSON block."_s;
    QTest::newRow("not ready")
        << u"sync.detail.notReady"_s
        << u"iCloud Drive is not ready. Check that you are signed in and that iCloud Drive is "
           u"enabled; Trevalin will retry automatically."_s;
    // This text holds literal values rather than {name} placeholders, so it passes through lookup
    // as it is.
    QTest::newRow("holiday placeholder")
        << u"settings.calendar.holidayPlaceholder"_s << u"2026-01-01, 2026-12-25"_s;
    QTest::newRow("default status") << u"settings.status.default.notNeeded"_s << u"No work needed"_s;
    QTest::newRow("export file") << u"export.defaultFilename"_s << u"Trevalin.md"_s;
}

// strings.value gives an empty QString for an absent key, so a missing key fails the compare
// instead of crashing.
void TestCopyCatalog::builtInTextsAreExact()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QCOMPARE(builtInCopyCatalog().strings.value(key), text);
}

// Rows give a key, its substitutions, a catalog string map that is consulted before the built-in
// texts, and the expected result.
void TestCopyCatalog::copyTextLookup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<CopyPlaceholders>("placeholders");
    QTest::addColumn<StringMap>("strings");
    QTest::addColumn<QString>("expected");

    // An empty map makes lookup fall through to the built-in text.
    const QHash<QString, QString> none;
    QTest::newRow("built-in with count")
        << u"project.streak"_s << CopyPlaceholders { { u"count"_s, u"5"_s } } << none
        << u"Streak is 5 days hot"_s;
    // An unknown key comes back as the key itself, which makes a misspelling visible on screen.
    QTest::newRow("misspelt key shows itself")
        << u"project.streek"_s << CopyPlaceholders {} << none << u"project.streek"_s;
    // Substitution also runs on the returned key, so "x.{count}" with count 3 becomes "x.3".
    QTest::newRow("unknown key still gets placeholders")
        << u"x.{count}"_s << CopyPlaceholders { { u"count"_s, u"3"_s } } << none << u"x.3"_s;
    QTest::newRow("catalog text wins")
        << u"sync.synced"_s << CopyPlaceholders {}
        << QHash<QString, QString> { { u"sync.synced"_s, u"In step"_s } } << u"In step"_s;
    // A catalog entry that is present but empty is returned as empty and does not fall back;
    // merging is where empty texts are dropped.
    QTest::newRow("empty catalog text wins")
        << u"sync.synced"_s << CopyPlaceholders {}
        << QHash<QString, QString> { { u"sync.synced"_s, QString() } } << QString();
    QTest::newRow("catalog-only key")
        << u"settings.storage.stopSync"_s << CopyPlaceholders {}
        << QHash<QString, QString> { { u"settings.storage.stopSync"_s, u"Stop"_s } } << u"Stop"_s;
    // A placeholder with no value stays literally in the text, braces included.
    QTest::newRow("missing placeholder stays")
        << u"app.window.title"_s << CopyPlaceholders { { u"projects"_s, u"2"_s } } << none
        << u"Trevalin - 2 projects, {streaks} ongoing streaks"_s;
    // A placeholder value whose name the text lacks leaves the text as it is.
    QTest::newRow("unused entry changes nothing")
        << u"button.ok"_s << CopyPlaceholders { { u"count"_s, u"2"_s } } << none << u"OK"_s;
    // Each occurrence is replaced and names are case-sensitive, so {A} is not matched by "a".
    QTest::newRow("every occurrence")
        << u"t"_s << CopyPlaceholders { { u"a"_s, u"x"_s } }
        << QHash<QString, QString> { { u"t"_s, u"{a}-{a}-{A}"_s } } << u"x-x-{A}"_s;
    // Only the full braced name is replaced; the bare word "count" and the unclosed "{count" stay.
    QTest::newRow("name needs braces")
        << u"t"_s << CopyPlaceholders { { u"count"_s, u"9"_s } }
        << QHash<QString, QString> { { u"t"_s, u"count {count"_s } } << u"count {count"_s;
    // An empty value removes the placeholder, leaving the space before it.
    QTest::newRow("empty value")
        << u"project.rename.accessibility"_s << CopyPlaceholders { { u"project"_s, QString() } } << none
        << u"Rename project "_s;
}

// The same row is run through three copyText overloads, which must agree: strings with
// placeholders, strings alone when there are none, and a catalog wrapping those strings.
void TestCopyCatalog::copyTextLookup()
{
    QFETCH(QString, key);
    QFETCH(CopyPlaceholders, placeholders);
    QFETCH(StringMap, strings);
    QFETCH(QString, expected);
    QCOMPARE(copyText(key, placeholders, strings), expected);
    if (placeholders.isEmpty())
        QCOMPARE(copyText(key, strings), expected);
    // A default catalog with only strings set, so its version, locale, graphics and plurals stay
    // at their defaults.
    TrevalinCopyCatalog catalog;
    catalog.strings = strings;
    QCOMPARE(copyText(key, catalog, placeholders), expected);
}

// Substitution runs entry by entry over the text in list order, so a value inserted by an earlier
// entry can be replaced by a later one.
void TestCopyCatalog::placeholdersApplyInListOrder_data()
{
    QTest::addColumn<CopyPlaceholders>("placeholders");
    QTest::addColumn<QString>("expected");
    // A value that holds a later name is replaced again; an earlier name is not.
    QTest::newRow("later entry sees earlier value") << CopyPlaceholders { { u"project"_s, u"{date}"_s },
        { u"date"_s, u"2026-03-01"_s } } << u"2026-03-01, 2026-03-01"_s;
    // Here {date} is replaced first, giving "{project}, D" for date value D; the later project
    // value "{date}" is then inserted and never replaced.
    QTest::newRow("earlier entry does not see later value")
        << CopyPlaceholders { { u"date"_s, u"2026-03-01"_s }, { u"project"_s, u"{date}"_s } }
        << u"{date}, 2026-03-01"_s;
}

void TestCopyCatalog::placeholdersApplyInListOrder()
{
    QFETCH(CopyPlaceholders, placeholders);
    QFETCH(QString, expected);
    // The empty string map makes this use the built-in text of cell.accessibility.
    QCOMPARE(copyText(u"cell.accessibility"_s, placeholders, {}), expected);
}

// builtInCopyText reads only the built-in catalog, takes optional substitutions, and returns an
// unknown key unchanged.
void TestCopyCatalog::builtInCopyTextIgnoresActiveCatalog()
{
    QCOMPARE(builtInCopyText(u"settings.status.default.inProgress"_s), u"Work in progress"_s);
    QCOMPARE(builtInCopyText(u"onboarding.progress"_s, { { u"current"_s, u"1"_s }, { u"total"_s, u"3"_s } }),
        u"1 of 3"_s);
    QCOMPARE(builtInCopyText(u"no.such.key"_s), u"no.such.key"_s);
}

// Rows pair a locale with counts and the category expected for each count.
void TestCopyCatalog::pluralCategories_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QList<qint64>>("counts");
    QTest::addColumn<QStringList>("expected");
    // In English only 1 and -1 are "one"; 0, 11 and 21 are "other".
    QTest::newRow("English")
        << u"en"_s << QList<qint64> { 0, 1, 2, 11, 21, -1 }
        << QStringList { u"other"_s, u"one"_s, u"other"_s, u"other"_s, u"other"_s, u"one"_s };
    // Only the language part counts, matched without regard to case and with an underscore
    // separator: "EN_gb" acts as English.
    QTest::newRow("region and case ignored")
        << u"EN_gb"_s << QList<qint64> { 1, 2 } << QStringList { u"one"_s, u"other"_s };
    // An unknown language gets the same one/other split as English.
    QTest::newRow("unknown language")
        << u"xx"_s << QList<qint64> { 1, 5 } << QStringList { u"one"_s, u"other"_s };
    // French puts 0 into "one" along with 1.
    QTest::newRow("French counts zero as one")
        << u"fr-CA"_s << QList<qint64> { 0, 1, 2 } << QStringList { u"one"_s, u"one"_s, u"other"_s };
    // Russian goes by the last digits: 21 ends in 1 but not 11, so it is one; 22 ends in 2, so it
    // is few; 11, 12, 111 and 112 fall in the teens range, so they are many; 0 is many.
    QTest::newRow("Russian")
        << u"ru"_s << QList<qint64> { 1, 2, 4, 5, 11, 12, 21, 22, 111, 112, 0 }
        << QStringList { u"one"_s, u"few"_s, u"few"_s, u"many"_s, u"many"_s, u"many"_s, u"one"_s, u"few"_s,
               u"many"_s, u"many"_s, u"many"_s };
    // Unlike Russian, Polish gives 21 "many" and only 1 itself is "one".
    QTest::newRow("Polish: 21 is not one")
        << u"pl"_s << QList<qint64> { 1, 2, 5, 12, 21, 22 }
        << QStringList { u"one"_s, u"few"_s, u"many"_s, u"many"_s, u"many"_s, u"few"_s };
    QTest::newRow("Czech")
        << u"cs"_s << QList<qint64> { 1, 3, 5 } << QStringList { u"one"_s, u"few"_s, u"other"_s };
    // Arabic uses all six categories: 0 zero, 1 one, 2 two, 3 and 10 few, 11 and 99 many, 100 and
    // 102 other.
    QTest::newRow("Arabic")
        << u"ar"_s << QList<qint64> { 0, 1, 2, 3, 10, 11, 99, 100, 102 }
        << QStringList { u"zero"_s, u"one"_s, u"two"_s, u"few"_s, u"few"_s, u"many"_s, u"many"_s, u"other"_s,
               u"other"_s };
    // Japanese gives every count "other", so a catalog needs only the "other" form.
    QTest::newRow("Japanese has one form")
        << u"ja"_s << QList<qint64> { 1, 2 } << QStringList { u"other"_s, u"other"_s };
}

// Each returned category must also pass isPluralCategory, so any category pluralCategory can give
// is one the decoder accepts in form keys.
void TestCopyCatalog::pluralCategories()
{
    QFETCH(QString, locale);
    QFETCH(QList<qint64>, counts);
    QFETCH(QStringList, expected);
    QStringList categories;
    for (qint64 count : counts) {
        categories.append(pluralCategory(locale, count));
        QVERIFY(isPluralCategory(categories.constLast()));
    }
    QCOMPARE(categories, expected);
}

// Rows give a catalog, a key, substitutions and the expected result of the catalog overload of
// copyText.
void TestCopyCatalog::pluralForms_data()
{
    QTest::addColumn<TrevalinCopyCatalog>("catalog");
    QTest::addColumn<QString>("key");
    QTest::addColumn<CopyPlaceholders>("placeholders");
    QTest::addColumn<QString>("expected");

    const TrevalinCopyCatalog &builtIn = builtInCopyCatalog();
    // The title has two counted placeholders, and each one picks its category on its own.
    const auto title = [](const QString &projects, const QString &streaks) {
        return CopyPlaceholders { { u"projects"_s, projects }, { u"streaks"_s, streaks } };
    };
    const auto count = [](const QString &value) { return CopyPlaceholders { { u"count"_s, value } }; };
    // The form key joins one category per count, in counts order, so "1" and "1" pick the "one
    // one" form.
    QTest::newRow("title, one and one")
        << builtIn << u"app.window.title"_s << title(u"1"_s, u"1"_s)
        << u"Trevalin - 1 project, 1 ongoing streak"_s;
    QTest::newRow("title, one and none")
        << builtIn << u"app.window.title"_s << title(u"1"_s, u"0"_s)
        << u"Trevalin - 1 project, 0 ongoing streaks"_s;
    QTest::newRow("title, many and one")
        << builtIn << u"app.window.title"_s << title(u"12"_s, u"1"_s)
        << u"Trevalin - 12 projects, 1 ongoing streak"_s;
    QTest::newRow("current streak of one day")
        << builtIn << u"history.currentStreak"_s << count(u"1"_s) << u"Current streak: 1 day"_s;
    QTest::newRow("current streak of two days")
        << builtIn << u"history.currentStreak"_s << count(u"2"_s) << u"Current streak: 2 days"_s;
    // With first and last equal, the "one" form prints a single value instead of both.
    QTest::newRow("longest streak of one day")
        << builtIn << u"history.longestStreak"_s
        << CopyPlaceholders { { u"count"_s, u"1"_s }, { u"first"_s, u"3/1/26"_s },
               { u"last"_s, u"3/1/26"_s } }
        << u"Longest streak: 1 day, 3/1/26"_s;
    // This text counts two values, rows and projects, and both being 1 gives singular words for
    // each.
    QTest::newRow("import of one day")
        << builtIn << u"import.summary.rows"_s
        << CopyPlaceholders { { u"rows"_s, u"1"_s }, { u"projects"_s, u"1"_s } }
        << u"1 day of 1 project read."_s;
    // A count that is not a number gets no category, so the plain text is used and only
    // substitution applies.
    QTest::newRow("count that is no number shows the plain text")
        << builtIn << u"history.currentStreak"_s << count(u"one"_s) << u"Current streak: one days"_s;

    // What a refresh makes of a catalog that rewords the text and brings no forms.
    TrevalinCopyCatalog rewordedOverlay;
    rewordedOverlay.locale = u"de"_s;
    rewordedOverlay.strings.insert(u"history.currentStreak"_s, u"Aktuelle Serie: {count} Tage"_s);
    const TrevalinCopyCatalog reworded = mergeCopyCatalogs(builtIn, rewordedOverlay);
    QTest::newRow("reworded text without forms keeps its words")
        << reworded << u"history.currentStreak"_s << count(u"1"_s) << u"Aktuelle Serie: 1 Tage"_s;
    // replace turns the key into history.longestStreak, a text the overlay did not touch, so its
    // built-in forms still apply.
    QTest::newRow("other texts of that catalog keep the built-in forms")
        << reworded << u"history.currentStreak"_s.replace(u"current"_s, u"longest"_s)
        << CopyPlaceholders { { u"count"_s, u"1"_s }, { u"first"_s, u"x"_s }, { u"last"_s, u"x"_s } }
        << u"Longest streak: 1 day, x"_s;
    // A catalog with the built-in strings and no plurals at all is still expected to get the
    // built-in forms: a count of 1 reads "day".
    TrevalinCopyCatalog withoutForms;
    withoutForms.locale = u"en"_s;
    withoutForms.strings = builtIn.strings;
    QTest::newRow("catalog written before plural forms")
        << withoutForms << u"history.currentStreak"_s << count(u"1"_s) << u"Current streak: 1 day"_s;

    // These rows check forms that exist only in the catalog; the built-in catalog has no Russian
    // forms.
    TrevalinCopyCatalog russian = catalogOfForms();
    QTest::newRow("catalog's few") << russian << u"history.currentStreak"_s << count(u"3"_s) << u"3 дня"_s;
    QTest::newRow("catalog's many")
        << russian << u"history.currentStreak"_s << count(u"11"_s) << u"11 дней"_s;
    QTest::newRow("catalog's one") << russian << u"history.currentStreak"_s << count(u"21"_s) << u"21 день"_s;
    // 5 is "many" in Russian and this entry has no "many" form, so its "other" form is used.
    QTest::newRow("category without a form reads as other")
        << russian << u"project.streak"_s << count(u"5"_s) << u"5 other"_s;
}

// Only the catalog overload is used, because plural forms come with a catalog and not with a plain
// string map.
void TestCopyCatalog::pluralForms()
{
    QFETCH(TrevalinCopyCatalog, catalog);
    QFETCH(QString, key);
    QFETCH(CopyPlaceholders, placeholders);
    QFETCH(QString, expected);
    QCOMPARE(copyText(key, catalog, placeholders), expected);
}

void TestCopyCatalog::builtInPluralsMatchTheirTexts()
{
    // Each plural entry stands for a plain text, its "other" forms read as that
    // text does, and no form asks for a value the callers do not give.
    const TrevalinCopyCatalog &builtIn = builtInCopyCatalog();
    // A lower bound stops a built-in catalog with its plurals emptied from passing the loop below
    // with nothing to check.
    QVERIFY(builtIn.plurals.size() >= 14);
    const QRegularExpression placeholder(u"\\{[a-z]+\\}"_s);
    for (auto it = builtIn.plurals.cbegin(); it != builtIn.plurals.cend(); ++it) {
        QVERIFY2(builtIn.strings.contains(it.key()), qPrintable(it.key()));
        const QString plain = builtIn.strings.value(it.key());
        // The all-other key repeats "other" once per count, joined by a space: two counts give
        // "other other".
        const QString allOther = QStringList(it->counts.size(), u"other"_s).join(u' ');
        // forms.value gives an empty string for a missing key, so a missing all-other form fails
        // this compare.
        QCOMPARE(it->forms.value(allOther), plain);
        // Every counted name must appear as a braced placeholder in the plain text.
        for (const QString &name : it->counts)
            QVERIFY2(plain.contains(u'{' + name + u'}'), qPrintable(it.key() + u' ' + name));
        for (auto form = it->forms.cbegin(); form != it->forms.cend(); ++form) {
            // The pattern matches only lower-case ASCII names, and each name it finds in a form
            // must also appear in the plain text.
            for (const QRegularExpressionMatch &match : placeholder.globalMatch(*form))
                QVERIFY2(plain.contains(match.captured()), qPrintable(it.key() + u": "_s + *form));
        }
    }
}

namespace {

using Graphics = QHash<QString, TrevalinOnboardingGraphic>;

// Builds a catalog from its four decoded members; plurals stay empty, so these catalogs compare
// equal only to ones without forms.
TrevalinCopyCatalog
catalogOf(qint64 version, const QString &locale, const StringMap &strings, const Graphics &graphics = {})
{
    TrevalinCopyCatalog catalog;
    catalog.version = version;
    catalog.locale = locale;
    catalog.strings = strings;
    catalog.onboardingGraphics = graphics;
    return catalog;
}

// A graphic of the named-icon kind, the kind that "sfSymbol" decodes to in decodeAcceptsCatalog.
TrevalinOnboardingGraphic symbol(const QString &name)
{
    return { TrevalinOnboardingGraphicKind::namedIcon, name };
}

// A graphic of the remote-image kind, whose value is an address.
TrevalinOnboardingGraphic image(const QString &address)
{
    return { TrevalinOnboardingGraphicKind::remoteImage, address };
}

// The smallest document the decoder accepts: the four required members with empty maps and no
// plurals member.
const QByteArray minimalCatalog
    = R"({"version": 2, "locale": "en", "strings": {}, "onboardingGraphics": {}})";

} // namespace

// The extra "comment" and "alt" members are ignored, an empty text is kept as an empty entry, and
// an empty graphic value is allowed.
void TestCopyCatalog::decodeAcceptsCatalog()
{
    const QByteArray json = R"({
        "version": 7, "locale": "de", "comment": ["ignored", 1],
        "strings": {"sync.synced": "Aktuell", "empty": "", "escaped": "Sync\u2026 \u2014 \"q\"", "a.b": "ü"},
        "onboardingGraphics": {
            "purpose": {"kind": "remoteImage", "value": "https://127.0.0.1/p.png", "alt": "ignored"},
            "mark": {"kind": "sfSymbol", "value": ""}
        }
    })";
    // An empty optional means the whole document was rejected; no partial catalog is returned.
    const std::optional<TrevalinCopyCatalog> decoded = decodeCopyCatalog(json);
    QVERIFY(decoded);
    const TrevalinCopyCatalog expected = catalogOf(7, u"de"_s,
        { { u"sync.synced"_s, u"Aktuell"_s }, { u"empty"_s, QString() },
            { u"escaped"_s, u"Sync\u2026 \u2014 \"q\""_s }, { u"a.b"_s, u"\u00fc"_s } },
        { { u"purpose"_s, image(u"https://127.0.0.1/p.png"_s) }, { u"mark"_s, symbol(QString()) } });
    QCOMPARE(*decoded, expected);
}

// Rows pair raw bytes with whether decoding must succeed.
void TestCopyCatalog::decodeIsStrict_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("usable");

    QTest::newRow("minimal") << minimalCatalog << true;
    // Only types are checked, so a negative version and an empty locale still decode.
    QTest::newRow("negative version")
        << QByteArray(R"({"version": -1, "locale": "", "strings": {}, "onboardingGraphics": {}})") << true;
    // Each of the four members is required; leaving out any one of them rejects the document.
    QTest::newRow("missing version")
        << QByteArray(R"({"locale": "en", "strings": {}, "onboardingGraphics": {}})") << false;
    QTest::newRow("missing locale")
        << QByteArray(R"({"version": 2, "strings": {}, "onboardingGraphics": {}})") << false;
    QTest::newRow("missing strings")
        << QByteArray(R"({"version": 2, "locale": "en", "onboardingGraphics": {}})") << false;
    QTest::newRow("missing graphics")
        << QByteArray(R"({"version": 2, "locale": "en", "strings": {}})") << false;
    // The version must be a JSON number; a string holding digits is rejected.
    QTest::newRow("version as text")
        << QByteArray(R"({"version": "2", "locale": "en", "strings": {}, "onboardingGraphics": {}})")
        << false;
    QTest::newRow("version fraction")
        << QByteArray(R"({"version": 2.5, "locale": "en", "strings": {}, "onboardingGraphics": {}})")
        << false;
    // This number is one above the largest qint64, so it is rejected.
    QTest::newRow("version too large")
        << QByteArray(
               R"({"version": 9223372036854775808, "locale": "en", "strings": {}, "onboardingGraphics": {}})")
        << false;
    // null is rejected where an empty string would be accepted.
    QTest::newRow("locale null")
        << QByteArray(R"({"version": 2, "locale": null, "strings": {}, "onboardingGraphics": {}})") << false;
    QTest::newRow("strings as list")
        << QByteArray(R"({"version": 2, "locale": "en", "strings": [], "onboardingGraphics": {}})") << false;
    // One bad text rejects the whole document, even though "a" is valid.
    QTest::newRow("text as number")
        << QByteArray(
               R"({"version": 2, "locale": "en", "strings": {"a": "x", "b": 1}, "onboardingGraphics": {}})")
        << false;
    QTest::newRow("text null")
        << QByteArray(R"({"version": 2, "locale": "en", "strings": {"a": null}, "onboardingGraphics": {}})")
        << false;
    QTest::newRow("graphics as list")
        << QByteArray(R"({"version": 2, "locale": "en", "strings": {}, "onboardingGraphics": []})") << false;
    // Each graphic must be an object holding kind and value.
    QTest::newRow("graphic as text") << QByteArray(
        R"({"version": 2, "locale": "en", "strings": {}, "onboardingGraphics": {"purpose": "square"}})")
                                     << false;
    // Only the known kind names are accepted.
    QTest::newRow("unknown kind") << QByteArray(
        R"({"version": 2, "locale": "en", "strings": {}, "onboardingGraphics": {"purpose": {"kind": "emoji", "value": "x"}}})")
                                  << false;
    // Kind names are matched exactly, so a different letter case is rejected.
    QTest::newRow("kind case differs") << QByteArray(
        R"({"version": 2, "locale": "en", "strings": {}, "onboardingGraphics": {"purpose": {"kind": "SFSymbol", "value": "x"}}})")
                                       << false;
    QTest::newRow("graphic without value") << QByteArray(
        R"({"version": 2, "locale": "en", "strings": {}, "onboardingGraphics": {"purpose": {"kind": "sfSymbol"}}})")
                                           << false;
    QTest::newRow("graphic without kind") << QByteArray(
        R"({"version": 2, "locale": "en", "strings": {}, "onboardingGraphics": {"purpose": {"value": "x"}}})")
                                          << false;
    QTest::newRow("graphic value number") << QByteArray(
        R"({"version": 2, "locale": "en", "strings": {}, "onboardingGraphics": {"purpose": {"kind": "sfSymbol", "value": 3}}})")
                                          << false;
    // Builds a valid document with a "plurals" member holding the given JSON text and closes the
    // outer object.
    const auto withPlurals = [](const char *plurals) {
        return QByteArray(
                   R"({"version": 2, "locale": "en", "strings": {}, "onboardingGraphics": {}, "plurals": )")
            + plurals + "}";
    };
    // A form key may be any known category, even one English never picks, as long as "other" is
    // present.
    QTest::newRow("plural forms") << withPlurals(
        R"({"a": {"counts": ["count"], "forms": {"one": "1 x", "few": "{count} y", "other": "{count} x"}}})")
                                  << true;
    // With two counts, each form key names two categories separated by a space.
    QTest::newRow("plural of two counts")
        << withPlurals(
               R"({"a": {"counts": ["rows", "projects"], "forms": {"one other": "r", "other other": "o"}}})")
        << true;
    QTest::newRow("no plural entries") << withPlurals("{}") << true;
    QTest::newRow("plurals as list") << withPlurals("[]") << false;
    // "other" is required because it is the fallback for any category that lacks a form.
    QTest::newRow("plural without other")
        << withPlurals(R"({"a": {"counts": ["count"], "forms": {"one": "1 x"}}})") << false;
    // Form keys must be category names that isPluralCategory accepts.
    QTest::newRow("unknown plural category")
        << withPlurals(R"({"a": {"counts": ["count"], "forms": {"single": "1 x", "other": "x"}}})") << false;
    // A key with fewer categories than counts is rejected, here one word for two counts.
    QTest::newRow("form names fewer categories than counts")
        << withPlurals(R"({"a": {"counts": ["rows", "projects"], "forms": {"other": "x"}}})") << false;
    // An entry must count at least one value.
    QTest::newRow("plural without counts")
        << withPlurals(R"({"a": {"counts": [], "forms": {"other": "x"}}})") << false;
    QTest::newRow("plural count as number")
        << withPlurals(R"({"a": {"counts": [1], "forms": {"other": "x"}}})") << false;
    QTest::newRow("plural form as number")
        << withPlurals(R"({"a": {"counts": ["count"], "forms": {"other": 2}}})") << false;
    QTest::newRow("top level list")
        << QByteArray(R"([{"version": 2, "locale": "en", "strings": {}, "onboardingGraphics": {}}])")
        << false;
    QTest::newRow("not JSON") << QByteArray("<html>Not here</html>") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // One extra brace after a complete object rejects the input, so the whole input must be one
    // JSON value.
    QTest::newRow("trailing garbage") << minimalCatalog + "}" << false;
    // Dropping the last brace leaves the object unclosed.
    QTest::newRow("cut short") << minimalCatalog.left(minimalCatalog.size() - 1) << false;
    // The 0xff byte is not valid UTF-8, and that alone rejects the document.
    QTest::newRow("invalid UTF-8")
        << QByteArray("{\"version\": 2, \"locale\": \"\xff\", \"strings\": {}, \"onboardingGraphics\": {}}")
        << false;
}

// Only success or failure is checked here; decodeAcceptsCatalog checks the decoded contents.
void TestCopyCatalog::decodeIsStrict()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, usable);
    QCOMPARE(decodeCopyCatalog(json).has_value(), usable);
}

// Any JSON number that is exactly a whole value inside the qint64 range is accepted, however it is
// written; the version column matters only for accepted rows.
void TestCopyCatalog::versionIsAnyWholeNumber_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<qint64>("version");

    const qint64 largest = std::numeric_limits<qint64>::max();
    const qint64 smallest = std::numeric_limits<qint64>::min();
    QTest::newRow("plain") << QByteArray("3") << true << qint64(3);
    QTest::newRow("point zero") << QByteArray("3.0") << true << qint64(3);
    QTest::newRow("trailing zeros") << QByteArray("3.000") << true << qint64(3);
    QTest::newRow("exponent") << QByteArray("1e3") << true << qint64(1000);
    QTest::newRow("signed upper-case exponent") << QByteArray("1E+3") << true << qint64(1000);
    // 1.4e1 is 14 and 300e-2 is 3, so both are whole even though each is written with a fraction
    // or a negative exponent.
    QTest::newRow("fraction times exponent") << QByteArray("1.4e1") << true << qint64(14);
    QTest::newRow("negative exponent to whole") << QByteArray("300e-2") << true << qint64(3);
    // Negative zero is whole and decodes as 0.
    QTest::newRow("negative zero") << QByteArray("-0.0") << true << qint64(0);
    QTest::newRow("negative whole") << QByteArray("-2.0") << true << qint64(-2);
    // Both ends of the qint64 range are accepted exactly, written as plain integers.
    QTest::newRow("largest integer") << QByteArray("9223372036854775807") << true << largest;
    QTest::newRow("smallest integer") << QByteArray("-9223372036854775808") << true << smallest;
    // -9.223372036854775808e18 is exactly -2^63, so the exponent form also reaches the lowest
    // value.
    QTest::newRow("smallest as exponent") << QByteArray("-9.223372036854775808e18") << true << smallest;
    // 9.2e18 is 92·5^17·2^17, and 92·5^17 fits in 53 bits, so the value is exact and must be read
    // as 9200000000000000000.
    QTest::newRow("large exact exponent") << QByteArray("9.2e18") << true << qint64(9200000000000000000);
    // Fractions are rejected, not rounded or truncated.
    QTest::newRow("fraction") << QByteArray("2.5") << false << qint64(0);
    QTest::newRow("small fraction") << QByteArray("1e-3") << false << qint64(0);
    // This parses to a value just above 1, so it is not whole and is rejected.
    QTest::newRow("just above a whole") << QByteArray("1.0000000000000002") << false << qint64(0);
    // One past the largest qint64 is rejected, whether written plainly, with ".0", or as 1e19 or
    // -1e19.
    QTest::newRow("above 64 bits") << QByteArray("9223372036854775808") << false << qint64(0);
    QTest::newRow("above 64 bits with point") << QByteArray("9223372036854775808.0") << false << qint64(0);
    QTest::newRow("above 64 bits as exponent") << QByteArray("1e19") << false << qint64(0);
    QTest::newRow("below 64 bits as exponent") << QByteArray("-1e19") << false << qint64(0);
    // 1e400 is too large for a double.
    QTest::newRow("beyond double") << QByteArray("1e400") << false << qint64(0);
    // NaN and Infinity are not valid JSON, so the document fails to parse.
    QTest::newRow("not a number") << QByteArray("NaN") << false << qint64(0);
    QTest::newRow("infinity") << QByteArray("Infinity") << false << qint64(0);
    QTest::newRow("text") << QByteArray("\"3\"") << false << qint64(0);
    QTest::newRow("true") << QByteArray("true") << false << qint64(0);
    QTest::newRow("null") << QByteArray("null") << false << qint64(0);
}

// The number is inserted as the version of an otherwise valid document, so only the version
// decides the outcome.
void TestCopyCatalog::versionIsAnyWholeNumber()
{
    QFETCH(QByteArray, number);
    QFETCH(bool, usable);
    QFETCH(qint64, version);
    const QByteArray json = R"({"version": )" + number
        + R"(, "locale": "en", "strings": {"a": "b"}, "onboardingGraphics": {}})";
    const std::optional<TrevalinCopyCatalog> decoded = decodeCopyCatalog(json);
    QCOMPARE(decoded.has_value(), usable);
    if (usable) {
        QCOMPARE(decoded->version, version);
        // The strings are checked too, so an accepted version must not upset the rest of the
        // decode.
        QCOMPARE(decoded->strings, (StringMap { { u"a"_s, u"b"_s } }));
    }
}

// Rows give a base, an overlay and the catalog mergeCopyCatalogs must return.
void TestCopyCatalog::merge_data()
{
    QTest::addColumn<TrevalinCopyCatalog>("base");
    QTest::addColumn<TrevalinCopyCatalog>("overlay");
    QTest::addColumn<TrevalinCopyCatalog>("expected");

    const TrevalinCopyCatalog &builtIn = builtInCopyCatalog();
    const TrevalinCopyCatalog base = catalogOf(2, u"en"_s, { { u"a"_s, u"A"_s }, { u"b"_s, u"B"_s } },
        { { u"purpose"_s, symbol(u"p"_s) } });

    // The overlay's version is used only when it is higher, and its locale only when it is not
    // empty.
    QTest::newRow("older version, empty locale keep base")
        << builtIn << catalogOf(1, QString(), {}) << builtIn;
    // Version 5 and locale en-GB replace the base's, while strings and graphics are kept because
    // the overlay has none.
    QTest::newRow("newer version and locale win")
        << base << catalogOf(5, u"en-GB"_s, {})
        << catalogOf(5, u"en-GB"_s, base.strings, base.onboardingGraphics);
    // An empty overlay text is skipped, so it can never blank a base text.
    QTest::newRow("empty text is ignored")
        << builtIn << catalogOf(2, u"en"_s, { { u"sync.synced"_s, QString() } }) << builtIn;

    TrevalinCopyCatalog replaced = builtIn;
    replaced.strings.insert(u"sync.synced"_s, u"In step"_s);
    replaced.strings.insert(u"new.key"_s, u"New"_s);
    // A non-empty overlay text replaces the base text or adds a new key.
    QTest::newRow("text replaced and added")
        << builtIn
        << catalogOf(2, u"en"_s, { { u"sync.synced"_s, u"In step"_s }, { u"new.key"_s, u"New"_s } })
        << replaced;
    // Overlay graphics replace or add by key, a graphic with an empty value is skipped, and
    // version 0 with an empty locale keep the base's.
    QTest::newRow("graphics replaced, added, empty ignored")
        << base
        << catalogOf(0, QString(), {},
               { { u"purpose"_s, image(u"https://127.0.0.1/p.png"_s) }, { u"setup"_s, symbol(u"s"_s) },
                   { u"mark"_s, image(QString()) } })
        << catalogOf(2, u"en"_s, base.strings,
               { { u"purpose"_s, image(u"https://127.0.0.1/p.png"_s) }, { u"setup"_s, symbol(u"s"_s) } });
    // A default catalog changes nothing.
    QTest::newRow("empty overlay") << base << TrevalinCopyCatalog() << base;
    TrevalinCopyCatalog withForms = base;
    withForms.plurals.insert(u"a"_s, CopyPluralText { { u"count"_s }, { { u"other"_s, u"{count} A"_s } } });
    withForms.plurals.insert(u"b"_s, CopyPluralText { { u"count"_s }, { { u"other"_s, u"{count} B"_s } } });
    TrevalinCopyCatalog rewordedA = withForms;
    rewordedA.strings.insert(u"a"_s, u"Ä"_s);
    rewordedA.plurals.remove(u"a"_s);
    // The overlay rewords "a" and brings no forms, so the base forms for "a" are dropped; "b"
    // keeps its text "B", so its forms stay.
    QTest::newRow("reworded text drops the old forms, the same text keeps them")
        << withForms << catalogOf(2, u"en"_s, { { u"a"_s, u"Ä"_s }, { u"b"_s, u"B"_s } }) << rewordedA;
    TrevalinCopyCatalog overlayForms = catalogOf(2, u"en"_s, { { u"a"_s, u"Ä"_s } });
    overlayForms.plurals.insert(u"a"_s,
        CopyPluralText { { u"count"_s }, { { u"other"_s, u"{count} Ä"_s } } });
    TrevalinCopyCatalog newForms = withForms;
    newForms.strings.insert(u"a"_s, u"Ä"_s);
    newForms.plurals.insert(u"a"_s, overlayForms.plurals.value(u"a"_s));
    // Forms given by the overlay replace the base entry as a whole, and its reworded text is taken
    // as well.
    QTest::newRow("overlay forms replace whole") << withForms << overlayForms << newForms;
}

void TestCopyCatalog::merge()
{
    QFETCH(TrevalinCopyCatalog, base);
    QFETCH(TrevalinCopyCatalog, overlay);
    QFETCH(TrevalinCopyCatalog, expected);
    QCOMPARE(mergeCopyCatalogs(base, overlay), expected);
}

// Rows give a key, the catalog's graphics and the graphic onboardingGraphicFor must return.
void TestCopyCatalog::onboardingGraphic_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Graphics>("graphics");
    QTest::addColumn<TrevalinOnboardingGraphic>("expected");

    // With no catalog graphics, the built-in graphic for the key is used.
    QTest::newRow("built-in purpose") << u"purpose"_s << Graphics() << symbol(u"square.grid.3x3.fill"_s);
    // A catalog graphic under another key does not hide the built-in one.
    QTest::newRow("built-in mark")
        << u"mark"_s << Graphics { { u"setup"_s, symbol(u"x"_s) } } << symbol(u"checkmark.square.fill"_s);
    // "setup" is not in the built-in catalog's graphics, yet a named icon is still expected, so
    // onboardingGraphicFor has its own default for this key.
    QTest::newRow("setup falls back") << u"setup"_s << Graphics() << symbol(u"square.grid.2x2.fill"_s);
    // A catalog graphic wins over the built-in one, even when its kind differs.
    QTest::newRow("catalog wins over built-in")
        << u"purpose"_s << Graphics { { u"purpose"_s, image(u"https://127.0.0.1/p.png"_s) } }
        << image(u"https://127.0.0.1/p.png"_s);
    QTest::newRow("catalog-only key")
        << u"setup"_s << Graphics { { u"setup"_s, symbol(u"gear"_s) } } << symbol(u"gear"_s);
}

void TestCopyCatalog::onboardingGraphic()
{
    QFETCH(QString, key);
    QFETCH(Graphics, graphics);
    QFETCH(TrevalinOnboardingGraphic, expected);
    QCOMPARE(onboardingGraphicFor(key, graphics), expected);
}

// Rows give the resource bytes, or none for a missing resource, and the catalog
// loadShippedCopyCatalog must return.
void TestCopyCatalog::shippedCatalogFallsBack_data()
{
    QTest::addColumn<std::optional<QByteArray>>("file");
    QTest::addColumn<TrevalinCopyCatalog>("expected");

    const TrevalinCopyCatalog &builtIn = builtInCopyCatalog();
    // A missing, empty, malformed or incomplete file gives the built-in catalog unchanged.
    QTest::newRow("missing") << std::optional<QByteArray>() << builtIn;
    QTest::newRow("empty") << std::optional<QByteArray>(QByteArray()) << builtIn;
    QTest::newRow("malformed") << std::optional<QByteArray>("{\"version\": 2,") << builtIn;
    // Without onboardingGraphics the file fails to decode, so even its valid text is not used.
    QTest::newRow("no graphics")
        << std::optional<QByteArray>(R"({"version": 3, "locale": "en", "strings": {"sync.synced": "x"}})")
        << builtIn;

    // The file is merged over the built-in catalog: version 3 wins, the empty locale keeps "en",
    // the empty sync.synced is skipped and sync.unavailable is replaced.
    TrevalinCopyCatalog reworded = builtIn;
    reworded.version = 3;
    reworded.strings.insert(u"sync.unavailable"_s, u"Sync folder unavailable"_s);
    QTest::newRow("merged over built-in") << std::optional<QByteArray>(
        R"({"version": 3, "locale": "", "strings": {"sync.unavailable": "Sync folder unavailable", "sync.synced": ""}, "onboardingGraphics": {}})")
                                          << reworded;
}

// The resource is looked up by file name in StaticAppInfo; leaving the key out acts as a missing
// file.
void TestCopyCatalog::shippedCatalogFallsBack()
{
    QFETCH(std::optional<QByteArray>, file);
    QFETCH(TrevalinCopyCatalog, expected);
    StaticAppInfo appInfo;
    if (file)
        appInfo.resources.insert(u"DefaultTrevalinCopy.json"_s, *file);
    QCOMPARE(loadShippedCopyCatalog(appInfo), expected);
}

// Rows give the TrevalinCopyURL info value, or none, and the URL copyCatalogURL must return.
void TestCopyCatalog::catalogURL_data()
{
    QTest::addColumn<QVariant>("info");
    QTest::addColumn<QUrl>("expected");

    const QUrl defaultURL(u"https://trevalin.app/copy/en.json"_s);
    // The default is used when the value is absent, empty, not text, or text that is not a valid
    // URL.
    QTest::newRow("absent") << QVariant() << defaultURL;
    QTest::newRow("empty") << QVariant(QString()) << defaultURL;
    QTest::newRow("not text") << QVariant(42) << defaultURL;
    // The space inside the host makes this an invalid URL.
    QTest::newRow("invalid") << QVariant(u"http://exa mple.com/c.json"_s) << defaultURL;
    // A valid override is used as it is, query included.
    QTest::newRow("override")
        << QVariant(u"http://127.0.0.1:8123/c.json?lang=en"_s)
        << QUrl(u"http://127.0.0.1:8123/c.json?lang=en"_s);
}

void TestCopyCatalog::catalogURL()
{
    QFETCH(QVariant, info);
    QFETCH(QUrl, expected);
    StaticAppInfo appInfo;
    // An invalid QVariant marks the row where the info key is left out altogether.
    if (info.isValid())
        appInfo.info.insert(u"TrevalinCopyURL"_s, info);
    QCOMPARE(copyCatalogURL(appInfo), expected);
}

// copyCatalogRefreshURL adds one "refresh" query item holding the number it is given.
void TestCopyCatalog::refreshURLKeepsQuery_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no query")
        << u"https://trevalin.app/copy/en.json"_s
        << u"https://trevalin.app/copy/en.json?refresh=1767225600"_s;
    // Existing query items stay in order and the new item goes last.
    QTest::newRow("items kept")
        << u"http://127.0.0.1:8123/c.json?lang=en&v=2"_s
        << u"http://127.0.0.1:8123/c.json?lang=en&v=2&refresh=1767225600"_s;
    // Percent-encoded characters in the query are kept encoded, so %26 is not turned into a
    // separator.
    QTest::newRow("encoding kept")
        << u"http://127.0.0.1/c.json?q=a%20b%26c%2B"_s
        << u"http://127.0.0.1/c.json?q=a%20b%26c%2B&refresh=1767225600"_s;
    // The fragment stays after the query, with the new item added before it.
    QTest::newRow("fragment stays last")
        << u"http://127.0.0.1/c.json?x#top"_s << u"http://127.0.0.1/c.json?x&refresh=1767225600#top"_s;
}

void TestCopyCatalog::refreshURLKeepsQuery()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, expected);
    // FullyEncoded output is compared as a string, so any change in encoding shows up in the
    // result.
    QCOMPARE(copyCatalogRefreshURL(QUrl(endpoint), 1767225600).toString(QUrl::FullyEncoded), expected);
}

// A path is resolved against the website root, keeping its slashes.
void TestCopyCatalog::websiteURLs()
{
    QCOMPARE(trevalinWebsiteURL(u"/privacy/"_s), QUrl(u"https://trevalin.app/privacy/"_s));
    QCOMPARE(trevalinWebsiteURL(u"/support/"_s), QUrl(u"https://trevalin.app/support/"_s));
}

// The shipped catalog is edited by hand: it must decode, override only known keys (or the
// sync-folder controls), keep each text's placeholders and leave no other platform's words.
void TestCopyCatalog::shippedFileRewordsPlatformTexts()
{
    // The path is the test-data macro joined with a relative path to the resources folder; the
    // file must exist at test time.
    QFile file(QStringLiteral(TREVALIN_TEST_DATA "/../../resources/DefaultTrevalinCopy.json"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    StaticAppInfo appInfo;
    // The real file bytes go into StaticAppInfo, so loadShippedCopyCatalog below reads them
    // exactly as stored.
    appInfo.resources.insert(u"DefaultTrevalinCopy.json"_s, file.readAll());
    const std::optional<TrevalinCopyCatalog> shipped
        = decodeCopyCatalog(appInfo.resources.value(u"DefaultTrevalinCopy.json"_s));
    QVERIFY(shipped);
    // The shipped file has the same version as the built-in catalog, so merging it keeps version
    // 2.
    QCOMPARE(shipped->version, 2);
    QCOMPARE(shipped->locale, u"en"_s);

    // The only keys the file may hold that the built-in catalog lacks; the loop at the end
    // requires each of them to be present.
    const QSet<QString> addedKeys = { u"settings.storage.chooseSyncFolder"_s, u"settings.storage.stopSync"_s,
        u"settings.storage.syncFolderExplanation"_s, u"settings.storage.syncFolderPanelTitle"_s,
        u"settings.storage.syncFolder"_s, u"settings.category.delete"_s, u"app.alreadyRunning.title"_s,
        u"app.alreadyRunning.message"_s, u"app.lock.openAnyway"_s, u"app.lock.quit"_s,
        u"app.lockFailed.title"_s, u"app.lockedElsewhere.title"_s, u"app.lockedElsewhere.message"_s };
    const QRegularExpression placeholder(u"\\{[a-z]+\\}"_s);
    // Placeholder names are collected and sorted, so a rewording may move them but must keep the
    // same names and the same number of each.
    const auto placeholdersIn = [&](const QString &text) {
        QStringList names;
        for (const QRegularExpressionMatch &match : placeholder.globalMatch(text))
            names << match.captured();
        names.sort();
        return names;
    };
    const TrevalinCopyCatalog &builtIn = builtInCopyCatalog();
    for (auto it = shipped->strings.cbegin(); it != shipped->strings.cend(); ++it) {
        // An empty text would be skipped by the merge, so it would quietly fail to override
        // anything.
        QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
        QVERIFY2(builtIn.strings.contains(it.key()) || addedKeys.contains(it.key()), qPrintable(it.key()));
        // Placeholders are compared only for keys that the built-in catalog also has.
        if (builtIn.strings.contains(it.key()))
            QCOMPARE(placeholdersIn(it.value()), placeholdersIn(builtIn.strings.value(it.key())));
    }
    for (const QString &key : addedKeys)
        QVERIFY2(shipped->strings.contains(key), qPrintable(key));

    // The merged catalog holds every built-in text, so a built-in text naming another platform
    // fails unless the file rewords it.
    const TrevalinCopyCatalog active = loadShippedCopyCatalog(appInfo);
    const QRegularExpression platformWords(u"iCloud|Apple|Finder"_s);
    for (auto it = active.strings.cbegin(); it != active.strings.cend(); ++it)
        QVERIFY2(!platformWords.match(it.value()).hasMatch(), qPrintable(it.key() + u": "_s + it.value()));
    // These spot checks confirm that the rewordings reach lookup through the merged catalog.
    QCOMPARE(copyText(u"settings.storage.showFinder"_s, active), u"Show in File Manager"_s);
    QCOMPARE(copyText(u"sync.conflict.useCloud"_s, active), u"Use the Sync Folder's"_s);
    QCOMPARE(copyText(u"sync.unavailable"_s, active), u"Sync folder unavailable"_s);
    QCOMPARE(copyText(u"sync.connecting"_s, active), u"Connecting to sync folder\u2026"_s);
    QCOMPARE(copyText(u"error.sync.title"_s, active), u"Sync Failed"_s);
    QCOMPARE(copyText(u"settings.storage.chooseSyncFolder"_s, active), u"Choose Sync Folder\u2026"_s);
    QCOMPARE(copyText(u"settings.storage.stopSync"_s, active), u"Stop Syncing"_s);
    QCOMPARE(copyText(u"settings.storage.syncFolderPanelTitle"_s, active), u"Choose Sync Folder"_s);
    QCOMPARE(copyText(u"settings.storage.syncFolder"_s, active), u"Sync folder"_s);
    // The built-in catalog itself is untouched.
    QCOMPARE(builtInCopyText(u"sync.unavailable"_s), u"iCloud unavailable"_s);
}

// Builds a main function that runs the tests without a GUI application; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCopyCatalog)
#include "tst_copycatalog.moc"
