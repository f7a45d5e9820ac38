#pragma once

#include "saying_provider.h"
#include "widget_kit.h"

namespace quillet {

// The one widget of the extension: today's saying in a small or a medium widget.
class SayingWidget : public WidgetKit::Widget {
public:
    // The folder locator is SharedFolder::url in the plug-in; tests give their own. fileName is
    // the snapshot's file there.
    explicit SayingWidget(FolderLocator folder, QString fileName = WidgetSnapshot::fileName);

    QString kind() const override;
    QString displayName() const override;
    QString description() const override;
    QList<WidgetKit::Family> supportedFamilies() const override;

    WidgetKit::EntryPtr placeholder(const WidgetKit::Context& context) const override;
    void getSnapshot(const WidgetKit::Context& context,
                     const std::function<void(WidgetKit::EntryPtr)>& completion) const override;
    void getTimeline(const WidgetKit::Context& context,
                     const std::function<void(WidgetKit::Timeline)>& completion) const override;

    // Draws with the application's palette; an entry of another widget draws the background only.
    void draw(QPainter& painter, const WidgetKit::Entry& entry, WidgetKit::Family family,
              const QRectF& bounds) const override;

    const SayingProvider& provider() const { return provider_; }

private:
    FolderLocator folder_;
    SayingProvider provider_;
};

} // namespace quillet
