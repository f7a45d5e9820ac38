/*
 * Checks the JSON forms of two small records: PlannedArrival, a date with the id of a saying, and
 * SharedTimes, the part of a Schedule that computers have in common plus the date it changed. Each
 * test builds a record, compares its exact compact JSON or reads it back, then feeds in objects
 * with one fault each. A refused object must give no record and a non-empty error text. Dates are
 * plain numbers of seconds, bound to the stored range.
 */
#include "core/json.h"
#include "core/planned_arrival.h"
#include "core/shared_times.h"

#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;
using Frequency = Schedule::Frequency;

namespace {

// Text that does not parse, or is no object, comes back as an empty object. Keep the faulty
// samples below valid JSON, or they are refused for missing keys and not for the fault they are
// meant to show.
QJsonObject object(const QByteArray& text)
{
    const auto value = json::parse(text);
    return value ? value->toObject() : QJsonObject();
}

// Frequency and time are fixed at twice a day and 7:45, so that tests vary only the arrival,
// weekdays, waiting and delivery.
Schedule schedule(Schedule::Arrival arrival, QSet<int> weekdays, bool wait = true,
                  Schedule::Delivery delivery = Schedule::Delivery::notification)
{
    return Schedule(arrival, Frequency::twiceADay, 7, 45, std::move(weekdays), wait, delivery);
}

} // namespace

TEST(PlannedArrivalTest, JsonForm)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    // The half second shows that a stored date keeps its fraction, unlike the ISO text form.
    const PlannedArrival arrival(Date(736233000.5), id);
    EXPECT_EQ(json::write(arrival.toJson(), json::Layout::compact),
              R"({"date":736233000.5,"sayingID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})");
    EXPECT_EQ(PlannedArrival::fromJson(arrival.toJson()), arrival);

    EXPECT_EQ(PlannedArrival::fromJson(object(R"({"date":0,"sayingID":"0f8fad5b-d9cb-469f-a165-70867728950e"})")),
              PlannedArrival(Date(0), id));

    // One fault each: a key missing, a date given as text, an id that is none or stands in braces,
    // and a date that is finite but far beyond the stored range.
    const char* broken[] = {
        R"({"date":0})",
        R"({"sayingID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})",
        R"({"date":"0","sayingID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})",
        R"({"date":0,"sayingID":"not an id"})",
        R"({"date":0,"sayingID":"{0F8FAD5B-D9CB-469F-A165-70867728950E}"})",
        R"({"date":1e300,"sayingID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})",
    };
    for (const char* text : broken) {
        // Made anew for each case, so a message left by an earlier one cannot pass for this one's.
        QString error;
        EXPECT_FALSE(PlannedArrival::fromJson(object(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(PlannedArrivalTest, ListKeepsItsOrderAndFailsWhole)
{
    // The later date comes first on purpose: a list sorted on the way would not compare equal.
    const QList<PlannedArrival> arrivals{{Date(200), QUuid::createUuid()}, {Date(100), QUuid::createUuid()}};
    EXPECT_EQ(PlannedArrival::listFromJson(PlannedArrival::listToJson(arrivals)), arrivals);
    EXPECT_EQ(PlannedArrival::listFromJson(QJsonArray()), QList<PlannedArrival>());

    // Two good entries followed by one without a sayingID: the result is nothing, not the two good
    // ones.
    QJsonArray damaged = PlannedArrival::listToJson(arrivals);
    damaged.append(QJsonObject{{QStringLiteral("date"), 5}});
    EXPECT_FALSE(PlannedArrival::listFromJson(damaged));
    EXPECT_FALSE(PlannedArrival::listFromJson(QJsonArray{1}));
}

TEST(SharedTimesTest, BuiltFromTheSharedPartOfASchedule)
{
    const Date changed(1000);
    // The weekdays come from a QSet, which has no fixed order. Sorting them to 2, 4, 6 makes equal
    // sets give equal lists, on which the comparison below relies.
    const SharedTimes times(schedule(Schedule::Arrival::setTimes, {6, 2, 4}), changed);
    EXPECT_EQ(times.frequency, Frequency::twiceADay);
    EXPECT_EQ(times.hour, 7);
    EXPECT_EQ(times.minute, 45);
    EXPECT_EQ(times.weekdays, QList<int>({2, 4, 6}));
    EXPECT_EQ(times.changedAt, changed);

    // Rhythm, waiting and delivery style stay on each computer.
    EXPECT_EQ(
        SharedTimes(schedule(Schedule::Arrival::firstOfDay, {4, 6, 2}, false, Schedule::Delivery::quiet), changed),
        times);
    // The date of change counts in the comparison, so the same times set one second later are a
    // different value.
    EXPECT_NE(SharedTimes(schedule(Schedule::Arrival::setTimes, {6, 2, 4}), Date(1001)), times);
    EXPECT_NE(SharedTimes(schedule(Schedule::Arrival::setTimes, {6, 2}), changed), times);
}

TEST(SharedTimesTest, JsonForm)
{
    // No weekdays are written as an empty array and not left out, since reading requires the key.
    // distantPast is 730487 days before 2001, and -730487 * 86400 = -63114076800, written without
    // an exponent.
    const SharedTimes none(schedule(Schedule::Arrival::setTimes, {}), Date::distantPast);
    EXPECT_EQ(json::write(none.toJson(), json::Layout::compact),
              R"({"changedAt":-63114076800,"frequency":"twiceADay","hour":7,"minute":45,"weekdays":[]})");
    EXPECT_EQ(SharedTimes::fromJson(none.toJson()), none);

    // Reading keeps the weekdays as they stand, unsorted and with the 1 twice; only building from
    // a Schedule puts them in order. The unknown key x is passed over.
    const auto kept = SharedTimes::fromJson(
        object(R"({"frequency":"everyFewHours","hour":6,"minute":0,"weekdays":[7,1,1],"changedAt":12.5,"x":1})"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->weekdays, QList<int>({7, 1, 1}));
    EXPECT_EQ(kept->frequency, Frequency::everyFewHours);
    EXPECT_EQ(kept->changedAt, Date(12.5));

    // The first and the third to sixth samples leave out one key each, so none of the five has a
    // silent default. The others hold an unknown frequency, an hour that is not whole, a weekday
    // that is no number, a date as text and a date before the stored range.
    const char* broken[] = {
        R"({"hour":6,"minute":0,"weekdays":[],"changedAt":0})",
        R"({"frequency":"weekly","hour":6,"minute":0,"weekdays":[],"changedAt":0})",
        R"({"frequency":"onceADay","minute":0,"weekdays":[],"changedAt":0})",
        R"({"frequency":"onceADay","hour":6,"weekdays":[],"changedAt":0})",
        R"({"frequency":"onceADay","hour":6,"minute":0,"changedAt":0})",
        R"({"frequency":"onceADay","hour":6,"minute":0,"weekdays":[]})",
        R"({"frequency":"onceADay","hour":6.5,"minute":0,"weekdays":[],"changedAt":0})",
        R"({"frequency":"onceADay","hour":6,"minute":0,"weekdays":[true],"changedAt":0})",
        R"({"frequency":"onceADay","hour":6,"minute":0,"weekdays":[],"changedAt":"2024-01-01T00:00:00Z"})",
        R"({"frequency":"onceADay","hour":6,"minute":0,"weekdays":[],"changedAt":-1e20})",
    };
    for (const char* text : broken) {
        QString error;
        EXPECT_FALSE(SharedTimes::fromJson(object(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}
