#pragma once

// Moments written as UTC clock times, and calendars of named zones, for calendar tests.

#include "core/calendar.h"
#include "core/date.h"

#include <date/date.h>

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillet::testing {

// The moment at the given UTC date and time.
inline Date utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, double second = 0)
{
    const auto days = date::sys_days{date::year{year} / date::month{month} / date::day{day}}.time_since_epoch().count();
    return Date::fromSecondsSince1970(double(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second);
}

// The calendar of a zone that the zone database must know.
inline Calendar calendarOf(const char* zoneName)
{
    const auto calendar = Calendar::named(QString::fromLatin1(zoneName));
    if (!calendar)
        throw std::runtime_error(std::string("unknown zone ") + zoneName);
    return *calendar;
}

// Sets the zone the program's calendar reads (TZ) while it lives.
class ZoneOverride {
public:
    explicit ZoneOverride(const char* zoneName) : had_(qEnvironmentVariableIsSet("TZ")), saved_(qgetenv("TZ"))
    {
        qputenv("TZ", zoneName);
    }
    ~ZoneOverride()
    {
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
    }
    ZoneOverride(const ZoneOverride&) = delete;
    ZoneOverride& operator=(const ZoneOverride&) = delete;

private:
    bool had_;
    QByteArray saved_;
};

} // namespace quillet::testing
