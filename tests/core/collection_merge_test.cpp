/*
 * Checks how a CollectionStore takes in choices and added collections from another device. Choices
 * arrive as JSON bytes through apply, which settles the enabled list and mix as one unit and the
 * state of each saying by itself, by time of change. Added collections arrive through applyRemote,
 * apart from the choices. The central demand is that two devices which exchange their data end up
 * alike, whichever merges first, even when their changes carry the same time. Results are read
 * from the store, from the choices it would send on and from a second store opened on the same
 * files.
 */
#include "core/collection_store.h"
#include "core/json.h"

#include "support/collection_fixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

using namespace quillet;
using namespace quillet::testing;

namespace {

using State = CollectionStore::State;

// Builds on the shared fixture, which supplies the files and the stores opened on them. One
// counter serves both callbacks, because the tests ask only whether a merge called either of them.
class CollectionMergeTest : public CollectionFixture {
protected:
    // A store whose callbacks count, so that a test can check that merges call none.
    std::unique_ptr<CollectionStore> counted()
    {
        // The callbacks capture this fixture, so a store from here must not outlive it.
        auto store = open();
        store->onChange = [this] { ++callbacks; };
        store->onAddedChange = [this](const CollectionStore::AddedChange&) { ++callbacks; };
        return store;
    }
    // Set back to zero after a test's own set-up, so that what is left counts the merge alone.
    int callbacks = 0;
};

// Builds the JSON of one saying's state as another device would send it. A missing time leaves its
// key out instead of writing null, which is how an untimed state looks.
QJsonObject stateJson(int rating, bool hidden, qint64 timesShown, std::optional<double> changedAt,
                      std::optional<double> lastShownAt = std::nullopt)
{
    QJsonObject object{{"rating", rating}, {"hidden", hidden}, {"timesShown", double(timesShown)}};
    if (changedAt)
        object.insert("changedAt", json::fromDate(at(*changedAt), json::DateCoding::iso8601));
    if (lastShownAt)
        object.insert("lastShownAt", json::fromDate(at(*lastShownAt), json::DateCoding::iso8601));
    return object;
}

// Builds a whole set of choices from another device. "states" is written even when it is empty,
// since choices without that key are refused. Without a change time the choices count as untimed
// and lose to timed ones.
QByteArray payload(const QStringList& enabled, const QString& mix, std::optional<double> changedAt,
                   const QJsonObject& states = {})
{
    QJsonObject object{{"enabled", QJsonArray::fromStringList(enabled)}, {"mix", mix}, {"states", states}};
    if (changedAt)
        object.insert("changedAt", json::fromDate(at(*changedAt), json::DateCoding::iso8601));
    return json::write(object, json::Layout::pretty);
}

// Gives the spelling used for the keys of "states". Lookups in a JSON object are case-sensitive,
// so a lower-case id would not find the state in what the store sends on.
QString key(int n)
{
    return sayingID(n).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

TEST(CollectionStateTest, MergeTakesTheLaterChangeAndTheMostShowing)
{
    struct Case {
        const char* what;
        State mine;
        State theirs;
        State merged;
    };
    const auto d = [](double offset) { return std::optional<Date>(at(offset)); };
    // The values are rating, hidden, last shown, times shown and last changed. In the first case
    // their change at 20 beats mine at 10, so rating 4 and hidden come from them. The showing
    // fields are settled apart from that: 5 is later than 1, and 7 is more than 3. In the fourth
    // case my 2 stays although 4 is greater, because a timed change beats an untimed one.
    const Case cases[] = {
        {"theirs later", {2, false, d(5), 3, d(10)}, {4, true, d(1), 7, d(20)}, {4, true, d(5), 7, d(20)}},
        {"mine later", {2, false, d(5), 3, d(30)}, {4, true, d(9), 1, d(20)}, {2, false, d(9), 3, d(30)}},
        {"a tie takes the greater rating", {2, false, {}, 3, d(10)}, {4, true, {}, 3, d(10)}, {4, true, {}, 3, d(10)}},
        {"no time on their side", {2, false, {}, 0, d(1)}, {4, true, d(3), 0, {}}, {2, false, d(3), 0, d(1)}},
        {"no time on my side", {2, false, d(3), 0, {}}, {4, true, {}, 0, d(1)}, {4, true, d(3), 0, d(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.mine.merged(c.theirs), c.merged);
    }
}

TEST(CollectionStateTest, StatesChangedInTheSameSecondMergeAlikeOnBothSides)
{
    const auto d = [](double offset) { return std::optional<Date>(at(offset)); };
    // The change times within a pair are equal or both missing, so time cannot decide and the
    // values themselves must.
    const std::pair<State, State> cases[] = {
        {{2, false, d(5), 3, d(10)}, {4, false, {}, 1, d(10)}},
        {{3, true, {}, 0, d(10)}, {3, false, d(8), 2, d(10)}},
        {{5, false, {}, 0, d(10)}, {1, true, {}, 0, d(10)}},
        {{0, true, {}, 0, {}}, {2, false, {}, 4, {}}},
    };
    for (const auto& [a, b] : cases) {
        SCOPED_TRACE(QStringLiteral("%1 against %2").arg(a.rating).arg(b.rating).toStdString());
        const State ab = a.merged(b);
        // Each device calls merged on its own state, so swapping the sides must not change the
        // result.
        EXPECT_EQ(ab, b.merged(a));
        // Rating and hidden have to come from the same side. For 5 shown against 1 hidden, a
        // result of 5 hidden would be a state that nobody chose.
        EXPECT_TRUE((ab.rating == a.rating && ab.hidden == a.hidden) || (ab.rating == b.rating && ab.hidden == b.hidden));
        // Merging an input in again must change nothing, or repeated exchanges would never come to
        // rest.
        EXPECT_EQ(ab.merged(a), ab);
        EXPECT_EQ(b.merged(ab), ab);
    }
}

TEST_F(CollectionMergeTest, ChoicesMadeInTheSameSecondSettleAlikeOnBothSides)
{
    struct Choice {
        QStringList enabled;
        CollectionMix mix;
    };
    // Both sides are stamped with the same time. The pairs differ in the enabled list, in the mix
    // or in both, and one has an empty list.
    const std::pair<Choice, Choice> cases[] = {
        {{{"north"}, CollectionMix::halfAndHalf}, {{"south"}, CollectionMix::halfAndHalf}},
        {{{"north"}, CollectionMix::halfAndHalf}, {{"north"}, CollectionMix::mostlyCollections}},
        {{{"north", "south"}, CollectionMix::mostlyMine}, {{"north"}, CollectionMix::mostlyCollections}},
        {{{}, CollectionMix::mostlyCollections}, {{"south"}, CollectionMix::mostlyMine}},
    };
    const double when = 100;
    // This device made `mine`, the other device `theirs`; what this device keeps afterwards.
    const auto settle = [&](const Choice& mine, const Choice& theirs) {
        // Both devices use the same path in turn, so the choices of the one before have to go
        // first.
        QFile::remove(path());
        auto store = counted();
        // Starts from a different mix, so that the setMix at `when` below is a real change even if
        // the wanted mix is the store's initial one.
        store->setMix(mine.mix == CollectionMix::mostlyMine ? CollectionMix::halfAndHalf : CollectionMix::mostlyMine,
                      at(when - 50));
        for (const QString& id : mine.enabled)
            store->setEnabled(true, id, at(when - 40));
        // Made last, so the choices as a whole carry the time 100, the same as the payload.
        store->setMix(mine.mix, at(when));
        store->apply(payload(theirs.enabled, mixRawValue(theirs.mix), when));
        QStringList enabled(store->enabled().cbegin(), store->enabled().cend());
        // A QSet has no fixed order, while the lists in the cases are written in sorted order.
        enabled.sort();
        return std::pair(enabled, store->mix());
    };
    for (const auto& [a, b] : cases) {
        SCOPED_TRACE((a.enabled + QStringList{mixRawValue(a.mix), "against"} + b.enabled + QStringList{mixRawValue(b.mix)})
                         .join(' ')
                         .toStdString());
        const auto onA = settle(a, b);
        const auto onB = settle(b, a);
        EXPECT_EQ(onA, onB);
        // Agreement alone is not enough, since the enabled list and mix must also come from one
        // device. Of {north, south} with mostlyMine and {north} with mostlyCollections, neither
        // {north, south} with mostlyCollections nor {north} with mostlyMine may come out.
        EXPECT_TRUE(onA == std::pair(a.enabled, a.mix) || onA == std::pair(b.enabled, b.mix));
    }
}

TEST_F(CollectionMergeTest, LaterChoicesWinAndEarlierOrUntimedOnesDoNot)
{
    struct Case {
        const char* what;
        std::optional<double> localTime; // none: the store never changed its choices
        std::optional<double> remoteTime;
        bool remoteWins;
    };
    // In the last case the remote time lies far before the tests' reference moment and still wins,
    // because having a time at all beats having none.
    const Case cases[] = {
        {"later", 100, 101, true},
        // A tie goes to the greater choices: here {north} over {added-elsewhere, south}, and
        // {added-elsewhere, south} over the untouched store's empty list.
        {"equal", 100, 100, false},
        {"earlier", 100, 99, false},
        {"untimed against timed", 100, std::nullopt, false},
        {"untimed against untimed", std::nullopt, std::nullopt, true},
        {"timed against untimed", std::nullopt, -100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path());
        auto store = counted();
        if (c.localTime) {
            // Two changes ten seconds apart; the later one gives the choices their time.
            store->setEnabled(true, "north", at(*c.localTime - 10));
            store->setMix(CollectionMix::halfAndHalf, at(*c.localTime));
        }
        // Taken before the merge, so that a losing payload can be shown to leave both values as
        // they were.
        const QSet<QString> localEnabled = store->enabled();
        const CollectionMix localMix = store->mix();
        callbacks = 0;

        // Also the id of a collection this device does not have yet. The result says whether
        // what stays here differs from what came.
        EXPECT_EQ(!c.remoteWins,
                  store->apply(payload({"south", "added-elsewhere"}, "mostlyCollections", c.remoteTime)));
        if (c.remoteWins) {
            EXPECT_EQ(store->enabled(), (QSet<QString>{"south", "added-elsewhere"}));
            EXPECT_EQ(store->mix(), CollectionMix::mostlyCollections);
        } else {
            EXPECT_EQ(store->enabled(), localEnabled);
            EXPECT_EQ(store->mix(), localMix);
        }
        EXPECT_EQ(open()->enabled(), store->enabled()); // written
        EXPECT_EQ(callbacks, 0);
    }
}

TEST_F(CollectionMergeTest, StatesMergeOneByOne)
{
    auto store = counted();
    store->setEnabled(true, "north", at(0));
    store->setEnabled(true, "south", at(0));
    // The state here is changed at 10, shown once and last shown at 50. Theirs is changed at 20,
    // shown nine times and last shown at 40, so the merged state needs parts from both sides.
    store->setRating(2, sayingID(1), at(10)); // both sides, theirs later
    store->markShown(sayingID(1), at(50));
    store->setRating(3, sayingID(2), at(10)); // both sides, same time: mine stays
    store->setRating(5, sayingID(3), at(10)); // only here
    callbacks = 0;

    const QJsonObject remoteStates{
        {key(1), stateJson(4, true, 9, 20, 40)},
        {key(2), stateJson(1, true, 0, 10)},
        {key(4), stateJson(5, false, 2, 5, 60)}, // only there
    };
    // The enabled list and mix have nothing to settle here. The result is true because what stays
    // still differs from what came, for instance by saying 3, which they do not have.
    EXPECT_TRUE(store->apply(payload({"north", "south"}, "mostlyMine", 0, remoteStates)));
    EXPECT_EQ(callbacks, 0);
    // Only saying 1 counts. Saying 2 came in hidden as well, but its state lost the tie to the
    // greater rating.
    EXPECT_EQ(store->hiddenCount(), 1);

    // Rating, hidden and the change time 20 come from them, and so do the nine showings; the last
    // showing at 50 comes from here.
    const State one = State{4, true, at(50), 9, at(20)};
    EXPECT_FALSE(store->saying(sayingID(1))); // hidden by the later change
    EXPECT_EQ(store->saying(sayingID(2))->rating, 3);
    EXPECT_EQ(store->saying(sayingID(3))->rating, 5);
    const Saying four = *store->saying(sayingID(4));
    EXPECT_EQ(four.rating, 5);
    EXPECT_EQ(four.lastShownAt, at(60));
    EXPECT_EQ(four.timesShown, 2);

    // The merged state of saying 1, seen through what is sent on.
    const auto sent = json::parse(*store->choicesData());
    ASSERT_TRUE(sent);
    // A hidden saying cannot be read through saying(), so its state is looked up in the outgoing
    // choices.
    const QJsonObject sentOne = sent->toObject()["states"].toObject()[key(1)].toObject();
    EXPECT_EQ(sentOne, stateJson(one.rating, one.hidden, one.timesShown, 20, 50));
}

TEST_F(CollectionMergeTest, AChangeMadeAfterChoicesFromAClockADayAheadWinsOnBothSides)
{
    // A day ahead of the clock used for the changes below. A change stamped plainly with 100 would
    // lose to 86400 in the next merge and be undone, so the store has to make it count as later
    // than what it took in.
    const Date tomorrow = at(86400);
    struct Case {
        const char* what;
        std::function<void(CollectionStore&, Date)> change;
        std::function<bool(const CollectionStore&)> holds;
    };
    // Each case pairs a change with a check that it held. "rated" and "nudged" both lower the
    // rating of 4, so a mere tie, which goes to the greater rating, would not pass.
    const Case cases[] = {
        {"mix", [](CollectionStore& s, Date now) { s.setMix(CollectionMix::halfAndHalf, now); },
         [](const CollectionStore& s) { return s.mix() == CollectionMix::halfAndHalf; }},
        {"switched off", [](CollectionStore& s, Date now) { s.setEnabled(false, "north", now); },
         [](const CollectionStore& s) { return !s.enabled().contains("north"); }},
        {"added", [](CollectionStore& s, Date now) { s.add(stoics(), now); },
         [](const CollectionStore& s) { return s.enabled().contains(stoics().id()); }},
        {"rated", [](CollectionStore& s, Date now) { s.setRating(1, sayingID(1), now); },
         [](const CollectionStore& s) { return s.saying(sayingID(1))->rating == 1; }},
        {"nudged", [](CollectionStore& s, Date now) { s.nudgeRating(sayingID(1), -1, now); },
         [](const CollectionStore& s) { return s.saying(sayingID(1))->rating == 3; }},
        {"hidden", [](CollectionStore& s, Date now) { s.hide(sayingID(2), now); },
         [](const CollectionStore& s) { return !s.saying(sayingID(2)); }},
        {"brought back", [](CollectionStore& s, Date now) { s.restoreHidden(now); },
         [](const CollectionStore& s) { return s.saying(sayingID(3)).has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Choices made on a computer whose clock runs a day ahead, taken in here.
        CollectionStore ahead(shipped(), std::nullopt);
        ahead.setEnabled(true, "north", tomorrow);
        ahead.setMix(CollectionMix::mostlyCollections, tomorrow);
        ahead.setRating(4, sayingID(1), tomorrow);
        ahead.setRating(4, sayingID(2), tomorrow);
        ahead.hide(sayingID(3), tomorrow);
        CollectionStore here(shipped(), std::nullopt);
        // This device first takes over the choices from the future, so the change below is made on
        // top of them.
        here.apply(*ahead.choicesData());

        // Changed here afterwards, by this computer's clock, and exchanged both ways.
        c.change(here, at(100));
        // The change travels to the other device first, and that device's answer then comes back.
        // It has to win there and must not be undone here.
        ahead.apply(*here.choicesData());
        here.apply(*ahead.choicesData());
        EXPECT_TRUE(c.holds(ahead));
        EXPECT_TRUE(c.holds(here));
    }
}

TEST_F(CollectionMergeTest, EqualChoicesReportNoDifferenceAndChangeNothing)
{
    auto store = counted();
    store->setEnabled(true, "north", at(1));
    store->setRating(4, sayingID(1), at(2));
    store->markShown(sayingID(2), at(3.25));
    const QByteArray mine = *store->choicesData();

    int notices = 0;
    // The five signals feed one counter, since a merge that changes nothing must send none of
    // them.
    for (auto signal : {&CollectionStore::enabledChanged, &CollectionStore::mixChanged, &CollectionStore::statesChanged,
                        &CollectionStore::libraryChanged, &CollectionStore::addedChanged})
        QObject::connect(store.get(), signal, [&] { ++notices; });
    // With the file gone, finding it again after the merge proves that apply wrote it even though
    // nothing had changed.
    QFile::remove(path());
    callbacks = 0;

    // What stays equals what came, so there is nothing to send back and the result is false.
    EXPECT_FALSE(store->apply(mine));
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(*store->choicesData(), mine);
    EXPECT_EQ(fileBytes("collections.json"), mine); // written all the same

    // Older choices that differ from these: the merge differs from what came, so true.
    EXPECT_TRUE(store->apply(payload({}, "mostlyMine", 0)));
    EXPECT_EQ(*store->choicesData(), mine);
}

// Whether collections.json holds the choices after a merge: one that leaves them as they were, and
// whose write fails, keeps a saved file saved and an unsaved one unsaved.
TEST_F(CollectionMergeTest, AMergeTellsWhetherTheFileHoldsTheChoices)
{
    // `savedBefore` and `writable` set up the file, `mergeChanges` picks the payload, and `saved`
    // is the expected answer after the merge. In the third case the file still holds the old
    // choices, so it no longer counts as saved.
    struct Case {
        const char* what;
        bool savedBefore;
        bool mergeChanges;
        bool writable;
        bool saved;
    };
    const Case cases[] = {
        {"saved, nothing changes", true, false, false, true},
        {"unsaved, nothing changes", false, false, false, false},
        {"saved, the merge changes them", true, true, false, false},
        {"unsaved, the merge is written", false, false, true, true},
    };
    const QString data = dir.filePath("data");
    const QString away = dir.filePath("data-away");
    // A file where the folder should be: nothing can be written into it.
    const auto block = [&] { return QDir().rename(data, away) && QFile(data).open(QIODevice::WriteOnly); };
    // The file has to go first, because the folder takes its old name back.
    const auto unblock = [&] { return QFile::remove(data) && QDir().rename(away, data); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path());
        auto store = open();
        // Made while the folder can still be written, so the choices start out saved.
        store->setEnabled(true, "north", at(1));
        ASSERT_TRUE(block());
        // This change comes after the folder is blocked, so it stays in memory and the choices
        // become unsaved.
        if (!c.savedBefore)
            store->setRating(4, sayingID(1), at(2));
        ASSERT_EQ(store->choicesIsSaved(), c.savedBefore);
        if (c.writable) {
            ASSERT_TRUE(unblock());
        }
        // Time 500 beats the local change at 1, so that payload replaces the choices. The other
        // branch hands the store its own choices, and the merge leaves them as they are.
        store->apply(c.mergeChanges ? payload({"south"}, "mostlyMine", 500) : *store->choicesData());
        EXPECT_EQ(store->choicesIsSaved(), c.saved);
        // Puts the folder back for the next round; the writable case has already done so before
        // the merge.
        if (!c.writable) {
            ASSERT_TRUE(unblock());
        }
    }
}

TEST_F(CollectionMergeTest, PayloadsAreCheckedBeforeTheyAreMerged)
{
    auto store = counted();
    store->setEnabled(true, "north", at(1));
    const QByteArray before = *store->choicesData();
    callbacks = 0;

    // Refused in turn are text that is not JSON, a mix in the wrong case, a time with a fraction
    // of a second, a year out of range, a time given as a number, missing states, a negative count
    // and a "hidden" that is no boolean. One bad part rejects the payload as a whole.
    const QByteArray refused[] = {
        "not json",
        payload({"south"}, "MostlyMine", 100),
        R"({"enabled":["south"],"mix":"mostlyMine","states":{},"changedAt":"2023-03-08T20:30:00.5Z"})",
        R"({"enabled":["south"],"mix":"mostlyMine","states":{},"changedAt":"+999999-01-01T00:00:00Z"})",
        R"({"enabled":["south"],"mix":"mostlyMine","states":{},"changedAt":736233000})",
        R"({"enabled":["south"],"mix":"mostlyMine"})",
        payload({"south"}, "mostlyMine", 100, {{key(1), stateJson(1, false, -5, 1)}}),
        payload({"south"}, "mostlyMine", 100,
                {{key(1), QJsonObject{{"rating", 1}, {"hidden", "no"}, {"timesShown", 0}}}}),
    };
    for (const QByteArray& data : refused) {
        SCOPED_TRACE(data.toStdString());
        // apply also returns false when nothing differs, so the comparison below is what shows
        // that the data was not taken in.
        EXPECT_FALSE(store->apply(data));
        EXPECT_EQ(*store->choicesData(), before);
    }

    // Ratings from elsewhere are clamped; keys that are no UUID are dropped.
    store->apply(payload({"north"}, "mostlyMine", 100,
                         {{key(1), stateJson(12, false, 0, 5)},
                          {key(2), stateJson(-4, false, 0, 5)},
                          {"../../etc", stateJson(1, true, 0, 5)}}));
    // The 12 is brought down to 5, and the -4 below is brought up to 0.
    EXPECT_EQ(store->saying(sayingID(1))->rating, 5);
    EXPECT_EQ(store->saying(sayingID(2))->rating, 0);
    // The entry with the bad key was marked hidden, so a count of zero shows that it was dropped.
    EXPECT_EQ(store->hiddenCount(), 0);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(CollectionMergeTest, AddedCollectionsFromElsewhereJoinWithoutBeingSwitchedOn)
{
    auto store = counted();
    store->add(stoics(), at(1));
    const QByteArray before = *store->choicesData();
    callbacks = 0;

    const SharedCollection cynics = sharedCollection("Cynics", "Bob", {"Live simply", "  "});
    // applyRemote has two forms: bytes bring a collection in, and a string names one to remove.
    store->applyRemote(cynics.data());
    // Two shipped collections, the one added here and the new one, which goes last. The check
    // guards the index 3 used below.
    ASSERT_EQ(store->library().size(), 4);
    EXPECT_EQ(store->library()[3].id, cynics.id());
    EXPECT_EQ(store->library()[3].sayings.size(), 1); // read like any shared file: blank lines dropped
    EXPECT_FALSE(store->enabled().contains(cynics.id()));
    EXPECT_EQ(*store->choicesData(), before); // no new change time
    EXPECT_EQ(open()->added().size(), 2);     // the added file is written

    // A newer copy of a known one replaces it and goes last.
    store->applyRemote(sharedCollection("stoics", "ANN", {"Be brave", "Rest"}).data());
    ASSERT_EQ(store->added().size(), 2);
    // Two sayings in last place show that the newer copy is there, while the total of two shows
    // that it took the old one's place instead of joining it.
    EXPECT_EQ(store->added()[1].sayings.size(), 2);
    EXPECT_TRUE(store->enabled().contains(stoics().id()));

    // What the shared-collection reader refuses is ignored.
    store->applyRemote(QByteArray("{\"quillet\":1,\"name\":\"  \",\"sayings\":[{\"text\":\"x\"}]}"));
    store->applyRemote(sharedCollection("Empty", "Bob", {}).data());
    store->applyRemote(QByteArray("[]"));
    EXPECT_EQ(store->added().size(), 2);

    // A removal from elsewhere drops it, keeps it switched on and keeps its states.
    store->hide(store->library()[3].sayings[0].id, at(2));
    callbacks = 0;
    const QByteArray choices = *store->choicesData();
    store->applyRemote(stoics().id());
    // An unknown id removes nothing. The explicit QString picks the form that removes, not the one
    // that reads bytes.
    store->applyRemote(QString("added-unknown"));
    EXPECT_EQ(store->added().size(), 1);
    EXPECT_EQ(store->library().size(), 3);
    // The id stays enabled and the hidden state stays, so if the collection comes back, it finds
    // its choices as they were.
    EXPECT_EQ(*store->choicesData(), choices);
    EXPECT_EQ(open()->added().size(), 1);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(CollectionMergeTest, AddedDataIsTheSharedFileOfThatCollection)
{
    auto store = open();
    store->add(stoics(), at(1));
    const std::optional<QByteArray> data = store->addedData(stoics().id());
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, stoics().data());
    // A shipped collection was not added by anyone, so there is no shared file to hand out for it.
    EXPECT_FALSE(store->addedData("north"));

    // The other device ends with the same collection and the same saying ids.
    CollectionStore other(shipped(), std::nullopt);
    other.applyRemote(*data);
    ASSERT_EQ(other.library().size(), 3);
    // The second store saw nothing but the bytes, so the saying ids must follow from the file
    // itself. States are keyed by these ids, and ids that differed between devices would keep
    // ratings from meeting in a merge.
    EXPECT_EQ(other.library()[2].sayings[0].id, store->library()[2].sayings[0].id);
}
