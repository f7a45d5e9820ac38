/*
 * Starts the program, or passes the request to the copy already running. Usage errors, help and
 * version are answered first, then the application object is made and the profile's name is
 * claimed on the session bus. The first copy runs an AppDelegate in the event loop; a later one
 * goes through handOver() and ends. The order matters: the defaults name the profile, the name is
 * checked before it is claimed, and the claim must succeed before the delegate is made.
 */
#include "platform/app_bus.h"
#include "app/app_delegate.h"
#include "app/app_model.h"
#include "app/graphical_session.h"
#include "app/launch_request.h"
#include "app/window_platform.h"
#include "core/logging.h"
#include "ui/symbols.h"
#include "ui/translations.h"
#include "platform/file_user_defaults.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <vector>

using namespace quillet;

namespace {

// A second launch hands its request to the running copy and ends.
int handOver(const LaunchRequest& request, const UserDefaults& standard, const QString& profile)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The first match wins: a given text, then the selection, then opening.
    if (request.add)
        return forwardAdd(bus, profile, *request.add) ? 0 : 1;
    if (request.addSelection)
        return forwardAdd(bus, profile, QGuiApplication::clipboard()->text(QClipboard::Selection)) ? 0 : 1;
    const std::optional<QString> open = standard.string(QStringLiteral("open"));
    // With neither files nor an `open` key the value is "today"; with files alone it is empty, so
    // no page is asked for beside them.
    const QString value = open ? *open : (request.files.isEmpty() ? QStringLiteral("today") : QString());
    return forwardOpen(bus, profile, request.files, value) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // What needs no windows is answered before the application object looks for a display.
    QStringList arguments;
    // Read from argv directly, since QApplication::arguments() needs the application object.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const LaunchRequest request = LaunchRequest::parse(arguments, QDir::currentPath());
    if (!request.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(request.error));
        return 2;
    }
    if (request.help || request.version) {
        const QString text = request.help ? usageText() : QStringLiteral("Quillet " QUILLET_VERSION "\n");
        std::fputs(qUtf8Printable(text), stdout);
        return 0;
    }

    // The windows' platform goes in front of the arguments, so one the user gives still wins.
    QByteArray platform = WindowPlatform::fromEnvironment();
    // QApplication keeps using the argument count and strings it was given, so this array,
    // `platform`, `withPlatform` and `count` are locals of main declared before `app` and outlive
    // it.
    char platformOption[] = "-platform";
    std::vector<char*> withPlatform(argv, argv + argc);
    // The program name stays first: "quillet --add Hi" becomes "quillet -platform <platform> --add
    // Hi".
    if (!platform.isEmpty() && !withPlatform.empty())
        withPlatform.insert(withPlatform.begin() + 1, {platformOption, platform.data()});
    // Counted before the closing null is added, as argc does not include it.
    int count = int(withPlatform.size());
    withPlatform.push_back(nullptr);
    std::optional<GraphicalSessionGuard> guard(std::in_place);
    QApplication app(count, withPlatform.data());
    // Taken down at once, or any later fatal message would be reported as a missing graphical
    // session.
    guard.reset();
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillet"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("studio.velmora.quillet"));
    QApplication::setWindowIcon(QIcon(Symbols::path(QStringLiteral("quillet"))));
    if (!Translations::install())
        qCWarning(lcApp, "The plural forms of the counted texts could not be loaded.");
    // The program lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Qt has by now taken out the options it knows, such as -platform, so the defaults do not read
    // them as launch keys.
    std::unique_ptr<FileUserDefaults> standard = FileUserDefaults::standard(QApplication::arguments());
    const std::optional<QString> profile = AppModel::profile(*standard);
    if (profile && !AppModel::isValidProfile(*profile)) {
        qCCritical(lcApp, "The profile name %s is not usable: use 1 to 64 letters, digits, '-' or '_'.",
                   qUtf8Printable(*profile));
        return 2;
    }

    AppBus bus(QDBusConnection::sessionBus());
    // A launch without a profile claims the empty name.
    switch (bus.claim(profile.value_or(QString()))) {
    case AppBus::Claim::first:
        break;
    case AppBus::Claim::alreadyRuns:
        return handOver(request, *standard, profile.value_or(QString()));
    case AppBus::Claim::failed:
        // Two copies would write over each other's files.
        qCCritical(lcApp, "Quillet could not make sure it runs only once, so it does not start.");
        return 1;
    }

    AppDelegate delegate(*standard);
    bus.onAdd = [&delegate](const QString& text) { delegate.addToQuillet(text); };
    bus.onOpen = [&delegate](const QStringList& paths, const QString& open) { delegate.open(paths, open); };

    // Runs once the event loop has started, with the delegate's own start first, so files and text
    // reach a delegate that is ready. `request` is copied into the callback.
    QTimer::singleShot(0, &delegate, [&delegate, request] {
        delegate.applicationDidFinishLaunching();
        if (!request.files.isEmpty())
            delegate.open(request.files, QString());
        // The same size limit as for text that arrives over the bus.
        std::optional<QString> text = request.add;
        // The selection is read only when --add gave no text.
        if (!text && request.addSelection)
            text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        if (text && AppBus::acceptsAddedText(*text))
            delegate.addAtLaunch(*text);
    });
    return app.exec();
}
