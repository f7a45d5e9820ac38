/*
 * Runs SayingStore against real files in temporary folders and checks what it loads, what it
 * writes after a change and what it reports. Fixture writes the starting file, opens the store
 * over it and then attaches recorders to onChange and sayingsChanged, so the counts begin at zero
 * after loading. A typical test makes one change and compares the list in memory, the file as a
 * second store reads it, and the recorded reports. Times are passed in or come from an overridden
 * clock, so stamps and file names can be compared exactly.
 */
#include "core/saying_store.h"

#include "core/clock.h"
#include "core/json.h"
#include "core/safe_file.h"
#include "core/saying_merge.h"

#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// A whole second, because the file's dates carry no fraction. Tests about rounding add their own,
// such as now.adding(0.6).
const Date now(700000000);

// A file that cannot be opened gives the same empty array as an empty file, so tests that care
// about the difference also ask QFile::exists.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Neither the text nor the rating is tidied here, so "  Hello  " or a rating of 9 reaches the
// store as given.
SayingDraft draft(const QString& text, int rating = 0)
{
    SayingDraft d;
    d.text = text;
    d.rating = rating;
    return d;
}

// Each call makes a new id, so two sayings with equal text are still different records. Tests that
// need a shared id copy an existing saying instead. Without a third argument modifiedAt stays
// unset, which differs from being equal to addedAt.
Saying saying(const QString& text, double addedAt, std::optional<double> modifiedAt = std::nullopt)
{
    Saying s;
    s.id = QUuid::createUuid();
    s.text = text;
    s.addedAt = Date(addedAt);
    if (modifiedAt)
        s.modifiedAt = Date(*modifiedAt);
    return s;
}

// Goes through toJson directly and not through a store, so untidied values and repeated ids can be
// put into a file just as a test wants them.
QByteArray fileOf(const QList<Saying>& sayings)
{
    QJsonArray array;
    for (const Saying& s : sayings)
        array.append(s.toJson(json::DateCoding::iso8601));
    return json::write(array, json::Layout::pretty);
}

// A folder with a store over sayings.json, recording every onChange and list change.
struct Fixture {
    // Must stay the first member: path is initialized from it, and since members are destroyed in
    // reverse order, the store is gone before the folder is deleted.
    QTemporaryDir dir;
    QString path = dir.filePath("sayings.json");
    std::unique_ptr<SayingStore> store;
    // Holds the per-saying reports from onChange, which the tests expect for changes made here but
    // not for those brought by apply. The counter below follows sayingsChanged, which tells that
    // the list itself changed and can fire more or less often than onChange.
    QList<SayingStore::Change> changes;
    int listChanges = 0;

    explicit Fixture(const QList<Saying>& initial = {})
    {
        // An empty initial list means no file at all, not a file holding an empty list.
        if (!initial.isEmpty())
            SafeFile::write(path, fileOf(initial));
        // Comes after the write because the store reads its file while being constructed.
        open();
    }

    void open()
    {
        store = std::make_unique<SayingStore>(path);
        // Both recorders capture this fixture's address, so it must stay where it was built. A
        // test may replace onChange with its own function, which then has to append to changes
        // itself.
        store->onChange = [this](const SayingStore::Change& change) { changes.append(change); };
        QObject::connect(store.get(), &SayingStore::sayingsChanged, [this] { ++listChanges; });
    }

    // Loads the file through a fresh store, as a restart would. That is not a passive read when
    // the file is damaged: the constructor would move the file aside.
    QList<Saying> onDisk() const { return SayingStore(path).sayings(); }
};

} // namespace

TEST(SayingStoreTest, AFreshStoreWritesNothingUntilTheFirstChange)
{
    QTemporaryDir dir;
    // Neither parent folder exists, so the first save also has to create them.
    const QString path = dir.filePath("deeper/folder/sayings.json");
    SayingStore store(path);
    EXPECT_TRUE(store.sayings().isEmpty());
    EXPECT_EQ(store.problem(), std::nullopt);
    EXPECT_FALSE(store.couldNotBeRead());
    EXPECT_FALSE(QFile::exists(path));

    const std::optional<Saying> added = store.add(draft("First"), now);
    ASSERT_TRUE(added);
    EXPECT_EQ(SayingStore(path).sayings(), QList<Saying>{*added});
}

TEST(SayingStoreTest, TheFileIsAPrettySortedListWithIsoDatesAndEscapedSlashes)
{
    Fixture f;
    SayingDraft d = draft("  Look / see  ", 4);
    d.link = "example.org/a";
    // The fraction .9 is cut off, not rounded up: second 1700000000 is 22:13:20, and the text
    // checked below ends in :20 rather than :21.
    const Saying added = *f.store->add(d, Date::fromSecondsSince1970(1700000000.9));
    const QByteArray bytes = contents(f.path);
    EXPECT_TRUE(bytes.startsWith("[\n  {\n"));
    EXPECT_TRUE(bytes.contains("\"addedAt\" : \"2023-11-14T22:13:20Z\""));
    EXPECT_TRUE(bytes.contains("\"link\" : \"example.org\\/a\""));
    EXPECT_TRUE(bytes.contains("\"text\" : \"Look \\/ see\""));
    // Keys come in alphabetical order. indexOf gives -1 for a missing key, so this also fails if
    // an empty credit is left out of the file.
    EXPECT_LT(bytes.indexOf("\"addedAt\""), bytes.indexOf("\"credit\""));
    EXPECT_EQ(f.onDisk().first().id, added.id);

    f.store->remove(added.id);
    // Removing the last saying leaves a file with an empty list, which loads as a healthy store,
    // rather than no file or an empty one, which would count as damaged.
    EXPECT_EQ(contents(f.path).trimmed(), "[]");
}

TEST(SayingStoreTest, ReadsBackWhatItWrote)
{
    Saying full = saying("Full", 100, 200);
    full.credit = "Someone";
    full.kind = Saying::Kind::verse;
    full.work = "Book";
    full.link = "https://example.org/x?y=1";
    // The empty theme has to survive loading. Tidying belongs to adding and editing, so a record
    // already in the file comes back as it stands.
    full.themes = {"Calm", ""};
    full.note = "note\nwith line";
    full.rating = 5;
    full.isResting = true;
    full.lastShownAt = Date(300);
    full.timesShown = 7;
    // Set but empty must not turn into unset on the way through the file.
    full.collectionID = "";
    // The second saying covers the other end: optional fields left unset, and a date before the
    // reference point, at -50 seconds.
    const QList<Saying> initial{full, saying("Plain", -50)};
    Fixture f(initial);
    EXPECT_FALSE(f.store->couldNotBeRead());
    EXPECT_EQ(f.store->sayings(), initial);
}

TEST(SayingStoreTest, WhatItHoldsAfterChangesBetweenSecondsIsWhatItsFileGivesBack)
{
    Fixture f;
    // The store has to drop the .75 from its own copy as well. If only the file lost it, memory
    // and disk would disagree until the next start.
    const QUuid added = f.store->add(draft("Added"), Date(700000000.75))->id;
    const QUuid edited = f.store->add(draft("Edited"), now)->id;
    f.store->edit(edited, draft("Edited again"), Date(700000010.5));
    f.store->markShown(added, Date(700000020.25));
    // A fetched copy is cut to whole seconds too: its modifiedAt of 700000050.5 is held as
    // 700000050. Comparing the uncut copy with the held one on the next fetch would otherwise show
    // a difference that is not there.
    Saying fetched = saying("Fetched", 700000000.25, 700000050.5);
    fetched.lastShownAt = Date(700000060.125);
    f.store->apply({fetched}, {});
    EXPECT_EQ(f.onDisk(), f.store->sayings());
    ASSERT_TRUE(f.store->saying(fetched.id));
    EXPECT_EQ(f.store->saying(fetched.id)->modifiedAt, Date(700000050));

    // The same copy fetched again is no change to send back.
    EXPECT_EQ(f.store->apply({fetched}, {}), QList<QUuid>{});
    EXPECT_EQ(f.onDisk(), f.store->sayings());
}

TEST(SayingStoreTest, ADamagedFileIsSetAsideAndANewListStarted)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a record without text", R"([{"id":"6B1C0F4E-2D3A-4B5C-8D7E-9F0A1B2C3D4E"}])"},
        {"one good record and one bad", R"([{"text":"fine"},{"text":"bad","rating":"five"}])"},
        {"not JSON", "[{\"text\":"},
        {"an object instead of a list", R"({"text":"x"})"},
        {"a list of strings", R"(["x"])"},
        {"an empty file", ""},
    };
    // One bad record condemns the whole file: the list with one good and one bad saying starts
    // empty too, and the good one survives in the copy set aside.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("sayings.json");
        ASSERT_TRUE(SafeFile::write(path, c.bytes));
        // Has to be in place before the store is built, since the constructor takes the time for
        // the copy's name. The .8 is cut, giving 1700000000 in the name.
        const clock::Override clock(Date::fromSecondsSince1970(1700000000.8));

        SayingStore store(path);
        const QString aside = dir.filePath("sayings.unreadable.1700000000.json");
        EXPECT_TRUE(store.sayings().isEmpty());
        EXPECT_TRUE(store.couldNotBeRead());
        EXPECT_EQ(store.problem(), "Your list of sayings could not be read, so Quillet started a new one. The old "
                                   "file is safe, next to the new one, as sayings.unreadable.1700000000.json.");
        EXPECT_EQ(contents(aside), c.bytes);
        // The damaged file has left its old place and nothing is written there until the first
        // change.
        EXPECT_FALSE(QFile::exists(path));

        // With the old bytes kept elsewhere, saving works again, although couldNotBeRead was true
        // after loading.
        const Saying added = *store.add(draft("New"), now);
        EXPECT_EQ(SayingStore(path).sayings(), QList<Saying>{added});
        EXPECT_EQ(contents(aside), c.bytes);
    }
}

TEST(SayingStoreTest, TheCopyIsNamedAfterSayingsJsonAndNeverReplacesAnEarlierOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mine.json");
    const clock::Override clock(Date::fromSecondsSince1970(42));
    // Occupies the name the store would choose first, so it has to go on to the next free one,
    // with .2 put before the extension.
    ASSERT_TRUE(SafeFile::write(dir.filePath("sayings.unreadable.42.json"), "earlier"));
    ASSERT_TRUE(SafeFile::write(path, "damaged"));

    SayingStore store(path);
    EXPECT_TRUE(store.problem()->endsWith("as sayings.unreadable.42.2.json."));
    EXPECT_EQ(contents(dir.filePath("sayings.unreadable.42.json")), "earlier");
    EXPECT_EQ(contents(dir.filePath("sayings.unreadable.42.2.json")), "damaged");
}

TEST(SayingStoreTest, ADamagedFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    // Nothing can be created in /proc, not even by root, so the file can be neither moved nor copied.
    const QString path = "/proc/version";
    // This text is not JSON, so the store treats the file as damaged. Where it is missing or empty
    // the test has nothing to stand on and skips itself.
    const QByteArray before = contents(path);
    if (before.isEmpty())
        GTEST_SKIP() << "no /proc/version here";

    SayingStore store(path);
    ASSERT_TRUE(store.couldNotBeRead());
    const std::optional<QString> problem = store.problem();
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->contains("could not keep a copy")) << problem->toStdString();
    EXPECT_TRUE(problem->contains("changes are not being saved"));

    QList<SayingStore::Change> changes;
    store.onChange = [&](const SayingStore::Change& change) { changes.append(change); };
    const Saying added = *store.add(draft("Kept in memory"), now);
    // No write was tried: a failed one would have replaced the problem text.
    EXPECT_EQ(store.problem(), problem);
    EXPECT_EQ(store.sayings(), QList<Saying>{added});
    // The change is still reported although it is not saved, so a listener hears of it all the
    // same.
    EXPECT_EQ(changes, QList<SayingStore::Change>{SayingStore::Change::saved(added.id)});
    EXPECT_EQ(contents(path), before);
}

TEST(SayingStoreTest, AFailedSaveKeepsTheChangeAndItsProblemIsNeverCleared)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    // A plain file in the folder's place makes every save fail, even for root, whom missing write
    // permission would not stop.
    ASSERT_TRUE(SafeFile::write(folder, "a file where the folder should be"));

    QList<QString> logged;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture the local
    // list and reaches it through this static pointer. It is set anew on each run because the list
    // from an earlier run no longer exists.
    static QList<QString>* sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtCriticalMsg && QByteArray(context.category) == "studio.velmora.quillet.core")
                sink->append(message);
        });
    SayingStore store(folder + "/sayings.json");
    QList<SayingStore::Change> changes;
    store.onChange = [&](const SayingStore::Change& change) { changes.append(change); };
    const Saying first = *store.add(draft("One"), now);
    // Restored as soon as the failing save is over. A handler left installed would append to a
    // list that is destroyed when the test ends.
    qInstallMessageHandler(previous);

    EXPECT_EQ(store.sayings(), QList<Saying>{first});
    EXPECT_EQ(changes, QList<SayingStore::Change>{SayingStore::Change::saved(first.id)});
    const QString problem = store.problem().value_or(QString());
    EXPECT_TRUE(problem.startsWith("Your latest change could not be saved: ")) << problem.toStdString();
    EXPECT_GT(problem.size(), QString("Your latest change could not be saved: ").size());
    ASSERT_EQ(logged.size(), 1);
    // The part after the first ": " is the reason for the failure, and the log has to carry that
    // same reason.
    EXPECT_TRUE(logged.first().contains(problem.mid(problem.indexOf(": ") + 2))) << logged.first().toStdString();

    // With the obstacle gone the next save can create the folder. It writes the whole list, so the
    // saying whose own save failed reaches the disk along with the second one.
    ASSERT_TRUE(QFile::remove(folder));
    store.add(draft("Two"), now);
    EXPECT_EQ(SayingStore(folder + "/sayings.json").sayings().size(), 2);
    EXPECT_EQ(store.problem(), problem);
}

TEST(SayingStoreTest, BlankDraftsAddNothing)
{
    Fixture f;
    EXPECT_EQ(f.store->add(draft("   "), now), std::nullopt);
    EXPECT_EQ(f.store->add("\n\t ", "credit", 3, now), std::nullopt);
    // A batch answers with a count, so nothing added is 0 here where the single forms give
    // nullopt.
    EXPECT_EQ(f.store->add(QList<SayingDraft>{draft(" "), draft("")}, now), 0);
    EXPECT_TRUE(f.store->sayings().isEmpty());
    EXPECT_TRUE(f.changes.isEmpty());
    EXPECT_EQ(f.listChanges, 0);
    EXPECT_FALSE(QFile::exists(f.path));
}

TEST(SayingStoreTest, AddMakesATidiedNewSaying)
{
    Fixture f;
    SayingDraft d = draft("  Hello  ", 9);
    d.credit = " Me ";
    d.kind = Saying::Kind::quote;
    // Themes are trimmed, empty ones dropped and repeats compared without regard to case. " Hope"
    // becomes "Hope", "hope " then counts as the same theme, and the first form stays.
    d.themes = {" Hope", "hope ", ""};
    const Saying added = *f.store->add(d, now);

    // A new saying gets the same time for addedAt and modifiedAt, and a rating of 9 is brought
    // down to 5. The id is made by the store, so it is taken from the result.
    Saying expected(added.id, "Hello", "Me", Saying::Kind::quote, "", "", {"Hope"}, "", 5, false, now, now,
                    std::nullopt, 0, std::nullopt);
    EXPECT_EQ(added, expected);
    EXPECT_FALSE(added.id.isNull());
    EXPECT_EQ(f.store->sayings(), QList<Saying>{expected});
    EXPECT_EQ(f.changes, QList<SayingStore::Change>{SayingStore::Change::saved(added.id)});

    // The quick form clamps as well, at the lower end: -3 becomes 0, which means unrated.
    const Saying quick = *f.store->add("Text", "Who", -3, now);
    EXPECT_EQ(quick.credit, "Who");
    EXPECT_EQ(quick.rating, 0);
    EXPECT_EQ(quick.kind, std::nullopt);
    EXPECT_EQ(f.store->sayings().last(), quick);
}

TEST(SayingStoreTest, AddingManySavesOnceThenReportsEachInOrder)
{
    Fixture f;
    QList<QList<Saying>> fileAtEachReport;
    f.store->onChange = [&](const SayingStore::Change& change) {
        f.changes.append(change);
        // Reading the file from inside the callback is what proves the order: a report sent before
        // the save would find the file still without the sayings.
        fileAtEachReport.append(f.onDisk());
    };
    const int count = f.store->add(QList<SayingDraft>{draft("A"), draft("  "), draft("B")}, now);

    EXPECT_EQ(count, 2);
    const QList<Saying>& list = f.store->sayings();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].text, "A");
    EXPECT_EQ(list[0].addedAt, now);
    EXPECT_EQ(list[1].text, "B");
    // Each saying is dated one second earlier per place in the batch, counting the blank draft: A
    // is at place 0, the blank at 1 and B at 2, hence now - 2. Only addedAt is stepped; modifiedAt
    // is the same for the whole batch.
    EXPECT_EQ(list[1].addedAt, now.adding(-2));
    EXPECT_EQ(list[0].modifiedAt, now);
    EXPECT_EQ(list[1].modifiedAt, now);
    // The batch is one change of the list, however many sayings it brought.
    EXPECT_EQ(f.listChanges, 1);
    EXPECT_EQ(f.changes, (QList<SayingStore::Change>{SayingStore::Change::saved(list[0].id),
                                                     SayingStore::Change::saved(list[1].id)}));
    // The file already held both sayings when the first one was reported.
    ASSERT_EQ(fileAtEachReport.size(), 2);
    EXPECT_EQ(fileAtEachReport[0], list);
}

TEST(SayingStoreTest, RatingsAreClampedAndNudgedWithinTheirRanges)
{
    // Setting and nudging have different ranges. A set value is clamped to 0 to 5, so -1 gives 0
    // and clears the rating. A nudge stays within 1 to 5 and counts an unrated saying as 3, so
    // from 0 it goes to 4 or 2, and from 1 downwards it stays at 1.
    enum Op { set, nudge };
    const struct {
        int start;
        Op op;
        int value;
        int expected;
    } cases[] = {
        {0, nudge, +1, 4}, {0, nudge, -1, 2}, {5, nudge, +1, 5}, {1, nudge, -1, 1},
        {2, nudge, +1, 3}, {3, set, 8, 5},    {3, set, -1, 0},   {3, set, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " value " << c.value);
        Saying s = saying("x", 10);
        s.rating = c.start;
        Fixture f({s});
        const Date later = now.adding(60);
        if (c.op == set)
            f.store->setRating(c.value, s.id, later);
        else
            f.store->nudgeRating(s.id, c.value, later);
        EXPECT_EQ(f.store->sayings().first().rating, c.expected);
        // Holds even where the rating did not move, as with 5 nudged up: the saying is still
        // stamped, saved and reported.
        EXPECT_EQ(f.store->sayings().first().modifiedAt, later);
        EXPECT_EQ(f.onDisk().first().rating, c.expected);
        EXPECT_EQ(f.changes, QList<SayingStore::Change>{SayingStore::Change::saved(s.id)});
    }
}

TEST(SayingStoreTest, ChangingOneSayingSavesAndReportsEvenWithoutADifference)
{
    Saying s = saying("x", 10, 20);
    Fixture f({s});

    f.store->setResting(false, s.id, now);
    EXPECT_EQ(f.store->sayings().first().modifiedAt, now);
    EXPECT_EQ(f.listChanges, 2); // the change and the stamp
    EXPECT_EQ(f.onDisk().first().modifiedAt, now);

    f.store->setResting(true, s.id, now.adding(1));
    EXPECT_TRUE(f.onDisk().first().isResting);
    EXPECT_EQ(f.changes.size(), 2);
}

TEST(SayingStoreTest, AChangeIsDatedAfterTheCopyItWasMadeFrom)
{
    // The copy here may come from a computer whose clock runs ahead, or have changed earlier in
    // this very second: the change must still win wherever the two copies meet.
    const struct {
        const char* what;
        double addedAt;
        std::optional<double> modifiedAt;
        Date changedNow; // when the change here is made
        // The stamp is the change's time cut to whole seconds, or one second past the copy's own
        // date if that is later. The copy's date is modifiedAt, or addedAt when that is unset. A
        // change at 700000000.6 over a copy from 700000000 would be cut to the same second, so it
        // becomes 700000001; over a copy from 20 it is simply 700000000.
        Date stamp;
    } copies[] = {
        {"changed a day ahead", 10, 700086400, now, Date(700086401)},
        {"added a day ahead", 700086400, std::nullopt, now, Date(700086401)},
        {"changed earlier in this second", 10, 700000000, now.adding(0.6), Date(700000001)},
        {"changed long ago", 10, 20, now.adding(0.6), now},
    };
    const struct {
        const char* what;
        std::function<void(SayingStore&, const QUuid&, Date)> change;
    } changes[] = {
        {"edit", [](SayingStore& s, const QUuid& id, Date at) { s.edit(id, draft("Edited"), at); }},
        {"rest", [](SayingStore& s, const QUuid& id, Date at) { s.setResting(true, id, at); }},
        {"rate", [](SayingStore& s, const QUuid& id, Date at) { s.setRating(2, id, at); }},
        {"nudge", [](SayingStore& s, const QUuid& id, Date at) { s.nudgeRating(id, 1, at); }},
    };
    for (const auto& copy : copies) {
        for (const auto& change : changes) {
            SCOPED_TRACE(testing::Message() << copy.what << ", " << change.what);
            const Saying before = saying("x", copy.addedAt, copy.modifiedAt);
            // Each pairing gets its own store, so the stamp from one kind of change cannot push
            // the next one forward.
            Fixture f({before});
            change.change(*f.store, before.id, copy.changedNow);
            const Saying after = *f.store->saying(before.id);
            EXPECT_EQ(after.modifiedAt, copy.stamp);
            EXPECT_EQ(f.onDisk().first(), after);
            // Both the computer that still holds the earlier copy and this one keep the change.
            EXPECT_EQ(SayingMerge::merged(before, after), after);
            // Swapping the arguments shows that the later date decides, not the side a copy is
            // passed on.
            EXPECT_EQ(SayingMerge::merged(after, before), after);
        }
    }
}

TEST(SayingStoreTest, MarkShownCountsAShowingWithoutStampingModifiedAt)
{
    Saying s = saying("x", 10, 20);
    s.timesShown = 2;
    Fixture f({s});
    f.store->markShown(s.id, now);

    const Saying shown = f.store->sayings().first();
    EXPECT_EQ(shown.lastShownAt, now);
    EXPECT_EQ(shown.timesShown, 3);
    // Merging goes by modifiedAt, so stamping a mere showing would let this copy beat a real edit
    // made elsewhere.
    EXPECT_EQ(shown.modifiedAt, Date(20));
    // One signal, where setResting gives two, because there is no stamp to follow the change.
    EXPECT_EQ(f.listChanges, 1);
    EXPECT_EQ(f.onDisk().first(), shown);
    EXPECT_EQ(f.changes, QList<SayingStore::Change>{SayingStore::Change::saved(s.id)});
}

TEST(SayingStoreTest, EditReplacesOnlyTheEditableFields)
{
    Saying s = saying("old", 10, 20);
    s.isResting = true;
    s.lastShownAt = Date(30);
    s.timesShown = 4;
    s.collectionID = "c";
    Fixture f({s});

    SayingDraft d = draft(" new ", 2);
    d.credit = "c";
    d.kind = Saying::Kind::proverb;
    d.work = "w";
    d.link = "l";
    d.themes = {"T", "t"};
    d.note = "n";
    f.store->edit(s.id, d, now);

    // Starting from the old saying makes the comparison cover what an edit must keep: the id,
    // addedAt, isResting, lastShownAt, timesShown and collectionID.
    Saying expected = s;
    expected.text = "new";
    expected.credit = "c";
    expected.kind = Saying::Kind::proverb;
    expected.work = "w";
    expected.link = "l";
    expected.themes = {"T"};
    expected.note = "n";
    expected.rating = 2;
    expected.modifiedAt = now;
    EXPECT_EQ(f.store->sayings().first(), expected);
    EXPECT_EQ(f.onDisk().first(), expected);
}

TEST(SayingStoreTest, UnknownIdsAndBlankEditsChangeNothing)
{
    Saying s = saying("x", 10);
    Fixture f({s});
    const QByteArray before = contents(f.path);
    const QUuid stranger = QUuid::createUuid();

    f.store->edit(stranger, draft("y"), now);
    // A known id with blank text is ignored as a whole, so an edit can never leave a saying
    // without words.
    f.store->edit(s.id, draft("  "), now);
    f.store->setResting(true, stranger, now);
    f.store->setRating(3, stranger, now);
    f.store->nudgeRating(stranger, 1, now);
    f.store->markShown(stranger, now);
    f.store->remove(stranger);

    EXPECT_EQ(f.store->sayings(), QList<Saying>{s});
    EXPECT_TRUE(f.changes.isEmpty());
    EXPECT_EQ(f.listChanges, 0);
    EXPECT_EQ(contents(f.path), before);
}

TEST(SayingStoreTest, RemoveTakesEveryCopyOfTheIdAndKeepsTheOrder)
{
    const Saying a = saying("a", 1), b = saying("b", 2), c = saying("c", 3);
    Saying twin = b;
    twin.text = "b again";
    Fixture f({a, b, c, twin});
    // Told while the file still holds it: what keeps deletions has it before the file lacks it.
    QList<Saying> fileWhenTold;
    f.store->onChange = [&](const SayingStore::Change& change) {
        f.changes.append(change);
        fileWhenTold = f.onDisk();
    };
    // Removal reports first and saves second, the opposite of adding. The twin goes too, as it has
    // the same id, but one report covers both records.
    f.store->remove(b.id);
    EXPECT_EQ(fileWhenTold, (QList<Saying>{a, b, c, twin}));
    EXPECT_EQ(f.store->sayings(), (QList<Saying>{a, c}));
    EXPECT_EQ(f.onDisk(), (QList<Saying>{a, c}));
    EXPECT_EQ(f.changes, QList<SayingStore::Change>{SayingStore::Change::deleted(b.id)});
    EXPECT_EQ(f.store->saying(a.id), a);
    EXPECT_EQ(f.store->saying(b.id), std::nullopt);
}

TEST(SayingStoreTest, RemovingByTheIdOfAStoredSayingRemovesOnlyThatSaying)
{
    // The id handed in may live inside the very list the store changes.
    Saying first = saying("First", 10);
    Saying second = saying("Second", 20);
    Fixture f({first, second});
    // Erasing the first saying moves the second into its slot. An id still read through the
    // reference would then be the second one's, and that would be removed as well.
    f.store->remove(f.store->sayings()[0].id);
    ASSERT_EQ(f.store->sayings().size(), 1);
    EXPECT_EQ(f.store->sayings()[0].id, second.id);
}

TEST(SayingStoreTest, ThemesAreListedOnceInTheFormFirstSeen)
{
    Saying one = saying("1", 1), two = saying("2", 2);
    one.themes = {"Calm", "hope"};
    two.themes = {"Hope", "calm", "Joy", "", " joy"};
    Fixture f({one, two});
    // Case is ignored but spaces are not: "Hope" and "calm" repeat earlier themes, while " joy"
    // differs from "Joy". The empty theme is listed like the rest, since loading left it in place.
    EXPECT_EQ(f.store->themes(), (QStringList{"Calm", "hope", "Joy", "", " joy"}));
}

TEST(SayingStoreTest, ApplyMergesFetchedSayingsAndReportsTheOnesThatDiffer)
{
    Saying same = saying("same", 10, 20);
    Saying newerHere = saying("local text", 10, 50);
    const Saying untouched = saying("untouched", 5);
    Fixture f({same, newerHere, untouched});
    const QByteArray before = contents(f.path);

    EXPECT_TRUE(f.store->apply({}, {}).isEmpty());
    EXPECT_EQ(contents(f.path), before);

    Saying olderThere = newerHere;
    olderThere.text = "remote text";
    olderThere.modifiedAt = Date(40);
    const Saying arriving = saying("new from elsewhere", 60);
    const QList<QUuid> differing = f.store->apply({same, olderThere, arriving}, {});

    // Only ids whose kept version differs from the fetched one are returned, for sending back. The
    // local text from 50 beats the remote one from 40, so its id is here. The identical saying and
    // the new arrival match what was fetched, so theirs are not.
    EXPECT_EQ(differing, QList<QUuid>{newerHere.id});
    EXPECT_EQ(f.store->sayings(), (QList<Saying>{same, newerHere, untouched, arriving}));
    EXPECT_EQ(f.onDisk(), f.store->sayings());
    // What a fetch brings is not reported through onChange; the returned ids are the way to learn
    // what the other side lacks.
    EXPECT_TRUE(f.changes.isEmpty());
}

TEST(SayingStoreTest, ApplyWritesEvenWhenNothingChanged)
{
    const Saying s = saying("x", 10);
    Fixture f({s});
    // With the file gone, its return proves that a write took place, although the fetched saying
    // equals the one held.
    QFile::remove(f.path);
    EXPECT_TRUE(f.store->apply({s}, {}).isEmpty());
    EXPECT_EQ(f.onDisk(), QList<Saying>{s});
}

TEST(SayingStoreTest, ApplyRemovesDeletedIdsIncludingJustFetchedOnes)
{
    const Saying a = saying("a", 1), b = saying("b", 2), c = saying("c", 3);
    const Saying fetched = saying("fetched", 4);
    Fixture f({a, b, c});
    // Deletion wins over arrival: the fetched saying is named in both lists and does not stay, nor
    // is it returned as differing. The order of the ids does not matter, and an unknown one is
    // passed over.
    const QList<QUuid> differing = f.store->apply({fetched}, {c.id, fetched.id, a.id, QUuid::createUuid()});
    EXPECT_TRUE(differing.isEmpty());
    EXPECT_EQ(f.store->sayings(), QList<Saying>{b});
    EXPECT_EQ(f.onDisk(), QList<Saying>{b});
    EXPECT_TRUE(f.changes.isEmpty());
}

TEST(SayingStoreTest, ApplyingAFetchIsOneChangeOfTheListWhateverItBrings)
{
    // A refill after a damaged list brings every saying back at once: whoever lists, counts or
    // picks again on a change must do so once, and then see the whole merge.
    const Saying kept = saying("kept", 1), goes = saying("goes", 2), edited = saying("old words", 3, 10);
    Saying newerThere = edited;
    newerThere.text = "new words";
    newerThere.modifiedAt = Date(20);
    Saying olderThere = kept;
    olderThere.text = "older words";
    // The local copy has no modifiedAt, so its addedAt of 1 stands in and is later than this 0.5.
    // The local words stay and the id is expected among the differing ones.
    olderThere.modifiedAt = Date(0.5);
    QList<Saying> many;
    for (int i = 0; i < 500; ++i)
        many.append(saying(QStringLiteral("fetched %1").arg(i), 100 + i));
    const struct {
        const char* name;
        QList<Saying> remote;
        QList<QUuid> deleted;
        int listChanges;
        QList<Saying> after;
        QList<QUuid> differing;
    } cases[] = {
        {"many new ones", many, {}, 1, QList<Saying>{kept, goes, edited} + many, {}},
        {"merged, appended and deleted",
         {newerThere, many[0], olderThere, many[1]},
         {goes.id, many[1].id},
         1,
         {kept, newerThere, many[0]},
         {kept.id}},
        {"deletions only", {}, {goes.id, QUuid::createUuid()}, 1, {kept, edited}, {}},
        {"deletions of nothing here", {}, {QUuid::createUuid()}, 0, {kept, goes, edited}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f({kept, goes, edited});
        QList<QList<Saying>> seenAtEachChange;
        // A second listener beside the fixture's counter, taking the list as it stands during the
        // signal. A half-merged list would show up here even if the final one were right.
        QObject::connect(f.store.get(), &SayingStore::sayingsChanged,
                         [&] { seenAtEachChange.append(f.store->sayings()); });
        // Makes the disk check below mean something in the last case, where the list does not
        // change but the file still has to be written.
        QFile::remove(f.path);

        EXPECT_EQ(f.store->apply(c.remote, c.deleted), c.differing);
        EXPECT_EQ(f.listChanges, c.listChanges);
        EXPECT_EQ(f.store->sayings(), c.after);
        // The case that changes nothing sends no signal, and last() must not be called on an empty
        // list.
        if (!seenAtEachChange.isEmpty()) {
            EXPECT_EQ(seenAtEachChange.last(), c.after);
        }
        EXPECT_EQ(f.onDisk(), c.after);
        EXPECT_TRUE(f.changes.isEmpty());
    }
}

TEST(SayingStoreTest, FoldingManyDuplicatesIsOneChangeOfTheList)
{
    // A list fetched back beside its own copies: every saying there twice, under two ids.
    QList<Saying> originals;
    for (int i = 0; i < 300; ++i)
        originals.append(saying(QStringLiteral("Saying %1").arg(i), i));
    QList<Saying> list = originals;
    QList<QUuid> copies;
    for (int i = 0; i < 300; ++i) {
        // The lower case and the doubled space still match "Saying %1", and dates from 1000 on
        // make this the later copy, so the original is the one kept.
        Saying copy = saying(QStringLiteral("saying  %1").arg(i), 1000 + i);
        // The originals are unrated, so a rating found on a kept saying can only have come from
        // its copy.
        copy.rating = 1 + i % 5;
        list.append(copy);
        copies.append(copy.id);
    }
    Fixture f(list);
    QList<QList<Saying>> seenAtEachChange;
    QObject::connect(f.store.get(), &SayingStore::sayingsChanged, [&] { seenAtEachChange.append(f.store->sayings()); });

    EXPECT_EQ(f.store->foldDuplicates(), copies);

    // All 300 folds and removals are put together before the list is replaced. Removing the copies
    // one at a time would send a signal for each.
    EXPECT_EQ(f.listChanges, 1);
    ASSERT_EQ(f.store->sayings().size(), 300);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(f.store->sayings()[i].id, originals[i].id);
        EXPECT_EQ(f.store->sayings()[i].rating, 1 + i % 5);
    }
    ASSERT_EQ(seenAtEachChange.size(), 1);
    EXPECT_EQ(seenAtEachChange[0], f.store->sayings());
    EXPECT_EQ(f.onDisk(), f.store->sayings());
    QList<SayingStore::Change> expected;
    // Reports come in two runs, all kept sayings and then all dropped ones, each in list order,
    // not in pairs.
    for (const Saying& original : originals)
        expected.append(SayingStore::Change::saved(original.id));
    for (const QUuid& id : copies)
        expected.append(SayingStore::Change::deleted(id));
    EXPECT_EQ(f.changes, expected);
}

TEST(SayingStoreTest, FoldDuplicatesKeepsTheEarliestAndReportsKeptThenDropped)
{
    Saying first = saying("Be kind.", 10);
    Saying other = saying("Other", 15);
    // Matches "Be kind." although case, spacing and the closing full stop differ.
    Saying copy = saying("be  KIND", 20);
    copy.credit = "Someone";
    copy.rating = 4;
    Saying second = saying("Rest", 25);
    Saying secondCopy = saying("rest", 30);
    Fixture f({first, other, copy, second, secondCopy});

    const QList<QUuid> dropped = f.store->foldDuplicates();

    EXPECT_EQ(dropped, (QList<QUuid>{copy.id, secondCopy.id}));
    ASSERT_EQ(f.store->sayings().size(), 3);
    const Saying kept = f.store->sayings()[0];
    EXPECT_EQ(kept.id, first.id);
    // The earliest copy is kept, but what it lacks is filled in from the one dropped, here the
    // credit and the rating.
    EXPECT_EQ(kept.credit, "Someone");
    EXPECT_EQ(kept.rating, 4);
    EXPECT_EQ(f.store->sayings()[1], other);
    EXPECT_EQ(f.store->sayings()[2].id, second.id);
    EXPECT_EQ(f.onDisk(), f.store->sayings());
    EXPECT_EQ(f.changes, (QList<SayingStore::Change>{
                             SayingStore::Change::saved(first.id), SayingStore::Change::saved(second.id),
                             SayingStore::Change::deleted(copy.id), SayingStore::Change::deleted(secondCopy.id)}));

    f.changes.clear();
    const QByteArray before = contents(f.path);
    // Folding again finds no pairs, so it reports nothing and leaves the file's bytes alone.
    EXPECT_TRUE(f.store->foldDuplicates().isEmpty());
    EXPECT_TRUE(f.changes.isEmpty());
    EXPECT_EQ(contents(f.path), before);
}

TEST(SayingStoreTest, FoldingTwoCopiesUnderOneIdKeepsOneOfThem)
{
    // Only a hand-edited file can hold this; folding must not lose the saying altogether.
    Saying original = saying("Be kind.", 10);
    Saying twin = original;
    twin.addedAt = Date(20);
    Fixture f({original, twin});

    // The dropped copy has the id of the one kept, so returning or reporting that id as deleted
    // would ask others to delete the surviving saying.
    EXPECT_TRUE(f.store->foldDuplicates().isEmpty());
    ASSERT_EQ(f.store->sayings().size(), 1);
    EXPECT_EQ(f.store->sayings()[0].id, original.id);
    EXPECT_EQ(f.onDisk().size(), 1);
    EXPECT_EQ(f.changes, QList<SayingStore::Change>{SayingStore::Change::saved(original.id)});
}

TEST(SayingStoreTest, FoldingLeavesADifferentSayingThatSharesTheKeptId)
{
    // A hand-edited file: a record copied and given new words, so two sayings share one id.
    Saying kept = saying("Be kind.", 10);
    Saying reworded = kept;
    reworded.text = "Other words entirely";
    reworded.addedAt = Date(15);
    Saying copy = saying("be kind", 20);
    Fixture f({kept, reworded, copy});

    // Two of the three records have the kept id, but only those with the same words belong to the
    // fold. Replacing or removing by id alone would also hit the reworded one.
    EXPECT_EQ(f.store->foldDuplicates(), QList<QUuid>{copy.id});
    ASSERT_EQ(f.store->sayings().size(), 2);
    EXPECT_EQ(f.store->sayings()[0].text, "Be kind.");
    EXPECT_EQ(f.store->sayings()[1], reworded);
    EXPECT_EQ(f.onDisk(), f.store->sayings());
}

TEST(SayingStoreTest, FoldingKeepsTheSayingThatSharesTheIdWhenTheLaterOneIsKept)
{
    // A hand-edited file where the copy with the repeated words is the second under its id:
    // the fold keeps it in its own place and leaves the first saying's words alone.
    Saying first = saying("foo words", 10);
    Saying reworded = first;
    reworded.text = "bar words";
    reworded.addedAt = Date(20);
    Saying copy = saying("bar words", 30);
    copy.rating = 5;
    Fixture f({first, reworded, copy});

    EXPECT_EQ(f.store->foldDuplicates(), QList<QUuid>{copy.id});
    ASSERT_EQ(f.store->sayings().size(), 2);
    EXPECT_EQ(f.store->sayings()[0], first);
    EXPECT_EQ(f.store->sayings()[1].id, first.id);
    EXPECT_EQ(f.store->sayings()[1].text, "bar words");
    // The rating from the copy lands on the second record under the id. Looking the kept saying up
    // by id would find the first one and overwrite "foo words".
    EXPECT_EQ(f.store->sayings()[1].rating, 5);
    EXPECT_EQ(f.onDisk(), f.store->sayings());
}

TEST(SayingStoreTest, TheDefaultFileLivesInTheDataFolder)
{
    // Asked separately because qgetenv gives an empty array for an unset variable too. Without it
    // the clean-up could leave the variable set to nothing where it had been absent, and later
    // tests share this environment.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/somewhere/data");
    EXPECT_EQ(SayingStore::defaultFileURL(), "/somewhere/data/Quillet/sayings.json");
    if (wasSet)
        qputenv("XDG_DATA_HOME", saved);
    else
        qunsetenv("XDG_DATA_HOME");
}
