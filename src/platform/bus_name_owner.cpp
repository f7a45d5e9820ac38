#include "bus_name_owner.h"

#include "dbus_call.h"

#include <QDBusServiceWatcher>

namespace quillet {

BusNameOwner::BusNameOwner(const QDBusConnection& connection, const QString& name, QObject* parent)
    : QObject(parent), name_(name)
{
    auto* watcher = new QDBusServiceWatcher(name, connection, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                heardChange_ = true;
                known_ = true;
                setOwner(newOwner);
            });
    // The bus answers in order, so a change heard before this reply is at least as recent.
    callAsync(connection, busCall(QStringLiteral("GetNameOwner"), {name}), this, [this](const QDBusMessage& reply) {
        if (heardChange_)
            return;
        known_ = true;
        // An error (most often NameHasNoOwner, or no bus at all) means no owner.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            setOwner(reply.arguments().constFirst().toString());
    });
}

void BusNameOwner::setOwner(const QString& owner)
{
    if (owner == owner_)
        return;
    owner_ = owner;
    emit ownerChanged(owner_);
}

} // namespace quillet
