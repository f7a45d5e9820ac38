/*
 * The tests run a model through the rhythm of its deliveries: a schedule and a last delivery time
 * go into the defaults, the model is built from them, and it is then asked at chosen moments
 * whether a saying is owed, what to show instead, or what to plan ahead. Results are read back
 * from the current saying, its showing statistics, the unread flag, the time of the last delivery
 * and the stored plan. The picker comes from the test support and logs which saying each pick was
 * told to avoid, so the tests can also tell whether a pick took place. Times are given as
 * arguments, so no test waits on a clock.
 */
#include "core/json.h"
#include "core/saying_model.h"

#include "support/model_fixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

using Arrival = Schedule::Arrival;
using Frequency = Schedule::Frequency;
using Delivery = Schedule::Delivery;

// The week is counted from Sunday as 1 to Saturday as 7. The cases rely on it: {1} leaves out a
// Monday, and {1, 7} is a weekend.
const QSet<int> everyDay{1, 2, 3, 4, 5, 6, 7};

// The 8:30 passed here does not govern this rhythm; the cases below have its day begin at 04:00.
Schedule firstOfDay(QSet<int> weekdays = everyDay)
{
    return Schedule(Arrival::firstOfDay, Frequency::onceADay, 8, 30, std::move(weekdays), true, Delivery::notification);
}

Schedule everyReturn(QSet<int> weekdays = everyDay)
{
    return Schedule(Arrival::everyReturn, Frequency::onceADay, 8, 30, std::move(weekdays), true,
                    Delivery::notification);
}

// With wait on, a time that passes while the user is away is held for the return; with it off, it
// is delivered regardless or lost once too late. Twice a day gives the slots 8:30 and 13:30.
Schedule setTimes(bool wait, Frequency frequency = Frequency::onceADay, QSet<int> weekdays = everyDay)
{
    return Schedule(Arrival::setTimes, frequency, 8, 30, std::move(weekdays), wait, Delivery::notification);
}

class SayingModelDeliveryTest : public ModelFixture {
protected:
    // A model whose schedule and last delivery come from the defaults, as after a restart.
    std::unique_ptr<SayingModel> restart(const Schedule& schedule, Date lastDelivery, Date now)
    {
        // Both values are written before make builds the model, so that it starts out from them.
        defaults.setData("schedule", json::write(schedule.toJson(), json::Layout::compact));
        storeLastDelivery(lastDelivery);
        return make(now);
    }
};

} // namespace

TEST_F(SayingModelDeliveryTest, DeliversWhenTheRhythmOwesASaying)
{
    const Date monday = berlin(2024, 1, 15);
    // Counts from Monday's midnight, and negative hours reach back: at(-15, 0) is Sunday at 09:00.
    // Plain seconds will do, as the clocks do not change in Berlin in the middle of January.
    const auto at = [&](int hour, int minute, double second = 0) {
        return monday.adding(hour * 3600 + minute * 60 + second);
    };
    struct Case {
        const char* what;
        Schedule schedule;
        Date last;
        Date now;
        // Being away and having just arrived are separate inputs. Every return needs the arrival,
        // and the first of the day needs the user present, so each is tried with the flags set
        // both ways.
        bool isAway;
        bool arrived;
        // The edges are tried on both sides. For every return, 09:00 to 09:59:59 is too soon and
        // 10:00 is due. A set time that does not wait is due up to 600 seconds late, at 8:40:00
        // but not at 8:40:01, while a waiting one is still due at 11:00. A delivery made exactly
        // at the slot counts as that slot's.
        bool due;
    } cases[] = {
        {"first of day at 04:00 after yesterday's", firstOfDay(), at(-15, 0), at(4, 0), false, false, true},
        {"first of day at 03:59 still yesterday", firstOfDay(), at(-15, 0), at(3, 59), false, false, false},
        {"first of day while away", firstOfDay(), at(-15, 0), at(9, 0), true, true, false},
        {"first of day delivered today", firstOfDay(), at(4, 0), at(9, 0), false, true, false},
        {"first of day on an unchosen weekday", firstOfDay({1}), at(-15, 0), at(9, 0), false, false, false},
        {"every return after 59:59", everyReturn(), at(9, 0), at(9, 59, 59), false, true, false},
        {"every return after an hour", everyReturn(), at(9, 0), at(10, 0), false, true, true},
        {"every return without arriving", everyReturn(), at(6, 0), at(10, 0), false, false, false},
        {"every return while away", everyReturn(), at(6, 0), at(10, 0), true, true, false},
        {"every return on an unchosen weekday", everyReturn({1, 7}), at(6, 0), at(10, 0), false, true, false},
        {"set time 600 s late", setTimes(false), at(-15, 0), at(8, 40), false, false, true},
        {"set time 601 s late", setTimes(false), at(-15, 0), at(8, 40, 1), false, false, false},
        {"set time lost for the day", setTimes(false), at(-15, 0), at(12, 0), false, false, false},
        {"set time not waiting, away", setTimes(false), at(-15, 0), at(8, 31), true, false, true},
        {"set time before its slot", setTimes(false), at(-15, 0), at(8, 29, 59), false, false, false},
        {"set time already delivered at the slot", setTimes(false), at(8, 30), at(8, 35), false, false, false},
        {"set time waiting while away", setTimes(true), at(-15, 0), at(8, 30), true, false, false},
        {"set time waiting, back hours later", setTimes(true), at(-15, 0), at(11, 0), false, true, true},
        {"twice a day, second slot", setTimes(false, Frequency::twiceADay), at(8, 31), at(13, 30), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has defaults and a folder of its own, so no current saying or unread flag
        // carries over. Both are declared before the model and therefore outlive it.
        MemoryUserDefaults fresh;
        fresh.setData("schedule", json::write(c.schedule.toJson(), json::Layout::compact));
        fresh.setDouble("lastDeliveryAt", c.last.secondsSince1970());
        QTemporaryDir folder;
        SayingModel model(std::make_unique<SayingStore>(folder.filePath("sayings.json")), nullptr, fresh, c.now,
                          firstAwake());
        // The single saying in the library, so a delivery can have just one result and the cases
        // test the timing alone.
        const QUuid id = addOwn(model, "Due or not");

        const std::optional<Saying> delivered = model.deliverIfDue(c.now, c.isAway, c.arrived, calendar);
        EXPECT_EQ(delivered.has_value(), c.due);
        EXPECT_EQ(model.hasUnread(), c.due);
        // The time moves just when something was owed, and then to the moment of the tick, not to
        // the slot: a slot of 8:30 delivered at 8:40 is recorded as 8:40. The stored value has to
        // follow, or a restart would deliver again.
        EXPECT_EQ(model.lastDeliveryAt(), c.due ? c.now : c.last);
        EXPECT_EQ(fresh.number("lastDeliveryAt"), (c.due ? c.now : c.last).secondsSince1970());
        if (c.due) {
            EXPECT_EQ(delivered->id, id);
            EXPECT_EQ(model.currentID(), id);
            EXPECT_EQ(model.current()->timesShown, 1);
            EXPECT_EQ(model.current()->lastShownAt, c.now);
            // A tick right after finds nothing more to deliver for that moment.
            EXPECT_FALSE(model.deliverIfDue(c.now.adding(1), c.isAway, c.arrived, calendar));
        } else {
            // A tick that owes nothing must not choose a saying as a side effect; this model has
            // not shown any yet.
            EXPECT_FALSE(model.currentID());
        }
    }
}

TEST_F(SayingModelDeliveryTest, ADueTickWithOnlyRestingSayingsStillCountsAsDelivered)
{
    const Date monday = berlin(2024, 1, 15);
    struct Case {
        const char* what;
        Schedule schedule;
        Date due;
        // A later moment that the same delivery still covers. For every return that is 09:54, or
        // 54 minutes after 09:00 and so within the hour.
        Date laterThatSlot;
    } cases[] = {
        {"first of day", firstOfDay(), monday.adding(9 * 3600), monday.adding(20 * 3600)},
        {"set times", setTimes(true), monday.adding(8.5 * 3600), monday.adding(9 * 3600)},
        {"every return", everyReturn(), monday.adding(9 * 3600), monday.adding(9.9 * 3600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        MemoryUserDefaults fresh;
        fresh.setData("schedule", json::write(c.schedule.toJson(), json::Layout::compact));
        // A day before Monday's midnight, far enough back for every schedule here to owe a saying
        // at its due time.
        fresh.setDouble("lastDeliveryAt", monday.adding(-86400).secondsSince1970());
        SayingModel model(std::make_unique<SayingStore>(folder.filePath("sayings.json")), nullptr, fresh, c.due,
                          firstAwake());
        const QUuid id = addOwn(model, "Resting");
        // Has to come before the saying is put to rest, so that there is a current one to keep.
        // Asked for afterwards, it would find nothing awake.
        model.ensureCurrent(c.due);
        model.store().setResting(true, id, c.due);
        // Counted after ensureCurrent, which makes a pick of its own.
        const qsizetype picks = excludedByPicks.size();

        // No saying comes back, yet the time of the delivery moves on and the old saying stays
        // current. If the time stood still, each tick would ask the picker again for as long as
        // everything rested.
        EXPECT_FALSE(model.deliverIfDue(c.due, false, true, calendar));
        EXPECT_EQ(model.lastDeliveryAt(), c.due);
        EXPECT_EQ(model.currentID(), id);
        EXPECT_FALSE(model.hasUnread());
        EXPECT_EQ(excludedByPicks.size(), picks + 1);

        // Not due again for the same day start, slot or return, so the picker is not asked again.
        EXPECT_FALSE(model.deliverIfDue(c.laterThatSlot, false, true, calendar));
        EXPECT_EQ(model.lastDeliveryAt(), c.due);
        EXPECT_EQ(excludedByPicks.size(), picks + 1);
    }
}

TEST_F(SayingModelDeliveryTest, TheOnlyAwakeSayingIsDeliveredAgainAvoidingTheCurrentOtherwise)
{
    const Date now = berlin(2024, 1, 15, 9);
    // The last delivery was yesterday at 09:00, so the first visit of today is owed at `now`.
    auto model = restart(firstOfDay(), berlin(2024, 1, 14, 9), now);
    const QUuid only = addOwn(*model, "Only");
    // Making a saying current counts as a showing, which is why the count is 1 before the delivery
    // and 2 after it.
    model->ensureCurrent(now.adding(-60));
    ASSERT_EQ(model->current()->timesShown, 1);

    const std::optional<Saying> delivered = model->deliverIfDue(now, false, false, calendar);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->id, only);
    // The picker was asked to avoid the saying that is already shown, and it comes back all the
    // same, since nothing else is awake.
    EXPECT_EQ(excludedByPicks.last(), only);
    EXPECT_EQ(model->current()->timesShown, 2);
    EXPECT_TRUE(model->hasUnread());
    // The flag is written to the defaults along with the model's own, so an unread saying is still
    // unread after a restart.
    EXPECT_EQ(defaults.boolean("hasUnread"), true);

    model->markRead();
    EXPECT_FALSE(model->hasUnread());
    EXPECT_EQ(defaults.boolean("hasUnread"), false);
}

TEST_F(SayingModelDeliveryTest, EnsureCurrentReplacesOnlyAMissingOrRestingSaying)
{
    const Date now = Date(700000000);
    auto model = make(now);

    // An empty library: the id is cleared and its key removed.
    defaults.setString("currentID", "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    // The old model is gone before the new one is built on the same defaults, so the id just
    // written is what the new one starts from.
    model.reset();
    model = make(now);
    model->ensureCurrent(now);
    EXPECT_FALSE(model->currentID());
    EXPECT_FALSE(defaults.contains("currentID"));

    const QUuid first = addOwn(*model, "First");
    const QUuid second = addOwn(*model, "Second");
    model->ensureCurrent(now);
    // With nothing to avoid, the picker takes the first awake saying in the order they were added.
    EXPECT_EQ(model->currentID(), first);
    const qsizetype picks = excludedByPicks.size();
    model->ensureCurrent(now.adding(5));
    EXPECT_EQ(excludedByPicks.size(), picks); // an awake current saying stays, nothing is picked

    // The current saying was rested: another one is shown at `now`; the unread flag stays.
    model->store().setResting(true, first, now);
    model->ensureCurrent(now.adding(10));
    EXPECT_EQ(model->currentID(), second);
    EXPECT_EQ(model->current()->timesShown, 1);
    // The showing is dated by the call, 10 seconds on, and not by the moment the first saying was
    // put to rest.
    EXPECT_EQ(model->current()->lastShownAt, now.adding(10));
    EXPECT_FALSE(model->hasUnread());

    // Nothing awake is left: the current id is cleared.
    model->store().setResting(true, second, now);
    model->ensureCurrent(now.adding(20));
    EXPECT_FALSE(model->currentID());
    EXPECT_FALSE(defaults.contains("currentID"));
}

TEST_F(SayingModelDeliveryTest, ShowAnotherAvoidsTheCurrentAndKeepsTheUnreadFlag)
{
    const Date now = berlin(2024, 1, 15, 9);
    auto model = restart(firstOfDay(), berlin(2024, 1, 14, 9), now);
    const QUuid a = addOwn(*model, "A");
    const QUuid b = addOwn(*model, "B");
    // Delivered and not just made current, because it takes a delivery to raise the unread flag
    // that the next step must leave alone.
    model->deliverIfDue(now, false, false, calendar);
    ASSERT_EQ(model->currentID(), a);
    ASSERT_TRUE(model->hasUnread());

    model->showAnother(now.adding(60));
    EXPECT_EQ(model->currentID(), b);
    EXPECT_TRUE(model->hasUnread());

    // Only the current one awake: it is shown again.
    model->store().setResting(true, a, now);
    model->showAnother(now.adding(120));
    EXPECT_EQ(model->currentID(), b);
    // The first showing came from the call at 60 seconds and the second from this one: a repeat
    // counts like any other showing.
    EXPECT_EQ(model->current()->timesShown, 2);

    // Nothing at all to pick: nothing changes.
    model->store().setResting(true, b, now);
    model->showAnother(now.adding(180));
    // Unlike ensureCurrent, which clears a resting saying when nothing can replace it, showAnother
    // leaves the current one in place.
    EXPECT_EQ(model->currentID(), b);
}

TEST_F(SayingModelDeliveryTest, CollectionSayingsAreCountedInTheirOwnStore)
{
    const Date now = Date(700000000);
    auto model = make(now);
    model->setCollection("south", true, now);
    // Turning the collection on already makes a saying current, with no call to ensureCurrent, so
    // the next call has one to move on from.
    ASSERT_EQ(model->currentID(), sayingID(4));
    model->showAnother(now.adding(30));
    EXPECT_EQ(model->currentID(), sayingID(5));
    EXPECT_EQ(model->current()->timesShown, 1);
    EXPECT_EQ(model->current()->lastShownAt, now.adding(30));
    // The count and date set above belong to a collection's saying. The store of own sayings stays
    // empty, so a showing must not bring a copy of it in there.
    EXPECT_TRUE(model->store().sayings().isEmpty());
}

TEST_F(SayingModelDeliveryTest, NextArrivalAndTheHintFollowTheRhythm)
{
    const Date now = berlin(2024, 1, 15, 9); // a Monday
    using Upcoming = Schedule::Upcoming;
    // The last delivery was a minute ago.
    struct Case {
        const char* what;
        Schedule schedule;
        // Empty when no moment can be named beforehand: every return depends on the user, and set
        // times without a weekday have no slot. The hint tells these two apart, as waiting for the
        // user and as paused.
        std::optional<Date> next;
        Upcoming upcoming;
    } cases[] = {
        {"first of day", firstOfDay(), berlin(2024, 1, 16, 4), Upcoming::firstVisit(berlin(2024, 1, 16, 4))},
        {"first of day, weekends only", firstOfDay({1, 7}), berlin(2024, 1, 20, 4),
         Upcoming::firstVisit(berlin(2024, 1, 20, 4))},
        // Today is one of its days: whenever the user is back, from now on.
        {"every return", everyReturn(), std::nullopt, Upcoming::whenBack(berlin(2024, 1, 15, 9))},
        {"set times", setTimes(true, Frequency::twiceADay), berlin(2024, 1, 15, 13, 30),
         Upcoming::at(berlin(2024, 1, 15, 13, 30))},
        {"set times, no weekday", setTimes(true, Frequency::onceADay, {}), std::nullopt, Upcoming::paused()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The delivery a minute ago uses up today's first visit, so the next is Tuesday at 04:00,
        // or Saturday the 20th when just weekends are chosen. The slot at 13:30 is still ahead.
        auto model = restart(c.schedule, now.adding(-60), now);
        EXPECT_EQ(model->nextArrival(now, calendar), c.next);
        EXPECT_EQ(model->upcoming(now, calendar), c.upcoming);
    }
}

TEST_F(SayingModelDeliveryTest, PlansArrivalsAheadWithoutRepeatingTheOneBefore)
{
    const Date seven = berlin(2024, 1, 15, 7);
    auto model = restart(setTimes(true, Frequency::twiceADay), seven.adding(-3600), seven);
    const QUuid a = addOwn(*model, "A");
    const QUuid b = addOwn(*model, "B");
    addOwn(*model, "C");
    model->ensureCurrent(seven);
    ASSERT_EQ(model->currentID(), a);
    // Drops the pick made by ensureCurrent, so the log holds the planning alone.
    excludedByPicks.clear();

    const QList<SayingModel::PlannedSaying> plan = model->planArrivals(3, seven, calendar);
    ASSERT_EQ(plan.size(), 3);
    EXPECT_EQ(plan[0].date, berlin(2024, 1, 15, 8, 30));
    EXPECT_EQ(plan[1].date, berlin(2024, 1, 15, 13, 30));
    EXPECT_EQ(plan[2].date, berlin(2024, 1, 16, 8, 30));
    // Each pick avoids the saying planned just before it, and the first avoids the current one.
    // Avoiding a gives b, avoiding b gives a, and avoiding a gives b again. The third saying does
    // not come up, as the picker takes the first that fits.
    EXPECT_EQ(excludedByPicks, (QList<std::optional<QUuid>>{a, b, a}));
    EXPECT_EQ(plan[0].saying.id, b);
    EXPECT_EQ(plan[1].saying.id, a);
    EXPECT_EQ(plan[2].saying.id, b);
    EXPECT_EQ(model->currentID(), a); // planning shows nothing
    // A planned saying has not been seen yet, so its count must wait for the delivery.
    EXPECT_EQ(model->saying(b)->timesShown, 0);
    EXPECT_EQ(model->planned(), (QList<PlannedArrival>{{plan[0].date, b}, {plan[1].date, a}, {plan[2].date, b}}));
    // Read back from the defaults, since a plan has to survive a restart to be delivered later.
    const auto stored = PlannedArrival::listFromJson(json::parse(*defaults.data("planned"))->toArray());
    EXPECT_EQ(stored, model->planned());

    // Later the past entry goes, the rest is kept and the plan grows from its last entry.
    excludedByPicks.clear();
    // At 09:00 the 8:30 entry has passed and two remain, so one pick fills the third place. It
    // avoids b, the last saying in the plan, and gets the next slot, the 16th at 13:30.
    const QList<SayingModel::PlannedSaying> later = model->planArrivals(3, berlin(2024, 1, 15, 9), calendar);
    ASSERT_EQ(later.size(), 3);
    EXPECT_EQ(later[0], plan[1]);
    EXPECT_EQ(later[1], plan[2]);
    EXPECT_EQ(later[2].date, berlin(2024, 1, 16, 13, 30));
    EXPECT_EQ(excludedByPicks, (QList<std::optional<QUuid>>{b}));

    // An entry whose saying is gone is dropped; fewer wanted means fewer kept.
    model->store().remove(a);
    const QList<SayingModel::PlannedSaying> shorter = model->planArrivals(1, berlin(2024, 1, 15, 9), calendar);
    ASSERT_EQ(shorter.size(), 1);
    // The entry for today at 13:30 held the removed saying and goes with it. The one left, on the
    // 16th at 8:30, already meets the wanted count of one, so the freed slot is not filled again.
    EXPECT_EQ(shorter[0], plan[2]);
    EXPECT_EQ(model->planned().size(), 1);
}

TEST_F(SayingModelDeliveryTest, PlanEntriesOffTheScheduleAreNotKept)
{
    const Date seven = berlin(2024, 1, 15, 7);
    auto model = restart(setTimes(true), seven.adding(-3600), seven);
    const QUuid a = addOwn(*model, "A");
    // A plan made under other times (09:00) is not on any of today's slots.
    defaults.setData("planned",
                     json::write(PlannedArrival::listToJson({{berlin(2024, 1, 15, 9), a}}), json::Layout::compact));
    model.reset();
    model = make(seven);
    // Loading keeps the stored entry as it is; it is planArrivals that compares the plan with the
    // schedule.
    ASSERT_EQ(model->planned().size(), 1);
    const QList<SayingModel::PlannedSaying> plan = model->planArrivals(1, seven, calendar);
    ASSERT_EQ(plan.size(), 1);
    // Were the 09:00 entry kept, it would fill the one place asked for and the real slot at 8:30
    // would be missed.
    EXPECT_EQ(plan[0].date, berlin(2024, 1, 15, 8, 30));
}

TEST_F(SayingModelDeliveryTest, DeliversTheLatestPlannedArrivalThatHasCome)
{
    const Date seven = berlin(2024, 1, 15, 7);
    auto model = restart(setTimes(false, Frequency::twiceADay), seven.adding(-3600), seven);
    const QUuid a = addOwn(*model, "A");
    const QUuid b = addOwn(*model, "B");
    model->ensureCurrent(seven);
    model->planArrivals(2, seven, calendar);
    ASSERT_EQ(model->planned(),
              (QList<PlannedArrival>{{berlin(2024, 1, 15, 8, 30), b}, {berlin(2024, 1, 15, 13, 30), a}}));
    // A minute past the first slot, with a saying that does not wait. This makes b current and
    // leaves the 13:30 entry for a as the one still to come.
    ASSERT_TRUE(model->deliverIfDue(berlin(2024, 1, 15, 8, 31), false, false, calendar));
    ASSERT_EQ(model->currentID(), b);
    // Clears the flag, so that finding it set below proves the second delivery raised it again.
    model->markRead();
    const qsizetype picks = excludedByPicks.size();

    const Date now = berlin(2024, 1, 15, 13, 35);
    // At 13:35 both planned times are past, and the later one counts: a, planned for 13:30. An
    // earlier entry that was left over must not be delivered in its place.
    const std::optional<Saying> delivered = model->deliverPlanned(now, calendar);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->id, a);
    EXPECT_EQ(model->currentID(), a);
    EXPECT_TRUE(model->hasUnread());
    EXPECT_EQ(model->lastDeliveryAt(), now);
    // Entries whose time has come are spent together, so a second call cannot deliver one of them
    // again.
    EXPECT_TRUE(model->planned().isEmpty());
    EXPECT_EQ(excludedByPicks.size(), picks); // the plan chose already
}

TEST_F(SayingModelDeliveryTest, APlannedSayingThatIsGoneFallsBackOnTheDecision)
{
    const Date seven = berlin(2024, 1, 15, 7);
    auto model = restart(setTimes(false), seven.adding(-3600), seven);
    const QUuid a = addOwn(*model, "A");
    const QUuid b = addOwn(*model, "B");
    model->ensureCurrent(seven);
    model->planArrivals(1, seven, calendar);
    ASSERT_EQ(model->planned(), (QList<PlannedArrival>{{berlin(2024, 1, 15, 8, 30), b}}));
    // Removed after planning, so the plan now names a saying that the store can no longer give.
    model->store().remove(b);

    // Five minutes past the slot is within the 600 seconds allowed, so the ordinary decision still
    // finds a saying owed. Much later in the day it would not.
    const std::optional<Saying> delivered = model->deliverPlanned(berlin(2024, 1, 15, 8, 35), calendar);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->id, a); // the ordinary decision, with the only saying left
    EXPECT_TRUE(model->planned().isEmpty());
    EXPECT_EQ(model->lastDeliveryAt(), berlin(2024, 1, 15, 8, 35));

    // Nothing planned and nothing due: nothing happens.
    EXPECT_FALSE(model->deliverPlanned(berlin(2024, 1, 15, 9), calendar));
}
