#pragma once

#include "date.h"
#include "schedule.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillet {

// The part of the schedule that follows the user to their other computers, stamped with the
// moment it last changed. Arrival rhythm, waiting and delivery style stay on each computer.
struct SharedTimes {
    Schedule::Frequency frequency = Schedule::Frequency::onceADay;
    int hour = 0;
    int minute = 0;
    QList<int> weekdays; // ascending when built from a schedule; kept as read otherwise
    Date changedAt;

    SharedTimes() = default;
    // Copies frequency, hour and minute, and the weekday set sorted ascending, so schedules with
    // the same shared part give equal values whatever order their sets iterate in.
    SharedTimes(const Schedule& schedule, Date changedAt);

    friend bool operator==(const SharedTimes&, const SharedTimes&) = default;

    // {"frequency","hour","minute","weekdays","changedAt"}, the date as seconds since 2001. All
    // five keys are required on read; the weekday list is taken as it comes.
    QJsonObject toJson() const;
    static std::optional<SharedTimes> fromJson(const QJsonObject& object, QString* error = nullptr);
};

} // namespace quillet
