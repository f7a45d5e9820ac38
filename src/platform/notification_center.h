#pragma once

#include <QList>
#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace quillet {

// A button on a notification.
struct NotificationAction {
    QString identifier;
    QString title;

    friend bool operator==(const NotificationAction&, const NotificationAction&) = default;
};

// A kind of notification and the buttons every notification of that kind carries.
struct NotificationCategory {
    QString identifier;
    QList<NotificationAction> actions;

    friend bool operator==(const NotificationCategory&, const NotificationCategory&) = default;
};

// What a notification shows and carries. The title and body are plain text.
struct NotificationContent {
    QString title;
    QString body;
    QString categoryIdentifier;
    QVariantMap userInfo;

    friend bool operator==(const NotificationContent&, const NotificationContent&) = default;
};

// A notification to deliver at once.
struct NotificationRequest {
    QString identifier;
    NotificationContent content;

    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

// The user acted on a notification this process delivered.
struct NotificationResponse {
    // The user clicked the notification itself rather than one of its buttons.
    static constexpr QLatin1StringView defaultActionIdentifier{"default"};

    QString actionIdentifier;
    NotificationRequest request;

    friend bool operator==(const NotificationResponse&, const NotificationResponse&) = default;
};

enum class NotificationAuthorization { notDetermined, denied, authorized, provisional };

// Whether the application may show notifications, as the settings show it.
enum class NotificationPermission { allowed, notAsked, denied };

// The desktop's notification service as the application uses it. Every answer arrives later,
// on the thread the centre lives in, and only while the centre exists.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Replaces the known categories; a request names its category by identifier.
    virtual void setCategories(const QList<NotificationCategory>& categories) = 0;
    // Delivers the request now; `done` gets the failure's description, or none once delivered.
    virtual void add(const NotificationRequest& request, std::function<void(std::optional<QString> error)> done) = 0;
    virtual void authorizationStatus(std::function<void(NotificationAuthorization status)> done) = 0;
    // Asks to show alerts; `done` gets whether that is granted, or the failure's description.
    virtual void requestAuthorization(std::function<void(bool granted, std::optional<QString> error)> done) = 0;
    // Takes away every notification of this process that is still shown.
    virtual void removeAllDelivered() = 0;

signals:
    void responseReceived(const quillet::NotificationResponse& response);
};

} // namespace quillet
