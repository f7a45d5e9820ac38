#include "date.h"

#include <date/date.h>

#include <QRegularExpression>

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

std::optional<Date> dateFromStoredSeconds(double secondsSince2001)
{
    Date date(secondsSince2001);
    if (!date.isInStoredRange())
        return std::nullopt;
    return date;
}

QString toIso8601(Date date)
{
    // Only in-range dates are ever stored; anything else is written as the nearest one we can.
    const double clampedSeconds = std::isnan(date.seconds)
        ? 0.0
        : std::clamp(date.seconds, Date::distantPast.seconds, Date::distantFuture.seconds);
    const auto whole = static_cast<long long>(std::floor(clampedSeconds));
    const sys_seconds moment = referenceDate + seconds{whole};
    const auto day = date::floor<date::days>(moment);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<seconds> time{moment - day};
    return QString::asprintf("%04d-%02u-%02uT%02lld:%02lld:%02lldZ",
                             int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()),
                             static_cast<long long>(time.hours().count()),
                             static_cast<long long>(time.minutes().count()),
                             static_cast<long long>(time.seconds().count()));
}

std::optional<Date> fromIso8601(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:(Z)|([+-])(\\d{2}):(\\d{2}))$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.captured(1).toInt();
    const unsigned month = match.captured(2).toUInt();
    const unsigned day = match.captured(3).toUInt();
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).toInt();
    const date::year_month_day ymd{date::year{year}, date::month{month}, date::day{day}};
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    long long offset = 0;
    if (match.captured(7).isEmpty()) {
        const int offsetHours = match.captured(9).toInt();
        const int offsetMinutes = match.captured(10).toInt();
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offset = (offsetHours * 3600LL + offsetMinutes * 60LL) * (match.captured(8) == QLatin1String("-") ? -1 : 1);
    }
    const sys_seconds local = date::sys_days{ymd} + seconds{hour * 3600LL + minute * 60LL + second};
    const sys_seconds utc = local - seconds{offset};
    return dateFromStoredSeconds(static_cast<double>((utc - referenceDate).count()));
}

} // namespace quillet
