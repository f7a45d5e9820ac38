#pragma once

#include "platform/realtime_timer.h"
#include "widget/widget_kit.h"

#include <QObject>

#include <functional>

namespace quillet {

// One placed widget's timeline: asks the widget for entries, holds the one for the current
// moment, moves to the next at its date on the wall clock, and asks again at the timeline's
// end (policy atEnd) or when told to reload. Between entries nothing runs.
class WidgetTimeline : public QObject {
    Q_OBJECT
public:
    // A timeline whose end has already passed is asked again no sooner than this after the
    // last time, so a faulty extension cannot keep the host busy.
    static constexpr double minimumReloadGap = 60;

    WidgetTimeline(const WidgetKit::Widget& widget, WidgetKit::Context context, std::function<Date()> now = {},
                   QObject* parent = nullptr);

    // Asks the widget for a new timeline and shows its entry for now.
    void reload();

    // The entry shown now: the placeholder until the first timeline came.
    WidgetKit::EntryPtr current() const { return current_; }
    const WidgetKit::Timeline& timeline() const { return timeline_; }
    // How many timelines were asked for.
    int reloads() const { return reloads_; }
    // The moment the next change is due, when one is.
    std::optional<Date> nextChange() const;

signals:
    void entryChanged();

private:
    void update();
    void show(const WidgetKit::EntryPtr& entry);

    const WidgetKit::Widget& widget_;
    WidgetKit::Context context_;
    std::function<Date()> now_;
    RealtimeTimer timer_;
    WidgetKit::Timeline timeline_;
    WidgetKit::EntryPtr current_;
    Date askedAt_;
    std::optional<Date> next_;
    int reloads_ = 0;
};

} // namespace quillet
