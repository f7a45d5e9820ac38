/*
 * Picks sayings, makes them current and delivers them, either on a tick or from a plan made ahead.
 * planArrivals fills planned_ and deliverPlanned uses it up, falling back on deliverIfDue when no
 * planned saying can be delivered. Both deliveries stamp lastDeliveryAt_ before showing, and the
 * next decision is measured against that stamp. A pick changes nothing by itself: show() sets the
 * current id and records the showing in the store that holds the saying.
 */
#include "saying_model.h"

#include <algorithm>

namespace quillet {

std::optional<Saying> SayingModel::pick(const std::optional<QUuid>& excluding) const
{
    return picker_(store_->sayings(), collections_->activeSayings(), ownShare(collections_->mix()), excluding);
}

void SayingModel::show(const std::optional<Saying>& saying, Date at)
{
    setCurrent(saying ? std::optional<QUuid>(saying->id) : std::nullopt);
    if (!saying)
        return;
    if (saying->collectionID)
        collections_->markShown(saying->id, at);
    else
        store_->markShown(saying->id, at);
}

void SayingModel::ensureCurrent(Date now)
{
    const std::optional<Saying> shown = current();
    if (shown && !shown->isResting)
        return;
    // Nothing is excluded, so a lone saying can be picked. An empty pick clears the current id.
    show(pick(std::nullopt), now);
}

void SayingModel::showAnother(Date now)
{
    const std::optional<Saying> next = pick(currentID_);
    // With no other saying to pick, the present one stays up, unlike in ensureCurrent.
    if (next)
        show(next, now);
}

std::optional<Saying> SayingModel::deliverIfDue(Date now, bool isAway, bool arrived, const Calendar& calendar)
{
    if (!schedule_.isOwed(now, lastDeliveryAt_, isAway, arrived, calendar))
        return std::nullopt;
    // Stamped before picking: with nothing to pick, this slot or day still counts as delivered.
    setLastDeliveryAt(now);
    const std::optional<Saying> next = pick(currentID_);
    if (!next)
        return std::nullopt;
    show(next, now);
    setUnread(true);
    return next;
}

std::optional<Date> SayingModel::nextArrival(Date after, const Calendar& calendar) const
{
    return schedule_.nextCheck(after, calendar);
}

Schedule::Upcoming SayingModel::upcoming(Date after, const Calendar& calendar) const
{
    return schedule_.upcoming(after, lastDeliveryAt_, calendar);
}

QList<SayingModel::PlannedSaying> SayingModel::planArrivals(int count, Date now, const Calendar& calendar)
{
    QList<PlannedSaying> plan;
    // What is still valid of the old plan: in the future, its saying still there, and on one of
    // the schedule's slots (a changed schedule invalidates old plans).
    for (const PlannedArrival& arrival : std::as_const(planned_)) {
        if (plan.size() >= count)
            break;
        if (!(arrival.date > now))
            continue;
        const std::optional<Saying> found = saying(arrival.sayingID);
        if (!found || !schedule_.slotsOn(arrival.date, calendar).contains(arrival.date))
            continue;
        plan.append({arrival.date, *found});
    }

    // New arrivals continue after the last kept one. If Tuesday and Wednesday are kept and count
    // is 3, the search starts from Wednesday's slot and one saying is picked.
    Date cursor = plan.isEmpty() ? now : plan.last().date;
    // Excluding the saying just before keeps the same one from coming twice in a row.
    std::optional<QUuid> excluded = plan.isEmpty() ? currentID_ : std::optional<QUuid>(plan.last().saying.id);
    while (plan.size() < count) {
        const std::optional<Date> next = schedule_.nextSlot(cursor, calendar);
        if (!next)
            break;
        const std::optional<Saying> chosen = pick(excluded);
        if (!chosen)
            break;
        plan.append({*next, *chosen});
        cursor = *next;
        excluded = chosen->id;
    }

    QList<PlannedArrival> arrivals;
    arrivals.reserve(plan.size());
    for (const PlannedSaying& entry : std::as_const(plan))
        arrivals.append(PlannedArrival(entry.date, entry.saying.id));
    setPlanned(arrivals);
    return plan;
}

std::optional<Saying> SayingModel::deliverPlanned(Date now, const Calendar& calendar)
{
    const Date since = lastDeliveryAt_.value_or(Date::distantPast);
    std::optional<PlannedArrival> due;
    // planArrivals appends in date order, so the first match from the back is the latest. With
    // arrivals at 9:00, 12:00 and 15:00, a last delivery at 8:00 and now 13:00, the 12:00 one is
    // due and the 9:00 one is dropped below.
    for (auto it = planned_.crbegin(); it != planned_.crend(); ++it) {
        if (it->date <= now && it->date > since) {
            due = *it;
            break;
        }
    }
    QList<PlannedArrival> rest;
    for (const PlannedArrival& arrival : std::as_const(planned_)) {
        if (arrival.date > now)
            rest.append(arrival);
    }
    setPlanned(rest);

    if (due) {
        // If the saying has gone since planning, nothing is stamped, and deliverIfDue may still
        // fill the slot with another.
        if (const std::optional<Saying> found = saying(due->sayingID)) {
            setLastDeliveryAt(now);
            show(found, now);
            setUnread(true);
            return found;
        }
    }
    return deliverIfDue(now, false, false, calendar);
}

} // namespace quillet
