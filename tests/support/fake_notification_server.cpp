// A notification server for tests: owns org.freedesktop.Notifications on the session bus it is
// given (DBUS_SESSION_BUS_ADDRESS), records what it is sent, and on request sends the answers a
// user's click would. `--markup` makes it say that it interprets markup in the body. It prints
// "ready" once it holds the name.
//
// Control interface test.FakeNotifications at /test:
//   Received() -> s       every Notify call so far, as a JSON array
//   Closed() -> s         the ids given to CloseNotification, as a JSON array
//   Invoke(u id, s key)   sends ActionInvoked(id, key)
//   Close(u id, u reason) sends NotificationClosed(id, reason)

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include <cstdio>

namespace {

const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

class Server : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit Server(bool markup) : markup_(markup) {}

    QJsonArray received;
    QJsonArray closed;

public slots:
    Q_SCRIPTABLE QStringList GetCapabilities()
    {
        QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
        if (markup_)
            capabilities << QStringLiteral("body-markup");
        return capabilities;
    }

    Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                             const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        const uint id = ++lastId_;
        received.append(QJsonObject{
            {QStringLiteral("id"), qint64(id)},
            {QStringLiteral("appName"), appName},
            {QStringLiteral("replacesId"), qint64(replacesId)},
            {QStringLiteral("appIcon"), appIcon},
            {QStringLiteral("summary"), summary},
            {QStringLiteral("body"), body},
            {QStringLiteral("actions"), QJsonArray::fromStringList(actions)},
            {QStringLiteral("hints"), QJsonObject::fromVariantMap(hints)},
            {QStringLiteral("timeout"), timeout},
        });
        return id;
    }

    Q_SCRIPTABLE void CloseNotification(uint id)
    {
        closed.append(qint64(id));
        QDBusMessage message = QDBusMessage::createSignal(path, interface, QStringLiteral("NotificationClosed"));
        message << id << uint(3);
        QDBusConnection::sessionBus().send(message);
    }

    Q_SCRIPTABLE QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("Quillet tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notification-server");
    }

private:
    bool markup_;
    uint lastId_ = 0;
};

class Control : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "test.FakeNotifications")
public:
    explicit Control(Server& server) : server_(server) {}

public slots:
    Q_SCRIPTABLE QString Received()
    {
        return QString::fromUtf8(QJsonDocument(server_.received).toJson(QJsonDocument::Compact));
    }
    Q_SCRIPTABLE QString Closed()
    {
        return QString::fromUtf8(QJsonDocument(server_.closed).toJson(QJsonDocument::Compact));
    }

    Q_SCRIPTABLE void Invoke(uint id, const QString& key)
    {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, QStringLiteral("ActionInvoked"));
        message << id << key;
        QDBusConnection::sessionBus().send(message);
    }

    Q_SCRIPTABLE void Close(uint id, uint reason)
    {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, QStringLiteral("NotificationClosed"));
        message << id << reason;
        QDBusConnection::sessionBus().send(message);
    }

private:
    Server& server_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "fake_notification_server: no session bus\n");
        return 1;
    }
    Server server(app.arguments().contains(QStringLiteral("--markup")));
    Control control(server);
    bus.registerObject(path, &server, QDBusConnection::ExportScriptableSlots);
    bus.registerObject(QStringLiteral("/test"), &control, QDBusConnection::ExportScriptableSlots);
    if (!bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "fake_notification_server: the name is taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_notification_server.moc"
