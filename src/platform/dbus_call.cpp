#include "dbus_call.h"

#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QTimer>

namespace quillet {

void callAsync(const QDBusConnection& connection, const QDBusMessage& call, QObject* context,
               std::function<void(const QDBusMessage& reply)> done)
{
    const QDBusPendingCall pending = connection.asyncCall(call);
    if (pending.isFinished()) {
        // Failed at once (no bus): a watcher would never report it, so answer on the next turn.
        QTimer::singleShot(0, context, [done = std::move(done), reply = pending.reply()] {
            if (done)
                done(reply);
        });
        return;
    }
    // The watcher belongs to the context, so a destroyed context takes the answer with it.
    auto* watcher = new QDBusPendingCallWatcher(pending, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         if (done)
                             done(finished->reply());
                     });
}

QDBusMessage busCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    return call;
}

} // namespace quillet
