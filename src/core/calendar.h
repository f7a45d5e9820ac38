#pragma once

#include "date.h"

#include <QString>

#include <optional>

namespace date {
class time_zone;
}

namespace quillet {

// The name of the user's time zone: a valid TZ, else the zone /etc/localtime points at, else "UTC".
// Read afresh on every call, so a changed zone is seen the next time it is asked for.
QString currentZoneName();

// The same choice from given sources (TZ's value, absent when unset, and the path of the
// localtime link), so the order of preference can be checked without touching the process.
QString zoneNameFrom(const std::optional<QString>& tz, const QString& localtimePath);

// Calendar arithmetic in one time zone. A local time that a daylight-saving jump skips becomes
// the moment of the jump (02:30 on a night that springs from 02:00 to 03:00 gives 03:00), and a
// local time that occurs twice takes its first occurrence. Moments outside Date's stored range
// cannot be formed: operations given or yielding one answer none.
class Calendar {
public:
    // UTC.
    Calendar();
    // The given zone; a null zone means UTC.
    explicit Calendar(const date::time_zone* zone);

    // The calendar of a zone known to the zone database, none for an unknown name.
    static std::optional<Calendar> named(const QString& zoneName);
    // The calendar of currentZoneName(), UTC when that zone cannot be loaded.
    static Calendar current();

    const date::time_zone* zone() const { return zone_; }
    QString zoneName() const;

    // 1 = Sunday ... 7 = Saturday; 0 when the moment cannot be placed.
    int weekday(Date moment) const;
    // hour:minute:second on the calendar day of `day` (moved `daysLater` calendar days on).
    // None when the time is not a clock time (hour 0-23, minute 0-59, second 0-59).
    std::optional<Date> timeOnDay(int hour, int minute, int second, Date day, int daysLater = 0) const;
    // The same clock time `days` calendar days later (earlier when negative).
    std::optional<Date> addingDays(int days, Date moment) const;
    // `hours` elapsed hours later.
    std::optional<Date> addingHours(int hours, Date moment) const;
    bool isSameDay(Date a, Date b) const;
    // The first moment of the calendar day of `moment`.
    std::optional<Date> startOfDay(Date moment) const;
    // Whole calendar days from `from` to `to`: the difference of their dates, moved one toward
    // zero while the later moment's time of day has not reached the earlier one's. Negative when
    // `to` is before `from`.
    std::optional<int> wholeDaysBetween(Date from, Date to) const;

    friend bool operator==(const Calendar&, const Calendar&) = default;

private:
    const date::time_zone* zone_ = nullptr;
};

} // namespace quillet
