#pragma once

#include "calendar.h"
#include "date.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quillet {

// When new sayings arrive and how they are announced, with the calendar arithmetic behind it.
// Every operation is a pure function of the record, the moments given and the calendar: nothing
// reads the clock. A time that cannot be formed (an hour outside 0-23, a minute outside 0-59, a
// moment beyond the calendar's range) simply gives no slot or day start; weekday numbers outside
// 1-7 never match a day.
struct Schedule {
    enum class Arrival { firstOfDay, everyReturn, setTimes };
    enum class Frequency { onceADay, twiceADay, everyFewHours };
    enum class Delivery { notification, quiet };

    // The next-saying hint.
    class Upcoming {
    public:
        enum class Kind {
            at,         // the next saying arrives at this set-time slot
            firstVisit, // ... the first time the user is at the computer at or after this moment
            whenBack,   // ... whenever the user comes back, from this moment on
            paused,     // nothing will arrive
        };

        Upcoming() = default; // paused
        static Upcoming at(Date moment) { return Upcoming(Kind::at, moment); }
        static Upcoming firstVisit(Date moment) { return Upcoming(Kind::firstVisit, moment); }
        static Upcoming whenBack(Date moment) { return Upcoming(Kind::whenBack, moment); }
        static Upcoming paused() { return Upcoming(Kind::paused, {}); }

        Kind kind() const { return kind_; }
        // The moment of every case but paused.
        std::optional<Date> moment() const { return moment_; }

        friend bool operator==(const Upcoming&, const Upcoming&) = default;

    private:
        Upcoming(Kind kind, std::optional<Date> moment) : kind_(kind), moment_(moment) {}

        Kind kind_ = Kind::paused;
        std::optional<Date> moment_;
    };

    // A set-time slot more than this old is dropped when waitUntilAtMac is false.
    static constexpr double lateGrace = 600;
    // At least this long between two every-return deliveries.
    static constexpr double returnGap = 3600;
    // A delivery day begins at 04:00 local time.
    static constexpr int dayStartHour = 4;

    Arrival arrival = Arrival::firstOfDay;
    Frequency frequency = Frequency::onceADay; // set times only
    int hour = 8;
    int minute = 30;
    QSet<int> weekdays;         // 1 = Sunday ... 7 = Saturday; empty pauses every rhythm
    bool waitUntilAtMac = true; // set times only: hold a due slot until the user is back
    Delivery delivery = Delivery::notification;

    // The default schedule: first of day, once a day at 08:30, Monday to Friday, waiting, notified.
    Schedule();
    Schedule(Arrival arrival, Frequency frequency, int hour, int minute, QSet<int> weekdays, bool waitUntilAtMac,
             Delivery delivery);

    friend bool operator==(const Schedule&, const Schedule&) = default;

    // First of day, or set times once a day.
    bool isDaily() const;
    // Hours after the first set time: [0], [0, 5] or [0, 3, 6, 9].
    static QList<int> hourOffsets(Frequency frequency);

    // The set-time slots on the calendar day of `day`, ascending; none spill into the next day.
    QList<Date> slotsOn(Date day, const Calendar& calendar) const;
    // The last slot of the moment's own calendar day at or before it.
    std::optional<Date> latestSlot(Date atOrBefore, const Calendar& calendar) const;
    // The first slot strictly after the moment, searching its own day and the seven after.
    std::optional<Date> nextSlot(Date after, const Calendar& calendar) const;
    // The 04:00 that began the delivery day holding the moment, when that day's weekday is chosen.
    std::optional<Date> dayStart(Date containing, const Calendar& calendar) const;
    // The first chosen day start strictly after the moment, within nine days.
    std::optional<Date> nextDayStart(Date after, const Calendar& calendar) const;
    Upcoming upcoming(Date after, std::optional<Date> lastDelivery, const Calendar& calendar) const;
    bool isOwed(Date now, std::optional<Date> lastDelivery, bool isAway, bool arrived, const Calendar& calendar) const;
    // The latest slot of today when it is not yet delivered and, without waiting, not too old.
    std::optional<Date> dueSlot(Date now, std::optional<Date> lastDelivery, const Calendar& calendar) const;
    // When the rhythm next needs a look on its own; none for every return.
    std::optional<Date> nextCheck(Date after, const Calendar& calendar) const;

    // {"arrival","frequency","hour","minute","weekdays","waitUntilAtMac","delivery"}.
    QJsonObject toJson() const;
    // A missing or null "arrival" reads as set times; every other key is required. A name that is
    // no case, a missing key or a wrong type fails the read (the error says why).
    static std::optional<Schedule> fromJson(const QJsonObject& object, QString* error = nullptr);

    static QString rawValue(Arrival arrival);
    static QString rawValue(Frequency frequency);
    static QString rawValue(Delivery delivery);
    // Exact, case-sensitive matches of the raw values.
    static std::optional<Arrival> arrivalFromRawValue(const QString& raw);
    static std::optional<Frequency> frequencyFromRawValue(const QString& raw);
    static std::optional<Delivery> deliveryFromRawValue(const QString& raw);
    // Every case, in order.
    static const QList<Arrival>& allArrivals();
    static const QList<Frequency>& allFrequencies();
    static const QList<Delivery>& allDeliveries();

private:
    bool isChosen(int weekday) const;
};

} // namespace quillet
