/*
 * Adapts the provider's entries to the interface the widget host calls, and paints an entry
 * through a short-lived view. Entries leave as shared pointers to the base type, so drawing has to
 * recover the concrete type before it can use the saying. Both completions are called before their
 * functions return.
 */
#include "saying_widget.h"

#include "core/clock.h"
#include "saying_widget_view.h"
#include "widget_style.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>

namespace quillet {

// The locator is copied into folder_ before it is moved into the provider, which relies on folder_
// being declared ahead of provider_.
SayingWidget::SayingWidget(FolderLocator folder, QString fileName)
    : folder_(folder), provider_(std::move(folder), std::move(fileName))
{}

QString SayingWidget::kind() const
{
    return QStringLiteral("Saying");
}

QString SayingWidget::displayName() const
{
    return QCoreApplication::translate("SayingWidget", "Today's saying");
}

QString SayingWidget::description() const
{
    return QCoreApplication::translate("SayingWidget", "The saying Quillet has for you, where you already look.");
}

QList<WidgetKit::Family> SayingWidget::supportedFamilies() const
{
    return {WidgetKit::Family::systemSmall, WidgetKit::Family::systemMedium};
}

WidgetKit::EntryPtr SayingWidget::placeholder(const WidgetKit::Context& context) const
{
    return std::make_shared<SayingEntry>(provider_.placeholder(context));
}

void SayingWidget::getSnapshot(const WidgetKit::Context& context,
                               const std::function<void(WidgetKit::EntryPtr)>& completion) const
{
    completion(std::make_shared<SayingEntry>(provider_.snapshotEntry(context, clock::now())));
}

void SayingWidget::getTimeline(const WidgetKit::Context&,
                               const std::function<void(WidgetKit::Timeline)>& completion) const
{
    // The policy is worked out from the very list that is sent, so the two cannot disagree about
    // how many entries there are.
    const QList<SayingEntry> entries = provider_.entries(clock::now());
    WidgetKit::Timeline timeline;
    timeline.policy = provider_.policy(entries);
    for (const SayingEntry& entry : entries)
        timeline.entries.append(std::make_shared<SayingEntry>(entry));
    completion(std::move(timeline));
}

void SayingWidget::draw(QPainter& painter, const WidgetKit::Entry& entry, WidgetKit::Family family,
                        const QRectF& bounds) const
{
    const QPalette palette = QGuiApplication::palette();
    // The pointer form of the cast gives null for a foreign entry, where the reference form would
    // throw.
    const auto* saying = dynamic_cast<const SayingEntry*>(&entry);
    if (!saying) {
        painter.fillRect(bounds, WidgetStyle::background(palette));
        return;
    }
    // A folder that appears or vanishes therefore changes the notice at the next drawing, without
    // a new timeline.
    SayingWidgetView(*saying, family, folder_().has_value()).draw(painter, bounds, palette);
}

} // namespace quillet
