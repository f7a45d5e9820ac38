/*
 * Checks the phrases about a saying's rating, its last showing and its next arrival, along with
 * the times and weekdays inside them. A fixture pins the locale and TZ for each test, and most
 * calls are given the calendar and the present moment. Where those are left out, TZ and
 * clock::Override supply them. Moments are written in UTC, and Berlin is one hour ahead on the
 * dates in March.
 */
#include "ui/words.h"

#include "core/clock.h"

#include "support/moments.h"
#include "support/printers.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace quillet;
using quillet::testing::calendarOf;
using quillet::testing::utc;

namespace {

// Runs a test in a fixed locale and zone, and puts back the previous ones.
class WordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedLocale_ = QLocale();
        // Remembered apart from the value, so that a variable that was not set is removed again
        // and not left behind empty.
        hadTZ_ = qEnvironmentVariableIsSet("TZ");
        savedTZ_ = qgetenv("TZ");
        useLocale(QLocale::English, QLocale::UnitedKingdom);
        qputenv("TZ", "Europe/Berlin");
    }
    // Runs after a failed assertion too, so a test may change the locale or TZ midway without
    // restoring it.
    void TearDown() override
    {
        QLocale::setDefault(savedLocale_);
        if (hadTZ_)
            qputenv("TZ", savedTZ_);
        else
            qunsetenv("TZ");
    }

    static void useLocale(QLocale::Language language, QLocale::Territory territory)
    {
        QLocale::setDefault(QLocale(language, territory));
    }

    // Names its zone itself, so results that use it do not move when a test changes TZ.
    const Calendar berlin = calendarOf("Europe/Berlin");
    // Thursday 14 March 2024, 10:00 in Berlin.
    const Date now = utc(2024, 3, 14, 9);

private:
    QLocale savedLocale_;
    bool hadTZ_ = false;
    QByteArray savedTZ_;
};

// Sets what the last-seen line depends on here, the last showing and the resting flag; the text is
// the same for each case.
Saying shownAt(std::optional<Date> lastShownAt, bool resting = false)
{
    Saying saying;
    saying.text = QStringLiteral("Know thyself");
    saying.lastShownAt = lastShownAt;
    saying.isResting = resting;
    return saying;
}

} // namespace

TEST_F(WordsTest, RatingHintsNameHowOftenASayingComesAndFallBackToTheUnratedHint)
{
    const QString unrated = QStringLiteral("Rate it to see it more or less often");
    struct Case {
        int rating;
        QString hint;
    } cases[] = {
        {1, "You'll rarely see this one"},
        {2, "You'll see this one now and then"},
        {3, "You'll see this one regularly"},
        {4, "You'll see this one often"},
        {5, "You'll see this one most of all"},
        {0, unrated},
        {6, unrated},
        {-1, unrated},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Words::ratingHint(c.rating), c.hint) << c.rating;
}

TEST_F(WordsTest, LastSeenSaysRestingFirstThenNeverThenTodayThenTheLargestUnitAgo)
{
    // "Today" goes by the calendar day, not by hours passed: 23:30 UTC on the 13th is 00:30 on the
    // 14th in Berlin, hence "Seen today", while 19:00 UTC falls on the 13th and reads "14 hours
    // ago". Units are whole and rounded down: 27 February to 14 March is 16 days, so 2 weeks.
    struct Case {
        const char* what;
        Saying saying;
        QString line;
    } cases[] = {
        {"resting wins over a showing today", shownAt(utc(2024, 3, 14, 8), true), "Resting until you wake it"},
        {"resting and never shown", shownAt(std::nullopt, true), "Resting until you wake it"},
        {"never shown", shownAt(std::nullopt), "Not seen yet"},
        {"00:30 today", shownAt(utc(2024, 3, 13, 23, 30)), "Seen today"},
        {"yesterday evening, 14 hours ago", shownAt(utc(2024, 3, 13, 19)), "Seen 14 hours ago"},
        {"a day and a bit ago", shownAt(utc(2024, 3, 13, 7)), "Seen yesterday"},
        {"three days ago", shownAt(utc(2024, 3, 11, 9)), "Seen 3 days ago"},
        {"eight days ago", shownAt(utc(2024, 3, 6, 9)), "Seen last week"},
        {"two weeks and more", shownAt(utc(2024, 2, 27, 9)), "Seen 2 weeks ago"},
        {"31 January counts a month to 29 February", shownAt(utc(2024, 1, 31, 11)), "Seen last month"},
        {"three months", shownAt(utc(2023, 12, 1, 9)), "Seen 3 months ago"},
        {"a year and a month", shownAt(utc(2023, 2, 10, 9)), "Seen last year"},
        {"years", shownAt(utc(2021, 1, 1)), "Seen 3 years ago"},
        {"in the future after a clock change", shownAt(utc(2024, 3, 16, 12)), "Seen in 2 days"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Words::lastSeen(c.saying, now, berlin), c.line) << c.what;

    // Without a calendar: the clock and the zone of TZ.
    const clock::Override fixed(now);
    EXPECT_EQ(Words::lastSeen(shownAt(utc(2024, 3, 13, 23, 30))), QStringLiteral("Seen today"));
    // The same moment now falls on the day before, 9 and a half hours back, and is counted as 9
    // whole hours.
    qputenv("TZ", "UTC");
    EXPECT_EQ(Words::lastSeen(shownAt(utc(2024, 3, 13, 23, 30))), QStringLiteral("Seen 9 hours ago"));
}

TEST_F(WordsTest, RelativePhrasesFollowTheLocale)
{
    // German has its own word for two days ago, which shows that the phrase comes from the
    // locale's data and not from a number put into a pattern.
    useLocale(QLocale::German, QLocale::Germany);
    EXPECT_EQ(Words::relativeDate(utc(2024, 3, 13, 7), now, berlin), QStringLiteral("gestern"));
    EXPECT_EQ(Words::relativeDate(utc(2024, 3, 12, 7), now, berlin), QStringLiteral("vorgestern"));
}

TEST_F(WordsTest, TimeHasTwoDigitHourAndMinuteInTheLocalesClock)
{
    // 08:07 and 21:05 in Berlin.
    const Date morning = utc(2024, 3, 14, 7, 7);
    // The 59 seconds are dropped, not rounded up to 21:06.
    const Date evening = utc(2024, 3, 14, 20, 5, 59);
    EXPECT_EQ(Words::time(morning, berlin), QStringLiteral("08:07"));
    EXPECT_EQ(Words::time(evening, berlin), QStringLiteral("21:05"));
    // The zone of TZ when no calendar is given.
    EXPECT_EQ(Words::time(morning), QStringLiteral("08:07"));
    // Tokyo is nine hours ahead of UTC, so 07:07 becomes 16:07. The change comes after an earlier
    // call, so the zone must be read afresh each time.
    qputenv("TZ", "Asia/Tokyo");
    EXPECT_EQ(Words::time(morning), QStringLiteral("16:07"));

    // A 12-hour locale adds its day-period marker; ICU decides the separator (a narrow no-break
    // space in recent versions), so only the parts around it are checked.
    useLocale(QLocale::English, QLocale::UnitedStates);
    const QString american = Words::time(morning, berlin);
    EXPECT_TRUE(american.startsWith(QStringLiteral("08:07"))) << american.toStdString();
    EXPECT_TRUE(american.endsWith(QStringLiteral("AM"))) << american.toStdString();
    // Five characters of time, two of marker and at most one between them.
    EXPECT_LE(american.size(), 8);
    // 21:05 becomes 09:05: the hour keeps two digits on the 12-hour clock as well.
    EXPECT_TRUE(Words::time(evening, berlin).startsWith(QStringLiteral("09:05")));
    EXPECT_TRUE(Words::time(evening, berlin).endsWith(QStringLiteral("PM")));
}

TEST_F(WordsTest, UpcomingSaysTodayThenTomorrowThenTheWeekday)
{
    using Upcoming = Schedule::Upcoming;
    // Midnight in Berlin on the 15th is 23:00 UTC on the 14th, so the cases using it read
    // "tomorrow" only if the day is taken from the calendar.
    const Date tomorrowStart = *berlin.startOfDay(utc(2024, 3, 15, 12));
    // Past tomorrow only the weekday is named, without a date, so the 25th, eleven days ahead,
    // reads just "Monday", and a moment on the 13th reads "Wednesday". For a return to the
    // computer that counts from now, the sentence changes to "each time you come back" and names
    // no day.
    struct Case {
        const char* what;
        Upcoming upcoming;
        QString line;
    } cases[] = {
        {"at, today", Upcoming::at(utc(2024, 3, 14, 20, 5)), "Your next saying arrives today at 21:05"},
        {"at, tomorrow", Upcoming::at(utc(2024, 3, 15, 7, 30)), "Your next saying arrives tomorrow at 08:30"},
        {"at, Sunday", Upcoming::at(utc(2024, 3, 17, 7, 7)), "Your next saying arrives on Sunday at 08:07"},
        {"first visit, today", Upcoming::firstVisit(utc(2024, 3, 14, 3)),
         "Your next saying arrives the first time you open your computer today"},
        {"first visit, tomorrow", Upcoming::firstVisit(tomorrowStart),
         "Your next saying arrives the first time you open your computer tomorrow"},
        {"first visit, three days ahead", Upcoming::firstVisit(utc(2024, 3, 17, 3)),
         "Your next saying arrives the first time you open your computer on Sunday"},
        {"when back, now", Upcoming::whenBack(now), "A fresh saying arrives each time you come back to your computer"},
        {"when back, tomorrow", Upcoming::whenBack(tomorrowStart),
         "Your next saying arrives when you come back to your computer tomorrow"},
        {"when back, more than a week ahead", Upcoming::whenBack(utc(2024, 3, 25, 3)),
         "Your next saying arrives when you come back to your computer on Monday"},
        {"a moment in the past is named by its weekday", Upcoming::at(utc(2024, 3, 13, 7)),
         "Your next saying arrives on Wednesday at 08:00"},
        {"paused", Upcoming::paused(), "Your sayings are paused. Choose some days in Settings to start them again."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Words::upcoming(c.upcoming, berlin, now), c.line) << c.what;

    // The calendar given decides the day and formats the time: 00:30 on Friday in Berlin is
    // still Thursday 23:30 in UTC.
    const Date lateEvening = utc(2024, 3, 14, 22);
    const Date afterMidnight = utc(2024, 3, 14, 23, 30);
    EXPECT_EQ(Words::upcoming(Upcoming::at(afterMidnight), berlin, lateEvening),
              QStringLiteral("Your next saying arrives tomorrow at 00:30"));
    // A default-constructed Calendar reckons in UTC here although TZ is Europe/Berlin. Both
    // moments then fall on the 14th, which turns "tomorrow" into "today".
    EXPECT_EQ(Words::upcoming(Upcoming::at(afterMidnight), Calendar(), lateEvening),
              QStringLiteral("Your next saying arrives today at 23:30"));

    // Paused reads the same whatever the day.
    const clock::Override fixed(now);
    EXPECT_EQ(Words::upcoming(Upcoming::paused(), Calendar()),
              QStringLiteral("Your sayings are paused. Choose some days in Settings to start them again."));
    // With the moment left out, the fixed clock supplies it; 20:05 UTC is 21:05 in Berlin on that
    // same Thursday.
    EXPECT_EQ(Words::upcoming(Upcoming::at(utc(2024, 3, 14, 20, 5)), berlin),
              QStringLiteral("Your next saying arrives today at 21:05"));
}

TEST_F(WordsTest, WeekdaysFollowTheLocale)
{
    // French writes its weekdays in lower case, and the name is expected just as the locale gives
    // it.
    useLocale(QLocale::French, QLocale::France);
    EXPECT_EQ(Words::weekday(utc(2024, 3, 17, 7), berlin), QStringLiteral("dimanche"));
}
