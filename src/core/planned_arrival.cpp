/*
 * Converts planned arrivals to JSON and back, one at a time or as a list whose elements go through
 * the single-record methods. Decoding is all or nothing: the caller gets complete values, or
 * nothing and, if it passed an error string, the reason.
 */
#include "planned_arrival.h"

#include "json.h"
#include "uuid_text.h"

namespace quillet {

QJsonObject PlannedArrival::toJson() const
{
    return QJsonObject{
        {QStringLiteral("date"), json::fromDate(date, json::DateCoding::secondsSince2001)},
        {QStringLiteral("sayingID"), uuidText(sayingID)},
    };
}

std::optional<PlannedArrival> PlannedArrival::fromJson(const QJsonObject& object, QString* error)
{
    json::ObjectReader reader(object);
    const std::optional<Date> date = reader.date(u"date", json::DateCoding::secondsSince2001);
    // A missing or null key does not fail the reader by itself, so absence becomes a failure here.
    // The failed() test keeps the reader's own reason when the key was there with a wrong type.
    if (!date && !reader.failed())
        reader.fail(QStringLiteral("The planned arrival has no \"date\"."));
    const std::optional<QUuid> id = reader.uuid(u"sayingID");
    if (!id && !reader.failed())
        reader.fail(QStringLiteral("The planned arrival has no \"sayingID\"."));
    if (reader.failed()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    // Both optionals hold a value by now: an empty one has failed the reader above.
    return PlannedArrival(*date, *id);
}

QJsonArray PlannedArrival::listToJson(const QList<PlannedArrival>& arrivals)
{
    QJsonArray array;
    for (const PlannedArrival& arrival : arrivals)
        array.append(arrival.toJson());
    return array;
}

std::optional<QList<PlannedArrival>> PlannedArrival::listFromJson(const QJsonArray& array, QString* error)
{
    QList<PlannedArrival> arrivals;
    arrivals.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject()) {
            if (error)
                *error = QStringLiteral("A planned arrival is not an object.");
            return std::nullopt;
        }
        // A bad element's reason is put in error by this call, so the loop only has to stop.
        const std::optional<PlannedArrival> arrival = fromJson(element.toObject(), error);
        if (!arrival)
            return std::nullopt;
        arrivals.append(*arrival);
    }
    return arrivals;
}

} // namespace quillet
