/*
 * Checks how Calendar turns moments into local days and clock times and back, above all on the
 * nights when clocks change. Expected moments are written in UTC, so an error in the zone
 * arithmetic cannot hide in the expectation too. Where a moment cannot be formed, the result must
 * test false rather than hold a wrong date. The last two tests cover the choice of the zone's
 * name, first from values passed in and then from the process environment, which has to be put
 * back afterwards.
 */
#include "core/calendar.h"

#include "support/moments.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillet;
using quillet::testing::calendarOf;
using quillet::testing::utc;

// 2024 daylight-saving nights used below:
//   America/New_York springs from 02:00 EST to 03:00 EDT on 10 March (07:00 UTC) and falls
//   back from 02:00 EDT to 01:00 EST on 3 November (06:00 UTC).
//   Europe/Berlin springs from 02:00 CET to 03:00 CEST on 31 March (01:00 UTC) and falls back
//   from 03:00 CEST to 02:00 CET on 27 October (01:00 UTC).

TEST(CalendarTest, WeekdayCountsFromSundayInTheCalendarsZone)
{
    const Calendar newYork = calendarOf("America/New_York");
    // Sunday 10 March 2024, 03:00 UTC is still Saturday evening in New York.
    EXPECT_EQ(Calendar().weekday(utc(2024, 3, 10, 3)), 1);
    // 03:00 UTC is 22:00 EST on the evening before, so the same moment is day 7 here and day 1 in
    // UTC.
    EXPECT_EQ(newYork.weekday(utc(2024, 3, 10, 3)), 7);
    EXPECT_EQ(newYork.weekday(utc(2024, 3, 11, 12)), 2);
}

TEST(CalendarTest, TimeOnDayTakesTheJumpForASkippedTimeAndTheFirstOfARepeatedOne)
{
    const Calendar newYork = calendarOf("America/New_York");
    const Calendar berlin = calendarOf("Europe/Berlin");
    // The day is given as a moment, and the calendar's zone decides which local day it falls on.
    // In the last case 03:00 UTC on the 10th is still the 9th in New York, so 23:00 is EST on the
    // 9th, which is 04:00 UTC on the 10th. The repeated 01:30 must be the EDT one at 05:30 UTC,
    // not the EST one an hour later.
    struct Case {
        const char* what;
        Calendar calendar;
        Date day;
        int hour, minute;
        Date expected;
    } cases[] = {
        {"ordinary EDT morning", newYork, utc(2024, 3, 10, 20), 8, 30, utc(2024, 3, 10, 12, 30)},
        {"skipped 02:30 in New York", newYork, utc(2024, 3, 10, 20), 2, 30, utc(2024, 3, 10, 7)},
        {"repeated 01:30 in New York", newYork, utc(2024, 11, 3, 20), 1, 30, utc(2024, 11, 3, 5, 30)},
        {"skipped 02:30 in Berlin", berlin, utc(2024, 3, 31, 12), 2, 30, utc(2024, 3, 31, 1)},
        {"repeated 02:30 in Berlin", berlin, utc(2024, 10, 27, 12), 2, 30, utc(2024, 10, 27, 0, 30)},
        {"the day is the local one", newYork, utc(2024, 3, 10, 3), 23, 0, utc(2024, 3, 10, 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.calendar.timeOnDay(c.hour, c.minute, 0, c.day), c.expected) << c.what;

    // The last argument moves the local day before the clock time is set. From 10 March it goes
    // back to the 9th, where 04:00 is EST and so 09:00 UTC.
    EXPECT_EQ(newYork.timeOnDay(4, 0, 0, utc(2024, 3, 10, 20), -1), utc(2024, 3, 9, 9));
    // Forward from the 9th, 04:00 on the 10th is already EDT and so 08:00 UTC.
    EXPECT_EQ(newYork.timeOnDay(4, 0, 0, utc(2024, 3, 9, 20), 1), utc(2024, 3, 10, 8));
}

TEST(CalendarTest, TimesOutsideTheClockCannotBeFormed)
{
    const Calendar calendar;
    const Date day = utc(2024, 1, 1, 12);
    // The last second that can be formed. A field outside its range is refused and not carried
    // over, so 24:00 does not become midnight of the next day.
    EXPECT_TRUE(calendar.timeOnDay(23, 59, 59, day));
    EXPECT_FALSE(calendar.timeOnDay(24, 0, 0, day));
    EXPECT_FALSE(calendar.timeOnDay(-1, 0, 0, day));
    EXPECT_FALSE(calendar.timeOnDay(8, 60, 0, day));
    EXPECT_FALSE(calendar.timeOnDay(8, -1, 0, day));
    EXPECT_FALSE(calendar.timeOnDay(8, 0, 60, day));
}

TEST(CalendarTest, AddingDaysKeepsTheClockTimeAndAddingHoursCountsElapsedTime)
{
    const Calendar newYork = calendarOf("America/New_York");
    // Saturday 08:30:15.25 EST; Sunday 08:30:15.25 EDT is only 23 hours later.
    const Date saturday = utc(2024, 3, 9, 13, 30, 15.25);
    // The quarter second has to survive the trip through local clock time.
    EXPECT_EQ(newYork.addingDays(1, saturday), utc(2024, 3, 10, 12, 30, 15.25));
    EXPECT_EQ(newYork.addingDays(-1, utc(2024, 3, 10, 12, 30, 15.25)), saturday);
    EXPECT_EQ(newYork.addingDays(7, saturday), utc(2024, 3, 16, 12, 30, 15.25));
    // From Saturday 02:30 one day on is the skipped 02:30: the jump itself.
    EXPECT_EQ(newYork.addingDays(1, utc(2024, 3, 9, 7, 30)), utc(2024, 3, 10, 7));
    // Midnight EST plus three hours is 04:00 EDT.
    EXPECT_EQ(newYork.addingHours(3, utc(2024, 3, 10, 5)), utc(2024, 3, 10, 8));
    // Hours going back are elapsed time as well: 05:00 UTC less two hours is 03:00 UTC, which is
    // 22:00 EST on the day before.
    EXPECT_EQ(newYork.addingHours(-2, utc(2024, 3, 10, 5)), utc(2024, 3, 10, 3));
}

TEST(CalendarTest, DaysAreLocalDays)
{
    const Calendar newYork = calendarOf("America/New_York");
    // Midnight on the spring day is still EST, five hours behind UTC; on the autumn day below it
    // is still EDT, four hours behind. The offset must be the one in force at midnight, not the
    // one of the moment passed in.
    EXPECT_EQ(newYork.startOfDay(utc(2024, 3, 10, 20)), utc(2024, 3, 10, 5));
    EXPECT_EQ(newYork.startOfDay(utc(2024, 11, 3, 20)), utc(2024, 11, 3, 4));
    EXPECT_FALSE(newYork.isSameDay(utc(2024, 3, 10, 4, 59), utc(2024, 3, 10, 5)));
    // The spring day has 23 hours. It starts at 05:00 UTC and ends at 04:00 UTC on the 11th, so
    // 03:59 is its last minute.
    EXPECT_TRUE(newYork.isSameDay(utc(2024, 3, 10, 5), utc(2024, 3, 11, 3, 59)));
    EXPECT_TRUE(Calendar().isSameDay(utc(2024, 3, 10, 4, 59), utc(2024, 3, 10, 5)));
}

TEST(CalendarTest, WholeDaysCountOnlyOnceTheClockTimeIsReachedAgain)
{
    const Calendar utcCalendar;
    const Calendar berlin = calendarOf("Europe/Berlin");
    const Date monday10 = utc(2024, 1, 1, 10);
    // The count is cut towards zero, so a minute short of a day gives 0 in both directions.
    // Crossing midnight is not enough: 00:30 back to 23:30 is one hour and gives 0. Across the
    // autumn change 49 hours pass, yet the clock time is reached exactly twice.
    struct Case {
        const char* what;
        Calendar calendar;
        Date from, to;
        int expected;
    } cases[] = {
        {"same moment", utcCalendar, monday10, monday10, 0},
        {"a minute short of a day", utcCalendar, monday10, utc(2024, 1, 2, 9, 59), 0},
        {"one day", utcCalendar, monday10, utc(2024, 1, 2, 10), 1},
        {"half a second short", utcCalendar, utc(2024, 1, 1, 10, 0, 0.5), utc(2024, 1, 2, 10), 0},
        {"backwards a day", utcCalendar, utc(2024, 1, 2, 10), monday10, -1},
        {"backwards, a minute short", utcCalendar, utc(2024, 1, 2, 9, 59), monday10, 0},
        {"backwards over midnight", utcCalendar, utc(2024, 1, 2, 0, 30), utc(2024, 1, 1, 23, 30), 0},
        // 10:00 CET Saturday to 10:00 CEST Monday is only 47 hours, still two calendar days.
        {"across spring forward", berlin, utc(2024, 3, 30, 9), utc(2024, 4, 1, 8), 2},
        {"across fall back", berlin, utc(2024, 10, 26, 8), utc(2024, 10, 28, 9), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.calendar.wholeDaysBetween(c.from, c.to), c.expected) << c.what;
}

TEST(CalendarTest, MomentsBeyondTheStoredRangeCannotBeFormed)
{
    const Calendar calendar = calendarOf("Europe/Berlin");
    const Date nan(std::numeric_limits<double>::quiet_NaN());
    // Real weekdays run from 1 to 7, which leaves 0 to say that there is no day.
    EXPECT_EQ(calendar.weekday(nan), 0);
    EXPECT_FALSE(calendar.timeOnDay(8, 0, 0, nan));
    EXPECT_FALSE(calendar.addingDays(1, Date::distantFuture));
    EXPECT_FALSE(calendar.addingHours(1, Date::distantFuture));
    EXPECT_FALSE(calendar.startOfDay(Date(INFINITY)));
    // Not even the same invalid moment counts as sharing a day with itself.
    EXPECT_FALSE(calendar.isSameDay(nan, nan));
    EXPECT_FALSE(calendar.wholeDaysBetween(nan, Date()));
    // The end of the range is itself a usable start; only the step beyond it fails.
    EXPECT_TRUE(calendar.addingDays(-1, Date::distantFuture));
}

// Any int is a day count the arithmetic survives; the counts that span the stored range still work.
TEST(CalendarTest, HugeDayCountsGiveNoMoment)
{
    const Calendar calendar = calendarOf("Europe/Berlin");
    const Date now = utc(2024, 3, 10, 5);
    // Counts close to the limits of int would overflow if they were simply added to a day number.
    // Three million days, over 8,000 years, do not overflow but lie outside the range in both
    // directions.
    for (const int days :
         {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max() - 10'000,
          std::numeric_limits<int>::min() + 10'000, 3'000'000, -3'000'000}) {
        SCOPED_TRACE(days);
        EXPECT_FALSE(calendar.addingDays(days, now));
        EXPECT_FALSE(calendar.timeOnDay(8, 0, 0, now, days));
    }
    // This is almost 4,000 years, and going back by the same count must return the exact starting
    // moment.
    const std::optional<Date> far = calendar.addingDays(1'460'000, Date::distantPast);
    ASSERT_TRUE(far);
    EXPECT_EQ(calendar.addingDays(-1'460'000, *far), Date::distantPast);
    EXPECT_TRUE(calendar.timeOnDay(0, 0, 0, Date::distantFuture, -1'460'000));
}

TEST(CalendarTest, NamedZones)
{
    EXPECT_EQ(calendarOf("Europe/Berlin").zoneName(), "Europe/Berlin");
    EXPECT_EQ(Calendar().zoneName(), "UTC");
    EXPECT_FALSE(Calendar::named("Nowhere/Atlantis"));
    EXPECT_FALSE(Calendar::named(""));
    EXPECT_EQ(Calendar::named("Europe/Berlin"), Calendar::named("Europe/Berlin"));
    EXPECT_NE(Calendar::named("Europe/Berlin"), Calendar::named("America/New_York"));
}

TEST(CurrentZoneNameTest, PrefersAValidTzThenTheLocaltimeLinkThenUtc)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tokyoLink = dir.filePath("tokyo");
    const QString posixLink = dir.filePath("posix");
    const QString strayLink = dir.filePath("stray");
    const QString plainFile = dir.filePath("plain");
    // The link's target comes first and its own name second. Its target names the zone, which is
    // why the stray link further down may point at nothing.
    ASSERT_TRUE(QFile::link("/usr/share/zoneinfo/Asia/Tokyo", tokyoLink));
    ASSERT_TRUE(QFile::link("/usr/share/zoneinfo/posix/Europe/Berlin", posixLink));
    ASSERT_TRUE(QFile::link("/somewhere/else", strayLink));
    QFile file(plainFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // A leading colon and the zoneinfo folder are taken off TZ, and "posix/" is taken off a link's
    // target. An unknown or empty TZ falls through to the link, and a link outside zoneinfo, a
    // plain file or a missing one gives UTC.
    struct Case {
        std::optional<QString> tz;
        QString localtime;
        QString expected;
    } cases[] = {
        {QStringLiteral("America/New_York"), tokyoLink, QStringLiteral("America/New_York")},
        {QStringLiteral(":Europe/Berlin"), tokyoLink, QStringLiteral("Europe/Berlin")},
        {QStringLiteral(":/usr/share/zoneinfo/Europe/Berlin"), tokyoLink, QStringLiteral("Europe/Berlin")},
        {QStringLiteral("Nowhere/Atlantis"), tokyoLink, QStringLiteral("Asia/Tokyo")},
        {QStringLiteral(""), tokyoLink, QStringLiteral("Asia/Tokyo")},
        {std::nullopt, tokyoLink, QStringLiteral("Asia/Tokyo")},
        {std::nullopt, posixLink, QStringLiteral("Europe/Berlin")},
        {std::nullopt, strayLink, QStringLiteral("UTC")},
        {std::nullopt, plainFile, QStringLiteral("UTC")},
        {std::nullopt, dir.filePath("missing"), QStringLiteral("UTC")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoneNameFrom(c.tz, c.localtime), c.expected) << c.tz.value_or("(unset)").toStdString();
}

TEST(CurrentZoneNameTest, ReadsTzEachTime)
{
    const QByteArray saved = qgetenv("TZ");
    // qgetenv gives an empty value both for an unset TZ and for an empty one, so this flag is
    // needed to restore the right state.
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    EXPECT_EQ(currentZoneName(), "Europe/Berlin");
    EXPECT_EQ(Calendar::current().zoneName(), "Europe/Berlin");
    // A second zone in the same process would still read as Berlin if the first answer were kept.
    qputenv("TZ", "America/New_York");
    EXPECT_EQ(currentZoneName(), "America/New_York");
    // The checks above do not end the test when they fail, so TZ is put back for later tests in
    // any case.
    if (wasSet)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
}
