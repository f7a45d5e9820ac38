/*
 * Tests CollectionStore through its calls, the two JSON files it keeps and the callbacks and
 * signals it sends. Tests that need files get their store from open(), which works in the data
 * folder under dir, so opening a second store stands for a restart; a store built with
 * std::nullopt lives in memory alone. Times come from at(n), n seconds after 2023-03-08T20:26:40Z,
 * so dates can be checked as plain text in a file. Choices and added collections are written to
 * separate files, and several tests delete a file first, so that an unwanted write shows up as the
 * file coming back.
 */
#include "core/clock.h"
#include "core/collection_store.h"
#include "core/data_folder.h"
#include "core/safe_file.h"

#include "support/collection_fixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace quillet;
using namespace quillet::testing;

namespace {

using Line = SharedCollection::Line;
using State = CollectionStore::State;

// The empty subclass gives these tests their own suite name; the folder, the shipped library and
// helpers such as open() are inherited.
class CollectionStoreTest : public CollectionFixture {};

// Sorts a copy, so that comparisons don't hang on the order in which enabled() yields its ids.
QStringList sortedEnabled(const CollectionStore& store)
{
    QStringList ids(store.enabled().cbegin(), store.enabled().cend());
    ids.sort();
    return ids;
}

} // namespace

// South is switched on before north, yet north's sayings 1 to 3 come ahead of south's 4 and 5: the
// order is that of the library, not that of switching.
TEST_F(CollectionStoreTest, FreshStoreHasNothingSwitchedOnAndSwitchingShowsSayingsInLibraryOrder)
{
    CollectionStore store(shipped(), std::nullopt);
    EXPECT_TRUE(store.enabled().isEmpty());
    EXPECT_EQ(store.mix(), CollectionMix::mostlyMine);
    EXPECT_TRUE(store.activeSayings().isEmpty());
    // The collection id must be set on each saying in the library itself, before anything is
    // switched on.
    for (const SayingCollection& collection : store.library()) {
        for (const Saying& saying : collection.sayings)
            EXPECT_EQ(saying.collectionID, collection.id);
    }

    store.setEnabled(true, "south", at(1));
    store.setEnabled(true, "north", at(2));
    QList<QUuid> ids;
    for (const Saying& saying : store.activeSayings())
        ids.append(saying.id);
    EXPECT_EQ(ids, (QList<QUuid>{sayingID(1), sayingID(2), sayingID(3), sayingID(4), sayingID(5)}));
    EXPECT_EQ(store.saying(sayingID(4))->collectionID, QString("south"));

    store.setEnabled(false, "north", at(3));
    EXPECT_EQ(store.activeSayings().size(), 2);
    // saying() finds only what can be picked now, so it gives nothing once north is off, while
    // contains() looks through the whole library, switched on or not.
    EXPECT_FALSE(store.saying(sayingID(1)));
    EXPECT_TRUE(store.contains(sayingID(1)));
    EXPECT_FALSE(store.contains(QUuid::createUuid()));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data"))); // no file location, no files
}

// Compares the file as exact text, so a changed indent, key order or date form fails here even if
// the store could still read it.
TEST_F(CollectionStoreTest, ChoicesFileHasItsFixedFormAndSurvivesARestart)
{
    {
        // The block ends the first store's life before the second one opens, so what is checked
        // later can only have come from the file.
        auto store = open();
        store->setEnabled(true, "south", at(0));
        store->setEnabled(true, "far/away", at(0)); // ids are not checked against the library
        store->setEnabled(true, "north", at(0));
        store->setMix(CollectionMix::halfAndHalf, at(100.7)); // files hold whole seconds
        store->setRating(4, sayingID(1), at(200));
        store->markShown(sayingID(2), at(300));
        store->hide(sayingID(4), at(400));
    }
    // Ids and keys are sorted and the slash is escaped. The outer "changedAt" belongs to the
    // switches and the mix: it holds the whole second of at(100.7) and isn't moved by the rating,
    // showing and hiding at 200 to 400. Saying 2 was only shown, so it has "lastShownAt" but no
    // "changedAt".
    EXPECT_EQ(fileText("collections.json"), QStringLiteral(R"({
  "changedAt" : "2023-03-08T20:28:20Z",
  "enabled" : [
    "far\/away",
    "north",
    "south"
  ],
  "mix" : "halfAndHalf",
  "states" : {
    "11111111-0000-0000-0000-000000000001" : {
      "changedAt" : "2023-03-08T20:30:00Z",
      "hidden" : false,
      "rating" : 4,
      "timesShown" : 0
    },
    "11111111-0000-0000-0000-000000000002" : {
      "hidden" : false,
      "lastShownAt" : "2023-03-08T20:31:40Z",
      "rating" : 0,
      "timesShown" : 1
    },
    "11111111-0000-0000-0000-000000000004" : {
      "changedAt" : "2023-03-08T20:33:20Z",
      "hidden" : true,
      "rating" : 0,
      "timesShown" : 0
    }
  }
})"));

    auto again = open();
    EXPECT_EQ(sortedEnabled(*again), (QStringList{"far/away", "north", "south"}));
    EXPECT_EQ(again->mix(), CollectionMix::halfAndHalf);
    EXPECT_EQ(again->saying(sayingID(1))->rating, 4);
    EXPECT_EQ(again->saying(sayingID(2))->lastShownAt, at(300));
    EXPECT_EQ(again->saying(sayingID(2))->timesShown, 1);
    EXPECT_FALSE(again->saying(sayingID(4)));
    EXPECT_EQ(again->hiddenCount(), 1);
    // Encoding what was just read gives the same bytes, so a round trip through the file loses or
    // reorders nothing.
    EXPECT_EQ(again->choicesData(), fileBytes("collections.json"));
}

TEST_F(CollectionStoreTest, EveryLocalChangeWritesThenReports)
{
    auto store = open();
    int changes = 0;
    QByteArray seenFile;
    // The file is read inside the callback, so seenFile holds the new date only if writing came
    // before reporting.
    store->onChange = [&] {
        ++changes;
        seenFile = fileBytes("collections.json");
    };

    // The same mix again still stamps, writes and reports.
    store->setMix(CollectionMix::mostlyMine, at(10));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(seenFile.contains("\"changedAt\" : \"2023-03-08T20:26:50Z\""));
    store->setMix(CollectionMix::mostlyMine, at(20));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(seenFile.contains("2023-03-08T20:27:00Z"));

    store->restoreHidden(at(30)); // nothing hidden: still written and reported
    EXPECT_EQ(changes, 3);

    // Per-saying changes for an id no collection holds do nothing at all.
    QFile::remove(dir.filePath("data/collections.json"));
    // A random id is in no collection. With the file just deleted, a write by one of the four
    // calls would bring it back, even if it went unreported.
    const QUuid stranger = QUuid::createUuid();
    store->setRating(3, stranger, at(40));
    store->nudgeRating(stranger, 1, at(40));
    store->markShown(stranger, at(40));
    store->hide(stranger, at(40));
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/collections.json")));
}

// A rating of 0 means unrated. setRating() clamps to 0..5, whereas nudgeRating() starts from 3
// when there is no rating and stays within 1..5, so nudging can't take a rating away. From
// unrated, +1 gives 3 + 1 = 4, and -1000 gives 3 - 1000 = -997, which is raised to 1.
TEST_F(CollectionStoreTest, RatingsAreClampedAndNudgedFromThreeWhenUnrated)
{
    struct Case {
        const char* what;
        int start; // set first when not 0
        std::function<void(CollectionStore&, QUuid)> act;
        int rating;
    };
    const Case cases[] = {
        {"set 7", 0, [](CollectionStore& s, QUuid id) { s.setRating(7, id, at(1)); }, 5},
        {"set -2", 3, [](CollectionStore& s, QUuid id) { s.setRating(-2, id, at(1)); }, 0},
        {"up from unrated", 0, [](CollectionStore& s, QUuid id) { s.nudgeRating(id, 1, at(1)); }, 4},
        {"down from unrated", 0, [](CollectionStore& s, QUuid id) { s.nudgeRating(id, -1, at(1)); }, 2},
        {"up at 5", 5, [](CollectionStore& s, QUuid id) { s.nudgeRating(id, 1, at(1)); }, 5},
        {"down at 1", 1, [](CollectionStore& s, QUuid id) { s.nudgeRating(id, -1, at(1)); }, 1},
        {"far down", 0, [](CollectionStore& s, QUuid id) { s.nudgeRating(id, -1000, at(1)); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh store for each case keeps a rating from leaking into the next one. North has to
        // be on, because saying() returns only sayings from collections that are switched on.
        CollectionStore store(shipped(), std::nullopt);
        store.setEnabled(true, "north", at(0));
        if (c.start != 0)
            store.setRating(c.start, sayingID(1), at(0));
        c.act(store, sayingID(1));
        EXPECT_EQ(store.saying(sayingID(1))->rating, c.rating);
    }
}

TEST_F(CollectionStoreTest, ShowingKeepsTheChangeTimeWhileRatingAndHidingStampIt)
{
    auto store = open();
    store->setEnabled(true, "north", at(0));
    store->setRating(2, sayingID(1), at(100));
    store->markShown(sayingID(1), at(200));
    store->markShown(sayingID(1), at(300));

    const QByteArray file = fileBytes("collections.json");
    // The outer "changedAt" is at(0) from the switching, so this date can only be the saying's
    // own: the rating set it at 100, and the two showings at 200 and 300 left it alone.
    EXPECT_TRUE(file.contains("\"changedAt\" : \"2023-03-08T20:28:20Z\"")) << file.toStdString(); // at(100)
    const Saying shown = *store->saying(sayingID(1));
    EXPECT_EQ(shown.lastShownAt, at(300));
    EXPECT_EQ(shown.timesShown, 2);
    EXPECT_EQ(shown.rating, 2);

    // A hidden saying drops out of the picks but is still held and can still be rated.
    store->hide(sayingID(1), at(400));
    EXPECT_FALSE(store->saying(sayingID(1)));
    // North has three sayings, and hiding one leaves two.
    EXPECT_EQ(store->activeSayings().size(), 2);
    EXPECT_TRUE(store->contains(sayingID(1)));
    // The rating given while hidden can't be seen yet, as saying() returns nothing until
    // restoreHidden() clears the mark. That call must leave the rating as it is.
    store->setRating(5, sayingID(1), at(500));
    store->restoreHidden(at(600));
    EXPECT_EQ(store->saying(sayingID(1))->rating, 5);
    EXPECT_EQ(store->hiddenCount(), 0);
}

// A collection's id follows from its name and sender, ignoring case, and an unchanged line keeps
// its saying id. That is what lets a replacement find the old ratings and switches. add() returns
// true for a new collection and false when it replaces one.
TEST_F(CollectionStoreTest, AddedCollectionsAreSwitchedOnKeptAndReplacedBySameNameAndSender)
{
    QList<CollectionStore::AddedChange> reports;
    QStringList order;
    {
        auto store = open();
        store->onChange = [&] { order.append("change"); };
        store->onAddedChange = [&](const CollectionStore::AddedChange& change) {
            order.append("added");
            // Told before the file holds it.
            if (reports.isEmpty()) {
                // Checked for the first report only, since the file exists from the first add()
                // on.
                EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/added-collections.json")));
            }
            reports.append(change);
        };

        EXPECT_TRUE(store->add(stoics(), at(10)));
        EXPECT_TRUE(store->add(sharedCollection("Cynics", "Bob", {"Live simply"}), at(11)));
        const QString id = stoics().id();
        // The two shipped collections hold indexes 0 and 1, so the first added one is at 2.
        const QUuid brave = store->library()[2].sayings[0].id;
        store->setRating(5, brave, at(12));
        store->hide(store->library()[2].sayings[1].id, at(12));

        // Same name and sender in other letters: the same collection, replaced and moved last.
        EXPECT_FALSE(store->add(sharedCollection("STOICS", "ann", {"Be brave", "Wait"}), at(13)));
        // Two, not three: the replacement took the place of Stoics. It went to the end, so Cynics
        // moved up to index 0 here and to index 2 in the library.
        ASSERT_EQ(store->added().size(), 2);
        EXPECT_EQ(store->added()[1].name, "STOICS");
        ASSERT_EQ(store->library().size(), 4);
        EXPECT_EQ(store->library()[3].id, id);
        EXPECT_EQ(store->saying(brave)->rating, 5); // its unchanged line found its state again
        EXPECT_TRUE(store->enabled().contains(id));
        EXPECT_EQ(store->hiddenCount(), 1);
    }
    // Each of the three add() calls reports "added" and then "change"; the rating and the hiding
    // between them report "change" alone, which makes eight entries.
    EXPECT_EQ(order, (QStringList{"added", "change", "added", "change", "change", "change", "added", "change"}));
    EXPECT_EQ(reports.last(), CollectionStore::AddedChange::saved(stoics().id()));

    // After a restart: the same collections in the same order, the same ids, the same states.
    auto again = open();
    ASSERT_EQ(again->library().size(), 4);
    EXPECT_EQ(again->library()[2].name, "Cynics");
    EXPECT_EQ(again->library()[3].name, "STOICS");
    EXPECT_EQ(again->library()[3].sayings[0].id, stoics().collection().sayings[0].id);
    EXPECT_EQ(again->saying(again->library()[3].sayings[0].id)->rating, 5);
    EXPECT_TRUE(again->enabled().contains(stoics().id()));
    EXPECT_FALSE(fileBytes("added-collections.json").contains("\n")); // an internal, compact file
}

// The collection handed in may be one the store holds: adding it again moves it last, intact.
TEST_F(CollectionStoreTest, AddingAnAddedCollectionAgainKeepsIt)
{
    auto store = open();
    store->add(stoics(), at(1));
    store->add(sharedCollection("Cynics", "Bob", {"Live simply"}), at(2));
    // constFirst() refers to an entry of the list, so add() must not lose the content while taking
    // the old entry out. The id is already held, hence false; Stoics goes from index 0 to 1 and
    // Cynics to 0.
    EXPECT_FALSE(store->add(store->added().constFirst(), at(3)));
    ASSERT_EQ(store->added().size(), 2);
    EXPECT_EQ(store->added()[0].name, "Cynics");
    EXPECT_EQ(store->added()[1], stoics());
}

TEST_F(CollectionStoreTest, RemovingAnAddedCollectionKeepsItsStates)
{
    auto store = open();
    store->add(stoics(), at(10));
    const QString id = stoics().id();
    const QUuid wait = store->library()[2].sayings[1].id;
    store->hide(wait, at(11));

    QStringList order;
    QList<CollectionStore::AddedChange> reports;
    // Filled inside the callback, so it shows what the file held at the moment of the report, not
    // after removeAdded() returned.
    QByteArray fileWhenTold;
    store->onChange = [&] { order.append("change"); };
    store->onAddedChange = [&](const CollectionStore::AddedChange& change) {
        order.append("added");
        reports.append(change);
        fileWhenTold = fileBytes("added-collections.json");
    };

    // An id of no added collection (even a shipped one) changes nothing and writes nothing.
    const QByteArray added = fileBytes("added-collections.json");
    // Guards the comparison with fileWhenTold below, which would prove nothing if both were empty.
    ASSERT_TRUE(added.contains("Stoics"));
    QFile::remove(dir.filePath("data/collections.json"));
    QFile::remove(dir.filePath("data/added-collections.json"));
    // Both files are gone at this point, so a write by either call would show as a file that
    // exists again.
    store->removeAdded("north", at(12));
    store->removeAdded("added-0000000000000000", at(12));
    EXPECT_TRUE(order.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/collections.json")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/added-collections.json")));

    // Told while the file still holds it: what keeps removals has it before the file lacks it.
    ASSERT_TRUE(SafeFile::write(dir.filePath("data/added-collections.json"), added));
    store->removeAdded(id, at(13));
    EXPECT_EQ(fileWhenTold, added);
    EXPECT_EQ(order, (QStringList{"added", "change"}));
    EXPECT_EQ(reports, QList{CollectionStore::AddedChange::removed(id)});
    EXPECT_EQ(store->library().size(), 2);
    EXPECT_TRUE(store->added().isEmpty());
    EXPECT_FALSE(store->enabled().contains(id));
    EXPECT_FALSE(store->contains(wait));
    EXPECT_EQ(store->hiddenCount(), 1); // the state outlives its collection

    // Clears the mark even though no collection holds the saying just now; otherwise it would
    // still be hidden when its collection came back.
    store->restoreHidden(at(14));
    EXPECT_EQ(store->hiddenCount(), 0);
    // The same collection yields the same saying ids, so the state kept through the removal
    // applies again.
    store->add(stoics(), at(15));
    EXPECT_TRUE(store->saying(wait)); // back, and no longer hidden
    EXPECT_EQ(open()->hiddenCount(), 0);
}

// The signals are finer than onChange: setting the mix it already has stamps and writes, but sends
// no mixChanged.
TEST_F(CollectionStoreTest, ObserversHearOfChanges)
{
    auto store = open();
    int enabled = 0, mix = 0, states = 0, library = 0, added = 0;
    QObject::connect(store.get(), &CollectionStore::enabledChanged, [&] { ++enabled; });
    QObject::connect(store.get(), &CollectionStore::mixChanged, [&] { ++mix; });
    QObject::connect(store.get(), &CollectionStore::statesChanged, [&] { ++states; });
    QObject::connect(store.get(), &CollectionStore::libraryChanged, [&] { ++library; });
    QObject::connect(store.get(), &CollectionStore::addedChanged, [&] { ++added; });

    store->setEnabled(true, "north", at(1));
    store->setEnabled(true, "north", at(2)); // changed in place: still reported
    EXPECT_EQ(enabled, 2);
    store->setMix(CollectionMix::mostlyMine, at(3));
    // A new store starts with mostlyMine, so this call changed nothing to signal.
    EXPECT_EQ(mix, 0);
    store->setMix(CollectionMix::mostlyCollections, at(4));
    EXPECT_EQ(mix, 1);
    store->markShown(sayingID(1), at(5));
    EXPECT_EQ(states, 1);
    // One add() touches both lists, and each signal comes once.
    store->add(stoics(), at(6));
    EXPECT_EQ(library, 1);
    EXPECT_EQ(added, 1);
}

// Both lookups take an optional id and give nothing for none; an id that no collection has gives
// nothing as well, not the id itself. Added collections are found like shipped ones, whether
// switched on or not.
TEST_F(CollectionStoreTest, NamesOfCollections)
{
    CollectionStore store(shipped(), std::nullopt);
    store.add(stoics(), at(1));
    EXPECT_EQ(store.name(QString("north")), QString("North"));
    EXPECT_EQ(store.localizedName(QString("north")), QString("North"));
    EXPECT_EQ(store.name(stoics().id()), QString("Stoics"));
    EXPECT_FALSE(store.name(std::nullopt));
    EXPECT_FALSE(store.localizedName(std::nullopt));
    EXPECT_FALSE(store.name(QString("nowhere")));
}

TEST_F(CollectionStoreTest, ChoicesFileIsReadStrictly)
{
    // The cases below that alter this text change one detail each, so a failure points to that
    // detail. North and halfAndHalf both differ from a new store's defaults, which is how a file
    // that was read is told from one that was refused.
    const QByteArray good =
        R"({"enabled":["north"],"mix":"halfAndHalf","states":{},"changedAt":"2023-03-08T20:26:40Z"})";
    struct Case {
        const char* what;
        QByteArray file;
        bool readable;
    };
    const Case cases[] = {
        {"good", good, true},
        {"offset date", QByteArray(good).replace("Z\"", "+01:00\""), true},
        {"unknown mix", QByteArray(good).replace("halfAndHalf", "HalfAndHalf"), false},
        {"fractional seconds", QByteArray(good).replace("40Z", "40.5Z"), false},
        {"no states", R"({"enabled":[],"mix":"mostlyMine"})", false},
        {"state without timesShown", R"({"enabled":[],"mix":"mostlyMine","states":{
            "11111111-0000-0000-0000-000000000001":{"rating":1,"hidden":false}}})",
         false},
        // Like the sayings' own reader, any whole count is taken as it stands.
        {"negative count", R"({"enabled":["north"],"mix":"halfAndHalf","states":{
            "11111111-0000-0000-0000-000000000001":{"rating":1,"hidden":false,"timesShown":-1}}})",
         true},
        {"date out of range", QByteArray(good).replace("2023-03-08", "9999-03-08"), false},
        {"not JSON", "{\"enabled\":", false},
        {"a list", "[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the last case left, including a file that was set aside.
        QDir(dir.filePath("data")).removeRecursively();
        writeFile("collections.json", c.file);
        // Capturing has to start before open(), because the file is read and the error logged
        // there.
        LogCapture log;
        auto store = open();
        EXPECT_EQ(criticalLines(log), c.readable ? 0 : 1);
        // A file is taken whole or not at all: one bad date is enough to lose the switch for north
        // as well, and the store starts from its defaults.
        EXPECT_EQ(store->enabled().contains("north"), c.readable);
        EXPECT_EQ(store->mix(), c.readable ? CollectionMix::halfAndHalf : CollectionMix::mostlyMine);
    }
}

// Keys "…0a" and "…0A" are the same UUID, so two entries compete for one state. For "a" the dates
// decide: 20:30:00 beats 20:26:40, so rating 2 stays. The "b" pair has no dates, so the upper-case
// entry with rating 4 wins.
TEST_F(CollectionStoreTest, StatesAreKeyedByParsedIdsWithRatingsClamped)
{
    writeFile("collections.json", R"({"enabled":["north","south"],"mix":"mostlyMine","states":{
        "11111111-0000-0000-0000-00000000000a":{"rating":2,"hidden":false,"timesShown":1,"changedAt":"2023-03-08T20:30:00Z"},
        "11111111-0000-0000-0000-00000000000A":{"rating":4,"hidden":false,"timesShown":2,"changedAt":"2023-03-08T20:26:40Z"},
        "11111111-0000-0000-0000-00000000000b":{"rating":2,"hidden":false,"timesShown":1},
        "11111111-0000-0000-0000-00000000000B":{"rating":4,"hidden":false,"timesShown":2},
        "11111111-0000-0000-0000-000000000001":{"rating":9,"hidden":false,"timesShown":0},
        "11111111-0000-0000-0000-000000000002":{"rating":-3,"hidden":false,"timesShown":0},
        "not-a-uuid":{"rating":1,"hidden":true,"timesShown":0},
        "{11111111-0000-0000-0000-000000000003}":{"rating":1,"hidden":true,"timesShown":0}
    }})");
    auto store = open();
    // Ratings from the file are clamped just as in setRating(): 9 becomes 5 and -3 becomes 0.
    EXPECT_EQ(store->saying(sayingID(1))->rating, 5);
    EXPECT_EQ(store->saying(sayingID(2))->rating, 0);
    // Both odd keys are marked hidden, so keeping either would raise the count. The form in braces
    // is one that QUuid itself would parse, so the reader has to be stricter than QUuid.
    EXPECT_EQ(store->hiddenCount(), 0); // keys that are no plain UUID are dropped

    // Written back: one state per saying, the later change winning, the upper-case key on a tie.
    store->markShown(sayingID(1), at(1));
    const QByteArray file = fileBytes("collections.json");
    EXPECT_FALSE(file.contains("not-a-uuid"));
    EXPECT_FALSE(file.contains("00a\""));
    EXPECT_FALSE(file.contains("00b\""));
    EXPECT_EQ(file.count("\"rating\" : 2"), 1) << file.toStdString(); // the lower-case "a", changed later
    EXPECT_EQ(file.count("\"rating\" : 4"), 1);                       // the upper-case "B", on a tie
}

TEST_F(CollectionStoreTest, UnreadableFilesAreSetAsideNotWrittenOver)
{
    // The name of a file set aside contains the current time in seconds, so the clock is held
    // still to make that name known.
    const clock::Override frozen(Date::fromSecondsSince1970(1700000000));
    writeFile("collections.json", "{\"enabled\": [\"north\"], \"mix\": \"sometimes\", \"states\": {}}");
    writeFile("added-collections.json", "[{\"name\": \"No version\", \"sayings\": []}]");
    LogCapture log;
    auto store = open();
    EXPECT_TRUE(store->enabled().isEmpty());
    EXPECT_TRUE(store->added().isEmpty());
    // One line for each of the two files, which are judged separately.
    EXPECT_EQ(criticalLines(log), 2) << log.text().toStdString();

    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/collections.json")));
    EXPECT_EQ(fileBytes("collections.unreadable.1700000000.json"),
              "{\"enabled\": [\"north\"], \"mix\": \"sometimes\", \"states\": {}}");
    EXPECT_EQ(fileBytes("added-collections.unreadable.1700000000.json"),
              "[{\"name\": \"No version\", \"sayings\": []}]");

    // Adding writes both files anew under their usual names, and the copies set aside stay where
    // they are.
    store->add(stoics(), at(1));
    EXPECT_EQ(open()->added().size(), 1);
    EXPECT_TRUE(open()->enabled().contains(stoics().id()));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("data/collections.unreadable.1700000000.json")));
}

TEST_F(CollectionStoreTest, FailedWritesAreLoggedAsErrors)
{
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    // The path runs through a plain file, so the folder can't be made and each write fails.
    CollectionStore store(shipped(), dir.filePath("blocker/collections.json"));
    int changes = 0;
    store.onChange = [&] { ++changes; };
    LogCapture log;
    store.setEnabled(true, "north", at(1));
    store.add(stoics(), at(2));
    // Switching north on writes the choices once; adding writes the added collections and then the
    // choices, since the new collection is switched on too. That makes three failed writes for two
    // changes.
    EXPECT_EQ(criticalLines(log), 3) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("Saving the collection choices failed"));
    EXPECT_TRUE(log.text().contains("Saving the added collections failed"));
    EXPECT_EQ(changes, 2); // the change itself stands in memory
    EXPECT_TRUE(store.enabled().contains("north"));
}

TEST(DataFolderTest, DefaultFilesLiveInTheQuilletDataFolder)
{
    // The variable belongs to the whole process, so its old value is put back for later tests. A
    // null value means it wasn't set, and then it is removed rather than left empty. EXPECT_EQ
    // doesn't leave the test on failure, so the restoring still runs.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/quillet-test-data");
    EXPECT_EQ(defaultDataFolder(), "/tmp/quillet-test-data/Quillet");
    EXPECT_EQ(CollectionStore::defaultFileURL(), "/tmp/quillet-test-data/Quillet/collections.json");
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}
