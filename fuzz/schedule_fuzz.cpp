// The delivery schedule as the settings keep it, and the slots it plans from any moment.

#include "fuzz_check.h"

#include "core/calendar.h"
#include "core/json.h"
#include "core/schedule.h"

#include <cstdint>
#include <cstring>
#include <optional>

using namespace quillet;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLogs();
    return 0;
}

namespace {

// Eight bytes before the JSON choose the moments. Bytes 0-5 give the moment to plan from, to the
// quarter second, within two centuries either side of 2001 (where the calendars, zone changes and
// leap days are); byte 6 gives the last delivery, 0 to 254 quarter hours before it or none (255);
// byte 7 the away and arrived flags. When byte 7 is 0xff the eight bytes are the moment as a raw
// double instead, for the far edges (beyond the calendar's range, infinities, not a number).
struct Moments {
    Date now;
    std::optional<Date> lastDelivery;
    bool isAway = false;
    bool arrived = false;
};

Moments momentsFrom(const std::uint8_t* prefix)
{
    Moments moments;
    if (prefix[7] == 0xff) {
        double seconds = 0;
        std::memcpy(&seconds, prefix, sizeof seconds);
        moments.now = Date(seconds);
        return moments;
    }
    std::uint64_t quarters = 0;
    for (int i = 5; i >= 0; --i)
        quarters = quarters << 8 | prefix[i];
    constexpr std::int64_t span = std::int64_t(400) * 36525 * 864 * 4; // 400 years in quarter seconds
    moments.now = Date(double(std::int64_t(quarters % std::uint64_t(span)) - span / 2) / 4);
    if (prefix[6] != 0xff)
        moments.lastDelivery = moments.now.adding(-900.0 * prefix[6]);
    moments.isAway = (prefix[7] & 1) != 0;
    moments.arrived = (prefix[7] & 2) != 0;
    return moments;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t prefix = 8;
    if (size < prefix)
        return 0;
    const Moments moments = momentsFrom(data);
    const std::optional<QJsonValue> document = json::parse(fuzz::bytes(data + prefix, size - prefix));
    if (!document || !document->isObject())
        return 0;
    const std::optional<Schedule> schedule = Schedule::fromJson(document->toObject());
    if (!schedule)
        return 0;
    // A time that cannot be formed is kept as read, and gives no slot.
    const bool formable =
        schedule->hour >= 0 && schedule->hour <= 23 && schedule->minute >= 0 && schedule->minute <= 59;
    FUZZ_CHECK(Schedule::fromJson(schedule->toJson()) == schedule);
    const std::optional<QJsonValue> written = json::parse(json::write(schedule->toJson(), json::Layout::compact));
    FUZZ_CHECK(written && Schedule::fromJson(written->toObject()) == schedule);

    static const Calendar calendars[] = {Calendar(), *Calendar::named(QStringLiteral("America/New_York")),
                                         *Calendar::named(QStringLiteral("Australia/Lord_Howe"))};
    const Date now = moments.now;
    for (const Calendar& calendar : calendars) {
        if (const std::optional<Date> next = schedule->nextSlot(now, calendar))
            FUZZ_CHECK(*next > now && next->isInStoredRange());
        if (const std::optional<Date> next = schedule->nextDayStart(now, calendar))
            FUZZ_CHECK(*next > now);
        if (const std::optional<Date> latest = schedule->latestSlot(now, calendar))
            FUZZ_CHECK(*latest <= now);
        if (const std::optional<Date> start = schedule->dayStart(now, calendar))
            FUZZ_CHECK(*start <= now);
        const QList<Date> daySlots = schedule->slotsOn(now, calendar);
        for (const Date slot : daySlots)
            FUZZ_CHECK(slot.isInStoredRange());
        FUZZ_CHECK(formable || (daySlots.isEmpty() && !schedule->nextSlot(now, calendar)));
        if (const std::optional<Date> due = schedule->dueSlot(now, moments.lastDelivery, calendar))
            FUZZ_CHECK(*due <= now);
        const Schedule::Upcoming upcoming = schedule->upcoming(now, moments.lastDelivery, calendar);
        FUZZ_CHECK((upcoming.kind() == Schedule::Upcoming::Kind::paused) != upcoming.moment().has_value());
        schedule->isOwed(now, moments.lastDelivery, moments.isAway, moments.arrived, calendar);
        schedule->nextCheck(now, calendar);
    }
    return 0;
}
