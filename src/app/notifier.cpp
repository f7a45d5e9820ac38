/*
 * Posts sayings through a NotificationCenter and turns the answers into the onOpen and onNudge
 * callbacks. post() puts the saying's id into the notification as text, received() reads it back
 * from the response, and handle() chooses the callback by the action's identifier. start() has to
 * run first: it connects the answers and registers the category that post() names.
 */
#include "notifier.h"

#include "core/logging.h"

#include "core/uuid_text.h"
#include "platform/dbus_notification_center.h"

namespace quillet {

Notifier::Notifier(QObject* parent) : Notifier(std::make_unique<DBusNotificationCenter>(), parent)
{}

Notifier::Notifier(std::unique_ptr<NotificationCenter> center, QObject* parent)
    : QObject(parent), center_(std::move(center))
{}

Notifier::~Notifier() = default;

void Notifier::start()
{
    // The unique connection keeps a second start() from delivering each answer twice.
    connect(center_.get(), &NotificationCenter::responseReceived, this, &Notifier::received, Qt::UniqueConnection);
    const NotificationAction more{moreActionIdentifier, tr("Show me this more")};
    const NotificationAction less{lessActionIdentifier, tr("Show me this less")};
    center_->setCategories({NotificationCategory{categoryIdentifier, {more, less}}});
}

void Notifier::post(const Saying& saying, bool daily)
{
    NotificationContent content;
    content.title = daily ? tr("Today's saying") : tr("A saying for you");
    // The credit gets a line of its own; without one the body has no trailing line break.
    content.body = saying.credit.isEmpty() ? saying.text : saying.text + QLatin1Char('\n') + saying.credit;
    content.categoryIdentifier = categoryIdentifier;
    content.userInfo = {{sayingIDKey, uuidText(saying.id)}};
    // A new request id for each post, even of the same saying; the saying is found again through
    // userInfo.
    const NotificationRequest request{uuidText(QUuid::createUuid()), content};
    // The callback captures nothing of the notifier, so it does not depend on the notifier still
    // being there.
    center_->add(request, [](const std::optional<QString>& error) {
        if (error)
            qCCritical(lcApp, "Posting the saying failed: %s", qUtf8Printable(*error));
        else
            qCInfo(lcApp, "A saying was posted as a notification.");
    });
}

Notifier::Permission Notifier::permissionFor(NotificationAuthorization status)
{
    // There is no default case, so a compiler can warn when a new status is not handled.
    // Provisional counts as allowed, and a value outside the enum ends as denied.
    switch (status) {
    case NotificationAuthorization::notDetermined:
        return Permission::notAsked;
    case NotificationAuthorization::authorized:
    case NotificationAuthorization::provisional:
        return Permission::allowed;
    case NotificationAuthorization::denied:
        break;
    }
    return Permission::denied;
}

void Notifier::permission(std::function<void(Permission)> done) const
{
    // `done` is moved into the callback because the answer may come after this method has
    // returned. An empty `done` is accepted.
    center_->authorizationStatus([done = std::move(done)](NotificationAuthorization status) {
        if (done)
            done(permissionFor(status));
    });
}

void Notifier::requestPermission(std::function<void(bool granted)> done) const
{
    center_->requestAuthorization([done = std::move(done)](bool granted, const std::optional<QString>& error) {
        if (error) {
            qCCritical(lcApp, "Asking to send notifications failed: %s", qUtf8Printable(*error));
            // An error overrides whatever `granted` says.
            granted = false;
        }
        if (done)
            done(granted);
    });
}

void Notifier::removeAllDelivered()
{
    center_->removeAllDelivered();
}

void Notifier::received(const NotificationResponse& response)
{
    std::optional<QUuid> sayingID;
    const QVariant value = response.request.content.userInfo.value(sayingIDKey);
    // A missing key gives an invalid QVariant, which fails this test and leaves the id empty.
    if (value.typeId() == QMetaType::QString)
        sayingID = uuidFromText(value.toString());
    handle(response.actionIdentifier, sayingID);
}

void Notifier::handle(const QString& action, const std::optional<QUuid>& sayingID)
{
    if (action == moreActionIdentifier || action == lessActionIdentifier) {
        // A nudge without a readable id is dropped. With one, "saying.more" gives +1 and
        // "saying.less" gives -1.
        if (sayingID && onNudge)
            onNudge(*sayingID, action == moreActionIdentifier ? +1 : -1);
    } else if (action == NotificationResponse::defaultActionIdentifier) {
        // Opening needs no id. An action that matches none of the three identifiers is ignored.
        if (onOpen)
            onOpen();
    }
}

} // namespace quillet
