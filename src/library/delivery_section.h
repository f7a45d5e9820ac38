#pragma once

#include "platform/notification_center.h"

#include <QWidget>

class QButtonGroup;

namespace quillet {

class SayingModel;

// The settings' "How it arrives" rows: the delivery choice and, while delivery is by
// notification, a row saying whether the desktop shows this program's notifications. The
// permission shown is given by the pane; "Allow Notifications" only reports the click.
class DeliverySection : public QWidget {
    Q_OBJECT

public:
    explicit DeliverySection(SayingModel& model, QWidget* parent = nullptr);

    void setPermission(NotificationPermission permission);

signals:
    void allowClicked();

private:
    void refresh();

    SayingModel& model_;
    QButtonGroup* deliveries_ = nullptr;
    QWidget* permissionRow_ = nullptr;
    NotificationPermission permission_ = NotificationPermission::allowed;
};

} // namespace quillet
