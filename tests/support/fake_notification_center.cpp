/*
 * Stores what callers pass in and runs their callbacks before returning, with the answers held in
 * public fields. A test sets those fields before the code under test calls, and uses respond() to
 * play the user.
 */
#include "fake_notification_center.h"

namespace quillet {

void FakeNotificationCenter::setCategories(const QList<NotificationCategory>& newCategories)
{
    categories = newCategories;
}

void FakeNotificationCenter::add(const NotificationRequest& request,
                                 std::function<void(std::optional<QString> error)> done)
{
    // A request that is refused is not recorded, so added holds only those that succeeded.
    if (!addError)
        added.append(request);
    if (done)
        done(addError);
}

void FakeNotificationCenter::authorizationStatus(std::function<void(NotificationAuthorization status)> done)
{
    if (done)
        done(status);
}

void FakeNotificationCenter::requestAuthorization(std::function<void(bool granted, std::optional<QString> error)> done)
{
    ++authorizationRequests;
    // An error outweighs grants: with both set, the callback gets false and the error.
    if (done)
        done(!requestError && grants, requestError);
}

void FakeNotificationCenter::removeAllDelivered()
{
    ++removals;
}

void FakeNotificationCenter::respond(const QString& actionIdentifier, const NotificationRequest& request)
{
    emit responseReceived(NotificationResponse{actionIdentifier, request});
}

} // namespace quillet
