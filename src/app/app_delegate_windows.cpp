// The library window and the about window.

#include "app_delegate.h"

#include "app/main_menu.h"
#include "app/notifier.h"
#include "app/popover.h"
#include "ui/symbols.h"
#include "app/window_manager.h"
#include "library/main_window_view.h"
#include "library/window_router.h"
#include "sync/cloud_sync.h"

#include <QApplication>

namespace quillet {

namespace {

// showWindow() and showAbout() each look a window up under its key before making one, and adopt
// the new one under the same key. With two different strings, every call would build another
// window.
const QString mainIdentifier = QStringLiteral("main");
const QString aboutIdentifier = QStringLiteral("about");

// Serves a new, hidden, minimized or covered window alike, so callers need not know which state it
// is in.
void bringToFront(QWidget* window)
{
    // Only the minimized bit is cleared, so a maximized window comes back maximized. show() by
    // itself would leave a minimized window minimized.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void AppDelegate::showLibrary()
{
    // The section is set before the window is shown, so a view built during this call already
    // finds the right one in the router.
    windowRouter_->setSection(WindowRouter::Section::sayings);
    showWindow();
}

void AppDelegate::showCollections()
{
    windowRouter_->setSection(WindowRouter::Section::collections);
    showWindow();
}

void AppDelegate::showSettings()
{
    windowRouter_->setSection(WindowRouter::Section::settings);
    showWindow();
}

void AppDelegate::showWindow()
{
    // The popover is a Qt::Popup, which holds mouse and keyboard input while open, so it goes
    // before the window comes up.
    popover_->hide();

    DismissableWindow* window = windows_->window(mainIdentifier);
    if (!window) {
        // The callbacks below are kept by the window's view and may run after the delegate has
        // gone; the guarded pointer is null by then, where a captured `this` would dangle.
        QPointer<AppDelegate> self(this);
        // The window can outlive the notifier at the end: nothing is asked of it then.
        const QPointer<Notifier> notifier(notifier_.get());
        SettingsActions settings;
        settings.notificationPermission = [notifier](std::function<void(Notifier::Permission)> done) {
            if (notifier)
                notifier->permission(std::move(done));
        };
        // The yes or no of the request is dropped and the status is read afresh, because `done`
        // wants a Permission, which also tells "not asked" from "denied".
        settings.requestNotifications = [notifier](std::function<void(Notifier::Permission)> done) {
            if (!notifier)
                return;
            notifier->requestPermission([notifier, done = std::move(done)](bool) {
                if (notifier)
                    notifier->permission(done);
            });
        };
        settings.showAbout = [self] {
            if (self)
                self->showAbout();
        };
        // Both pointers are only lent: the delegate's members go on owning the objects.
        settings.syncAccounts = syncAccounts_.get();
        settings.addShortcut = hotKey_.get();
        window = new DismissableWindow;
        window->setWindowTitle(QStringLiteral("Quillet"));
        window->setCentralWidget(new MainWindowView(*model_, *windowRouter_, settings, *sync_, standard_, window));
        window->setMenuBar(MainMenu::make(*this, window));
        windows_->adopt(mainIdentifier, window, QSize(620, 640));
    }
    bringToFront(window);
    // Runs on every showing, for a window that already existed as well as for a new one.
    sync_->fetchNow();
}

void AppDelegate::showAbout()
{
    popover_->hide();

    DismissableWindow* window = windows_->window(aboutIdentifier);
    if (!window) {
        window = new DismissableWindow;
        window->setWindowTitle(tr("About Quillet"));
        auto* view = new ColophonView(aboutIdentity(), window);
        view->setMinimumSize(560, 420);
        window->setCentralWidget(view);
        // A panel of its own, as about windows are on a desktop: no menu bar, the same keys.
        MainMenu::addShortcuts(*this, window);
        windows_->adopt(aboutIdentifier, window, QSize(620, 780));
    }
    bringToFront(window);
}

ColophonView::AppIdentity AppDelegate::aboutIdentity() const
{
    const QString name = QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Quillet")
                                                                          : QApplication::applicationDisplayName();
    return ColophonView::AppIdentity(QStringLiteral("quillet"), name, QApplication::applicationVersion(),
                                     tr("One of your own sayings, every morning."),
                                     QIcon(Symbols::path(QStringLiteral("quillet"))));
}

} // namespace quillet
