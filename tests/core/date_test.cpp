/*
 * Pins down how a Date, held as seconds from the start of 2001 in UTC, turns into ISO 8601 text,
 * stored numbers and Unix time, and back. Text carries whole seconds only, so writing floors, and
 * a trip through text returns an equal Date just for whole seconds. Both reading paths, from text
 * and from a stored number, give an empty result outside distantPast to distantFuture. The last
 * test covers changeDate, which picks the timestamp of an edit.
 */
#include "core/date.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillet;

TEST(DateTest, WritesUtcWithFlooredSeconds)
{
    EXPECT_EQ(toIso8601(Date(0)), "2001-01-01T00:00:00Z");
    EXPECT_EQ(toIso8601(Date(59.999)), "2001-01-01T00:00:59Z");
    // Rounding goes down, not toward zero: -0.5 becomes -1, the last second of 2000, where cutting
    // off the fraction would give 2001-01-01T00:00:00Z.
    EXPECT_EQ(toIso8601(Date(-0.5)), "2000-12-31T23:59:59Z");
    EXPECT_EQ(toIso8601(Date::fromSecondsSince1970(0)), "1970-01-01T00:00:00Z");
    EXPECT_EQ(toIso8601(Date::distantPast), "0000-12-30T00:00:00Z"); // proleptic Gregorian
    EXPECT_EQ(toIso8601(Date::distantFuture), "4001-01-01T00:00:00Z");
}

TEST(DateTest, ReadsZuluAndNumericOffsets)
{
    EXPECT_EQ(fromIso8601("2001-01-01T00:00:00Z"), Date(0));
    EXPECT_EQ(fromIso8601("2001-01-01T02:30:00+02:30"), Date(0));
    EXPECT_EQ(fromIso8601("2000-12-31T19:00:00-05:00"), Date(0));
    // 8459 days lead from 2001-01-01 to this leap day, and noon adds half a day: 8459.5 * 86400 =
    // 730900800.
    EXPECT_EQ(fromIso8601("2024-02-29T12:00:00Z"), Date(730900800));
}

TEST(DateTest, RefusesEveryOtherForm)
{
    const char* refused[] = {
        "2001-01-01T00:00:00.5Z", // fractional seconds
        "2001-01-01t00:00:00Z",   // lower-case t
        "2001-01-01T00:00:00z",       "2001-01-01 00:00:00Z",
        "2001-01-01T00:00:00", // no zone
        "2001-01-01T00:00Z",
        "2001-02-30T00:00:00Z", // no such day
        "2023-02-29T00:00:00Z",       "2001-13-01T00:00:00Z",
        "2001-01-01T24:00:00Z",       "2001-01-01T00:60:00Z",
        "2001-01-01T00:00:60Z",       "2001-01-01T00:00:00+0100",
        "9999-01-01T00:00:00Z", // beyond the stored range
        " 2001-01-01T00:00:00Z",      "2001-01-01T00:00:00Z ",
        "2001-01-01T00:00:00+01:00Z", "2001-01-01T00:00:00*01:00",
        "2001-01-01T00:00:00+01-00",  "2001-01-01T00:00:00+24:00",
        "+001-01-01T00:00:00Z",       "",
    };
    for (const char* text : refused)
        EXPECT_FALSE(fromIso8601(QString::fromLatin1(text))) << text;
    // Digits of other scripts are digits to Unicode, but not in a date.
    EXPECT_FALSE(fromIso8601(QString::fromUtf8("\u0662\u0660\u0662\u0664-01-01T00:00:00Z")));
    // U+FF11 is a full-width 1, here in the last digit of the seconds, so a check of the year
    // alone would not catch it.
    EXPECT_FALSE(fromIso8601(QString::fromUtf8("2024-01-01T00:00:0\uFF11Z")));
}

TEST(DateTest, RoundTripsWholeSeconds)
{
    for (double seconds : {0.0, 1.0, 736233000.0, -1234567.0, Date::distantPast.seconds, Date::distantFuture.seconds})
        EXPECT_EQ(fromIso8601(toIso8601(Date(seconds))), Date(seconds)) << seconds;
}

TEST(DateTest, StoredRangeRefusesNonFiniteAndFarDates)
{
    EXPECT_TRUE(dateFromStoredSeconds(Date::distantFuture.seconds));
    EXPECT_TRUE(dateFromStoredSeconds(Date::distantPast.seconds));
    // Both ends belong to the range; one second past the end is already out.
    EXPECT_FALSE(dateFromStoredSeconds(Date::distantFuture.seconds + 1));
    // NaN compares false with both ends, so a check that merely looks for values below or above
    // the range would let it in.
    EXPECT_FALSE(dateFromStoredSeconds(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(dateFromStoredSeconds(std::numeric_limits<double>::infinity()));
}

TEST(DateTest, ConvertsToAndFromUnixTime)
{
    EXPECT_EQ(Date(0).secondsSince1970(), 978307200.0);
    EXPECT_EQ(Date::fromSecondsSince1970(978307260.5), Date(60.5));
}

TEST(DateTest, AChangeIsDatedInWholeSecondsAfterWhatItChanged)
{
    const struct {
        double now;
        std::optional<Date> before;
        Date expected;
    } cases[] = {
        {100.6, std::nullopt, Date(100)},
        {100.6, Date(50), Date(100)},
        {100.6, Date(100), Date(101)},                   // changed earlier in this second
        {100, Date(100.5), Date(101)},                   // a copy with a fraction, from elsewhere
        {100, Date(86500), Date(86501)},                 // a copy from a clock a day ahead
        {100, Date::distantFuture, Date::distantFuture}, // still a date the files can hold
    };
    for (const auto& c : cases) {
        // -1 in the trace stands for no earlier date.
        SCOPED_TRACE(testing::Message() << c.now << " after " << (c.before ? c.before->seconds : -1));
        EXPECT_EQ(changeDate(Date(c.now), c.before), c.expected);
    }
}
