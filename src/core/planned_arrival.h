#pragma once

#include "date.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillet {

// A future delivery moment and the saying chosen for it in advance.
struct PlannedArrival {
    Date date;
    QUuid sayingID;

    PlannedArrival() = default;
    PlannedArrival(Date date, QUuid sayingID) : date(date), sayingID(sayingID) {}

    friend bool operator==(const PlannedArrival&, const PlannedArrival&) = default;

    // {"date": seconds since 2001, "sayingID": upper-case UUID text}; both keys required on read,
    // the id accepted in either case.
    QJsonObject toJson() const;
    static std::optional<PlannedArrival> fromJson(const QJsonObject& object, QString* error = nullptr);

    // A list in order; one bad element fails the whole list.
    static QJsonArray listToJson(const QList<PlannedArrival>& arrivals);
    static std::optional<QList<PlannedArrival>> listFromJson(const QJsonArray& array, QString* error = nullptr);
};

} // namespace quillet
