/*
 * Picks the entry to show for the present moment and arms one timer for the next change. reload()
 * asks the widget and hands the sorted entries to update(), which also runs when the timer fires
 * or the clock is changed. In turn update() calls reload() when an atEnd timeline has run out.
 */
#include "widget_timeline.h"

#include "core/clock.h"

#include <algorithm>

namespace quillet {

WidgetTimeline::WidgetTimeline(const WidgetKit::Widget& widget, WidgetKit::Context context, std::function<Date()> now,
                               QObject* parent)
    : QObject(parent), widget_(widget), context_(context),
      now_(now ? std::move(now) : std::function<Date()>(&clock::now))
{
    current_ = widget_.placeholder(context_);
    connect(&timer_, &RealtimeTimer::timeout, this, &WidgetTimeline::update);
    connect(&timer_, &RealtimeTimer::clockChanged, this, &WidgetTimeline::update);
}

void WidgetTimeline::reload()
{
    ++reloads_;
    // Taken before the request, since the update() that follows the answer measures the reload gap
    // from it.
    askedAt_ = now_();
    widget_.getTimeline(context_, [this](WidgetKit::Timeline timeline) {
        // Entries without a value cannot be shown; an empty timeline keeps what is shown.
        timeline.entries.removeIf([](const WidgetKit::EntryPtr& entry) { return !entry; });
        // update() searches by date and needs this order; among equal dates the last one given is
        // shown.
        std::stable_sort(timeline.entries.begin(), timeline.entries.end(),
                         [](const WidgetKit::EntryPtr& a, const WidgetKit::EntryPtr& b) { return a->date < b->date; });
        timeline_ = std::move(timeline);
        update();
    });
}

std::optional<Date> WidgetTimeline::nextChange() const
{
    return next_;
}

void WidgetTimeline::update()
{
    next_.reset();
    timer_.cancel();
    const QList<WidgetKit::EntryPtr>& entries = timeline_.entries;
    if (entries.isEmpty())
        return;

    // The last entry whose date has come; the first when none has yet.
    const Date now = now_();
    const auto after = std::upper_bound(entries.begin(), entries.end(), now,
                                        [](Date at, const WidgetKit::EntryPtr& entry) { return at < entry->date; });
    // With entries at 9:00 and 12:00, at 10:00 after points to the second and shown is 0; at 8:00
    // the -1 is raised to 0.
    const qsizetype shown = std::max<qsizetype>(0, (after - entries.begin()) - 1);
    show(entries.at(shown));

    if (shown + 1 < entries.size()) {
        next_ = entries.at(shown + 1)->date;
    } else if (timeline_.policy == WidgetKit::ReloadPolicy::atEnd) {
        const Date last = entries.last()->date;
        // A last entry dated after the request ends the timeline at its own date; otherwise the
        // end is askedAt_ plus 60.
        const Date end = last > askedAt_ ? last : askedAt_.adding(minimumReloadGap);
        if (now >= end) {
            reload();
            return;
        }
        next_ = end;
    }
    if (next_)
        timer_.start(*next_);
}

void WidgetTimeline::show(const WidgetKit::EntryPtr& entry)
{
    // Picking the same entry again stays silent, so running update() more often than needed causes
    // no repaint.
    if (entry == current_)
        return;
    current_ = entry;
    emit entryChanged();
}

} // namespace quillet
