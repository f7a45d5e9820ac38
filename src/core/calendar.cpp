/*
 * Does calendar arithmetic by converting a stored Date to whole system seconds plus a fraction,
 * moving to local time, working on local days there and converting back. Range checks at both ends
 * turn a moment that cannot be stored into an empty result, or into 0 or false where the return
 * type has no empty value. A null zone stands for UTC throughout, which keeps the arithmetic
 * working without a zone database. The zone's name is chosen separately, from TZ and the localtime
 * link.
 */
#include "calendar.h"

#include <date/tz.h>

#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>

namespace quillet {

namespace {

using std::chrono::seconds;

// Date counts its seconds from the start of 2001 in UTC, the system clock from 1970; this is the
// distance between the two.
constexpr std::int64_t unixSecondsAt2001 = 978307200;

// A moment as whole seconds on the system clock plus the fraction of a second beyond them.
struct Moment {
    date::sys_seconds whole;
    double fraction = 0;
};

// The range check must come before the cast, since converting a double that does not fit an
// integer is undefined. Rounding down keeps the fraction from 0 up to but not including 1 for
// earlier moments too: -0.25 becomes -1 and 0.75.
std::optional<Moment> toMoment(Date date)
{
    if (!date.isInStoredRange())
        return std::nullopt;
    const double whole = std::floor(date.seconds);
    return Moment{date::sys_seconds{seconds{static_cast<std::int64_t>(whole) + unixSecondsAt2001}},
                  date.seconds - whole};
}

std::optional<Date> toDate(date::sys_seconds whole, double fraction)
{
    // Checked again on the way back, because the arithmetic in between can carry a valid moment
    // out of the stored range.
    const Date date(static_cast<double>(whole.time_since_epoch().count() - unixSecondsAt2001) + fraction);
    if (!date.isInStoredRange())
        return std::nullopt;
    return date;
}

// The zone's name when it is a zone the database knows.
std::optional<QString> knownZone(const QString& name)
{
    if (name.isEmpty() || !Calendar::named(name))
        return std::nullopt;
    return name;
}

// "Europe/Berlin" out of "/usr/share/zoneinfo/Europe/Berlin" (also the posix/ and right/ trees).
QString zoneNameInPath(const QString& path)
{
    static const QString marker = QStringLiteral("zoneinfo/");
    const qsizetype at = path.lastIndexOf(marker);
    // A text without the marker is taken to be a zone name already, so TZ=Europe/Berlin passes
    // through unchanged.
    if (at < 0)
        return path;
    QString name = path.mid(at + marker.size());
    for (const QLatin1String tree : {QLatin1String("posix/"), QLatin1String("right/")}) {
        if (name.startsWith(tree))
            return name.mid(tree.size());
    }
    return name;
}

} // namespace

// Each source counts only if the database knows the name it yields. An empty or unknown TZ
// therefore falls through to the link, and a localtime that is a regular file, having no target to
// take a name from, ends in UTC.
QString zoneNameFrom(const std::optional<QString>& tz, const QString& localtimePath)
{
    if (tz) {
        // POSIX lets TZ name a zone file with a leading colon, by name or by path.
        QString name = *tz;
        if (name.startsWith(QLatin1Char(':')))
            name.remove(0, 1);
        if (const auto zone = knownZone(zoneNameInPath(name)))
            return *zone;
    }
    const QFileInfo localtime(localtimePath);
    if (localtime.isSymLink()) {
        if (const auto zone = knownZone(zoneNameInPath(localtime.symLinkTarget())))
            return *zone;
    }
    return QStringLiteral("UTC");
}

QString currentZoneName()
{
    // date::current_zone() ignores TZ, so the choice is made here.
    std::optional<QString> tz;
    if (qEnvironmentVariableIsSet("TZ"))
        tz = qEnvironmentVariable("TZ");
    return zoneNameFrom(tz, QStringLiteral("/etc/localtime"));
}

Calendar::Calendar() = default;

// The zone is borrowed, not owned, and must outlive the calendar and its copies.
Calendar::Calendar(const date::time_zone* zone) : zone_(zone)
{}

std::optional<Calendar> Calendar::named(const QString& zoneName)
{
    try {
        return Calendar(date::locate_zone(zoneName.toStdString()));
    } catch (const std::exception&) {
        // An unknown name, or no zone database at all.
        return std::nullopt;
    }
}

Calendar Calendar::current()
{
    return named(currentZoneName()).value_or(Calendar());
}

QString Calendar::zoneName() const
{
    return zone_ ? QString::fromStdString(std::string(zone_->name())) : QStringLiteral("UTC");
}

namespace {

// For UTC the count of seconds is the same in both clocks, so only its type changes.
date::local_seconds toLocal(const date::time_zone* zone, date::sys_seconds moment)
{
    return zone ? zone->to_local(moment) : date::local_seconds{moment.time_since_epoch()};
}

// Day counts beyond this many cannot lead from one stored moment to another (the stored range spans
// about 1.46 million days); refusing them first keeps the day arithmetic clear of int overflow.
constexpr int dayLimit = 2'000'000;

bool isWithinDayLimit(int days)
{
    return days >= -dayLimit && days <= dayLimit;
}

date::sys_seconds toSys(const date::time_zone* zone, date::local_seconds local)
{
    // earliest: a skipped time becomes the moment of the jump, a repeated one its first occurrence.
    return zone ? zone->to_sys(local, date::choose::earliest) : date::sys_seconds{local.time_since_epoch()};
}

} // namespace

int Calendar::weekday(Date moment) const
{
    const auto m = toMoment(moment);
    if (!m)
        return 0;
    // Rounding down, not toward zero, is what puts moments before 1970 on the right day: one
    // second before it is day -1, while truncation would give day 0.
    const auto day = date::floor<date::days>(toLocal(zone_, m->whole));
    return static_cast<int>(date::weekday{day}.c_encoding()) + 1;
}

std::optional<Date> Calendar::timeOnDay(int hour, int minute, int second, Date day, int daysLater) const
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || !isWithinDayLimit(daysLater))
        return std::nullopt;
    const auto m = toMoment(day);
    if (!m)
        return std::nullopt;
    // The days are added to the local date, so a clock change on the way does not shift the
    // requested time. The fraction of `day` is dropped; the result falls on a whole second.
    const auto localDay = date::floor<date::days>(toLocal(zone_, m->whole)) + date::days{daysLater};
    const date::local_seconds local =
        localDay + std::chrono::hours{hour} + std::chrono::minutes{minute} + seconds{second};
    return toDate(toSys(zone_, local), 0);
}

std::optional<Date> Calendar::addingDays(int days, Date moment) const
{
    if (!isWithinDayLimit(days))
        return std::nullopt;
    const auto m = toMoment(moment);
    if (!m)
        return std::nullopt;
    const auto local = toLocal(zone_, m->whole);
    const auto localDay = date::floor<date::days>(local);
    // Date and clock time are split and rejoined in local time. From 12:00 on the day before
    // clocks go forward an hour, one day later is 12:00 again, though only 23 hours pass.
    const date::local_seconds later = localDay + date::days{days} + (local - localDay);
    return toDate(toSys(zone_, later), m->fraction);
}

// Counts real time and needs no zone: 24 hours across that same clock change end at 13:00. The
// factor is a double, so a large `hours` cannot overflow int.
std::optional<Date> Calendar::addingHours(int hours, Date moment) const
{
    if (!moment.isInStoredRange())
        return std::nullopt;
    const Date later = moment.adding(3600.0 * hours);
    if (!later.isInStoredRange())
        return std::nullopt;
    return later;
}

// A moment that cannot be placed shares a day with nothing, not even with itself.
bool Calendar::isSameDay(Date a, Date b) const
{
    const auto ma = toMoment(a);
    const auto mb = toMoment(b);
    if (!ma || !mb)
        return false;
    return date::floor<date::days>(toLocal(zone_, ma->whole)) == date::floor<date::days>(toLocal(zone_, mb->whole));
}

std::optional<Date> Calendar::startOfDay(Date moment) const
{
    const auto m = toMoment(moment);
    if (!m)
        return std::nullopt;
    const date::local_seconds midnight = date::floor<date::days>(toLocal(zone_, m->whole));
    // Where a clock change skips midnight, the day starts at the moment of the jump, for instance
    // 01:00.
    return toDate(toSys(zone_, midnight), 0);
}

std::optional<int> Calendar::wholeDaysBetween(Date from, Date to) const
{
    const auto a = toMoment(from);
    const auto b = toMoment(to);
    if (!a || !b)
        return std::nullopt;
    const auto localA = toLocal(zone_, a->whole);
    const auto localB = toLocal(zone_, b->whole);
    const auto dayA = date::floor<date::days>(localA);
    const auto dayB = date::floor<date::days>(localB);
    // Clock time since local midnight, not elapsed time; the fraction is included so that moments
    // within the same second still compare correctly.
    const double timeA = static_cast<double>((localA - dayA).count()) + a->fraction;
    const double timeB = static_cast<double>((localB - dayB).count()) + b->fraction;
    auto days = static_cast<int>((dayB - dayA).count());
    // Monday 18:00 to Thursday 09:00 is 3 dates apart, but 09:00 is short of 18:00, so 2. The
    // reverse gives -3, then -2, so swapping the arguments only flips the sign. Equal dates stay
    // at 0.
    if (days > 0 && timeB < timeA)
        --days;
    else if (days < 0 && timeB > timeA)
        ++days;
    return days;
}

} // namespace quillet
