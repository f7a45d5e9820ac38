#include "dbus_notification_center.h"

#include "bus_name_owner.h"
#include "dbus_call.h"

#include <QMetaType>

namespace quillet {

namespace {

// Notifications we still answer for; older ones are long gone from any screen.
constexpr qsizetype maxPosted = 100;

// NotificationClosed's reason for a notification that timed out.
constexpr uint closedAsExpired = 1;

QString errorText(const QDBusMessage& reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

bool isReply(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

DBusNotificationCenter::DBusNotificationCenter(const QDBusConnection& connection, QObject* parent)
    : NotificationCenter(parent), connection_(connection), owner_(new BusNameOwner(connection, serviceName, this))
{
    // No sender in the match: Qt would resolve the name with a blocking call. The sender is
    // checked against the tracked owner instead.
    connection_.connect(QString(), objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                        SLOT(actionInvoked(QDBusMessage)));
    connection_.connect(QString(), objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                        SLOT(notificationClosed(QDBusMessage)));
}

void DBusNotificationCenter::setCategories(const QList<NotificationCategory>& categories)
{
    categories_ = categories;
}

void DBusNotificationCenter::add(const NotificationRequest& request,
                                 std::function<void(std::optional<QString> error)> done)
{
    // Servers that interpret markup in the body would otherwise turn a saying's "<" or "&" into
    // formatting; ask each time, since the server behind the name can change.
    const QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("GetCapabilities"));
    callAsync(connection_, call, this, [this, request, done = std::move(done)](const QDBusMessage& reply) mutable {
        // Without an answer, escape: at worst an entity shows, but nothing is ever interpreted.
        bool markup = true;
        if (isReply(reply) && !reply.arguments().isEmpty())
            markup = reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
        notify(request, markup, std::move(done));
    });
}

void DBusNotificationCenter::notify(const NotificationRequest& request, bool bodyIsMarkup,
                                    std::function<void(std::optional<QString> error)> done)
{
    // The default action is the click on the notification itself; servers show no button for it.
    QStringList actions{NotificationResponse::defaultActionIdentifier, QString()};
    for (const NotificationCategory& category : std::as_const(categories_)) {
        if (category.identifier != request.content.categoryIdentifier)
            continue;
        for (const NotificationAction& action : category.actions)
            actions << action.identifier << action.title;
    }
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), desktopEntry},
        {QStringLiteral("suppress-sound"), true},
    };
    const QString& body = request.content.body;

    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
    call << applicationName << uint(0) << QString() << request.content.title
         << (bodyIsMarkup ? body.toHtmlEscaped() : body) << actions << hints << -1;
    callAsync(connection_, call, this, [this, request, done = std::move(done)](const QDBusMessage& reply) {
        if (!isReply(reply) || reply.arguments().isEmpty() ||
            reply.arguments().constFirst().typeId() != QMetaType::UInt) {
            if (done)
                done(isReply(reply) ? QStringLiteral("The notification server gave no notification id.")
                                    : errorText(reply));
            return;
        }
        // The reply comes from the server that now holds the name: only it may answer for the id.
        const uint id = reply.arguments().constFirst().toUInt();
        if (const qsizetype stale = postedIndex(reply.service(), id); stale >= 0)
            posted_.removeAt(stale);
        posted_.append(Posted{reply.service(), id, request});
        if (posted_.size() > maxPosted)
            posted_.removeFirst();
        if (done)
            done(std::nullopt);
    });
}

void DBusNotificationCenter::hasServer(std::function<void(const QDBusMessage& reply)> done)
{
    // NameHasOwner rather than a call to the server: asking would start an activatable server.
    callAsync(connection_, busCall(QStringLiteral("NameHasOwner"), {serviceName}), this, std::move(done));
}

void DBusNotificationCenter::authorizationStatus(std::function<void(NotificationAuthorization status)> done)
{
    hasServer([done = std::move(done)](const QDBusMessage& reply) {
        const bool owned = isReply(reply) && !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool();
        if (done)
            done(owned ? NotificationAuthorization::authorized : NotificationAuthorization::denied);
    });
}

void DBusNotificationCenter::requestAuthorization(std::function<void(bool granted, std::optional<QString> error)> done)
{
    hasServer([done = std::move(done)](const QDBusMessage& reply) {
        if (!done)
            return;
        if (!isReply(reply))
            done(false, errorText(reply));
        else
            done(!reply.arguments().isEmpty() && reply.arguments().constFirst().toBool(), std::nullopt);
    });
}

void DBusNotificationCenter::close(const Posted& posted)
{
    if (!owner_->isOwner(posted.server))
        return; // a server that went away took its notifications with it
    QDBusMessage call =
        QDBusMessage::createMethodCall(posted.server, objectPath, interfaceName, QStringLiteral("CloseNotification"));
    call << posted.id;
    connection_.send(call);
}

void DBusNotificationCenter::removeAllDelivered()
{
    for (const Posted& posted : std::as_const(posted_))
        close(posted);
    // Whatever the server still says about them is no longer an answer from the user.
    posted_.clear();
}

qsizetype DBusNotificationCenter::postedIndex(const QString& sender, uint id) const
{
    for (qsizetype i = 0; i < posted_.size(); ++i) {
        if (posted_[i].id == id && posted_[i].server == sender)
            return i;
    }
    return -1;
}

void DBusNotificationCenter::actionInvoked(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (args.size() != 2 || args[0].typeId() != QMetaType::UInt || args[1].typeId() != QMetaType::QString)
        return;
    if (!owner_->isOwner(message.service()))
        return;
    const qsizetype index = postedIndex(message.service(), args[0].toUInt());
    if (index < 0)
        return;
    // One answer per notification. Some servers (dunst) leave it on screen after a button, where
    // a second click would do nothing: close it ourselves.
    const Posted answered = posted_.takeAt(index);
    close(answered);
    emit responseReceived(NotificationResponse{args[1].toString(), answered.request});
}

void DBusNotificationCenter::notificationClosed(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (args.size() != 2 || args[0].typeId() != QMetaType::UInt || args[1].typeId() != QMetaType::UInt)
        return;
    if (!owner_->isOwner(message.service()))
        return;
    // An expired notification may live on in the server's history, where it can still be clicked.
    if (args[1].toUInt() == closedAsExpired)
        return;
    if (const qsizetype index = postedIndex(message.service(), args[0].toUInt()); index >= 0)
        posted_.removeAt(index);
}

} // namespace quillet
