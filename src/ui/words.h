#pragma once

#include "core/calendar.h"
#include "core/date.h"
#include "core/saying.h"
#include "core/schedule.h"

#include <QString>

// Sentences built from data, in the user's language. The locale is QLocale()'s (the default the
// program set, else the system's); dates and times are formatted by ICU in the zone of the
// calendar given, or of currentZoneName() where none is given.
namespace quillet::Words {

// The hint beside the stars: one sentence per rating 1 to 5, the unrated hint for anything else.
QString ratingHint(int rating);

// "Resting until you wake it", "Not seen yet", "Seen today", or "Seen " and a relative phrase
// ("yesterday", "3 days ago", "last month"). Reads the clock and the current calendar.
QString lastSeen(const Saying& saying);
QString lastSeen(const Saying& saying, Date now, const Calendar& calendar);

// The moment's time of day: two-digit hour (with the day-period marker where the locale counts
// 12 hours) and two-digit minute, in the locale's pattern.
QString time(Date moment);
QString time(Date moment, const Calendar& calendar);
// The same pattern as a display format of Qt's time editors (QTimeEdit), so that a time field
// reads as the sentences around it do.
QString timeEditFormat();

// The popover's line about when the next saying arrives; "today" and "tomorrow" are decided in
// the calendar given, which also formats the weekday and the time. Reads the clock.
QString upcoming(const Schedule::Upcoming& upcoming, const Calendar& calendar);
QString upcoming(const Schedule::Upcoming& upcoming, const Calendar& calendar, Date now);

// The moment as a relative phrase seen from `now`: the largest non-zero unit of years, months,
// weeks, days, hours, minutes and seconds between them in the calendar, in the long style with
// named forms ("yesterday", "last week", "in 2 hours").
QString relativeDate(Date moment, Date now, const Calendar& calendar);

// The full name of the moment's day of the week ("Tuesday").
QString weekday(Date moment, const Calendar& calendar);

// A title of the program's own texts in capitals, by the rules of the language those texts are
// written in rather than the machine's ("saying" stays "SAYING" on a Turkish desktop).
QString uppercased(const QString& title);

} // namespace quillet::Words
