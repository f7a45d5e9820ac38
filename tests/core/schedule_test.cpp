/*
 * Checks when a Schedule considers a delivery due, what it announces as coming next, and how it is
 * stored as JSON. Three rhythms are covered: the first visit of a day that starts at 04:00, each
 * return after a break, and set clock times. Most tests pass a moment and a calendar to one
 * operation and compare the result with an exact UTC instant. The basic queries for slots and day
 * starts come first, then isOwed, nextCheck and upcoming, whose expected values follow the same
 * boundaries. The JSON tests at the end read text through a small helper that also passes on the
 * error message.
 */
#include "core/json.h"
#include "core/schedule.h"

#include "support/moments.h"
#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;
using quillet::testing::calendarOf;
using quillet::testing::utc;
using Arrival = Schedule::Arrival;
using Frequency = Schedule::Frequency;
using Delivery = Schedule::Delivery;
using Upcoming = Schedule::Upcoming;

namespace {

// Weekdays are numbered 1 for Sunday to 7 for Saturday, and both the schedules and the stored JSON
// use these numbers.
const QSet<int> everyDay{1, 2, 3, 4, 5, 6, 7};
const int sunday = 1, monday = 2, tuesday = 3, saturday = 7;

// January 2024 in UTC: the 1st is a Monday, the 6th a Saturday, the 7th a Sunday.
Date jan(unsigned day, int hour = 0, int minute = 0, double second = 0)
{
    return utc(2024, 1, day, hour, minute, second);
}

// Waiting defaults to true here, so a test of the rule that drops late slots must pass false.
Schedule setTimes(Frequency frequency, int hour, int minute, QSet<int> weekdays = everyDay, bool wait = true)
{
    return Schedule(Arrival::setTimes, frequency, hour, minute, std::move(weekdays), wait, Delivery::notification);
}

// For the two rhythms without set times. The 08:30 is only filler: the expected results depend on
// 04:00, midnight or the moment of return.
Schedule rhythm(Arrival arrival, QSet<int> weekdays = everyDay)
{
    return Schedule(arrival, Frequency::onceADay, 8, 30, std::move(weekdays), true, Delivery::notification);
}

} // namespace

TEST(ScheduleTest, DefaultIsFirstOfDayOnWeekdaysAtHalfPastEight)
{
    const Schedule schedule;
    // Weekdays 2 to 6 are Monday to Friday. The second comparison leaves out Friday, which shows
    // that equality looks at the set of days too.
    EXPECT_EQ(schedule,
              Schedule(Arrival::firstOfDay, Frequency::onceADay, 8, 30, {2, 3, 4, 5, 6}, true, Delivery::notification));
    EXPECT_NE(schedule,
              Schedule(Arrival::firstOfDay, Frequency::onceADay, 8, 30, {2, 3, 4, 5}, true, Delivery::notification));
}

TEST(ScheduleTest, IsDaily)
{
    EXPECT_TRUE(rhythm(Arrival::firstOfDay).isDaily());
    // This schedule also has the frequency onceADay, so everyReturn must decide the answer before
    // the frequency is looked at.
    EXPECT_FALSE(rhythm(Arrival::everyReturn).isDaily());
    EXPECT_TRUE(setTimes(Frequency::onceADay, 8, 0).isDaily());
    EXPECT_FALSE(setTimes(Frequency::twiceADay, 8, 0).isDaily());
    EXPECT_FALSE(setTimes(Frequency::everyFewHours, 8, 0).isDaily());
}

TEST(ScheduleTest, SlotsOfADayNeverSpillIntoTheNext)
{
    // The default calendar has to read clock times as UTC, because the expected values are built
    // with jan().
    const Calendar calendar;
    // Noon merely selects the day, since slotsOn returns slots both before and after it. Inside
    // this test the name hides the weekday constant monday.
    const Date monday = jan(1, 12);
    // Twice a day means the set time and five hours later, so 08:00 also gives 13:00, while 20:00
    // would reach 01:00 and loses its second slot. Every few hours means at most four slots, three
    // hours apart: from 18:00 it gives 18:00 and 21:00, since 24:00 is already the next day, and
    // from 00:00 it stops at 09:00. Impossible clock times and weekdays give an empty list, not a
    // wrapped or corrected value.
    struct Case {
        const char* what;
        Schedule schedule;
        QList<Date> expected;
    } cases[] = {
        {"once at 08:30", setTimes(Frequency::onceADay, 8, 30), {jan(1, 8, 30)}},
        {"twice from 08:00", setTimes(Frequency::twiceADay, 8, 0), {jan(1, 8), jan(1, 13)}},
        {"twice from 20:00", setTimes(Frequency::twiceADay, 20, 0), {jan(1, 20)}},
        {"every few hours from 18:00", setTimes(Frequency::everyFewHours, 18, 0), {jan(1, 18), jan(1, 21)}},
        {"every few hours from 00:00",
         setTimes(Frequency::everyFewHours, 0, 0),
         {jan(1, 0), jan(1, 3), jan(1, 6), jan(1, 9)}},
        {"weekday not chosen", setTimes(Frequency::everyFewHours, 8, 0, {sunday, tuesday}), {}},
        {"weekday numbers out of range", setTimes(Frequency::onceADay, 8, 0, {0, 9, -5}), {}},
        {"hour 24 is no clock time", setTimes(Frequency::onceADay, 24, 0), {}},
        {"hour -1 is no clock time", setTimes(Frequency::twiceADay, -1, 0), {}},
        {"minute 60 is no clock time", setTimes(Frequency::onceADay, 8, 60), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.schedule.slotsOn(monday, calendar), c.expected) << c.what;
}

TEST(ScheduleTest, SlotsOnDaylightSavingNights)
{
    const Calendar newYork = calendarOf("America/New_York");
    const Calendar berlin = calendarOf("Europe/Berlin");
    // Only the first slot is looked up as a clock time; later ones are added as elapsed time, so
    // the UTC gaps stay at three or five hours even when local clocks jump. For Berlin in spring,
    // 02:30 is skipped and becomes 03:00 CEST, which is 01:00 UTC, and five hours later is 06:00
    // UTC.
    struct Case {
        const char* what;
        Calendar calendar;
        Schedule schedule;
        // Any moment within the local day will do; it need not be near the clock change.
        Date day;
        QList<Date> expected;
    } cases[] = {
        // 02:30 does not exist: the first slot is 03:00 EDT, then 06:00, 09:00, 12:00 EDT.
        {"New York spring forward",
         newYork,
         setTimes(Frequency::everyFewHours, 2, 30),
         utc(2024, 3, 10, 18),
         {utc(2024, 3, 10, 7), utc(2024, 3, 10, 10), utc(2024, 3, 10, 13), utc(2024, 3, 10, 16)}},
        {"Berlin spring forward",
         berlin,
         setTimes(Frequency::twiceADay, 2, 30),
         utc(2024, 3, 31, 12),
         {utc(2024, 3, 31, 1), utc(2024, 3, 31, 6)}},
        // 01:30 happens twice: the first (EDT) counts, and five hours on is 05:30 EST.
        {"New York fall back",
         newYork,
         setTimes(Frequency::twiceADay, 1, 30),
         utc(2024, 11, 3, 18),
         {utc(2024, 11, 3, 5, 30), utc(2024, 11, 3, 10, 30)}},
        // 02:30 CEST, then 04:30, 07:30 and 10:30 CET.
        {"Berlin fall back",
         berlin,
         setTimes(Frequency::everyFewHours, 2, 30),
         utc(2024, 10, 27, 12),
         {utc(2024, 10, 27, 0, 30), utc(2024, 10, 27, 3, 30), utc(2024, 10, 27, 6, 30), utc(2024, 10, 27, 9, 30)}},
        // From midnight EST, three elapsed hours later the clocks read 04:00 EDT.
        {"New York spring forward from midnight",
         newYork,
         setTimes(Frequency::everyFewHours, 0, 0),
         utc(2024, 3, 10, 18),
         {utc(2024, 3, 10, 5), utc(2024, 3, 10, 8), utc(2024, 3, 10, 11), utc(2024, 3, 10, 14)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.schedule.slotsOn(c.day, c.calendar), c.expected) << c.what;
}

TEST(ScheduleTest, LatestSlotSearchesOnlyTheMomentsOwnDay)
{
    const Calendar calendar;
    const Schedule lateNight = setTimes(Frequency::onceADay, 23, 30);
    // A slot counts from its exact moment on, and one second earlier there is none.
    EXPECT_EQ(lateNight.latestSlot(jan(1, 23, 30), calendar), jan(1, 23, 30));
    EXPECT_FALSE(lateNight.latestSlot(jan(1, 23, 29, 59), calendar));
    // Ten minutes after midnight the 23:30 slot of the evening before is out of reach, so a late
    // slot is not carried into the next day.
    EXPECT_FALSE(lateNight.latestSlot(jan(2, 0, 10), calendar));

    const Schedule often = setTimes(Frequency::everyFewHours, 8, 0);
    // The slots are 08:00, 11:00, 14:00 and 17:00, so 15:00 finds 14:00 and the end of the day
    // still finds 17:00.
    EXPECT_EQ(often.latestSlot(jan(1, 15), calendar), jan(1, 14));
    EXPECT_EQ(often.latestSlot(jan(1, 23, 59), calendar), jan(1, 17));
}

TEST(ScheduleTest, NextSlotIsStrictlyLaterAndLooksAWeekAhead)
{
    const Calendar calendar;
    const Schedule twice = setTimes(Frequency::twiceADay, 8, 0);
    EXPECT_EQ(twice.nextSlot(jan(1, 7), calendar), jan(1, 8));
    // Asking at the slot itself must give the following one; otherwise a caller that moves from
    // slot to slot would stay in place.
    EXPECT_EQ(twice.nextSlot(jan(1, 8), calendar), jan(1, 13));
    EXPECT_EQ(twice.nextSlot(jan(1, 13), calendar), jan(2, 8));

    const Schedule saturdays = setTimes(Frequency::twiceADay, 8, 0, {saturday});
    // After Saturday's last slot at 13:00 the next one is seven days on, so the search has to
    // include the same weekday of the following week.
    EXPECT_EQ(saturdays.nextSlot(jan(6, 13), calendar), jan(13, 8));
    EXPECT_EQ(saturdays.nextSlot(jan(1, 13), calendar), jan(6, 8));
}

TEST(ScheduleTest, DayStartBelongsToTheWeekdayOfIts0400)
{
    const Calendar calendar;
    const Schedule mondays = rhythm(Arrival::firstOfDay, {monday});
    const Schedule sundays = rhythm(Arrival::firstOfDay, {sunday});
    // Monday 02:00 still belongs to Sunday's delivery day.
    EXPECT_FALSE(mondays.dayStart(jan(8, 2), calendar));
    // At 02:00 on Monday the 8th the latest 04:00 was on Sunday the 7th, so Sunday decides whether
    // the day is chosen.
    EXPECT_EQ(sundays.dayStart(jan(8, 2), calendar), jan(7, 4));
    EXPECT_EQ(sundays.dayStart(jan(8, 3, 59, 59), calendar), jan(7, 4));
    // The boundary itself already belongs to the new day.
    EXPECT_EQ(mondays.dayStart(jan(8, 4), calendar), jan(8, 4));
    // When the current delivery day is not chosen there is no day start at all; the search does
    // not go back to Sunday's.
    EXPECT_FALSE(sundays.dayStart(jan(8, 4), calendar));
}

TEST(ScheduleTest, NextDayStart)
{
    const Calendar calendar;
    const Schedule mondays = rhythm(Arrival::firstOfDay, {monday});
    EXPECT_EQ(mondays.nextDayStart(jan(8, 5), calendar), jan(15, 4));
    // At 03:00 the 04:00 of the same date is still ahead. At 04:00 exactly it no longer counts as
    // next, and the search moves on a whole week.
    EXPECT_EQ(mondays.nextDayStart(jan(8, 3), calendar), jan(8, 4));
    EXPECT_EQ(mondays.nextDayStart(jan(8, 4), calendar), jan(15, 4));
}

TEST(ScheduleTest, DayStartWhen0400IsSkipped)
{
    // Baku sprang from 04:00 to 05:00 on 28 March 2010 (00:00 UTC); clocks read UTC+4 before.
    const Calendar baku = calendarOf("Asia/Baku");
    const Schedule daily = rhythm(Arrival::firstOfDay);
    // At 03:00 that night the delivery day began at 04:00 the day before, not at 05:00.
    EXPECT_EQ(daily.dayStart(utc(2010, 3, 27, 23), baku), utc(2010, 3, 27, 0));
    // The skipped 04:00 becomes 05:00 local time, which is 00:00 UTC. At 05:30 local time the new
    // delivery day has therefore begun, and the day before must name the same instant as its next
    // start.
    EXPECT_EQ(daily.dayStart(utc(2010, 3, 28, 0, 30), baku), utc(2010, 3, 28, 0));
    EXPECT_EQ(daily.nextDayStart(utc(2010, 3, 27, 12), baku), utc(2010, 3, 28, 0));
}

TEST(ScheduleTest, FirstOfDayOwed)
{
    const Calendar calendar;
    const Schedule weekdays = rhythm(Arrival::firstOfDay, {2, 3, 4, 5, 6});
    // A delivery is owed when the current delivery day is chosen, nothing was delivered since its
    // 04:00, and the user is not away. The arrived flag plays no part: the owed cases have it
    // false, and setting it does not rescue an unchosen day. A delivery at exactly 04:00 already
    // counts for the new day, one a second earlier for the old.
    struct Case {
        const char* what;
        Date now;
        std::optional<Date> last;
        bool isAway, arrived, expected;
    } cases[] = {
        {"never delivered", jan(8, 9), std::nullopt, false, false, true},
        {"delivered yesterday", jan(9, 9), jan(8, 9), false, false, true},
        {"delivered just before the day start", jan(8, 9), jan(8, 3, 59, 59), false, false, true},
        {"delivered exactly at the day start", jan(8, 9), jan(8, 4), false, false, false},
        {"away", jan(8, 9), std::nullopt, true, true, false},
        {"Monday 02:00 is Sunday's unchosen day", jan(8, 2), std::nullopt, false, true, false},
        {"Monday 04:00", jan(8, 4), jan(5, 9), false, false, true},
        {"Saturday", jan(6, 9), std::nullopt, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(weekdays.isOwed(c.now, c.last, c.isAway, c.arrived, calendar), c.expected) << c.what;
}

TEST(ScheduleTest, EveryReturnOwed)
{
    const Calendar calendar;
    const Schedule weekdays = rhythm(Arrival::everyReturn, {2, 3, 4, 5, 6});
    const Date now = jan(8, 12);
    // This rhythm needs a fresh arrival and at least 3600 seconds since the last delivery, with
    // the full hour included. Its weekday changes at midnight, not at 04:00, so Monday 01:00 is
    // owed here although the first-of-day rhythm would still count it as Sunday.
    struct Case {
        const char* what;
        Date now;
        std::optional<Date> last;
        bool isAway, arrived, expected;
    } cases[] = {
        {"never delivered", now, std::nullopt, false, true, true},
        {"last delivery exactly an hour ago", now, now.adding(-3600), false, true, true},
        {"last delivery 3599 s ago", now, now.adding(-3599), false, true, false},
        {"not just arrived", now, std::nullopt, false, false, false},
        {"away", now, std::nullopt, true, true, false},
        {"Sunday is not chosen", jan(7, 12), std::nullopt, false, true, false},
        {"Monday 01:00 counts as Monday", jan(8, 1), std::nullopt, false, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(weekdays.isOwed(c.now, c.last, c.isAway, c.arrived, calendar), c.expected) << c.what;
}

TEST(ScheduleTest, SetTimesOwed)
{
    const Calendar calendar;
    // The two schedules differ only in the wait flag, so different results for the same moment
    // come from that flag.
    const Schedule dropping = setTimes(Frequency::onceADay, 9, 0, everyDay, false);
    const Schedule waiting = setTimes(Frequency::onceADay, 9, 0, everyDay, true);
    const Date slot = jan(8, 9);
    struct Case {
        const char* what;
        // A reference is enough because both schedules outlive the table.
        const Schedule& schedule;
        Date now;
        std::optional<Date> last;
        bool isAway;
        // The two answers differ in one case, waiting while away: the slot stays due, but delivery
        // is held back until the user returns. Without waiting, being away changes nothing, but
        // the slot lapses after a grace of 600 seconds, with second 600 still inside. With waiting
        // it stays due until its day ends and is not carried over to the next morning. A delivery
        // at or after the slot settles it; one a second before does not.
        bool due, owed;
    } cases[] = {
        {"dropping: at the slot", dropping, slot, std::nullopt, false, true, true},
        {"dropping: 600 s late", dropping, slot.adding(600), std::nullopt, false, true, true},
        {"dropping: 601 s late", dropping, slot.adding(601), std::nullopt, false, false, false},
        {"dropping: away within the grace", dropping, slot.adding(600), std::nullopt, true, true, true},
        {"dropping: delivered at the slot", dropping, slot.adding(10), slot, false, false, false},
        {"dropping: before the slot", dropping, slot.adding(-1), std::nullopt, false, false, false},
        {"waiting: late that evening", waiting, jan(8, 23, 59), jan(7, 9), false, true, true},
        {"waiting: away", waiting, slot.adding(60), std::nullopt, true, true, false},
        {"waiting: delivered before the slot", waiting, slot.adding(60), slot.adding(-1), false, true, true},
        {"waiting: delivered after the slot", waiting, slot.adding(60), slot.adding(1), false, false, false},
        {"waiting: the next day before its slot", waiting, jan(9, 8), jan(7, 9), false, false, false},
    };
    for (const Case& c : cases) {
        // The slot of the 8th is the only one the table expects, so a flag is enough to describe
        // the result.
        EXPECT_EQ(c.schedule.dueSlot(c.now, c.last, calendar), c.due ? std::optional<Date>(slot) : std::nullopt)
            << c.what;
        // The arrived flag is false throughout, so set times must be owed without a fresh arrival.
        EXPECT_EQ(c.schedule.isOwed(c.now, c.last, c.isAway, false, calendar), c.owed) << c.what;
    }
}

TEST(ScheduleTest, NextCheckFollowsTheRhythm)
{
    const Calendar calendar;
    const Date now = jan(8, 10);
    // The first-of-day rhythm needs a check at the next 04:00 and set times at the next slot.
    // Returns cannot be predicted from the clock, so that rhythm gives no time.
    EXPECT_EQ(rhythm(Arrival::firstOfDay).nextCheck(now, calendar), jan(9, 4));
    EXPECT_FALSE(rhythm(Arrival::everyReturn).nextCheck(now, calendar));
    EXPECT_EQ(setTimes(Frequency::twiceADay, 8, 0).nextCheck(now, calendar), jan(8, 13));
}

TEST(ScheduleTest, UpcomingHintForEachRhythm)
{
    const Calendar calendar;
    const Date now = jan(8, 10); // Monday
    const Schedule firstOfDay = rhythm(Arrival::firstOfDay, {monday, tuesday});
    // While a delivery is still owed the hint names the present moment. The delivery at 03:00
    // belongs to the day before and changes nothing, but one at 04:00 settles Monday and moves the
    // hint to Tuesday 04:00.
    EXPECT_EQ(firstOfDay.upcoming(now, std::nullopt, calendar), Upcoming::firstVisit(now));
    EXPECT_EQ(firstOfDay.upcoming(now, jan(8, 3), calendar), Upcoming::firstVisit(now));
    EXPECT_EQ(firstOfDay.upcoming(now, jan(8, 4), calendar), Upcoming::firstVisit(jan(9, 4)));
    EXPECT_EQ(rhythm(Arrival::firstOfDay, {monday}).upcoming(now, jan(8, 9), calendar),
              Upcoming::firstVisit(jan(15, 4)));
    // Sunday: nothing owed today, Monday's day start next.
    EXPECT_EQ(firstOfDay.upcoming(jan(7, 10), std::nullopt, calendar), Upcoming::firstVisit(jan(8, 4)));

    // The hint ignores the one-hour gap: even with a delivery at this very moment it says now.
    EXPECT_EQ(rhythm(Arrival::everyReturn, {monday}).upcoming(now, now, calendar), Upcoming::whenBack(now));
    // On an unchosen day the hint names midnight of the next chosen one, here Saturday the 13th at
    // 00:00.
    EXPECT_EQ(rhythm(Arrival::everyReturn, {saturday}).upcoming(now, std::nullopt, calendar),
              Upcoming::whenBack(jan(13)));

    // A slot due at 08:00 but not yet delivered does not show; the hint names the next one.
    const Schedule twice = setTimes(Frequency::twiceADay, 8, 0);
    EXPECT_EQ(twice.upcoming(now, std::nullopt, calendar), Upcoming::at(jan(8, 13)));
    // At the moment of a slot the hint already moves past it, in line with the strictly later rule
    // of nextSlot.
    EXPECT_EQ(twice.upcoming(jan(8, 13), std::nullopt, calendar), Upcoming::at(jan(9, 8)));
}

TEST(ScheduleTest, EveryReturnHintOnAnUnchosenDayNamesTomorrowsMidnight)
{
    const Calendar newYork = calendarOf("America/New_York");
    // Saturday 9 March 2024, 10:00 EST; Sunday's midnight is 05:00 UTC, not its 04:00.
    const Schedule sundays = rhythm(Arrival::everyReturn, {sunday});
    // The clocks change at 02:00 that night, so midnight is still EST, five hours behind UTC.
    EXPECT_EQ(sundays.upcoming(utc(2024, 3, 9, 15), std::nullopt, newYork), Upcoming::whenBack(utc(2024, 3, 10, 5)));
}

TEST(ScheduleTest, NoWeekdayChosenPausesEverything)
{
    const Calendar calendar;
    const Date now = jan(8, 10);
    for (const Arrival arrival : Schedule::allArrivals()) {
        for (const Frequency frequency : Schedule::allFrequencies()) {
            // An empty set of weekdays acts as the pause switch, whatever the arrival and
            // frequency are.
            const Schedule schedule(arrival, frequency, 8, 0, {}, false, Delivery::quiet);
            // Seven days in a row cover each weekday once.
            for (int day = 1; day <= 7; ++day)
                EXPECT_TRUE(schedule.slotsOn(jan(day, 12), calendar).isEmpty());
            EXPECT_FALSE(schedule.latestSlot(now, calendar));
            EXPECT_FALSE(schedule.nextSlot(now, calendar));
            EXPECT_FALSE(schedule.dayStart(now, calendar));
            EXPECT_FALSE(schedule.nextDayStart(now, calendar));
            EXPECT_FALSE(schedule.dueSlot(now, std::nullopt, calendar));
            EXPECT_FALSE(schedule.nextCheck(now, calendar));
            // These are the most favourable arguments, never delivered, present and just arrived,
            // so a false result can only come from the missing weekdays.
            EXPECT_FALSE(schedule.isOwed(now, std::nullopt, false, true, calendar));
            EXPECT_EQ(schedule.upcoming(now, std::nullopt, calendar), Upcoming::paused());
        }
    }
}

TEST(ScheduleTest, UpcomingEquality)
{
    // A default-built hint means paused, so an unset value does not promise a delivery.
    EXPECT_EQ(Upcoming::paused(), Upcoming());
    EXPECT_EQ(Upcoming::at(jan(1)), Upcoming::at(jan(1)));
    // Equality covers both the kind of hint and its moment: the same moment with another kind
    // differs, and so does the same kind on another day.
    EXPECT_NE(Upcoming::at(jan(1)), Upcoming::firstVisit(jan(1)));
    EXPECT_NE(Upcoming::whenBack(jan(1)), Upcoming::whenBack(jan(2)));
}

namespace {

// Text that is not a JSON object is turned away before fromJson and leaves error untouched, so a
// filled error proves that the record itself was refused.
std::optional<Schedule> read(const QByteArray& text, QString* error = nullptr)
{
    const auto value = json::parse(text);
    if (!value || !value->isObject())
        return std::nullopt;
    return Schedule::fromJson(value->toObject(), error);
}

} // namespace

TEST(ScheduleJsonTest, WritesEveryKeyCompact)
{
    const Schedule schedule(Arrival::everyReturn, Frequency::everyFewHours, 7, 5, {4}, false, Delivery::quiet);
    // The keys are in alphabetical order because QJsonObject sorts them. With a single weekday the
    // expected text does not depend on the order of a QSet.
    EXPECT_EQ(json::write(schedule.toJson(), json::Layout::compact),
              R"({"arrival":"everyReturn","delivery":"quiet","frequency":"everyFewHours","hour":7,"minute":5,)"
              R"("waitUntilAtMac":false,"weekdays":[4]})");
    // Goes through each combination of the three enums, so a value whose written name is not read
    // back the same way fails here.
    for (const Arrival arrival : Schedule::allArrivals()) {
        for (const Frequency frequency : Schedule::allFrequencies()) {
            for (const Delivery delivery : Schedule::allDeliveries()) {
                const Schedule each(arrival, frequency, 23, 59, {1, 3, 7}, true, delivery);
                EXPECT_EQ(Schedule::fromJson(each.toJson()), each);
            }
        }
    }
}

TEST(ScheduleJsonTest, ReadsTheStoredForm)
{
    // Holds the fields after arrival, without the outer braces, so that each case can put its own
    // arrival in front. The doubled weekday 2 must collapse, which makes [6,2,2] equal to the set
    // {2, 6}.
    const QByteArray rest =
        R"("frequency":"twiceADay","hour":6,"minute":15,"weekdays":[6,2,2],"waitUntilAtMac":true,"delivery":"notification")";
    const Schedule expected(Arrival::setTimes, Frequency::twiceADay, 6, 15, {2, 6}, true, Delivery::notification);
    // A missing or null arrival reads as setTimes, although a default-built Schedule has
    // firstOfDay. Changing the default in one place must not change the other. Unknown keys are
    // ignored.
    EXPECT_EQ(read("{" + rest + "}"), expected);
    EXPECT_EQ(read(R"({"arrival":null,)" + rest + "}"), expected);
    EXPECT_EQ(read(R"({"arrival":"setTimes","extra":[1],)" + rest + "}"), expected);
    Schedule firstOfDay = expected;
    firstOfDay.arrival = Arrival::firstOfDay;
    EXPECT_EQ(read(R"({"arrival":"firstOfDay",)" + rest + "}"), firstOfDay);
    // Values out of range are kept; the operations simply find no time in them.
    EXPECT_EQ(
        read(
            R"({"frequency":"onceADay","hour":30,"minute":-1,"weekdays":[0,9],"waitUntilAtMac":true,"delivery":"quiet"})")
            ->hour,
        30);
}

TEST(ScheduleJsonTest, RefusesBrokenRecords)
{
    // Each record breaks one thing. Arrival may be missing but not wrong, while the other keys are
    // required, and a null delivery is refused although a null arrival is not. Names must match in
    // case. Numbers must be whole and fit an int: 8.5 fails the first rule, and 1e12 is whole but
    // too large for 32 bits.
    const char* broken[] = {
        R"({"arrival":"sometimes","frequency":"onceADay","hour":8,"minute":0,"weekdays":[],"waitUntilAtMac":true,"delivery":"quiet"})",
        R"({"arrival":1,"frequency":"onceADay","hour":8,"minute":0,"weekdays":[],"waitUntilAtMac":true,"delivery":"quiet"})",
        R"({"frequency":"hourly","hour":8,"minute":0,"weekdays":[],"waitUntilAtMac":true,"delivery":"quiet"})",
        R"({"frequency":"OnceADay","hour":8,"minute":0,"weekdays":[],"waitUntilAtMac":true,"delivery":"quiet"})",
        R"({"hour":8,"minute":0,"weekdays":[],"waitUntilAtMac":true,"delivery":"quiet"})",
        R"({"frequency":"onceADay","minute":0,"weekdays":[],"waitUntilAtMac":true,"delivery":"quiet"})",
        R"({"frequency":"onceADay","hour":8,"weekdays":[],"waitUntilAtMac":true,"delivery":"quiet"})",
        R"({"frequency":"onceADay","hour":8,"minute":0,"waitUntilAtMac":true,"delivery":"quiet"})",
        R"({"frequency":"onceADay","hour":8,"minute":0,"weekdays":[],"delivery":"quiet"})",
        R"({"frequency":"onceADay","hour":8,"minute":0,"weekdays":[],"waitUntilAtMac":true})",
        R"({"frequency":"onceADay","hour":8.5,"minute":0,"weekdays":[],"waitUntilAtMac":true,"delivery":"quiet"})",
        R"({"frequency":"onceADay","hour":"8","minute":0,"weekdays":[],"waitUntilAtMac":true,"delivery":"quiet"})",
        R"({"frequency":"onceADay","hour":8,"minute":0,"weekdays":[2,"3"],"waitUntilAtMac":true,"delivery":"quiet"})",
        R"({"frequency":"onceADay","hour":8,"minute":0,"weekdays":2,"waitUntilAtMac":true,"delivery":"quiet"})",
        R"({"frequency":"onceADay","hour":8,"minute":0,"weekdays":[],"waitUntilAtMac":1,"delivery":"quiet"})",
        R"({"frequency":"onceADay","hour":8,"minute":0,"weekdays":[],"waitUntilAtMac":true,"delivery":"loud"})",
        R"({"frequency":"onceADay","hour":8,"minute":0,"weekdays":[],"waitUntilAtMac":true,"delivery":null})",
        R"({"frequency":"onceADay","hour":1e12,"minute":0,"weekdays":[],"waitUntilAtMac":true,"delivery":"quiet"})",
    };
    for (const char* text : broken) {
        // A new string for each record keeps an earlier message from passing the check below. That
        // check also catches a typo in the table, since malformed JSON would leave the message
        // empty.
        QString error;
        EXPECT_FALSE(read(text, &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}
