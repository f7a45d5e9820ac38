#include "app_link.h"
#include "extension_loader.h"
#include "host_log.h"
#include "widget_host.h"
#include "widget_placements.h"

#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>

// quillet-widgets: shows Quillet's desktop widgets from the widget extension installed beside it.
int main(int argc, char** argv)
{
    // A Wayland client can neither place its windows nor keep them below others: in a Wayland
    // session the widgets run through XWayland when it is there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quillet-widgets"));
    QGuiApplication::setDesktopFileName(QStringLiteral("studio.velmora.quillet.widgets"));

    quillet::ExtensionLoader loader;
    const quillet::WidgetKit::WidgetBundle* bundle = loader.load(quillet::ExtensionLoader::installedPath());
    if (!bundle) {
        qCCritical(quillet::lcHost, "The widgets cannot be shown: %s", qUtf8Printable(loader.error()));
        return 1;
    }

    quillet::WidgetPlacements placements(quillet::WidgetPlacements::defaultPath());
    quillet::AppLink link(QDBusConnection::sessionBus(),
                          QDir(QGuiApplication::applicationDirPath()).filePath(QStringLiteral("quillet")));
    if (!link.isListening())
        qCWarning(quillet::lcHost, "No session bus: the widgets change only at the times they know of.");
    quillet::WidgetHost host(*bundle, placements, link);
    host.show();
    return QGuiApplication::exec();
}
