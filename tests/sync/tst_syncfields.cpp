// How the document and the settings map onto sync fields, and back.
#include "sync/syncfields.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The ids are fixed so each row can spell out its expected field names, where they appear in upper
// case.
const QUuid reading = QUuid::fromString(u"3f2504e0-4f89-41d3-9a0c-0305e82c3301"_s);
const QUuid running = QUuid::fromString(u"0b5f9a3c-1111-4222-8333-944455556666"_s);
const QUuid books = QUuid::fromString(u"6ba7b810-9dad-41d1-80b4-00c04fd430c8"_s);

// Every test compares against edits of this state. Reading is in the Books category, with one
// marked day and one day that has both a "0" mark and a two-line note. Running has no category and
// one day with only a note.
SyncedState sample()
{
    SyncedState state;
    state.categories = { ProjectCategory { books, u"Books"_s, CategoryColor { u"blue"_s } } };
    state.projects = {
        TrackedProject { reading, u"Reading"_s, books,
            { { u"2026-12-01"_s, DayEntry { DayState { u"in-progress"_s }, {} } },
                { u"2026-12-02"_s, DayEntry { DayState { u"0"_s }, u"a note\nwith a line"_s } } } },
        TrackedProject { running, u"Running"_s, std::nullopt,
            { { u"2026-12-03"_s, DayEntry { DayState {}, u"only a note"_s } } } },
    };
    // Settings come from the default configuration, so a row that changes one configuration value
    // differs from this state in that setting alone.
    state.settings = syncedSettingsOf(defaultConfiguration(u"/data/Trevalin.md"_s));
    return state;
}

// The state after writing `changes` on top of `base`, as another computer reads it.
SyncedState replayed(const SyncedState &base, const QList<SyncFieldChange> &changes, const SyncedState &reuse)
{
    SyncReplica replica;
    // Each record gets a wall time one later than the record before it, so the edits are stamped
    // after the base fields they overwrite.
    qint64 wall = 1;
    // The base is written as its changes from an empty state, which gives every field it has,
    // before the edits are applied.
    for (const SyncFieldChange &change : syncFieldChanges(SyncedState {}, base))
        (void)replica.apply(SyncRecord { change.field, change.value, HlcStamp { wall++, 0, u"a"_s }, {} },
            u"a"_s);
    for (const SyncFieldChange &change : changes)
        (void)replica.apply(SyncRecord { change.field, change.value, HlcStamp { wall++, 0, u"a"_s }, {} },
            u"a"_s);
    // The state is rebuilt from the replica alone; every caller passes an empty state as `reuse`.
    return syncedStateFrom(replica, reuse, {}, true);
}

} // namespace

class SyncFieldsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void edits_data();
    void edits();
    void unchangedStateHasNoChanges();
    void daysEdits_data();
    void daysEdits();
    void configurationRoundTrip();
};

// Each row is an edited copy of sample() together with the field names that comparing it against
// sample() must yield.
void SyncFieldsTest::edits_data()
{
    QTest::addColumn<SyncedState>("after");
    QTest::addColumn<QStringList>("fields");
    SyncedState state = sample();

    SyncedState marked = state;
    // A new day with a mark and an empty note gives only a state field.
    marked.projects[0].entries[u"2026-12-05"_s] = DayEntry { DayState { u"in-progress"_s }, {} };
    QTest::newRow("a mark on a new day")
        << marked << QStringList { u"project/3F2504E0-4F89-41D3-9A0C-0305E82C3301/day/2026-12-05/state"_s };

    SyncedState cleared = state;
    // Removing a day that had both a mark and a note gives both of its fields.
    cleared.projects[0].entries.remove(u"2026-12-02"_s);
    QTest::newRow("a day cleared")
        << cleared
        << QStringList { u"project/3F2504E0-4F89-41D3-9A0C-0305E82C3301/day/2026-12-02/state"_s,
               u"project/3F2504E0-4F89-41D3-9A0C-0305E82C3301/day/2026-12-02/note"_s };

    SyncedState renamed = state;
    renamed.projects[1].name = u"Jogging"_s;
    renamed.projects[1].categoryID = books;
    QTest::newRow("name and category")
        << renamed
        << QStringList { u"project/0B5F9A3C-1111-4222-8333-944455556666/name"_s,
               u"project/0B5F9A3C-1111-4222-8333-944455556666/category"_s };

    SyncedState deleted = state;
    // The removed project yields one deleted field, not one field per day or name. The project
    // that moves into its place gets a position field.
    deleted.projects.removeFirst();
    QTest::newRow("deleting moves the rest up")
        << deleted
        << QStringList { u"project/0B5F9A3C-1111-4222-8333-944455556666/position"_s,
               u"project/3F2504E0-4F89-41D3-9A0C-0305E82C3301/deleted"_s };

    SyncedState recoloured = state;
    recoloured.categories[0].color = CategoryColor { u"#336699"_s };
    QTest::newRow("category colour")
        << recoloured << QStringList { u"category/6BA7B810-9DAD-41D1-80B4-00C04FD430C8/color"_s };

    SyncedState uncategorised = state;
    uncategorised.categories.clear();
    // Running had no category, so only Reading's category field changes beside the category's
    // deletion.
    uncategorised.projects[0].categoryID.reset();
    QTest::newRow("category deleted")
        << uncategorised
        << QStringList { u"category/6BA7B810-9DAD-41D1-80B4-00C04FD430C8/deleted"_s,
               u"project/3F2504E0-4F89-41D3-9A0C-0305E82C3301/category"_s };

    TrevalinConfig config = defaultConfiguration(u"/data/Trevalin.md"_s);
    // pastDays sits under calendar, and the whole calendar group is a single field,
    // "setting/calendar".
    config.calendar.pastDays = 30;
    SyncedState setting = state;
    setting.settings = syncedSettingsOf(config);
    QTest::newRow("one setting") << setting << QStringList { u"setting/calendar"_s };
}

void SyncFieldsTest::edits()
{
    QFETCH(SyncedState, after);
    QFETCH(QStringList, fields);
    const SyncedState before = sample();
    const QList<SyncFieldChange> changes = syncFieldChanges(before, after);
    QStringList changed;
    for (const SyncFieldChange &change : changes)
        changed.append(change.field);
    // Both lists are sorted, so the order of the changes is not checked.
    changed.sort();
    fields.sort();
    QCOMPARE(changed, fields);
    // Another computer that reads the history and these changes shows the same state.
    QCOMPARE(replayed(before, changes, SyncedState {}), after);
}

// An identical copy yields no changes, and replaying the base on its own gives it back.
void SyncFieldsTest::unchangedStateHasNoChanges()
{
    const SyncedState state = sample();
    SyncedState copy = state;
    QVERIFY(syncFieldChanges(state, copy).isEmpty());
    // Read back from its own fields, the state is the same.
    QCOMPARE(replayed(state, {}, SyncedState {}), state);
}

// Each row names the project edited, the days that edit touched, and the whole state after it.
void SyncFieldsTest::daysEdits_data()
{
    QTest::addColumn<QUuid>("project");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<SyncedState>("after");
    const SyncedState state = sample();
    const DayEntry marked { DayState { u"in-progress"_s }, {} };

    SyncedState newDay = state;
    newDay.projects[0].entries.insert(u"2026-12-05"_s, marked);
    QTest::newRow("a mark on a new day") << reading << QStringList { u"2026-12-05"_s } << newDay;

    SyncedState besideNote = state;
    // Running's day already held only a note, so adding a mark must keep that note.
    besideNote.projects[1].entries.insert(u"2026-12-03"_s,
        DayEntry { DayState { u"in-progress"_s }, u"only a note"_s });
    QTest::newRow("a mark beside a note") << running << QStringList { u"2026-12-03"_s } << besideNote;

    SyncedState cleared = state;
    cleared.projects[0].entries.remove(u"2026-12-02"_s);
    QTest::newRow("a day cleared") << reading << QStringList { u"2026-12-02"_s } << cleared;

    SyncedState noted = state;
    // The new note contains non-ASCII text, and the day's existing mark is kept.
    noted.projects[0].entries.insert(u"2026-12-01"_s, DayEntry { DayState { u"in-progress"_s }, u"ré"_s });
    QTest::newRow("a note, the mark kept") << reading << QStringList { u"2026-12-01"_s } << noted;

    // The day is named but nothing changes, so the expected changes are empty, as an identical
    // copy gives.
    QTest::newRow("set as it was") << reading << QStringList { u"2026-12-01"_s } << state;

    SyncedState reset = state;
    reset.projects[0].entries.remove(u"2026-12-01"_s);
    // Day 1 is removed and day 2 loses its mark but keeps its note: one edit covering two days.
    reset.projects[0].entries.insert(u"2026-12-02"_s, DayEntry { DayState {}, u"a note\nwith a line"_s });
    QTest::newRow("a range reset") << reading << QStringList { u"2026-12-01"_s, u"2026-12-02"_s } << reset;
}

// An edit that names its days records what comparing the whole states
// records, and the recorded state follows the document without copying it.
void SyncFieldsTest::daysEdits()
{
    QFETCH(QUuid, project);
    QFETCH(QStringList, days);
    QFETCH(SyncedState, after);
    const SyncedState before = sample();
    // edit.before holds each named day's entry as it was; a day the project lacks gives a default
    // DayEntry.
    ProjectDaysEdit edit { project, {} };
    for (const QString &day : std::as_const(days)) {
        for (const TrackedProject &candidate : before.projects) {
            if (candidate.id == project)
                edit.before.append({ day, candidate.entries.value(day) });
        }
    }
    // Exactly one entry per day means the project id matched exactly one project.
    QCOMPARE(edit.before.size(), days.size());
    const QList<SyncFieldChange> expected = syncFieldChanges(before, after);

    // The document as the store holds it: sharing its projects with what was recorded.
    QList<TrackedProject> document = before.projects;
    SyncedState recorded = before;
    // The recorded state gives up its projects to a list that came from it, leaving its own list
    // empty.
    QVERIFY(letGoOfProjects(recorded, document));
    QVERIFY(recorded.projects.isEmpty());
    document = after.projects;
    // Only the days named in the edit are compared, yet the result must match a comparison of the
    // whole states. Afterwards the recorded projects are the document's own list, not a copy of
    // it.
    const QList<SyncFieldChange> changes = takeEditedProjects(recorded, document, edit);
    QCOMPARE(changes, expected);
    QCOMPARE(recorded, after);
    QVERIFY(recorded.projects.isSharedWith(document));

    // The project's place is a hint: another project's place, or none, still finds it.
    const qsizetype place
        = std::find_if(after.projects.cbegin(), after.projects.cend(),
              [&](const TrackedProject &item) { return item.id == project; })
        - after.projects.cbegin();
    // The hint is tried at the project's real index, at the next index wrapping round, and past
    // the end. For Running at place 1 with two projects, the hints are 1, 0 and 2.
    for (const qsizetype hint : { place, (place + 1) % after.projects.size(), after.projects.size() }) {
        ProjectDaysEdit placed = edit;
        placed.index = hint;
        SyncedState hinted = before;
        QCOMPARE(takeEditedProjects(hinted, after.projects, placed), expected);
    }

    // An edit that was not recorded leaves the state as it was before it.
    SyncedState notRecorded = before;
    QList<TrackedProject> unsaved = before.projects;
    QVERIFY(letGoOfProjects(notRecorded, unsaved));
    unsaved = after.projects;
    // Restoring without recording brings back the before state, so the next full comparison still
    // finds the whole edit.
    restoreProjects(notRecorded, unsaved, edit);
    QCOMPARE(notRecorded, before);
    QCOMPARE(syncFieldChanges(notRecorded, after), expected);

    // Projects that are not the document's are kept: they are compared as before.
    SyncedState other = before;
    // after.projects was built by a separate sample(), even in the row where it equals before. So
    // it is not the recorded list, and letGoOfProjects returns false and changes nothing.
    QVERIFY(!letGoOfProjects(other, after.projects));
    QCOMPARE(other, before);
}

void SyncFieldsTest::configurationRoundTrip()
{
    TrevalinConfig mine = defaultConfiguration(u"/home/me/Trevalin.md"_s);
    TrevalinConfig theirs = defaultConfiguration(u"/home/them/elsewhere.md"_s);
    // Their configuration differs in calendar, colours, a holiday text that looks like markup, and
    // the data file path.
    theirs.calendar.futureDays = 3;
    theirs.colors.note = u"#abcdef"_s;
    theirs.calendar.holidayDates = { u"<!-- not a comment end -->"_s };
    // The state carries categories and their settings but no projects.
    const SyncedState state { sample().categories, {}, syncedSettingsOf(theirs) };
    // Storage is not among the synced settings, so their data path cannot reach this computer.
    QVERIFY(!state.settings.contains(u"storage"_s));
    const TrevalinResult<TrevalinConfig> merged = configurationWith(mine, state);
    QVERIFY(merged);
    QCOMPARE(merged.value().calendar, theirs.calendar);
    QCOMPARE(merged.value().colors, theirs.colors);
    // Categories come from the synced state, not from either configuration.
    QCOMPARE(merged.value().categories, state.categories);
    // Where the data file lives stays this computer's.
    QCOMPARE(merged.value().storage.dataFilePath, u"/home/me/Trevalin.md"_s);
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(SyncFieldsTest)
#include "tst_syncfields.moc"
