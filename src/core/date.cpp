/*
 * Turns moments counted in seconds since 2001 into ISO 8601 text and back, and picks the date that
 * a change gets. Both readers, of text and of stored numbers, end in dateFromStoredSeconds(),
 * which applies isInStoredRange(); the writer clamps instead, so it has an answer for a date
 * outside the range too. The calendar arithmetic goes through sys_seconds, counted from 1970, with
 * referenceDate as the bridge.
 */
#include "date.h"

#include <date/date.h>

#include <algorithm>
#include <chrono>

namespace quillet {

namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

const sys_seconds referenceDate = sys_seconds{seconds{978307200}};

} // namespace

bool Date::isInStoredRange() const
{
    return std::isfinite(seconds) && seconds >= distantPast.seconds && seconds <= distantFuture.seconds;
}

Date changeDate(Date now, std::optional<Date> before)
{
    // With now at 100.7 and before at 100.2 the floor gives 100 and the step after before gives
    // 101, so 101 is returned.
    Date date(std::floor(now.seconds));
    if (before)
        date = std::max(date, Date(std::floor(before->seconds) + 1));
    // Past the end of the stored range the date could not be written.
    return std::min(date, Date::distantFuture);
}

std::optional<Date> dateFromStoredSeconds(double secondsSince2001)
{
    Date date(secondsSince2001);
    if (!date.isInStoredRange())
        return std::nullopt;
    return date;
}

QString toIso8601(Date date)
{
    const std::array<char, 20> text = toIso8601Bytes(date);
    // The array has no terminating zero, so its size must be passed.
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::array<char, 20> toIso8601Bytes(Date date)
{
    // Only in-range dates are ever stored; anything else is written as the nearest one we can.
    const double clampedSeconds =
        std::isnan(date.seconds) ? 0.0
                                 : std::clamp(date.seconds, Date::distantPast.seconds, Date::distantFuture.seconds);
    // Floored, not truncated: -0.5 becomes -1, which is 2000-12-31T23:59:59Z.
    const auto whole = static_cast<long long>(std::floor(clampedSeconds));
    const sys_seconds moment = referenceDate + seconds{whole};
    // Rounding down to the day, before 1970 too, leaves time between 0 and 86399.
    const auto day = date::floor<date::days>(moment);
    const date::year_month_day ymd{day};
    const long long time = (moment - day).count();
    // Written by hand: the sayings file holds tens of thousands of dates.
    std::array<char, 20> text{};
    // Fills in the digits from the right, with leading zeros. The clamp above keeps the year
    // between 0 and 4001, so four digits hold it and no sign is needed.
    const auto put = [&text](int at, long long value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, int(ymd.year()), 4);
    text[4] = '-';
    put(5, unsigned(ymd.month()), 2);
    text[7] = '-';
    put(8, unsigned(ymd.day()), 2);
    text[10] = 'T';
    put(11, time / 3600, 2);
    text[13] = ':';
    put(14, time / 60 % 60, 2);
    text[16] = ':';
    put(17, time % 60, 2);
    text[19] = 'Z';
    return text;
}

std::optional<Date> fromIso8601(QStringView text)
{
    // YYYY-MM-DDTHH:MM:SS followed by Z or +HH:MM / -HH:MM, with ASCII digits only.
    const qsizetype length = text.size();
    if (length != 20 && length != 25)
        return std::nullopt;
    bool ok = true;
    // A wrong character only clears ok and the loop goes on, so a result counts only once ok has
    // been checked. The length test above keeps the positions inside the text.
    const auto number = [&](qsizetype at, int digits) {
        int value = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                ok = false;
            value = value * 10 + int(c - u'0');
        }
        return value;
    };
    const auto is = [&text](qsizetype at, char16_t c) { return text[at].unicode() == c; };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    if (!ok || !is(4, u'-') || !is(7, u'-') || !is(10, u'T') || !is(13, u':') || !is(16, u':'))
        return std::nullopt;
    const date::year_month_day ymd{date::year{year}, date::month{unsigned(month)}, date::day{unsigned(day)}};
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    long long offset = 0;
    if (length == 20) {
        if (!is(19, u'Z'))
            return std::nullopt;
    } else {
        const int offsetHours = number(20, 2);
        const int offsetMinutes = number(23, 2);
        if (!ok || !(is(19, u'+') || is(19, u'-')) || !is(22, u':') || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        // Local time is ahead of UTC by the offset: 12:00:00+02:00 gives 7200, and taking that
        // away yields 10:00:00 UTC.
        offset = (offsetHours * 3600LL + offsetMinutes * 60LL) * (is(19, u'-') ? -1 : 1);
    }
    const sys_seconds local = date::sys_days{ymd} + seconds{hour * 3600LL + minute * 60LL + second};
    const sys_seconds utc = local - seconds{offset};
    return dateFromStoredSeconds(static_cast<double>((utc - referenceDate).count()));
}

} // namespace quillet
