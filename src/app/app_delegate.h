#pragma once

#include "app/app_model.h"
#include "app/popover_router.h"
#include "colophon/colophon_view.h"
#include "platform/hot_key.h"
#include "sync/webdav_account.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>

#include <functional>
#include <optional>
#include <memory>
#include <optional>

class QMenu;
class QMessageBox;

namespace quillet {

class AppBus;
class CloudSync;
class SecretStore;
class SyncAccountStore;
class Notifier;
class Popover;
class Presence;
class RealtimeTimer;
class SayingModel;
class UserDefaults;
class WindowManager;
class WindowRouter;

// Owns everything of the running application for the life of the process: the model, the
// routers, the notifier, presence, the windows, the popover, the tray icon and the delivery
// tick's timer.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // `standard` is the standard defaults with the launch arguments in front; it must outlive
    // the delegate. The services are made here unless given (tests give fakes).
    struct Services {
        Services();
        Services(Services&&) noexcept;
        ~Services();
        std::unique_ptr<Notifier> notifier;
        std::unique_ptr<Presence> presence;
        // Makes the add shortcut around its action, the way the session offers one unless given.
        std::function<std::unique_ptr<HotKey>(const QString& description, std::function<void()> action)> hotKey;
        // Where the sync server's password is kept: the desktop's keyring unless given.
        std::unique_ptr<SecretStore> secrets;
    };
    AppDelegate(UserDefaults& standard, Services services = {}, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Runs the launch sequence once the event loop is about to run.
    void applicationDidFinishLaunching();

    // What a second launch or another program asked for.
    void open(const QStringList& paths, const QString& open);
    void addToQuillet(const QString& text);
    // Text given on the command line of the first launch: taken in as the `open` launch key acts,
    // once the tray has placed the icon the popover opens under.
    void addAtLaunch(const QString& text);

    // Actions of the menus.
    void addSaying();
    void showLibrary();
    void showCollections();
    void showSettings();
    void showWindow();
    void showAbout();
    void showPopover(PopoverRouter::Route route);

    // A click on the tray icon: a right click, or a left click with Ctrl held, pops up the
    // status menu, built afresh; any other left click toggles the popover.
    void statusItemClicked(QSystemTrayIcon::ActivationReason reason, Qt::KeyboardModifiers modifiers);
    // The status menu while it is up (it deletes itself once closed).
    QMenu* statusMenu() const;
    // The flame, filled while a saying is unread.
    static QIcon statusIcon(bool unread);

    SayingModel& model() const { return *model_; }
    CloudSync& sync() const { return *sync_; }
    // The sync server's account: loaded at launch and saved from the settings.
    SyncAccountStore& syncAccounts() const { return *syncAccounts_; }
    PopoverRouter& router() { return router_; }
    WindowRouter& windowRouter() const { return *windowRouter_; }
    Notifier& notifier() const { return *notifier_; }
    Presence& presence() const { return *presence_; }
    WindowManager& windows() const { return *windows_; }
    Popover& popover() const { return *popover_; }
    QSystemTrayIcon* statusItem() const { return statusItem_; }
    RealtimeTimer& timer() const { return *timer_; }
    // The add shortcut; absent before launch finishes.
    HotKey* hotKey() const { return hotKey_.get(); }
    const QString& folder() const { return home_.folder; }
    bool openedToAdd() const { return openedToAdd_; }
    // What the popover's views call back.
    const PopoverActions& popoverActions() const { return popoverActions_; }

    ColophonView::AppIdentity aboutIdentity() const;

    // The delivery tick: delivers a due saying and re-arms the timer for the next arrival.
    void tick(bool arrived);

    // Seconds to wait for an arrival: half a second after it, never less than one second.
    static double delay(double secondsUntilArrival);

private:
    void createStatusItem();
    void showStatusMenu();
    void setUpPopover();
    void setUpNotifications();
    void setUpSync();
    // The engine set-up: a complete account or none, at launch and after each save.
    void syncAccountChanged(const std::optional<WebDavAccount>& account);
    // Attaches a WebDAV engine for the account while sync is on and none is attached.
    void attachSyncEngine();
    void registerHotKey();
    void hotKeySettled();
    void clearPopoverFocus();
    void popoverDidClose();
    void trackIcon();
    void finishAdding();
    void openForArguments();
    void welcomeIfNew();
    void actOn(const QString& open);

    UserDefaults& standard_;
    AppModel::Home home_;
    SayingModel* model_ = nullptr;
    std::unique_ptr<CloudSync> sync_;
    // Before the windows, so that they go first.
    std::unique_ptr<SecretStore> secrets_;
    std::unique_ptr<SyncAccountStore> syncAccounts_;
    std::optional<WebDavAccount> syncAccount_;
    PopoverRouter router_;
    std::unique_ptr<WindowRouter> windowRouter_;
    std::unique_ptr<Notifier> notifier_;
    std::unique_ptr<Presence> presence_;
    std::unique_ptr<WindowManager> windows_;
    std::unique_ptr<Popover> popover_;
    QSystemTrayIcon* statusItem_ = nullptr;
    QPointer<QMenu> statusMenu_;
    // The window that says which of the files handed over could not be opened.
    QPointer<QMessageBox> unopenedWindow_;
    PopoverActions popoverActions_;
    std::unique_ptr<RealtimeTimer> timer_;
    decltype(Services::hotKey) makeHotKey_;
    std::unique_ptr<HotKey> hotKey_;
    bool addingAtLaunch_ = false;
    bool openedToAdd_ = false;
    bool launched_ = false;
};

} // namespace quillet
