#include "app_link.h"
#include "core/data_folder.h"
#include "extension_loader.h"
#include "host_log.h"
#include "platform/launch_arguments.h"
#include "platform/one_copy.h"
#include "widget_host.h"
#include "widget_placements.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

QString usageText()
{
    return QCoreApplication::translate("quillet-widgets",
                                       "Usage: quillet-widgets [options]\n"
                                       "Shows Quillet's saying in widgets on your desktop.\n"
                                       "\n"
                                       "  -profile NAME     show the saying of Quillet started with -profile NAME\n"
                                       "  -h, --help        show this help and end\n"
                                       "  --version         show the version and end\n");
}

// The widgets' own bus name, one per profile, as Quillet's is.
QString hostName(const QString& profile)
{
    const QString name = QStringLiteral("studio.velmora.quillet.widgets");
    return profile.isEmpty() ? name : name + QStringLiteral(".p") + QString::fromLatin1(profile.toUtf8().toHex());
}

} // namespace

// quillet-widgets: shows Quillet's desktop widgets from the widget extension installed beside it.
int main(int argc, char** argv)
{
    // What needs no windows is answered before the application object looks for a display.
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    const quillet::LaunchArguments arguments = quillet::LaunchArguments::parse(words);
    if (!arguments.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(arguments.error));
        return 2;
    }
    if (arguments.help || arguments.version) {
        const QString text = arguments.help ? usageText() : QStringLiteral("Quillet Widgets " QUILLET_VERSION "\n");
        std::fputs(qUtf8Printable(text), stdout);
        return 0;
    }
    // A profile given is a name, an empty one too: the widgets follow one copy of Quillet, and an
    // empty name names none.
    const QString profile = arguments.keys.value(QStringLiteral("profile"));
    if (arguments.keys.contains(QStringLiteral("profile")) && !quillet::isValidProfileName(profile)) {
        std::fprintf(stderr, "The profile name %s is not usable: use 1 to 64 letters, digits, '-' or '_'.\n",
                     qUtf8Printable(profile));
        return 2;
    }

    // A Wayland client can neither place its windows nor keep them below others: in a Wayland
    // session the widgets run through XWayland when it is there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quillet-widgets"));
    QGuiApplication::setDesktopFileName(QStringLiteral("studio.velmora.quillet.widgets"));

    // A second copy would draw every widget a second time on top of the first.
    QDBusConnection bus = QDBusConnection::sessionBus();
    quillet::OneCopy copy;
    switch (copy.claim(&bus, hostName(profile))) {
    case quillet::OneCopy::Claim::first:
        break;
    case quillet::OneCopy::Claim::alreadyRuns:
        qCInfo(quillet::lcHost, "Quillet's widgets are already on the desktop.");
        return 0;
    case quillet::OneCopy::Claim::failed:
        qCCritical(quillet::lcHost, "Quillet Widgets could not make sure it runs only once, so it does not start.");
        return 1;
    }

    quillet::ExtensionLoader loader;
    const quillet::WidgetKit::WidgetBundle* bundle = loader.load(quillet::ExtensionLoader::installedPath());
    if (!bundle) {
        qCCritical(quillet::lcHost, "The widgets cannot be shown: %s", qUtf8Printable(loader.error()));
        return 1;
    }

    quillet::WidgetPlacements placements(quillet::WidgetPlacements::defaultPath(profile));
    quillet::AppLink link(bus, QDir(QGuiApplication::applicationDirPath()).filePath(QStringLiteral("quillet")),
                          profile);
    if (!link.isListening())
        qCWarning(quillet::lcHost, "No session bus: the widgets change only at the times they know of.");
    quillet::WidgetHost host(*bundle, placements, link);
    host.show();
    return QGuiApplication::exec();
}
