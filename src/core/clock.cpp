/*
 * Answers the current time through one replaceable function shared by the whole program. An
 * Override swaps its own in and, when destroyed, swaps the former one back, so nested ones must
 * end in reverse order.
 */
#include "clock.h"

#include <QDateTime>

namespace quillet::clock {

namespace {

Date systemNow()
{
    return Date::fromSecondsSince1970(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

std::function<Date()>& source()
{
    static std::function<Date()> current = systemNow;
    return current;
}

} // namespace

Date now()
{
    return source()();
}

Override::Override(std::function<Date()> replacement) : previous_(std::move(replacement))
{
    std::swap(previous_, source());
}

Override::Override(Date fixed) : Override(std::function<Date()>([fixed] { return fixed; }))
{}

Override::~Override()
{
    std::swap(previous_, source());
}

} // namespace quillet::clock
