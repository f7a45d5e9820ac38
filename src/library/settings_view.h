#pragma once

#include "core/schedule.h"
#include "library/settings_actions.h"

#include <QTimer>
#include <QWidget>

#include <chrono>

class QLabel;

namespace quillet {

class CloudSync;
class DeliverySection;
class SayingModel;
class ToggleSwitch;
class WrappingText;

// The library window's settings: when sayings arrive, how they are announced and whether
// notifications can be shown, the sync switch, starting at login, the add shortcut, and About
// and Quit. Every control takes effect at once; the pane keeps no copy of a setting except the
// notification permission, which it asks the application for when it is first shown, each time
// the application becomes active, after each request, and every 2 seconds while delivery is
// by notification and notifications are not allowed. Without a cloud sync the sync row is left
// out. A new pane starts afresh: the permission as allowed, the login switch as the autostart
// entry says.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    SettingsView(SayingModel& model, SettingsActions actions, CloudSync* sync, QWidget* parent = nullptr);

    NotificationPermission permission() const { return permission_; }
    // Delivery is by notification and notifications are not allowed.
    bool isWaitingToBeAllowed() const;

    // The period of the waiting poll; 2 seconds unless a test shortens it.
    void setPollInterval(std::chrono::milliseconds interval);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* generalSection();
    QWidget* lastRow();

    void readPermission();
    void requestPermission();
    void storePermission(NotificationPermission permission);
    void scheduleChanged();
    void updatePoll();
    void setStartsAtLogin(bool on);

    SayingModel& model_;
    SettingsActions actions_;
    CloudSync* sync_;

    NotificationPermission permission_ = NotificationPermission::allowed;
    bool startsAtLogin_ = false;

    DeliverySection* delivery_ = nullptr;
    Schedule::Delivery shownDelivery_;
    bool shown_ = false;
    QTimer poll_;
    bool polling_ = false;

    ToggleSwitch* loginSwitch_ = nullptr;
    WrappingText* loginProblem_ = nullptr;
};

} // namespace quillet
