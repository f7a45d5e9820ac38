#pragma once

// Quillet's bus side, as the widget host sees it: the program's name on a private bus, the
// Open method it answers, and the reload signal it sends.

#include "support/private_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

namespace quillet::testing {

class FakeApp : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "studio.velmora.quillet.App")
public:
    explicit FakeApp(QDBusConnection bus) : bus_(std::move(bus))
    {
        registered = bus_.registerObject(QStringLiteral("/studio/velmora/quillet"), this, QDBusConnection::ExportAllSlots)
                     && bus_.registerService(QStringLiteral("studio.velmora.quillet"));
    }

    bool registered = false;
    QList<QPair<QStringList, QString>> opened;

    void sendReload() const { sendReloadFrom(bus_); }
    static void sendReloadFrom(QDBusConnection bus)
    {
        bus.send(QDBusMessage::createSignal(QStringLiteral("/studio/velmora/quillet/widgets"),
                                            QStringLiteral("studio.velmora.quillet.Widgets"),
                                            QStringLiteral("ReloadAllTimelines")));
        flush(bus);
    }

public slots:
    void Open(const QStringList& paths, const QString& open) { opened.append({paths, open}); }

private:
    QDBusConnection bus_;
};

} // namespace quillet::testing
