/*
 * Works out when a saying is due, under one of three arrival modes, from the settings held here
 * and a calendar the caller passes in. Set times rest on slotsOn, which latestSlot and nextSlot
 * search; the first visit of a day rests on dayStart and nextDayStart, whose day turns at 04:00.
 * On top of these, isOwed answers for the present moment, upcoming describes what comes next and
 * nextCheck gives the next moment worth looking at. No delivery is remembered here, so the caller
 * must keep the time of the last one and hand it in. The JSON functions store the settings, with
 * enum values written by name.
 */
#include "schedule.h"

#include "json.h"

#include <QJsonArray>

#include <algorithm>

namespace quillet {

// Built out of line: GCC 12 misreads an inlined initializer list here as a dangling pointer.
Schedule::Schedule() : weekdays({2, 3, 4, 5, 6})
{}

// Values are stored as given. A weekday outside 1 to 7 matches no day, because isChosen refuses
// it.
Schedule::Schedule(Arrival arrival, Frequency frequency, int hour, int minute, QSet<int> weekdays, bool waitUntilAtMac,
                   Delivery delivery)
    : arrival(arrival), frequency(frequency), hour(hour), minute(minute), weekdays(std::move(weekdays)),
      waitUntilAtMac(waitUntilAtMac), delivery(delivery)
{}

// Looks at the rhythm alone, not at the chosen weekdays: a once-a-day schedule for a single
// weekday still counts as daily.
bool Schedule::isDaily() const
{
    switch (arrival) {
    case Arrival::firstOfDay:
        return true;
    case Arrival::everyReturn:
        return false;
    case Arrival::setTimes:
        return frequency == Frequency::onceADay;
    }
    // Reached only by a value that is no enumerator. The switches here have no default label, so a
    // compiler can warn when a new case is left out.
    return false;
}

// Hours after the base time, in ascending order. Keep them ascending: latestSlot takes the last
// match and nextSlot the first, without sorting.
QList<int> Schedule::hourOffsets(Frequency frequency)
{
    switch (frequency) {
    case Frequency::onceADay:
        return {0};
    case Frequency::twiceADay:
        return {0, 5};
    case Frequency::everyFewHours:
        return {0, 3, 6, 9};
    }
    return {0};
}

bool Schedule::isChosen(int weekday) const
{
    return weekday >= 1 && weekday <= 7 && weekdays.contains(weekday);
}

QList<Date> Schedule::slotsOn(Date day, const Calendar& calendar) const
{
    QList<Date> result;
    if (!isChosen(calendar.weekday(day)))
        return result;
    const std::optional<Date> base = calendar.timeOnDay(hour, minute, 0, day);
    if (!base)
        return result;
    // Offsets count elapsed hours, so a daylight-saving night moves the later slots' clock times.
    for (const int offset : hourOffsets(frequency)) {
        const std::optional<Date> slot = calendar.addingHours(offset, *base);
        // Slots that run past midnight are dropped, not moved to the next day. On an ordinary day,
        // a base of 18:00 every few hours gives 18:00 and 21:00; the offsets 6 and 9 land on the
        // following day and fall away.
        if (slot && calendar.isSameDay(*slot, day))
            result.append(*slot);
    }
    return result;
}

std::optional<Date> Schedule::latestSlot(Date atOrBefore, const Calendar& calendar) const
{
    // Only the moment's own day: just after midnight, last evening's slots are not searched.
    std::optional<Date> latest;
    for (const Date slot : slotsOn(atOrBefore, calendar)) {
        // Slots ascend, so each match replaces an earlier one. With slots at 09:00 and 14:00, a
        // moment of 13:00 gives 09:00, and 14:00 exactly gives 14:00.
        if (slot <= atOrBefore)
            latest = slot;
    }
    return latest;
}

std::optional<Date> Schedule::nextSlot(Date after, const Calendar& calendar) const
{
    // Eight days, today included: when only today's weekday is chosen and its slots have passed,
    // the next one is at d = 7. With no weekday chosen the search ends empty.
    for (int d = 0; d <= 7; ++d) {
        const std::optional<Date> day = calendar.addingDays(d, after);
        if (!day)
            continue;
        for (const Date slot : slotsOn(*day, calendar)) {
            if (slot > after)
                return slot;
        }
    }
    return std::nullopt;
}

std::optional<Date> Schedule::dayStart(Date containing, const Calendar& calendar) const
{
    const std::optional<Date> today = calendar.timeOnDay(dayStartHour, 0, 0, containing);
    if (!today)
        return std::nullopt;
    // Before 04:00 the delivery day began on the previous calendar day. That 04:00 is found on
    // the local days themselves, so a daylight-saving jump on either day cannot shift it.
    const std::optional<Date> start =
        *today <= containing ? today : calendar.timeOnDay(dayStartHour, 0, 0, containing, -1);
    // The weekday tested is that of the start, not of the moment asked about. At 02:00 on a
    // Saturday the start is Friday 04:00, so Friday must be chosen.
    if (!start || !isChosen(calendar.weekday(*start)))
        return std::nullopt;
    return start;
}

std::optional<Date> Schedule::nextDayStart(Date after, const Calendar& calendar) const
{
    // The search must reach at least d = 7, for a single chosen weekday whose 04:00 has already
    // passed today. The comparison is strict, so asking at exactly 04:00 gives a later day.
    for (int d = 0; d <= 8; ++d) {
        const std::optional<Date> start = calendar.timeOnDay(dayStartHour, 0, 0, after, d);
        if (start && *start > after && isChosen(calendar.weekday(*start)))
            return start;
    }
    return std::nullopt;
}

Schedule::Upcoming Schedule::upcoming(Date after, std::optional<Date> lastDelivery, const Calendar& calendar) const
{
    switch (arrival) {
    case Arrival::firstOfDay: {
        const std::optional<Date> start = dayStart(after, calendar);
        // A delivery on Monday at 23:00 still covers Tuesday at 02:00, since both follow Monday's
        // 04:00; the answer then is the next chosen 04:00.
        if (start && (!lastDelivery || *lastDelivery < *start))
            return Upcoming::firstVisit(after); // today's saying is still to come
        if (const std::optional<Date> next = nextDayStart(after, calendar))
            return Upcoming::firstVisit(*next);
        return Upcoming::paused();
    }
    case Arrival::everyReturn:
        // Plain calendar days: a later chosen day counts from its midnight, not from 04:00.
        for (int d = 0; d <= 7; ++d) {
            const std::optional<Date> day = calendar.addingDays(d, after);
            if (!day || !isChosen(calendar.weekday(*day)))
                continue;
            // Today's midnight is already past, so the moment itself is given for today.
            if (d == 0)
                return Upcoming::whenBack(after);
            if (const std::optional<Date> midnight = calendar.startOfDay(*day))
                return Upcoming::whenBack(*midnight);
        }
        return Upcoming::paused();
    case Arrival::setTimes:
        // The last delivery plays no part here: only slots strictly after the moment count, while
        // one already due is dueSlot's concern.
        if (const std::optional<Date> next = nextSlot(after, calendar))
            return Upcoming::at(*next);
        return Upcoming::paused();
    }
    return Upcoming::paused();
}

// Only the latest slot of the day can be due, so missed ones do not pile up. With slots at 09:00,
// 12:00 and 15:00 and nothing delivered, 16:00 can yield only the 15:00 one.
std::optional<Date> Schedule::dueSlot(Date now, std::optional<Date> lastDelivery, const Calendar& calendar) const
{
    const std::optional<Date> slot = latestSlot(now, calendar);
    if (!slot)
        return std::nullopt;
    // A delivery at the very moment of the slot counts as having served it.
    if (lastDelivery && *lastDelivery >= *slot)
        return std::nullopt;
    // The lateness limit holds only when not waiting for the user. A waiting slot stays due until
    // a later slot replaces it or the calendar day ends, as latestSlot looks no further back.
    if (!waitUntilAtMac && now.since(*slot) > lateGrace)
        return std::nullopt;
    return slot;
}

// Answers for this moment only and changes nothing. After delivering, the caller must pass the new
// delivery time, or the same saying is owed again on the next call.
bool Schedule::isOwed(Date now, std::optional<Date> lastDelivery, bool isAway, bool arrived,
                      const Calendar& calendar) const
{
    switch (arrival) {
    case Arrival::firstOfDay: {
        if (isAway)
            return false;
        const std::optional<Date> start = dayStart(now, calendar);
        return start && (!lastDelivery || *lastDelivery < *start);
    }
    case Arrival::everyReturn:
        // Being present is not enough: `arrived` must report a return. The weekday is that of the
        // plain calendar day, so 02:00 on Saturday counts as Saturday here, unlike in the
        // first-of-day mode. The gap runs from the last delivery, not from when the user left.
        return !isAway && arrived && isChosen(calendar.weekday(now)) &&
               (!lastDelivery || now.since(*lastDelivery) >= returnGap);
    case Arrival::setTimes:
        // Without waiting, a due slot is delivered even while the user is away.
        return dueSlot(now, lastDelivery, calendar) && (!isAway || !waitUntilAtMac);
    }
    return false;
}

// Takes no last delivery, so it looks past anything owed already; ask isOwed about the present as
// well.
std::optional<Date> Schedule::nextCheck(Date after, const Calendar& calendar) const
{
    switch (arrival) {
    case Arrival::firstOfDay:
        return nextDayStart(after, calendar);
    case Arrival::everyReturn:
        return std::nullopt; // driven by the user's coming back alone
    case Arrival::setTimes:
        return nextSlot(after, calendar);
    }
    return std::nullopt;
}

QJsonObject Schedule::toJson() const
{
    // Ascending, so that equal schedules are always written as the same bytes.
    QList<int> sorted = weekdays.values();
    // QSet gives its values in no fixed order, which can change from one run to the next.
    std::sort(sorted.begin(), sorted.end());
    QJsonArray days;
    for (const int day : std::as_const(sorted))
        days.append(day);
    return QJsonObject{
        {QStringLiteral("arrival"), rawValue(arrival)},
        {QStringLiteral("frequency"), rawValue(frequency)},
        {QStringLiteral("hour"), hour},
        {QStringLiteral("minute"), minute},
        {QStringLiteral("weekdays"), days},
        {QStringLiteral("waitUntilAtMac"), waitUntilAtMac},
        {QStringLiteral("delivery"), rawValue(delivery)},
    };
}

namespace {

// Reads a required whole number that fits an int.
std::optional<int> requiredInt(json::ObjectReader& reader, const QString& key)
{
    const std::optional<int> number = reader.int32(key);
    // The reader may already have failed, on this key or an earlier one; this check keeps that
    // first message from being replaced.
    if (!number && !reader.failed())
        reader.fail(QStringLiteral("The schedule has no \"%1\".").arg(key));
    return number;
}

// Reads an enum value by name. An optional key may be absent without failing the reader, but a
// name that is present and unknown fails it either way, so a misspelt arrival is not taken for a
// missing one.
template <typename T>
std::optional<T> requiredCase(json::ObjectReader& reader, const QString& key,
                              std::optional<T> (*fromRaw)(const QString&), bool optionalKey = false)
{
    const std::optional<QString> raw = reader.string(key);
    if (reader.failed())
        return std::nullopt;
    if (!raw) {
        if (!optionalKey)
            reader.fail(QStringLiteral("The schedule has no \"%1\".").arg(key));
        return std::nullopt;
    }
    const std::optional<T> value = fromRaw(*raw);
    if (!value)
        reader.fail(QStringLiteral("The value of \"%1\" names no known case.").arg(key));
    return value;
}

} // namespace

std::optional<Schedule> Schedule::fromJson(const QJsonObject& object, QString* error)
{
    json::ObjectReader reader(object);
    const std::optional<Arrival> arrival =
        requiredCase<Arrival>(reader, QStringLiteral("arrival"), arrivalFromRawValue, /*optionalKey=*/true);
    const std::optional<Frequency> frequency =
        requiredCase<Frequency>(reader, QStringLiteral("frequency"), frequencyFromRawValue);
    const std::optional<int> hour = requiredInt(reader, QStringLiteral("hour"));
    const std::optional<int> minute = requiredInt(reader, QStringLiteral("minute"));
    // Any order; a repeated number counts once.
    const std::optional<QList<int>> weekdays = reader.ints(u"weekdays");
    if (!weekdays && !reader.failed())
        reader.fail(QStringLiteral("The schedule has no \"weekdays\"."));
    const std::optional<bool> wait = reader.boolean(u"waitUntilAtMac");
    if (!wait && !reader.failed())
        reader.fail(QStringLiteral("The schedule has no \"waitUntilAtMac\"."));
    const std::optional<Delivery> delivery =
        requiredCase<Delivery>(reader, QStringLiteral("delivery"), deliveryFromRawValue);
    // One check covers every read above. Past it each required value is present, because a missing
    // one has failed the reader, and the dereferences below rely on that. A new required field
    // needs the same treatment.
    if (reader.failed()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    // Only arrival has a fallback: an object without that key is read as a set-times schedule.
    return Schedule(arrival.value_or(Arrival::setTimes), *frequency, *hour, *minute,
                    QSet<int>(weekdays->cbegin(), weekdays->cend()), *wait, *delivery);
}

// These names are what toJson writes and fromJson looks up, so changing one makes schedules stored
// with the old name fail to load.
QString Schedule::rawValue(Arrival arrival)
{
    switch (arrival) {
    case Arrival::firstOfDay:
        return QStringLiteral("firstOfDay");
    case Arrival::everyReturn:
        return QStringLiteral("everyReturn");
    case Arrival::setTimes:
        return QStringLiteral("setTimes");
    }
    return {};
}

QString Schedule::rawValue(Frequency frequency)
{
    switch (frequency) {
    case Frequency::onceADay:
        return QStringLiteral("onceADay");
    case Frequency::twiceADay:
        return QStringLiteral("twiceADay");
    case Frequency::everyFewHours:
        return QStringLiteral("everyFewHours");
    }
    return {};
}

QString Schedule::rawValue(Delivery delivery)
{
    switch (delivery) {
    case Delivery::notification:
        return QStringLiteral("notification");
    case Delivery::quiet:
        return QStringLiteral("quiet");
    }
    return {};
}

namespace {

// Finds the value by comparing against rawValue, so each spelling is kept in one place for both
// directions. The match is exact, letter case included: "Quiet" does not find "quiet".
template <typename T>
std::optional<T> caseNamed(const QList<T>& cases, const QString& raw)
{
    for (const T value : cases) {
        if (Schedule::rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<Schedule::Arrival> Schedule::arrivalFromRawValue(const QString& raw)
{
    return caseNamed(allArrivals(), raw);
}

std::optional<Schedule::Frequency> Schedule::frequencyFromRawValue(const QString& raw)
{
    return caseNamed(allFrequencies(), raw);
}

std::optional<Schedule::Delivery> Schedule::deliveryFromRawValue(const QString& raw)
{
    return caseNamed(allDeliveries(), raw);
}

const QList<Schedule::Arrival>& Schedule::allArrivals()
{
    // Reading back depends on this list: an arrival with a rawValue but no entry here could be
    // written and then not be recognised. The same holds for the two lists below. Each is built on
    // first use and lives until the program ends, so returning a reference is valid.
    static const QList<Arrival> cases{Arrival::firstOfDay, Arrival::everyReturn, Arrival::setTimes};
    return cases;
}

const QList<Schedule::Frequency>& Schedule::allFrequencies()
{
    static const QList<Frequency> cases{Frequency::onceADay, Frequency::twiceADay, Frequency::everyFewHours};
    return cases;
}

const QList<Schedule::Delivery>& Schedule::allDeliveries()
{
    static const QList<Delivery> cases{Delivery::notification, Delivery::quiet};
    return cases;
}

} // namespace quillet
