#pragma once

#include "saying_widget.h"
#include "widget_kit.h"

#include <QObject>

namespace quillet {

// The extension's entry point, the object the widget host finds in the plug-in: it offers
// exactly one widget, the saying widget over the shared folder's snapshot of the profile the
// host was started with.
class QuilletWidgetBundle : public QObject, public WidgetKit::WidgetBundle {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuilletWidgetBundle_iid)
    Q_INTERFACES(quillet::WidgetKit::WidgetBundle)

public:
    QuilletWidgetBundle();
    QList<const WidgetKit::Widget*> widgets() const override;

private:
    SayingWidget saying_;
};

} // namespace quillet
