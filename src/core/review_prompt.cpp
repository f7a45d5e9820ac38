/*
 * Decides whether to ask for a review by ruling out one condition after another, the cheap count
 * before the second calendar lookup.
 */
#include "review_prompt.h"

namespace quillet::ReviewPrompt {

bool isDue(Date firstOpenedAt, std::optional<Date> lastAskedAt, qint64 ownSayingCount, Date now,
           const Calendar& calendar)
{
    const std::optional<int> used = calendar.wholeDaysBetween(firstOpenedAt, now);
    if (!used || *used < daysOfUse)
        return false;
    if (ownSayingCount < ownSayings)
        return false;
    if (!lastAskedAt)
        return true;
    const std::optional<int> sinceAsked = calendar.wholeDaysBetween(*lastAskedAt, now);
    // An unknown count gives false; 119 days is too soon, 120 is due.
    return sinceAsked && *sinceAsked >= daysBetween;
}

} // namespace quillet::ReviewPrompt
