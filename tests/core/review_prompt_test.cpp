/*
 * Checks when ReviewPrompt::isDue says yes: at least 14 days since the first opening, at least
 * five own sayings, and at least 120 days since the last asking, if there was one. The current
 * time and the calendar are passed in, so each case is fixed. Days are counted by the calendar,
 * not in blocks of 24 hours.
 */
#include "core/review_prompt.h"

#include "support/moments.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillet;
using quillet::testing::calendarOf;
using quillet::testing::utc;

TEST(ReviewPromptTest, AsksAfterTwoWeeksOfUseWithFiveSayingsAndNotTooOften)
{
    const Calendar calendar;
    const Date now = utc(2024, 6, 1, 12, 0);
    constexpr double day = 86400;
    // Each refused case breaks one rule while the other values meet theirs, so a failure points to
    // that rule. Limits are tried from both sides: exactly 14 days is enough, 60 seconds less is
    // not.
    struct Case {
        const char* what;
        Date firstOpenedAt;
        std::optional<Date> lastAskedAt;
        qint64 ownSayings;
        bool expected;
    } cases[] = {
        {"exactly 14 days", now.adding(-14 * day), std::nullopt, 5, true},
        {"a minute short of 14 days", now.adding(-14 * day + 60), std::nullopt, 5, false},
        {"four sayings", now.adding(-1000 * day), std::nullopt, 4, false},
        {"first opened in the future", now.adding(day), std::nullopt, 5, false},
        {"asked 120 days ago", now.adding(-400 * day), now.adding(-120 * day), 5, true},
        {"asked 119 days 23 hours ago", now.adding(-400 * day), now.adding(-120 * day + 3600), 5, false},
        {"asked in the future", now.adding(-400 * day), now.adding(60), 50, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReviewPrompt::isDue(c.firstOpenedAt, c.lastAskedAt, c.ownSayings, now, calendar), c.expected)
            << c.what;
}

TEST(ReviewPromptTest, CountsCalendarDaysAcrossADaylightSavingChange)
{
    // 10:00 CET on 17 March to 10:00 CEST on 31 March 2024 is 14 calendar days, one hour short
    // of 14 times 24 hours.
    const Calendar berlin = calendarOf("Europe/Berlin");
    EXPECT_TRUE(ReviewPrompt::isDue(utc(2024, 3, 17, 9), std::nullopt, 5, utc(2024, 3, 31, 8), berlin));
    // 07:59 UTC is 09:59 in Berlin, one minute before the hour of the first opening, so only 13
    // full days have passed.
    EXPECT_FALSE(ReviewPrompt::isDue(utc(2024, 3, 17, 9), std::nullopt, 5, utc(2024, 3, 31, 7, 59), berlin));
}

TEST(ReviewPromptTest, UnknownDayCountsAreNeverDue)
{
    EXPECT_FALSE(
        ReviewPrompt::isDue(Date(std::numeric_limits<double>::quiet_NaN()), std::nullopt, 5, Date(1e9), Calendar()));
    // The first opening is fine here, about 11574 days before now, so the refusal can come only
    // from the infinite date of the last asking.
    EXPECT_FALSE(ReviewPrompt::isDue(Date(0), Date(INFINITY), 5, Date(1e9), Calendar()));
}
