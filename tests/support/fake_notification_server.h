/*
 * Runs the server as a child process on the private bus and controls it through calls to its test
 * interface. The constructor waits for the line "ready", so a test checks isReady() before using
 * the bus name. Later requests go through call(), which blocks until the server replies.
 */
#pragma once

// Starts the fake notification server program on a private bus and steers it.

#include "private_bus.h"

#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

namespace quillet::testing {

class FakeNotificationServer {
public:
    FakeNotificationServer(PrivateBus& bus, bool interpretsMarkup) : control_(bus.connect())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child finds its session bus through this variable, so it joins the private bus and
        // not the user's own.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        process_.setProcessEnvironment(environment);
        // Errors of the child show up in the test's output, while its standard output stays
        // readable here for the ready line.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments;
        if (interpretsMarkup)
            arguments << QStringLiteral("--markup");
        process_.start(QStringLiteral(QUILLET_FAKE_NOTIFICATION_SERVER), arguments);
        // Output may arrive in pieces, so the loop goes on until a whole line is there. If the
        // child exits or stays silent for five seconds, the loop ends with ready_ still false.
        while (process_.waitForReadyRead(5000)) {
            if (process_.canReadLine()) {
                ready_ = process_.readLine().trimmed() == "ready";
                break;
            }
        }
    }

    ~FakeNotificationServer() { stop(); }

    bool isReady() const { return ready_; }

    void stop()
    {
        // Makes a second stop() harmless, as when the destructor follows an explicit one.
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        // The child gets three seconds to end by itself before it is killed; the wait below then
        // collects it.
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(3000);
    }

    // Every Notify call so far.
    QJsonArray received() { return QJsonDocument::fromJson(call(QStringLiteral("Received")).toUtf8()).array(); }
    // The ids given to CloseNotification.
    QJsonArray closed() { return QJsonDocument::fromJson(call(QStringLiteral("Closed")).toUtf8()).array(); }
    // The server sends ActionInvoked(id, key), as when the user clicks.
    void invoke(uint id, const QString& key) { call(QStringLiteral("Invoke"), {id, key}); }
    void close(uint id, uint reason) { call(QStringLiteral("Close"), {id, reason}); }

private:
    // The server is another process, so waiting for its answer is safe.
    QString call(const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/test"),
                                           QStringLiteral("test.FakeNotifications"), method);
        message.setArguments(arguments);
        const QDBusMessage reply = control_.call(message);
        // Invoke and Close return nothing, so their replies carry no arguments and give an empty
        // string.
        return reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
    }

    QProcess process_;
    QDBusConnection control_;
    bool ready_ = false;
};

} // namespace quillet::testing
