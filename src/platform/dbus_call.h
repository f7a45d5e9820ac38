#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

#include <functional>

class QObject;

namespace quillet {

// Sends a method call without waiting for it (a blocking call can freeze the interface for the
// whole D-Bus timeout, and deadlocks when the service lives on the same thread). `done` runs
// later with the reply or the error message, and only while `context` exists.
void callAsync(const QDBusConnection& connection, const QDBusMessage& call, QObject* context,
               std::function<void(const QDBusMessage& reply)> done);

// A call to the bus itself (org.freedesktop.DBus).
QDBusMessage busCall(const QString& method, const QVariantList& arguments);

} // namespace quillet
