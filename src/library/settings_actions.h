#pragma once

#include "platform/notification_center.h"

#include <functional>

namespace quillet {

class HotKey;
class SyncAccountStore;

// What the settings pane may ask of the application. The application makes a new record each
// time it opens the library window.
struct SettingsActions {
    // Answers, later on the main thread, whether notifications may be shown.
    std::function<void(std::function<void(NotificationPermission)>)> notificationPermission;
    // Asks to show notifications, then answers with the permission as it now is.
    std::function<void(std::function<void(NotificationPermission)>)> requestNotifications;
    std::function<void()> showAbout;
    // Where the sync server's account is kept; without it the sync row offers no set-up.
    SyncAccountStore* syncAccounts = nullptr;
    // The add shortcut as the application registered it; without it the pane names no keys.
    HotKey* addShortcut = nullptr;
};

} // namespace quillet
