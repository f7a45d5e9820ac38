#pragma once

// Stand-ins for desktop services on a private bus, living in the test process on connections
// of their own. They only send signals and answer calls made asynchronously, so nothing ever
// waits for them on the test's thread.

#include "private_bus.h"

#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QVariantMap>

namespace quillet::testing {

// A connection that may own a service name and sends that service's signals.
class FakeService {
public:
    // An empty name owns nothing: an impostor sending the same signals.
    FakeService(PrivateBus& bus, const QString& name) : connection_(bus.connect())
    {
        if (!name.isEmpty())
            owns_ = connection_.registerService(name);
    }

    // Leaving the bus gives the name up.
    virtual ~FakeService() { QDBusConnection::disconnectFromBus(connection_.name()); }

    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    bool ownsName() const { return owns_; }
    QDBusConnection& connection() { return connection_; }

    // Sends the signal and returns once the bus has passed it on.
    void signal(const QString& path, const QString& interface, const QString& name, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
        message.setArguments(arguments);
        connection_.send(message);
        flush(connection_);
    }

    void propertiesChanged(const QString& path, const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated = {})
    {
        signal(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
               {interface, changed, invalidated});
    }

private:
    QDBusConnection connection_;
    bool owns_ = false;
};

// logind: one session for every process, its LockedHint, and PrepareForSleep.
class FakeLogind : public FakeService, private QDBusVirtualObject {
public:
    static inline const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

    // With `hasSession` false, GetSessionByPID fails as for a process outside any session.
    explicit FakeLogind(PrivateBus& bus, const QString& name = QStringLiteral("org.freedesktop.login1"),
                        bool hasSession = true)
        : FakeService(bus, name), hasSession_(hasSession)
    {
        connection().registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), this);
    }

    ~FakeLogind() override { connection().unregisterObject(QStringLiteral("/org/freedesktop/login1")); }

    void setLocked(bool locked)
    {
        propertiesChanged(sessionPath, QStringLiteral("org.freedesktop.login1.Session"),
                          {{QStringLiteral("LockedHint"), locked}});
    }

    void prepareForSleep(bool sleeping)
    {
        signal(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
               QStringLiteral("PrepareForSleep"), {sleeping});
    }

    // The process ids GetSessionByPID was asked about.
    QList<uint> askedPids;

private:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("GetSessionByPID"))
            return false;
        askedPids.append(message.arguments().value(0).toUInt());
        if (hasSession_)
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath))));
        else
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                                                     QStringLiteral("PID does not belong to any known session")));
        return true;
    }

    QString introspect(const QString&) const override { return {}; }

    bool hasSession_;
};

// A screen saver under one of its two names (org.freedesktop.ScreenSaver, org.gnome.ScreenSaver).
class FakeScreenSaver : public FakeService {
public:
    FakeScreenSaver(PrivateBus& bus, const QString& interface, bool ownsName = true)
        : FakeService(bus, ownsName ? interface : QString()), interface_(interface)
    {}

    void setActive(bool active)
    {
        QString path = QLatin1Char('/') + interface_;
        path.replace(QLatin1Char('.'), QLatin1Char('/'));
        signal(path, interface_, QStringLiteral("ActiveChanged"), {active});
    }

private:
    QString interface_;
};

} // namespace quillet::testing
