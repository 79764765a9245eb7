/*
 * Checks how a sync state becomes the text a user sees. makeState builds one state per Case, and
 * the title and detail tests format it with syncStatusTitle and syncStatusDetail against two
 * catalogs: the built-in copy catalog, and a catalog that rewords every sync key. Each row
 * therefore pins the built-in wording and also proves the text is looked up in the active catalog
 * rather than stored in the state. Detail rows also cover plain descriptions, keys missing from
 * the catalog, a capitalised prefix and an empty payload. The equality test fixes which states
 * count as the same, which decides whether a new state is a change.
 */
#include "sync/trevalinsyncstate.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using Case = TrevalinSyncState::Case;

// Maps a Case to the matching factory. Only unavailable, failed and conflict receive `text`; the
// other three ignore it. synced gets a fixed timestamp, so the resulting state does not depend on
// the clock.
TrevalinSyncState makeState(Case kind, const QString &text)
{
    switch (kind) {
    case Case::synced:
        return TrevalinSyncState::synced(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    case Case::unavailable:
        return TrevalinSyncState::unavailable(text);
    case Case::failed:
        return TrevalinSyncState::failed(text);
    case Case::conflict:
        return TrevalinSyncState::conflict(text);
    case Case::localOnly:
        return TrevalinSyncState::localOnly();
    case Case::connecting:
        return TrevalinSyncState::connecting();
    }
    // Covers an int from a data table that matches none of the listed cases, falling back to a
    // state that carries no payload.
    return TrevalinSyncState::localOnly();
}

// A catalog that rewords every sync text, as the shipped sync-folder catalog does.
TrevalinCopyCatalog rewordedCatalog()
{
    // Built fresh on each call. Only sync keys are filled in, so any text served from it differs
    // from the built-in wording in the same row.
    TrevalinCopyCatalog catalog;
    catalog.version = 2;
    catalog.locale = u"en"_s;
    catalog.strings = {
        { u"sync.synced"_s, u"In step"_s },
        { u"sync.unavailable"_s, u"Sync folder unavailable"_s },
        { u"sync.failed"_s, u"Sync broke"_s },
        { u"sync.conflict"_s, u"Pick a copy"_s },
        { u"sync.localOnly"_s, u"This computer only"_s },
        { u"sync.connecting"_s, u"Looking at the sync folder…"_s },
        { u"sync.detail.notReady"_s, u"The sync folder is missing."_s },
        { u"sync.detail.downloading"_s, u"Files are still arriving."_s },
        { u"sync.detail.conflict"_s, u"Both computers changed."_s },
    };
    return catalog;
}

} // namespace

class TestSyncState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void title_data();
    void title();
    void detail_data();
    void detail();
    void equality();
};

// Case is stored as int so the column needs no metatype for the enum; Case(kind) turns it back in
// the test.
void TestSyncState::title_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("builtIn");
    QTest::addColumn<QString>("reworded");

    QTest::newRow("synced") << int(Case::synced) << u"Up to date"_s << u"In step"_s;
    QTest::newRow("unavailable")
        << int(Case::unavailable) << u"iCloud unavailable"_s << u"Sync folder unavailable"_s;
    QTest::newRow("failed") << int(Case::failed) << u"Sync failed"_s << u"Sync broke"_s;
    QTest::newRow("conflict") << int(Case::conflict) << u"Sync needs a decision"_s << u"Pick a copy"_s;
    QTest::newRow("localOnly") << int(Case::localOnly) << u"Local only"_s << u"This computer only"_s;
    QTest::newRow("connecting")
        << int(Case::connecting) << u"Connecting to iCloud…"_s << u"Looking at the sync folder…"_s;
}

void TestSyncState::title()
{
    QFETCH(int, kind);
    QFETCH(QString, builtIn);
    QFETCH(QString, reworded);

    // A copy key is given as payload so the kinds that carry text get a real one; the title must
    // come from the kind alone, whatever the payload.
    const TrevalinSyncState state = makeState(Case(kind), u"sync.detail.notReady"_s);
    QCOMPARE(syncStatusTitle(state, builtInCopyCatalog()), builtIn);
    // Switching the active catalog changes the text without any change of state.
    QCOMPARE(syncStatusTitle(state, rewordedCatalog()), reworded);
}

void TestSyncState::detail_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasDetail");
    QTest::addColumn<QString>("builtIn");
    QTest::addColumn<QString>("reworded");

    // Full built-in texts that the three copy keys resolve to, compared whole rather than by
    // prefix.
    const QString notReady
        = u"iCloud Drive is not ready. Check that you are signed in and that iCloud Drive is "
          u"enabled; Trevalin will retry automatically."_s;
    const QString downloading
        = u"iCloud data is still downloading. No local data was uploaded; use Sync Now after "
          u"iCloud Drive finishes."_s;
    const QString conflict
        = u"This device and iCloud both changed. Both copies were preserved; choose which copy "
          u"should continue."_s;
    // A free-form error message rather than a key: it must pass through both catalogs unchanged.
    const QString description
        = u"Could not write “/srv/sync/Documents/Trevalin/Trevalin.md”: No space left"_s;

    // Payload-free kinds yield no detail at all, which is nullopt, not an empty string; the null
    // expected strings are then never compared.
    QTest::newRow("synced has none") << int(Case::synced) << QString() << false << QString() << QString();
    QTest::newRow("localOnly has none")
        << int(Case::localOnly) << QString() << false << QString() << QString();
    QTest::newRow("connecting has none")
        << int(Case::connecting) << QString() << false << QString() << QString();
    QTest::newRow("not ready")
        << int(Case::unavailable) << u"sync.detail.notReady"_s << true << notReady
        << u"The sync folder is missing."_s;
    QTest::newRow("downloading")
        << int(Case::unavailable) << u"sync.detail.downloading"_s << true << downloading
        << u"Files are still arriving."_s;
    QTest::newRow("conflict")
        << int(Case::conflict) << u"sync.detail.conflict"_s << true << conflict
        << u"Both computers changed."_s;
    QTest::newRow("failed description as is")
        << int(Case::failed) << description << true << description << description;
    // A failed state whose payload is a copy key is translated just like an unavailable one, so
    // the lookup depends on the text and not on the kind.
    QTest::newRow("failed with a copy key")
        << int(Case::failed) << u"sync.detail.notReady"_s << true << notReady
        << u"The sync folder is missing."_s;
    // A description that happens to start with "sync." is looked up; unknown keys show as themselves.
    QTest::newRow("unmatched key")
        << int(Case::failed) << u"sync.nothing.here"_s << true << u"sync.nothing.here"_s
        << u"sync.nothing.here"_s;
    // Only an exact lowercase `sync.` prefix triggers a lookup; this capitalised key is shown as
    // it is in both catalogs.
    QTest::newRow("key prefix is case sensitive")
        << int(Case::failed) << u"Sync.detail.notReady"_s << true << u"Sync.detail.notReady"_s
        << u"Sync.detail.notReady"_s;
    // An unavailable state with an empty payload still has a detail, which is the empty string in
    // both catalogs. Presence therefore follows the kind, not the text.
    QTest::newRow("empty payload") << int(Case::unavailable) << QString() << true << QString() << QString();
}

void TestSyncState::detail()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, hasDetail);
    QFETCH(QString, builtIn);
    QFETCH(QString, reworded);

    // The same state is formatted twice, so any difference between the two results comes from the
    // catalog alone.
    const TrevalinSyncState state = makeState(Case(kind), text);
    const std::optional<QString> fromBuiltIn = syncStatusDetail(state, builtInCopyCatalog());
    const std::optional<QString> fromReworded = syncStatusDetail(state, rewordedCatalog());
    // Presence is checked for both catalogs before either optional is dereferenced, so a missing
    // detail fails here instead of reading an empty optional.
    QCOMPARE(fromBuiltIn.has_value(), hasDetail);
    QCOMPARE(fromReworded.has_value(), hasDetail);
    if (hasDetail) {
        QCOMPARE(*fromBuiltIn, builtIn);
        QCOMPARE(*fromReworded, reworded);
    }
}

// Equality covers the synced timestamp and the payload text as well as the kind. A sync one second
// later is unequal, and the same text under failed and unavailable is unequal too.
void TestSyncState::equality()
{
    const QDateTime morning(QDate(2026, 3, 1), QTime(9, 30));
    // Every successful sync must be published as a change.
    QVERIFY(TrevalinSyncState::synced(morning) != TrevalinSyncState::synced(morning.addSecs(1)));
    QVERIFY(TrevalinSyncState::synced(morning) == TrevalinSyncState::synced(morning));
    QVERIFY(TrevalinSyncState::failed(u"x"_s) != TrevalinSyncState::unavailable(u"x"_s));
    QVERIFY(TrevalinSyncState::failed(u"x"_s) != TrevalinSyncState::failed(u"y"_s));
    // Payload-free states of the same kind compare equal, and different payload-free kinds do not.
    QVERIFY(TrevalinSyncState::connecting() == TrevalinSyncState::connecting());
    QVERIFY(TrevalinSyncState::connecting() != TrevalinSyncState::localOnly());
}

// QTEST_GUILESS_MAIN creates a core application without widgets, which is all these checks need.
QTEST_GUILESS_MAIN(TestSyncState)
#include "tst_syncstate.moc"
