/*
 * Calls from the client arrive in handleMessage(), which records what was asked and answers as the
 * public fields direct. CreateSession sets the session that activate() and changeTrigger() use by
 * default, so those come after it. BindShortcuts stores the shortcuts and the request, then is
 * answered at once or, with holdBinding, when the test calls answerBinding(). The fields are read
 * as each call is handled, so a test sets them before the client asks.
 */
#pragma once

// The desktop portal's global shortcuts on a private bus: it opens sessions, binds shortcuts
// (answering through request objects as the real portal does) and sends Activated.

#include "fake_services.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>

#include <optional>

namespace quillet::testing {

// One entry of the portal's shortcut lists, sent over the bus as a structure of a string and a
// map, (sa{sv}).
struct FakePortalShortcut {
    QString id;
    QVariantMap properties;
};

inline QDBusArgument& operator<<(QDBusArgument& argument, const FakePortalShortcut& shortcut)
{
    // Without the structure the two members would go out as separate values and the signature
    // would not match.
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, FakePortalShortcut& shortcut)
{
    // Has to read the members in the order in which they are written above.
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace quillet::testing

// Must stand in the global namespace, which is why the surrounding one is closed and opened again.
Q_DECLARE_METATYPE(quillet::testing::FakePortalShortcut)

namespace quillet::testing {

class FakePortal : public FakeService, private QDBusVirtualObject {
public:
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

    // How the portal answers.
    bool offersShortcuts = true;  // false: a portal without the GlobalShortcuts interface
    // 0 reports success, other values a request that ended without it. The results are sent along
    // in either case.
    uint bindResponse = 0;        // 1: the user declined
    bool bindsTheShortcut = true; // false: the answer leaves the shortcut out
    // Without a value the answer has no trigger_description at all.
    std::optional<QString> triggerDescription = QStringLiteral("Super+Shift+K");
    bool holdBinding = false; // true: BindShortcuts is answered only by answerBinding()

    // What it was asked.
    QString session;                 // the session it opened
    QString bindRequest;             // the request object of the last BindShortcuts
    QList<FakePortalShortcut> bound; // the shortcuts of the last BindShortcuts
    QStringList closed;              // sessions closed

    explicit FakePortal(PrivateBus& bus, const QString& name = QStringLiteral("org.freedesktop.portal.Desktop"))
        : FakeService(bus, name)
    {
        // Both types must be registered before they are first sent or read, the list separately
        // from its element.
        qDBusRegisterMetaType<FakePortalShortcut>();
        qDBusRegisterMetaType<QList<FakePortalShortcut>>();
        // SubPath also brings in calls to paths below this one, such as the sessions, whose names
        // are known only once a client asks.
        connection().registerVirtualObject(path, this, QDBusConnection::SubPath);
    }

    ~FakePortal() override { connection().unregisterObject(path); }

    // The user pressed the shortcut with the id.
    void activate(const QString& id, const QString& inSession = {})
    {
        // Without inSession the signal names the session opened last; a test passes another path
        // to imitate a foreign one.
        signal(path, interface, QStringLiteral("Activated"),
               {QVariant::fromValue(QDBusObjectPath(inSession.isEmpty() ? session : inSession)), id,
                QVariant::fromValue(qulonglong(1234)), QVariantMap()});
    }

    // The user gave the shortcut other keys in the desktop's settings.
    void changeTrigger(const QString& id, const QString& description)
    {
        const QList<FakePortalShortcut> shortcuts{{id, {{QStringLiteral("trigger_description"), description}}}};
        signal(path, interface, QStringLiteral("ShortcutsChanged"),
               {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(shortcuts)});
    }

    // Uses the fields as they are now, so a test holding the binding can still change the answer
    // before this call.
    void answerBinding() { respond(bindRequest, bindResponse, bindResults()); }

    // Sends the Response of a request object, as the portal (or as whoever sends it).
    static void respond(QDBusConnection& from, const QString& request, uint response, const QVariantMap& results)
    {
        // The signal is sent from the request's own path, where the client listens for it. The
        // connection is a parameter so that a test can also send it from one that is not the
        // portal's.
        QDBusMessage message = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                          QStringLiteral("Response"));
        message.setArguments({response, results});
        from.send(message);
    }

    QVariantMap bindResults() const
    {
        // Echoes the id and description of each shortcut asked for. When bindsTheShortcut is
        // false, the list is still sent, but empty.
        QList<FakePortalShortcut> shortcuts;
        if (bindsTheShortcut) {
            for (const FakePortalShortcut& asked : bound) {
                QVariantMap properties{
                    {QStringLiteral("description"), asked.properties.value(QStringLiteral("description"))}};
                if (triggerDescription)
                    properties.insert(QStringLiteral("trigger_description"), *triggerDescription);
                shortcuts.append({asked.id, properties});
            }
        }
        return {{QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}};
    }

private:
    void respond(const QString& request, uint response, const QVariantMap& results)
    {
        respond(connection(), request, response, results);
    }

    static QString senderElement(const QDBusMessage& message)
    {
        // Turns a unique bus name into a path element: ":1.42" loses its colon and becomes "1_42".
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return sender;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override
    {
        const QList<QVariant> arguments = message.arguments();
        // Lets a client find out whether the interface exists. The property's name is not looked
        // at: a Get on this interface is answered with 1, and on another interface, or when
        // shortcuts are not offered, with an error.
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            message.member() == QLatin1String("Get")) {
            if (!offersShortcuts || arguments.value(0).toString() != interface) {
                bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                  QStringLiteral("No such interface")));
                return true;
            }
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        // Stands before the interface check below, which would turn away a Close made through a
        // different interface.
        if (message.path() != path && message.member() == QLatin1String("Close")) {
            closed.append(message.path());
            bus.send(message.createReply());
            return true;
        }
        // On false Qt itself answers the caller with an error.
        if (message.interface() != interface || !offersShortcuts)
            return false;
        // The options are the last argument of both methods, though the methods take different
        // numbers of them.
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(arguments.size() - 1));
        // Built from the caller's name and token, so the client can work out the path beforehand.
        // Sender ":1.5" with token "t" gives /org/freedesktop/portal/desktop/request/1_5/t.
        const QString request =
            QStringLiteral("%1/request/%2/%3")
                .arg(path, senderElement(message), options.value(QStringLiteral("handle_token")).toString());
        if (message.member() == QLatin1String("CreateSession")) {
            session = QStringLiteral("%1/session/%2/%3")
                          .arg(path, senderElement(message),
                               options.value(QStringLiteral("session_handle_token")).toString());
            // The method returns only the request's path; the session follows in the Response
            // signal, sent after the reply.
            bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            respond(request, 0, {{QStringLiteral("session_handle"), session}});
            return true;
        }
        if (message.member() == QLatin1String("BindShortcuts")) {
            // The first argument, the session, is not compared with the one opened.
            bound = qdbus_cast<QList<FakePortalShortcut>>(arguments.value(1));
            bindRequest = request;
            bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            // When held, the caller already has its request path but gets no Response yet.
            if (!holdBinding)
                answerBinding();
            return true;
        }
        return false;
    }

    QString introspect(const QString&) const override { return {}; }
};

} // namespace quillet::testing
