/*
 * Turns sayings, schedules and moments into the sentences and date phrases shown to the user.
 * Overloads that lack a clock or calendar fill in the current one and forward to the fuller
 * overload, which holds the logic. Times and weekdays pass through ICU: a skeleton becomes the
 * locale's pattern, which is then applied in the calendar's zone. When ICU reports a failure
 * there, a simpler Qt or hand-built form takes its place, so callers get text either way. Relative
 * phrases are worked out on local calendar time first and only worded by ICU.
 */
#include "ui/words.h"

#include "core/clock.h"

#include <date/tz.h>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <QCoreApplication>
#include <QLocale>

#include <chrono>
#include <cmath>
#include <memory>

namespace quillet::Words {

namespace {

// Gives the sentences below their translation context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Words)
};

// Both sides hold UTF-16, so the units are copied unchanged. The length is passed on because ICU's
// buffer need not end in a zero.
QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

// ICU's locale for QLocale(); Qt's "C" locale is ICU's POSIX English.
icu::Locale currentLocale()
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    // A language tag that ICU rejects ends in the same locale as Qt's "C", so callers need no
    // error path of their own.
    return U_FAILURE(status) ? icu::Locale("en_US_POSIX") : icuLocale;
}

// The locale's best pattern for the skeleton.
std::optional<icu::UnicodeString> bestPattern(const icu::Locale& locale, const char* skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // Checked before the generator is used, since a failed creation leaves nothing usable to call.
    if (U_FAILURE(status))
        return std::nullopt;
    // Keep the skeleton's two-digit hour rather than the locale's usual one-digit form.
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString(skeleton), UDATPG_MATCH_HOUR_FIELD_LENGTH, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return pattern;
}

// Hours and minutes as the sentences write them.
constexpr const char* timeSkeleton = "jjmm";

// The moment formatted by the locale's best pattern for the skeleton, in the calendar's zone.
std::optional<QString> formatted(Date moment, const Calendar& calendar, const char* skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = currentLocale();
    const std::optional<icu::UnicodeString> pattern = bestPattern(locale, skeleton);
    if (!pattern)
        return std::nullopt;
    icu::SimpleDateFormat format(*pattern, locale, status);
    if (U_FAILURE(status))
        return std::nullopt;
    // The format takes ownership of the new zone object, so it must not be deleted here.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(calendar.zoneName())));
    icu::UnicodeString text;
    // ICU counts time in milliseconds since 1970, hence the factor.
    format.format(moment.secondsSince1970() * 1000.0, text);
    return fromIcu(text);
}

// The moment's wall-clock time in whole seconds. Rounding goes down rather than towards zero, so
// half a second before 1970 becomes -1 and not 0. A calendar without a zone gets the UTC reading
// as its local time.
date::local_seconds localTime(Date moment, const Calendar& calendar)
{
    const date::sys_seconds whole{std::chrono::seconds{static_cast<long long>(std::floor(moment.secondsSince1970()))}};
    return calendar.zone() ? calendar.zone()->to_local(whole) : date::local_seconds{whole.time_since_epoch()};
}

// `start` moved on by whole calendar months, the day kept or clamped to the month's last.
date::local_seconds addingMonths(date::local_seconds start, int months)
{
    // The time of day is split off here and added back at the end, so only the date moves. 31
    // January plus one month is first 31 February, which is not a valid date, and becomes 28 or 29
    // February.
    const auto day = date::floor<date::days>(start);
    const date::year_month_day ymd{day};
    date::year_month_day moved = ymd + date::months{months};
    if (!moved.ok())
        moved = date::year_month_day_last{moved.year(), date::month_day_last{moved.month()}};
    return date::local_days{moved} + (start - day);
}

} // namespace

QString ratingHint(int rating)
{
    switch (rating) {
    case 1:
        return Text::tr("You'll rarely see this one");
    case 2:
        return Text::tr("You'll see this one now and then");
    case 3:
        return Text::tr("You'll see this one regularly");
    case 4:
        return Text::tr("You'll see this one often");
    case 5:
        return Text::tr("You'll see this one most of all");
    default:
        return Text::tr("Rate it to see it more or less often");
    }
}

QString lastSeen(const Saying& saying)
{
    return lastSeen(saying, clock::now(), Calendar::current());
}

QString lastSeen(const Saying& saying, Date now, const Calendar& calendar)
{
    // Resting wins over any date. The check for a missing date has to come before the lines that
    // dereference it.
    if (saying.isResting)
        return Text::tr("Resting until you wake it");
    if (!saying.lastShownAt)
        return Text::tr("Not seen yet");
    // Must come before the relative phrase: a saying shown at 9:00 and looked up at 11:00 would
    // otherwise read "Seen 2 hours ago".
    if (calendar.isSameDay(*saying.lastShownAt, now))
        return Text::tr("Seen today");
    return Text::tr("Seen %1").arg(relativeDate(*saying.lastShownAt, now, calendar));
}

QString time(Date moment)
{
    return time(moment, Calendar::current());
}

QString time(Date moment, const Calendar& calendar)
{
    if (const auto text = formatted(moment, calendar, timeSkeleton))
        return *text;
    // Without an ICU pattern the time is written on a 24-hour clock with both parts padded to two
    // digits, five past nine as "09:05".
    const auto local = localTime(moment, calendar);
    const date::hh_mm_ss clock{local - date::floor<date::days>(local)};
    return QStringLiteral("%1:%2")
        .arg(clock.hours().count(), 2, 10, QLatin1Char('0'))
        .arg(clock.minutes().count(), 2, 10, QLatin1Char('0'));
}

QString timeEditFormat()
{
    // Starts from the same skeleton as time(), which keeps the field and the sentences in one
    // pattern.
    const std::optional<icu::UnicodeString> pattern = bestPattern(currentLocale(), timeSkeleton);
    if (!pattern)
        return QStringLiteral("HH:mm");
    // The same letters mean nearly the same in both, and both quote text in apostrophes; the
    // day period (a, b, B) is Qt's AP, which names it as the locale does.
    const QString icu = fromIcu(*pattern);
    QString format;
    bool quoted = false;
    // Translates letter by letter: "hh:mm a" becomes "hh:mm AP", and "HH:mm" comes out unchanged.
    // Quoted text, punctuation and non-ASCII characters are copied, while an unquoted ASCII letter
    // with no branch below is dropped. The day period is written once however often its letter
    // repeats, so "aaaa" gives a single "AP".
    for (const QChar c : icu) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            format += c;
        } else if (quoted || !(c.isLetter() && c.unicode() < 0x80)) {
            format += c;
        } else if (c == QLatin1Char('h') || c == QLatin1Char('K')) {
            // ICU's K (0 to 11) and k (1 to 24) have no exact Qt letter, so K joins the 12-hour h
            // and k the 24-hour H.
            format += QLatin1Char('h');
        } else if (c == QLatin1Char('H') || c == QLatin1Char('k')) {
            format += QLatin1Char('H');
        } else if (c == QLatin1Char('m')) {
            format += QLatin1Char('m');
        } else if ((c == QLatin1Char('a') || c == QLatin1Char('b') || c == QLatin1Char('B')) &&
                   !format.contains(QLatin1String("AP"))) {
            format += QLatin1String("AP");
        }
    }
    return format;
}

QString weekday(Date moment, const Calendar& calendar)
{
    if (const auto text = formatted(moment, calendar, "EEEE"))
        return *text;
    // Qt numbers the days from Monday as 1 to Sunday as 7. The calendar's 1 therefore becomes 7,
    // Sunday, and its 3 becomes 2, Tuesday.
    return QLocale().dayName(calendar.weekday(moment) == 1 ? 7 : calendar.weekday(moment) - 1, QLocale::LongFormat);
}

QString relativeDate(Date moment, Date now, const Calendar& calendar)
{
    // Count from the earlier to the later local time, then give the result the direction.
    const bool past = moment < now;
    const date::local_seconds from = localTime(past ? moment : now, calendar);
    const date::local_seconds to = localTime(past ? now : moment, calendar);

    const date::year_month_day first{date::floor<date::days>(from)};
    const date::year_month_day last{date::floor<date::days>(to)};
    // Counts month numbers only, ignoring days, so it can be one too many. From 20 January to 10
    // March it gives 2; two months on is 20 March, past the end, so the count drops to 1.
    int months =
        (int(last.year()) - int(first.year())) * 12 + int(unsigned(last.month())) - int(unsigned(first.month()));
    if (months > 0 && addingMonths(from, months) > to)
        --months;
    // What is left after the whole months, in seconds: from 20 February to 10 March that is 18
    // days in a common year.
    const long long rest = (to - addingMonths(from, months)).count();

    const long long days = rest / 86400;
    // Ordered from largest to smallest, because the loop below stops at the first non-zero amount
    // and ignores the rest. A gap of 9 days gives 1 week and 2 days, and is worded as one week.
    const struct {
        long long amount;
        URelativeDateTimeUnit unit;
    } units[] = {
        {months / 12, UDAT_REL_UNIT_YEAR},
        {months % 12, UDAT_REL_UNIT_MONTH},
        {days / 7, UDAT_REL_UNIT_WEEK},
        {days % 7, UDAT_REL_UNIT_DAY},
        {rest % 86400 / 3600, UDAT_REL_UNIT_HOUR},
        {rest % 3600 / 60, UDAT_REL_UNIT_MINUTE},
        {rest % 60, UDAT_REL_UNIT_SECOND},
    };
    // Stays at zero seconds when both moments fall in the same local second, which ICU words as
    // "now".
    double offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const auto& candidate : units) {
        if (candidate.amount != 0) {
            // ICU reads a negative offset as the past, so -1 day becomes "yesterday" and 1 day
            // "tomorrow".
            offset = double(past ? -candidate.amount : candidate.amount);
            unit = candidate.unit;
            break;
        }
    }

    UErrorCode status = U_ZERO_ERROR;
    // The phrase is set inside other sentences, such as "Seen %1", hence the middle-of-sentence
    // capitalisation. The null argument lets ICU choose the locale's default number format.
    icu::RelativeDateTimeFormatter formatter(currentLocale(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_FOR_MIDDLE_OF_SENTENCE, status);
    icu::UnicodeString text;
    // format() (not formatNumeric) gives the named forms: "yesterday", "last week", "now".
    formatter.format(offset, unit, text, status);
    if (U_FAILURE(status))
        return QLocale().toString(qint64(offset));
    return fromIcu(text);
}

QString upcoming(const Schedule::Upcoming& upcoming, const Calendar& calendar)
{
    // Qualified because the parameter has the same name and hides the function.
    return Words::upcoming(upcoming, calendar, clock::now());
}

QString upcoming(const Schedule::Upcoming& upcoming, const Calendar& calendar, Date now)
{
    const auto moment = upcoming.moment();
    // Any kind that comes without a moment gets the paused sentence too, so the code below can
    // dereference it freely.
    if (upcoming.kind() == Schedule::Upcoming::Kind::paused || !moment)
        return Text::tr("Your sayings are paused. Choose some days in Settings to start them again.");

    const bool today = calendar.isSameDay(*moment, now);
    const auto dayAfter = calendar.addingDays(1, now);
    // When the calendar can't give the following day, this stays false and the sentence names the
    // weekday instead.
    const bool tomorrow = !today && dayAfter && calendar.isSameDay(*moment, *dayAfter);

    switch (upcoming.kind()) {
    case Schedule::Upcoming::Kind::at:
        if (today)
            return Text::tr("Your next saying arrives today at %1").arg(time(*moment, calendar));
        if (tomorrow)
            return Text::tr("Your next saying arrives tomorrow at %1").arg(time(*moment, calendar));
        // Both values go into one arg() call, so a percent sign within the weekday's text is not
        // taken for a placeholder.
        return Text::tr("Your next saying arrives on %1 at %2")
            .arg(weekday(*moment, calendar), time(*moment, calendar));
    case Schedule::Upcoming::Kind::firstVisit:
        if (today)
            return Text::tr("Your next saying arrives the first time you open your computer today");
        if (tomorrow)
            return Text::tr("Your next saying arrives the first time you open your computer tomorrow");
        return Text::tr("Your next saying arrives the first time you open your computer on %1")
            .arg(weekday(*moment, calendar));
    case Schedule::Upcoming::Kind::whenBack:
        // Unlike the other kinds, today's sentence promises a saying at each return rather than
        // naming a single next one.
        if (today)
            return Text::tr("A fresh saying arrives each time you come back to your computer");
        if (tomorrow)
            return Text::tr("Your next saying arrives when you come back to your computer tomorrow");
        return Text::tr("Your next saying arrives when you come back to your computer on %1")
            .arg(weekday(*moment, calendar));
    // This kind has already returned above; the case only leads to the same sentence.
    case Schedule::Upcoming::Kind::paused:
        break;
    }
    return Text::tr("Your sayings are paused. Choose some days in Settings to start them again.");
}

QString uppercased(const QString& title)
{
    // The translation itself names its language here. Where none is found, tr() returns the source
    // text "en" and English rules apply.
    const QLocale language(Text::tr("en", "the language of this translation, a BCP 47 code; titles are upper-cased by its rules"));
    return language.toUpper(title);
}

} // namespace quillet::Words
