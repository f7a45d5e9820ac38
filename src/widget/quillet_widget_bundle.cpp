#include "quillet_widget_bundle.h"

#include "platform/shared_folder.h"

namespace quillet {

QuilletWidgetBundle::QuilletWidgetBundle() : saying_(&SharedFolder::url)
{}

QList<const WidgetKit::Widget*> QuilletWidgetBundle::widgets() const
{
    return {&saying_};
}

} // namespace quillet
