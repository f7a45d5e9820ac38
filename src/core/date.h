#pragma once

#include <QString>

#include <array>
#include <cmath>
#include <compare>
#include <optional>

namespace quillet {

// A moment: seconds since 2001-01-01 00:00:00 UTC, compared exactly.
struct Date {
    double seconds = 0;

    static constexpr double secondsFrom1970To2001 = 978307200.0;
    static const Date distantPast;
    static const Date distantFuture;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSince2001) : seconds(secondsSince2001) {}

    static constexpr Date fromSecondsSince1970(double s) { return Date(s - secondsFrom1970To2001); }
    constexpr double secondsSince1970() const { return seconds + secondsFrom1970To2001; }

    constexpr Date adding(double interval) const { return Date(seconds + interval); }
    constexpr double since(Date other) const { return seconds - other.seconds; }

    // Dates read from files must be finite and between distantPast and distantFuture.
    bool isInStoredRange() const;

    friend constexpr bool operator==(Date, Date) = default;
    friend constexpr auto operator<=>(Date a, Date b) { return a.seconds <=> b.seconds; }
};

inline constexpr Date Date::distantPast{-63114076800.0};
inline constexpr Date Date::distantFuture{63113904000.0};

// The date of a change made now to something last changed at `before`, in whole seconds: now,
// or a second after `before` when that is later (a clock elsewhere ran ahead, or the last change
// was in this very second), so that copies merged by date always keep the change.
Date changeDate(Date now, std::optional<Date> before);

// ISO 8601 internet date-times: written as YYYY-MM-DDTHH:MM:SSZ with the seconds floored;
// read only as YYYY-MM-DDTHH:MM:SS followed by Z or +HH:MM / -HH:MM.
QString toIso8601(Date date);
// The same as ASCII bytes.
std::array<char, 20> toIso8601Bytes(Date date);
std::optional<Date> fromIso8601(QStringView text);
inline std::optional<Date> fromIso8601(const QString& text)
{
    return fromIso8601(QStringView(text));
}

// A stored number of seconds since 2001 as a date, refused when not finite or out of range.
std::optional<Date> dateFromStoredSeconds(double secondsSince2001);

} // namespace quillet
