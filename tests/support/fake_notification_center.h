#pragma once

#include "platform/notification_center.h"

namespace quillet {

// A notification centre for tests: it records what it is given and answers at once with the
// answers set beforehand.
class FakeNotificationCenter : public NotificationCenter {
    Q_OBJECT
public:
    using NotificationCenter::NotificationCenter;

    void setCategories(const QList<NotificationCategory>& categories) override;
    void add(const NotificationRequest& request, std::function<void(std::optional<QString> error)> done) override;
    void authorizationStatus(std::function<void(NotificationAuthorization status)> done) override;
    void requestAuthorization(std::function<void(bool granted, std::optional<QString> error)> done) override;
    void removeAllDelivered() override;

    // The user acts on a notification.
    void respond(const QString& actionIdentifier, const NotificationRequest& request);

    // Recorded.
    QList<NotificationCategory> categories;
    QList<NotificationRequest> added;
    int authorizationRequests = 0;
    int removals = 0;

    // Answers.
    std::optional<QString> addError;
    NotificationAuthorization status = NotificationAuthorization::authorized;
    bool grants = true;
    std::optional<QString> requestError;
};

} // namespace quillet
