/*
 * Passes the application's reload signal on to the host and carries a click back to the
 * application. One service name, derived from the profile, serves both directions, so the Quillet
 * that is followed is also the one that is opened.
 */
#include "app_link.h"

#include "host_log.h"
#include "platform/app_bus.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QProcess>

namespace quillet {

// The service name is built from the member profile_, as the parameter has been moved from by
// then; profile_ must stay declared before service_.
AppLink::AppLink(QDBusConnection bus, QString program, QString profile, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), program_(std::move(program)), profile_(std::move(profile)),
      service_(AppBus::serviceName(profile_))
{
    // Naming the service makes the bus library match the sender against the name's current
    // owner, so other programs on the bus cannot make the widgets reload.
    if (bus_.isConnected())
        listening_ =
            bus_.connect(service_, reloadPath, reloadInterface, reloadSignal, this, SLOT(reloadAllTimelines()));
}

// The constructor connects this slot by its name at run time, so renaming it here alone would
// still compile.
void AppLink::reloadAllTimelines()
{
    emit reloadRequested();
}

void AppLink::openToday()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service_, AppBus::objectPath(), AppBus::interfaceName(), QStringLiteral("Open"));
    call << QStringList() << QStringLiteral("today");
    // As a child of this object the watcher is destroyed with it, so the callback cannot outlive
    // the link.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<> reply = *done;
        if (!reply.isError())
            return;
        const QDBusError::ErrorType type = reply.error().type();
        // These two errors mean that the call reached no Quillet. Others, such as a timeout, can
        // come while one is running, so they lead to the warning and not to a second start.
        if ((type == QDBusError::ServiceUnknown || type == QDBusError::Disconnected) && !program_.isEmpty() &&
            QFileInfo(program_).isExecutable()) {
            QStringList arguments{QStringLiteral("-open"), QStringLiteral("today")};
            if (!profile_.isEmpty())
                arguments << QStringLiteral("-profile") << profile_;
            if (QProcess::startDetached(program_, arguments))
                return;
        }
        qCWarning(lcHost, "Quillet could not be asked to show today's saying: %s",
                  qUtf8Printable(reply.error().message()));
    });
}

} // namespace quillet
