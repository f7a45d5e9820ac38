/*
 * Checks what a SayingModel stores in user defaults, restores when built, announces to observers
 * and exchanges with other devices as shared times. Restarts are played by destroying a model and
 * building another over the same defaults. Many tests note defaults.writes().size() as a mark
 * before a step and then look only at the keys written after it, which also lets them prove that
 * nothing was written. Changes are observed in two ways: Qt signals for single values, and the
 * onScheduleChange and onTimesChange callbacks for schedule edits and received times.
 */
#include "core/json.h"
#include "core/saying_model.h"
#include "core/shared_times.h"
#include "core/uuid_text.h"

#include "support/model_fixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

using namespace quillet;
using namespace quillet::testing;

namespace {

class SayingModelStateTest : public ModelFixture {
protected:
    // Builds the JSON another device would send. Nothing is validated here, so the refusal cases
    // can ask for hour 24 or weekday 0, and weekdays is a list so that order and repeats can be
    // varied although a Schedule holds a set.
    QByteArray timesPayload(Schedule::Frequency frequency, int hour, int minute, const QList<int>& weekdays,
                            Date changedAt)
    {
        SharedTimes times;
        times.frequency = frequency;
        times.hour = hour;
        times.minute = minute;
        times.weekdays = weekdays;
        times.changedAt = changedAt;
        return json::write(times.toJson(), json::Layout::compact);
    }
};

} // namespace

TEST_F(SayingModelStateTest, FirstConstructionIsTheFirstLaunchAndOnlyThatOne)
{
    // The quarter second is exact in binary, so the equality checks below also prove that
    // fractions of a second are not lost on the way through the defaults.
    const Date first = Date(700000000.25);
    auto model = make(first);
    EXPECT_TRUE(model->isFirstLaunch());
    EXPECT_EQ(model->schedule(), Schedule());
    EXPECT_EQ(model->schedule().weekdays, (QSet<int>{2, 3, 4, 5, 6}));
    EXPECT_FALSE(model->currentID());
    EXPECT_FALSE(model->current());
    EXPECT_FALSE(model->hasUnread());
    EXPECT_TRUE(model->planned().isEmpty());
    EXPECT_FALSE(model->timesChangedAt());
    EXPECT_EQ(model->lastDeliveryAt(), first);
    EXPECT_EQ(defaults.number("lastDeliveryAt"), first.secondsSince1970());
    EXPECT_EQ(defaults.number("firstOpenedAt"), first.secondsSince1970());
    // Nothing else is written: the schedule is not stored until it changes.
    EXPECT_EQ(defaults.writes(), (QStringList{"lastDeliveryAt", "firstOpenedAt"}));

    // The first model is gone before the second one is built, so the second can only know what the
    // defaults hold.
    model.reset();
    auto again = make(first.adding(86400));
    EXPECT_FALSE(again->isFirstLaunch());
    // The stored moment is kept, not replaced by the construction time a day later; that is what
    // separates a restart from a first launch.
    EXPECT_EQ(again->lastDeliveryAt(), first);
    EXPECT_EQ(defaults.number("firstOpenedAt"), first.secondsSince1970());
}

TEST_F(SayingModelStateTest, ARestartRestoresEveryPieceOfState)
{
    const Date now = berlin(2024, 1, 15, 7);
    QUuid currentID;
    QList<PlannedArrival> planned;
    {
        auto model = make(now);
        addOwn(*model, "Know thyself");
        addOwn(*model, "Carpe diem");
        model->updateSchedule(now, [](Schedule& s) {
            s.arrival = Schedule::Arrival::setTimes;
            s.frequency = Schedule::Frequency::twiceADay;
            s.hour = 7;
            s.minute = 15;
            s.weekdays = {1, 7};
            s.waitUntilAtMac = false;
            s.delivery = Schedule::Delivery::quiet;
        });
        model->planArrivals(2, now, calendar);
        // Changes the defaults behind the running model, which holds its own value. The model is
        // therefore destroyed and rebuilt before the new last delivery counts.
        storeLastDelivery(berlin(2024, 1, 14, 23, 0, 0.5)); // as a delivery at that moment would
        model.reset();
        auto reopened = make(now);
        ASSERT_EQ(reopened->lastDeliveryAt(), berlin(2024, 1, 14, 23, 0, 0.5));
        // 20 January 2024 is a Saturday, which is in {1, 7}, and 7:20 is just past the 7:15 slot.
        // The last delivery on Sunday evening, 14 January, lies before that slot, so one is due.
        ASSERT_TRUE(reopened->deliverIfDue(berlin(2024, 1, 20, 7, 20), true, false, calendar));
        // Copied out before the scope ends, because the model that holds these values is destroyed
        // there.
        currentID = *reopened->currentID();
        planned = reopened->planned();
    }
    ASSERT_FALSE(planned.isEmpty());

    // Built with a much later date, so a value wrongly taken from the construction time would
    // differ from the expected ones.
    auto model = make(berlin(2024, 2, 1));
    EXPECT_FALSE(model->isFirstLaunch());
    EXPECT_EQ(model->schedule(), Schedule(Schedule::Arrival::setTimes, Schedule::Frequency::twiceADay, 7, 15, {1, 7},
                                          false, Schedule::Delivery::quiet));
    EXPECT_EQ(model->currentID(), currentID);
    EXPECT_EQ(model->current()->id, currentID);
    EXPECT_TRUE(model->hasUnread());
    EXPECT_EQ(model->lastDeliveryAt(), berlin(2024, 1, 20, 7, 20));
    // The moment of the schedule edit, not of the later delivery: delivering does not touch the
    // stamp of the shared times.
    EXPECT_EQ(model->timesChangedAt(), now);
    EXPECT_EQ(model->planned(), planned);

    // The stored forms other programs and versions rely on.
    EXPECT_EQ(defaults.string("currentID"), uuidText(currentID));
    EXPECT_EQ(defaults.number("lastDeliveryAt"), berlin(2024, 1, 20, 7, 20).secondsSince1970());
    EXPECT_EQ(defaults.number("timesChangedAt"), now.secondsSince1970());
    EXPECT_EQ(defaults.boolean("hasUnread"), true);
    // Compared byte for byte, so the order of the keys and the ascending weekdays are part of the
    // stored form, even though the schedule keeps its weekdays in an unordered set.
    EXPECT_EQ(defaults.data("schedule"),
              QByteArray(R"({"arrival":"setTimes","delivery":"quiet","frequency":"twiceADay","hour":7,)"
                         R"("minute":15,"waitUntilAtMac":false,"weekdays":[1,7]})"));
}

TEST_F(SayingModelStateTest, DamagedDefaultsFallBackWithoutStoppingTheModel)
{
    const Date now = Date(700000000);
    defaults.setData("schedule", "{\"arrival\":\"sometimes\"}");
    // 1e300 is valid JSON and a finite number but no usable date, so the plan reads as empty.
    defaults.setData("planned", R"([{"date":1e300,"sayingID":"11111111-0000-0000-0000-000000000001"}])");
    // QUuid::fromString accepts braces, but the model takes this form as no id at all.
    defaults.setString("currentID", "{11111111-0000-0000-0000-000000000001}");
    // Text under a key that should hold a boolean reads as false, not as a truthy value.
    defaults.setString("hasUnread", "yes");
    defaults.setString("lastDeliveryAt", "yesterday");
    defaults.setDouble("timesChangedAt", INFINITY);
    defaults.setString("firstOpenedAt", "long ago");
    // Taken once the damaged values are in place, so only writes made by the model's construction
    // are compared below.
    const qsizetype mark = defaults.writes().size();

    auto model = make(now);
    EXPECT_EQ(model->schedule(), Schedule());
    EXPECT_TRUE(model->planned().isEmpty());
    EXPECT_FALSE(model->currentID());
    EXPECT_FALSE(model->hasUnread());
    EXPECT_FALSE(model->timesChangedAt());
    // A last delivery that is no number counts as a first launch and is replaced.
    EXPECT_TRUE(model->isFirstLaunch());
    EXPECT_EQ(defaults.number("lastDeliveryAt"), now.secondsSince1970());
    // Any value under firstOpenedAt stays; the damaged schedule and plan wait for the next change.
    EXPECT_EQ(defaults.writes().mid(mark), QStringList{"lastDeliveryAt"});
    EXPECT_EQ(defaults.data("schedule"), QByteArray("{\"arrival\":\"sometimes\"}"));
}

TEST_F(SayingModelStateTest, ANonFiniteLastDeliveryCountsAsAFirstLaunch)
{
    // 1e300 is finite, so a check for NaN and infinity alone would let it through; the range
    // matters as well.
    for (const double stored : {double(NAN), double(INFINITY), 1e300}) {
        // New defaults for each round, so nothing written by the previous model can influence the
        // next.
        MemoryUserDefaults fresh;
        fresh.setDouble("lastDeliveryAt", stored);
        SayingModel model(std::make_unique<SayingStore>(sayingsPath()), nullptr, fresh, Date(1000), firstAwake());
        EXPECT_TRUE(model.isFirstLaunch()) << stored;
        EXPECT_EQ(model.lastDeliveryAt(), Date(1000)) << stored;
    }
}

TEST_F(SayingModelStateTest, CurrentLooksInOwnThenActiveCollectionSayings)
{
    const Date now = Date(700000000);
    auto model = make(now);
    model->setCollection("north", true, now);
    // The picker took the collection's first saying, the only one there was.
    ASSERT_EQ(model->currentID(), sayingID(1));
    EXPECT_EQ(model->current()->text, "Snow");
    // choiceCount counts the sayings that could be shown: three while "north" is on, none once it
    // is off.
    EXPECT_EQ(model->choiceCount(), 3);

    // Switched off: the id stays, the saying reads as none until a new one is chosen.
    model->collections().setEnabled(false, "north", now);
    // Switching the collection off directly, instead of through model->setCollection, skips the
    // choice of a replacement. The id therefore outlives the saying it names, and current() has to
    // cope with that.
    EXPECT_EQ(model->currentID(), sayingID(1));
    EXPECT_FALSE(model->current());
    EXPECT_EQ(model->choiceCount(), 0);

    const QUuid own = addOwn(*model, "Mine");
    EXPECT_EQ(model->saying(own)->text, "Mine");
    // A new own saying does not fill the gap by itself; the current id still names the "north"
    // saying.
    EXPECT_FALSE(model->current());
    model->store().setResting(true, own, now);
    // The saying is still in the store, but resting sayings are not counted as choices.
    EXPECT_EQ(model->choiceCount(), 0);
}

TEST_F(SayingModelStateTest, CurrentIdNamingAVanishedSayingReadsAsNoneUntilEnsured)
{
    // Set before make(), since the id is read at construction. It is well formed, so it is kept
    // without checking that a saying with it exists.
    defaults.setString("currentID", "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    auto model = make(Date(1000));
    EXPECT_EQ(model->currentID(), QUuid::fromString(QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee")));
    const QUuid own = addOwn(*model, "Still here");
    EXPECT_FALSE(model->current());
    // Judges by whether the id finds a saying, not by whether an id is set, so the stale one is
    // replaced and the new one stored.
    model->ensureCurrent(Date(2000));
    EXPECT_EQ(model->currentID(), own);
    EXPECT_EQ(defaults.string("currentID"), uuidText(own));
}

TEST_F(SayingModelStateTest, ObservedValuesNotifyOnlyWhenTheyChange)
{
    const Date now = Date(700000000);
    auto model = make(now);
    const QUuid only = addOwn(*model, "Only one");

    // The spies are attached before anything is current, so the first ensureCurrent has to show up
    // as exactly one change.
    QSignalSpy currentID(model.get(), &SayingModel::currentIDChanged);
    QSignalSpy unread(model.get(), &SayingModel::hasUnreadChanged);
    QSignalSpy schedule(model.get(), &SayingModel::scheduleChanged);
    QSignalSpy delivered(model.get(), &SayingModel::lastDeliveryAtChanged);
    QSignalSpy planned(model.get(), &SayingModel::plannedChanged);
    QSignalSpy times(model.get(), &SayingModel::timesChangedAtChanged);

    model->ensureCurrent(now);
    EXPECT_EQ(currentID.count(), 1);

    // Showing the same saying again rewrites the key but changes nothing observable.
    qsizetype mark = defaults.writes().size();
    // With a single saying the choice falls on the same one again. The stored key is written once
    // more, but the signal compares values and stays silent.
    model->showAnother(now);
    EXPECT_EQ(model->currentID(), only);
    EXPECT_EQ(currentID.count(), 1);
    EXPECT_EQ(writesOf("currentID", mark), 1);

    // Reading an already read saying writes nothing at all.
    mark = defaults.writes().size();
    model->markRead();
    EXPECT_EQ(unread.count(), 0);
    EXPECT_EQ(defaults.writes().size(), mark);

    // Weekdays compare as a set: naming the same days in another order is no change.
    model->updateSchedule(now, [](Schedule& s) { s.weekdays = {6, 5, 4, 3, 2}; });
    // Equality is decided before anything is stamped, so neither a signal nor a write follows.
    EXPECT_EQ(schedule.count(), 0);
    EXPECT_EQ(defaults.writes().size(), mark);

    model->updateSchedule(now, [](Schedule& s) { s.minute = 45; });
    EXPECT_EQ(schedule.count(), 1);
    // updateSchedule stamps the last delivery with the moment passed in. That is the same now the
    // model was built with, so the value does not change; the edit at now + 1 below does move it.
    EXPECT_EQ(delivered.count(), 0); // stamped with the moment it already held
    EXPECT_EQ(planned.count(), 0);   // it was empty already
    EXPECT_EQ(times.count(), 1);

    model->updateSchedule(now.adding(1), [](Schedule& s) { s.minute = 50; });
    EXPECT_EQ(delivered.count(), 1);
    EXPECT_EQ(times.count(), 2);
}

TEST_F(SayingModelStateTest, CurrentChangedFiresWhenTheLookupMayReadDifferently)
{
    const Date now = Date(700000000);
    auto model = make(now);
    QSignalSpy current(model.get(), &SayingModel::currentChanged);
    const QUuid id = addOwn(*model, "One");
    // Only a lower bound: the signal may fire more often than the current saying really changes,
    // so observers must read current() again and not count signals.
    EXPECT_GE(current.count(), 1);

    model->ensureCurrent(now);
    current.clear();
    // The draft is made from the saying itself, so its words stay the same, and the signal is
    // still expected.
    model->store().edit(id, SayingDraft(*model->saying(id)), now);
    EXPECT_GE(current.count(), 1);
    current.clear();
    model->collections().setEnabled(true, "south", now);
    // The current saying is an own one, so "south" cannot alter it; a change in the collections is
    // reason enough to announce.
    EXPECT_GE(current.count(), 1);
}

TEST_F(SayingModelStateTest, ScheduleEditsStampDeliveryAndReportSharedTimesOnlyWhenTheyChange)
{
    const Date start = Date(700000000);
    auto model = make(start);
    int scheduleCalls = 0;
    int timesCalls = 0;
    model->onScheduleChange = [&] { ++scheduleCalls; };
    model->onTimesChange = [&] { ++timesCalls; };

    // Nothing changes: nothing is written, nothing called, the last delivery stays.
    qsizetype mark = defaults.writes().size();
    model->updateSchedule(start.adding(10), [](Schedule&) {});
    EXPECT_EQ(defaults.writes().size(), mark);
    EXPECT_EQ(scheduleCalls, 0);
    EXPECT_EQ(model->lastDeliveryAt(), start);

    // The delivery style alone is not part of the shared times.
    model->updateSchedule(start.adding(20), [](Schedule& s) { s.delivery = Schedule::Delivery::quiet; });
    // The mark still dates from before the empty edit, so this single write covers both calls.
    EXPECT_EQ(writesOf("schedule", mark), 1);
    EXPECT_EQ(writesOf("planned", mark), 0); // the plan was empty already
    EXPECT_EQ(model->lastDeliveryAt(), start.adding(20));
    EXPECT_EQ(scheduleCalls, 1);
    EXPECT_EQ(timesCalls, 0);
    EXPECT_FALSE(model->timesChangedAt());
    EXPECT_FALSE(defaults.contains("timesChangedAt"));

    // A planned list is emptied by every schedule change.
    addOwn(*model, "Planned");
    // Arrival changes the schedule but is not part of the shared times, so it raises scheduleCalls
    // and leaves timesCalls alone. It also comes first because changing it after planning would
    // empty the plan again.
    model->updateSchedule(start.adding(25), [](Schedule& s) { s.arrival = Schedule::Arrival::setTimes; });
    model->planArrivals(2, start, calendar);
    ASSERT_FALSE(model->planned().isEmpty());
    model->updateSchedule(start.adding(30), [](Schedule& s) { s.weekdays.insert(7); });
    EXPECT_TRUE(model->planned().isEmpty());
    // The emptied plan is stored as an empty list; the key is not removed.
    EXPECT_EQ(defaults.data("planned"), QByteArray("[]"));
    EXPECT_EQ(model->timesChangedAt(), start.adding(30));
    EXPECT_EQ(defaults.number("timesChangedAt"), start.adding(30).secondsSince1970());
    EXPECT_EQ(timesCalls, 1);
    // Three calls: the delivery style at +20, the arrival at +25 and the weekday at +30. The edit
    // that changed nothing adds none, and only the weekday counted for timesCalls.
    EXPECT_EQ(scheduleCalls, 3);
}

TEST_F(SayingModelStateTest, SharedTimesTravelWithTheLaterChangeWinning)
{
    const Date now = Date(700000000);
    auto model = make(now);
    // Before any edit the times carry the distant past, so any edited device wins against them.
    const auto fresh = SharedTimes::fromJson(json::parse(*model->sharedTimesData())->toObject());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->changedAt, Date::distantPast);
    EXPECT_EQ(fresh->weekdays, (QList<int>{2, 3, 4, 5, 6}));

    model->updateSchedule(now, [](Schedule& s) { s.weekdays = {6, 2}; });
    // The stamp equals now, the moment of the edit above. The payloads below are dated relative to
    // it, which decides whether they are older, equal or newer.
    const Date stamp = *model->timesChangedAt();
    int scheduleCalls = 0;
    int timesCalls = 0;
    // Set after the edit, so the counters start with what apply() causes.
    model->onScheduleChange = [&] { ++scheduleCalls; };
    model->onTimesChange = [&] { ++timesCalls; };
    const Schedule before = model->schedule();
    using F = Schedule::Frequency;

    // Refused: nothing changes, the answer is false.
    struct Refused {
        const char* what;
        QByteArray payload;
    } refused[] = {
        {"not JSON", "{"},
        {"no changedAt", R"({"frequency":"onceADay","hour":8,"minute":30,"weekdays":[2]})"},
        {"unknown frequency", R"({"frequency":"hourly","hour":8,"minute":30,"weekdays":[2],"changedAt":1e9})"},
        {"changedAt out of range", R"({"frequency":"onceADay","hour":8,"minute":30,"weekdays":[2],"changedAt":1e300})"},
        {"hour 24", timesPayload(F::onceADay, 24, 0, {2}, stamp.adding(60))},
        {"hour -1", timesPayload(F::onceADay, -1, 0, {2}, stamp.adding(60))},
        {"minute 60", timesPayload(F::onceADay, 8, 60, {2}, stamp.adding(60))},
        {"weekday 0", timesPayload(F::onceADay, 8, 0, {0, 2}, stamp.adding(60))},
        {"weekday 8", timesPayload(F::onceADay, 8, 0, {8}, stamp.adding(60))},
    };
    // The range cases are stamped 60 seconds after our own times and would win by age, so only the
    // check of their values keeps them out. False is also the answer for times that were accepted,
    // which is why the writes and the stamp are checked too.
    for (const Refused& c : refused) {
        const qsizetype mark = defaults.writes().size();
        EXPECT_FALSE(model->apply(c.payload, now.adding(100))) << c.what;
        EXPECT_EQ(defaults.writes().size(), mark) << c.what;
        EXPECT_EQ(model->timesChangedAt(), stamp) << c.what;
    }
    EXPECT_EQ(model->schedule(), before);

    // Equal stamp: the greater times win on every computer, so ours (greater here) should be sent;
    // the same times: nothing to do. Older: true (ours should be sent). None changes anything.
    EXPECT_TRUE(model->apply(timesPayload(F::onceADay, 7, 0, {1}, stamp), now));
    EXPECT_FALSE(model->apply(timesPayload(F::onceADay, 8, 30, {6, 2}, stamp), now));
    EXPECT_TRUE(model->apply(timesPayload(F::twiceADay, 9, 0, {1}, stamp.adding(-1)), now));
    EXPECT_EQ(model->schedule(), before);

    // Newer with the same times in another order: only the stamp is taken.
    qsizetype mark = defaults.writes().size();
    EXPECT_FALSE(model->apply(timesPayload(F::onceADay, 8, 30, {6, 2}, stamp.adding(5)), now.adding(100)));
    // Taking the newer stamp matters even when the times agree: a later payload is then measured
    // against +5, not against the older edit.
    EXPECT_EQ(model->timesChangedAt(), stamp.adding(5));
    EXPECT_EQ(defaults.writes().mid(mark), QStringList{"timesChangedAt"});
    EXPECT_EQ(scheduleCalls, 0);

    // Newer with other times under first of day: stored, plan emptied, last delivery kept.
    mark = defaults.writes().size();
    // The repeated 7 collapses in the set, so {1, 7, 7} becomes {1, 7}. Arrival, waiting and
    // delivery style are not in the payload and keep their values.
    EXPECT_FALSE(model->apply(timesPayload(F::twiceADay, 6, 5, {1, 7, 7}, stamp.adding(10)), now.adding(200)));
    EXPECT_EQ(model->schedule(), Schedule(Schedule::Arrival::firstOfDay, F::twiceADay, 6, 5, {1, 7}, true,
                                          Schedule::Delivery::notification));
    // Still the moment of the edit at now, not now + 200, because under first of day no set slot
    // has to be marked as passed.
    EXPECT_EQ(model->lastDeliveryAt(), now);
    EXPECT_EQ(writesOf("schedule", mark), 1);
    EXPECT_EQ(writesOf("lastDeliveryAt", mark), 0);
    EXPECT_EQ(scheduleCalls, 1);
    // Received times report a schedule change but not a times change, which is kept for edits made
    // on this model.
    EXPECT_EQ(timesCalls, 0);

    // Under set times the new times' passed slot counts as delivered.
    model->updateSchedule(now, [](Schedule& s) { s.arrival = Schedule::Arrival::setTimes; });
    EXPECT_FALSE(model->apply(timesPayload(F::onceADay, 5, 0, {3}, now.adding(500)), now.adding(300)));
    // The stamp is the moment apply() was given, now + 300, and not the payload's changedAt of now
    // + 500.
    EXPECT_EQ(model->lastDeliveryAt(), now.adding(300));
    EXPECT_EQ(model->schedule().hour, 5);

    // What this model sends reaches another device's model.
    MemoryUserDefaults otherDefaults;
    // Has its own defaults and its own file, so the two models share nothing but the payload. It
    // was never edited, so the stamp it receives is the newer one and the times are taken.
    SayingModel other(std::make_unique<SayingStore>(dir.filePath("other.json")), nullptr, otherDefaults, now,
                      firstAwake());
    EXPECT_FALSE(other.apply(*model->sharedTimesData(), now));
    EXPECT_EQ(other.schedule().hour, 5);
    EXPECT_EQ(other.schedule().weekdays, QSet<int>{3});
    // An untouched device's times never overwrite edited ones: the edited side answers true.
    EXPECT_TRUE(other.apply(timesPayload(F::onceADay, 9, 0, {3}, Date::distantPast), now));
}

TEST_F(SayingModelStateTest, ReviewIsDueAfterTwoWeeksWithFiveSayingsAndNotAgainSoon)
{
    const Date opened = berlin(2024, 1, 1, 12);
    auto model = make(opened);
    for (const char* text : {"a", "b", "c", "d"})
        addOwn(*model, text);
    // Exactly 14 days after opening. The limit is inclusive: this moment is due, while 60 seconds
    // earlier is not.
    const Date later = berlin(2024, 1, 15, 12);
    // Two weeks have passed, but four sayings are not enough; the fifth makes the difference.
    EXPECT_FALSE(model->isReviewDue(later, calendar));
    const QUuid fifth = addOwn(*model, "e");
    model->store().setResting(true, fifth, later); // resting sayings count too
    EXPECT_TRUE(model->isReviewDue(later, calendar));
    EXPECT_FALSE(model->isReviewDue(later.adding(-60), calendar));

    model->reviewAsked(later);
    EXPECT_EQ(defaults.number("reviewAskedAt"), later.secondsSince1970());
    // 119 and 121 days enclose the waiting time after a request without fixing the exact moment at
    // which it ends.
    EXPECT_FALSE(model->isReviewDue(later.adding(86400 * 119), calendar));
    EXPECT_TRUE(model->isReviewDue(later.adding(86400 * 121), calendar));
}
