#pragma once

// Quillet's bus side, as the widget host sees it: the program's name on a private bus, the
// Open method it answers, and the reload signal it sends.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

// Nested namespaces spelled out: moc reads the nested form of an included header wrongly.
namespace quillet {
namespace testing {

class FakeApp : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "studio.velmora.quillet.App")
public:
    // service: Quillet's bus name, its default profile's unless given.
    explicit FakeApp(QDBusConnection bus, const QString& service = QStringLiteral("studio.velmora.quillet"))
        : bus_(std::move(bus))
    {
        registered =
            bus_.registerObject(QStringLiteral("/studio/velmora/quillet"), this, QDBusConnection::ExportAllSlots) &&
            bus_.registerService(service);
    }

    bool registered = false;
    QList<QPair<QStringList, QString>> opened;

    void sendReload() const { sendReloadFrom(bus_); }
    static void sendReloadFrom(QDBusConnection bus)
    {
        bus.send(QDBusMessage::createSignal(QStringLiteral("/studio/velmora/quillet/widgets"),
                                            QStringLiteral("studio.velmora.quillet.Widgets"),
                                            QStringLiteral("ReloadAllTimelines")));
        // Returns once the bus daemon (another process) has routed the signal.
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    }

public slots:
    void Open(const QStringList& paths, const QString& open) { opened.append({paths, open}); }

private:
    QDBusConnection bus_;
};

} // namespace testing
} // namespace quillet
