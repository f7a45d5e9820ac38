#pragma once

#include "notification_center.h"

#include <QDBusConnection>
#include <QList>

namespace quillet {

class BusNameOwner;

// Notifications through the desktop's notification server (org.freedesktop.Notifications).
// Every call is asynchronous. Alerts count as allowed while some server holds the name; Linux
// has no question to ask, so asking for permission reads the same answer. A category becomes
// the buttons of each notification, and clicking the notification gives the default action.
// Answers are trusted only from the server that holds the name and only for notifications this
// centre posted there; the request in a response is our own record, never the signal's words.
class DBusNotificationCenter : public NotificationCenter {
    Q_OBJECT
public:
    static constexpr QLatin1StringView serviceName{"org.freedesktop.Notifications"};
    static constexpr QLatin1StringView objectPath{"/org/freedesktop/Notifications"};
    static constexpr QLatin1StringView interfaceName{"org.freedesktop.Notifications"};
    // The sender name the server shows, and the desktop entry it may take an icon from.
    static constexpr QLatin1StringView applicationName{"Quillet"};
    static constexpr QLatin1StringView desktopEntry{"studio.velmora.quillet"};

    explicit DBusNotificationCenter(const QDBusConnection& connection = QDBusConnection::sessionBus(),
                                    QObject* parent = nullptr);

    void setCategories(const QList<NotificationCategory>& categories) override;
    void add(const NotificationRequest& request, std::function<void(std::optional<QString> error)> done) override;
    void authorizationStatus(std::function<void(NotificationAuthorization status)> done) override;
    void requestAuthorization(std::function<void(bool granted, std::optional<QString> error)> done) override;
    void removeAllDelivered() override;

private slots:
    void actionInvoked(const QDBusMessage& message);
    void notificationClosed(const QDBusMessage& message);

private:
    struct Posted {
        QString server; // the unique name of the server that gave the id
        uint id = 0;
        NotificationRequest request;
    };

    void notify(const NotificationRequest& request, bool bodyIsMarkup,
                std::function<void(std::optional<QString> error)> done);
    void hasServer(std::function<void(const QDBusMessage& reply)> done);
    // The record of a notification the current owner of the name holds, or -1.
    qsizetype postedIndex(const QString& sender, uint id) const;
    // Asks the server that showed it to take the notification away.
    void close(const Posted& posted);

    QDBusConnection connection_;
    BusNameOwner* owner_;
    QList<NotificationCategory> categories_;
    QList<Posted> posted_; // oldest first
};

} // namespace quillet
