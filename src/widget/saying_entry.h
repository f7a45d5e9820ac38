#pragma once

#include "core/widget_snapshot.h"
#include "widget_kit.h"

#include <optional>

namespace quillet {

// One moment of the saying widget's timeline: the saying to show from `date` on.
struct SayingEntry : WidgetKit::Entry {
    std::optional<WidgetSnapshot::Line> line; // nothing when there is no saying to show
    bool isDaily = true;                      // the medium widget's label says "Today's saying"

    SayingEntry() = default;
    SayingEntry(Date at, std::optional<WidgetSnapshot::Line> shown, bool daily) : line(std::move(shown)), isDaily(daily)
    {
        date = at;
    }

    friend bool operator==(const SayingEntry& a, const SayingEntry& b)
    {
        return a.date == b.date && a.line == b.line && a.isDaily == b.isDaily;
    }
};

} // namespace quillet
