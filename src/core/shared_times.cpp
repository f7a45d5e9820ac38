/*
 * Carries the shared part of a schedule to JSON and back. The constructor copies it out of a
 * Schedule, toJson() writes the five fields, and fromJson() reads them through one
 * json::ObjectReader. No bad key ends the reading early: the outcome is decided once, after the
 * last key, so a caller gets either a full value or nothing plus the reader's error text.
 */
#include "shared_times.h"

#include "json.h"

#include <QJsonArray>

#include <algorithm>

namespace quillet {

SharedTimes::SharedTimes(const Schedule& schedule, Date changedAt)
    : frequency(schedule.frequency), hour(schedule.hour), minute(schedule.minute), weekdays(schedule.weekdays.values()),
      changedAt(changedAt)
{
    // Equality compares the lists position by position, so {5, 1} and {1, 5} would count as
    // different if left unsorted.
    std::sort(weekdays.begin(), weekdays.end());
}

QJsonObject SharedTimes::toJson() const
{
    QJsonArray days;
    for (const int day : weekdays)
        days.append(day);
    return QJsonObject{
        {QStringLiteral("frequency"), Schedule::rawValue(frequency)},
        {QStringLiteral("hour"), hour},
        {QStringLiteral("minute"), minute},
        {QStringLiteral("weekdays"), days},
        {QStringLiteral("changedAt"), json::fromDate(changedAt, json::DateCoding::secondsSince2001)},
    };
}

namespace {

void failMissing(json::ObjectReader& reader, const char* key)
{
    // A failure that the reader has already recorded keeps its own message; a later missing key
    // does not replace it.
    if (!reader.failed())
        reader.fail(QStringLiteral("The shared times have no \"%1\".").arg(QLatin1String(key)));
}

} // namespace

std::optional<SharedTimes> SharedTimes::fromJson(const QJsonObject& object, QString* error)
{
    json::ObjectReader reader(object);
    SharedTimes times;
    const std::optional<QString> frequency = reader.string(u"frequency");
    if (!frequency)
        failMissing(reader, "frequency");
    else if (const auto known = Schedule::frequencyFromRawValue(*frequency))
        times.frequency = *known;
    else
        reader.fail(QStringLiteral("The value of \"frequency\" names no known case."));
    const std::optional<int> hour = reader.int32(u"hour");
    if (!hour)
        failMissing(reader, "hour");
    const std::optional<int> minute = reader.int32(u"minute");
    if (!minute)
        failMissing(reader, "minute");
    // Taken as it comes: neither sorted nor cleared of repeats.
    const std::optional<QList<int>> weekdays = reader.ints(u"weekdays");
    if (!weekdays)
        failMissing(reader, "weekdays");
    const std::optional<Date> changedAt = reader.date(u"changedAt", json::DateCoding::secondsSince2001);
    if (!changedAt)
        failMissing(reader, "changedAt");
    // Each empty optional above leaves the reader failed, so past this check they all hold a value
    // and can be dereferenced.
    if (reader.failed()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    times.hour = *hour;
    times.minute = *minute;
    times.weekdays = *weekdays;
    times.changedAt = *changedAt;
    return times;
}

} // namespace quillet
