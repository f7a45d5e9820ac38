#include "quillet_widget_bundle.h"

#include "platform/launch_arguments.h"
#include "platform/shared_folder.h"

#include <QCoreApplication>

namespace quillet {

namespace {

// The host names the profile whose saying it shows as Quillet does, "-profile NAME".
QString snapshotFileName()
{
    const LaunchArguments arguments = LaunchArguments::parse(QCoreApplication::arguments());
    return WidgetSnapshot::fileNameFor(arguments.keys.value(QStringLiteral("profile")));
}

} // namespace

QuilletWidgetBundle::QuilletWidgetBundle() : saying_(&SharedFolder::url, snapshotFileName())
{}

QList<const WidgetKit::Widget*> QuilletWidgetBundle::widgets() const
{
    return {&saying_};
}

} // namespace quillet
