// The delivery schedule as the settings keep it, and the slots it plans from any moment.

#include "fuzz_check.h"

#include "core/calendar.h"
#include "core/json.h"
#include "core/schedule.h"

#include <cstring>

using namespace quillet;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first eight bytes, when there are more, are a moment to plan from.
    double seconds = 736233000;
    std::size_t skip = 0;
    if (size > sizeof(double)) {
        std::memcpy(&seconds, data, sizeof seconds);
        skip = sizeof(double);
    }
    const std::optional<QJsonValue> document = json::parse(fuzz::bytes(data + skip, size - skip));
    if (!document || !document->isObject())
        return 0;
    const std::optional<Schedule> schedule = Schedule::fromJson(document->toObject());
    if (!schedule)
        return 0;
    FUZZ_CHECK(schedule->hour >= 0 && schedule->hour <= 23 && schedule->minute >= 0 && schedule->minute <= 59);
    FUZZ_CHECK(Schedule::fromJson(schedule->toJson()) == schedule);
    const std::optional<QJsonValue> written = json::parse(json::write(schedule->toJson(), json::Layout::compact));
    FUZZ_CHECK(written && Schedule::fromJson(written->toObject()) == schedule);

    static const Calendar calendars[] = {Calendar(), *Calendar::named(QStringLiteral("America/New_York")),
                                         *Calendar::named(QStringLiteral("Australia/Lord_Howe"))};
    const Date now(seconds);
    for (const Calendar& calendar : calendars) {
        if (const std::optional<Date> next = schedule->nextSlot(now, calendar))
            FUZZ_CHECK(*next > now && next->isInStoredRange());
        if (const std::optional<Date> next = schedule->nextDayStart(now, calendar))
            FUZZ_CHECK(*next > now);
        if (const std::optional<Date> latest = schedule->latestSlot(now, calendar))
            FUZZ_CHECK(*latest <= now);
        for (const Date slot : schedule->slotsOn(now, calendar))
            FUZZ_CHECK(slot.isInStoredRange());
        schedule->upcoming(now, now.adding(-86400), calendar);
        schedule->isOwed(now, std::nullopt, false, true, calendar);
        schedule->nextCheck(now, calendar);
    }
    return 0;
}
