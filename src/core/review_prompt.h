#pragma once

#include "calendar.h"
#include "date.h"

#include <optional>

namespace quillet::ReviewPrompt {

// Whole days since the program was first opened before a review may be asked for.
inline constexpr int daysOfUse = 14;
// Own sayings the user must have.
inline constexpr int ownSayings = 5;
// Whole days since the last request before asking again.
inline constexpr int daysBetween = 120;

// Whole calendar days count (Calendar::wholeDaysBetween), so a daylight-saving change neither
// adds nor takes away a day. A day count the calendar cannot tell is never due.
bool isDue(Date firstOpenedAt, std::optional<Date> lastAskedAt, qint64 ownSayingCount, Date now,
           const Calendar& calendar);

} // namespace quillet::ReviewPrompt
