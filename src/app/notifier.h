#pragma once

#include "core/saying.h"
#include "platform/notification_center.h"

#include <QLatin1StringView>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>

namespace quillet {

// Announces a delivered saying as a desktop notification and turns the user's answers into two
// callbacks: opening the notification, and its buttons "Show me this more" / "Show me this
// less". It keeps no record of what it posted and never removes a notification by itself.
class Notifier : public QObject {
    Q_OBJECT
public:
    using Permission = NotificationPermission;

    static constexpr QLatin1StringView categoryIdentifier{"saying"};
    static constexpr QLatin1StringView moreActionIdentifier{"saying.more"};
    static constexpr QLatin1StringView lessActionIdentifier{"saying.less"};
    static constexpr QLatin1StringView sayingIDKey{"sayingID"};

    // The desktop's notification server on the session bus.
    explicit Notifier(QObject* parent = nullptr);
    explicit Notifier(std::unique_ptr<NotificationCenter> center, QObject* parent = nullptr);
    ~Notifier() override;

    // The user opened a notification itself.
    std::function<void()> onOpen;
    // The user chose "more" (+1) or "less" (-1) for the saying with the id.
    std::function<void(const QUuid& sayingID, int step)> onNudge;

    NotificationCenter& center() const { return *center_; }

    // Starts taking the user's answers and registers the saying category with its two actions.
    void start();
    // Posts the saying at once; the outcome is logged.
    void post(const Saying& saying, bool daily);
    // `done` runs later on this thread, only while the notifier exists.
    void permission(std::function<void(Permission)> done) const;
    // Asks to show alerts; `done` gets whether that is allowed (false after a logged failure).
    void requestPermission(std::function<void(bool granted)> done) const;
    // Takes away every notification of the application still on screen.
    void removeAllDelivered();

    static Permission permissionFor(NotificationAuthorization status);

private:
    void received(const NotificationResponse& response);
    void handle(const QString& action, const std::optional<QUuid>& sayingID);

    std::unique_ptr<NotificationCenter> center_;
};

} // namespace quillet
