/*
 * Lets a test decide what the host receives: it fills timelines with named entries, and each
 * getTimeline() call hands over the next one and counts the request. Completions run before the
 * call returns, so no event loop is needed. The names make entries easy to tell apart afterwards
 * with nameOf().
 */
#pragma once

// A widget whose timelines a test scripts, to drive the host without the real extension.

#include "widget/widget_kit.h"

#include <QPainter>

namespace quillet::testing {

struct NamedEntry : WidgetKit::Entry {
    QString name;
};

inline WidgetKit::EntryPtr named(Date at, const QString& name)
{
    auto entry = std::make_shared<NamedEntry>();
    entry->date = at;
    entry->name = name;
    return entry;
}

inline QString nameOf(const WidgetKit::EntryPtr& entry)
{
    // A null entry or one of another type gives an empty name instead of a crash.
    const auto* found = dynamic_cast<const NamedEntry*>(entry.get());
    return found ? found->name : QString();
}

class FakeWidget : public WidgetKit::Widget {
public:
    // Each request takes the next timeline; the last one is repeated.
    QList<WidgetKit::Timeline> timelines;
    // Mutable because getTimeline() is const; it goes on counting after the last timeline.
    mutable int asked = 0;

    QString kind() const override { return QStringLiteral("Fake"); }
    QString displayName() const override { return QStringLiteral("Fake"); }
    QString description() const override { return QString(); }
    QList<WidgetKit::Family> supportedFamilies() const override { return {WidgetKit::Family::systemSmall}; }
    WidgetKit::EntryPtr placeholder(const WidgetKit::Context&) const override { return named(Date(), "placeholder"); }
    void getSnapshot(const WidgetKit::Context& context,
                     const std::function<void(WidgetKit::EntryPtr)>& completion) const override
    {
        completion(placeholder(context));
    }
    void getTimeline(const WidgetKit::Context&,
                     const std::function<void(WidgetKit::Timeline)>& completion) const override
    {
        // With two timelines, successive requests take indexes 0, 1, 1 and so on. With none the
        // index is -1, and an empty timeline is delivered.
        const int index = std::min<int>(asked, int(timelines.size()) - 1);
        ++asked;
        completion(index >= 0 ? timelines[index] : WidgetKit::Timeline{});
    }
    void draw(QPainter& painter, const WidgetKit::Entry& entry, WidgetKit::Family, const QRectF& bounds) const override
    {
        painter.fillRect(bounds, Qt::white);
        // The cast is unchecked, so the host must pass back only entries made by named().
        painter.drawText(bounds, static_cast<const NamedEntry&>(entry).name);
    }
};

} // namespace quillet::testing
