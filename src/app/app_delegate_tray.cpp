// The tray icon, its menu and the popover.

#include "app_delegate.h"

#include "app/notifier.h"
#include "app/popover.h"
#include "app/popover_view.h"
#include "app/today_view.h"
#include "ui/symbols.h"
#include "core/saying_model.h"
#include "library/window_router.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace quillet {

namespace {

// The tray's colour is unknown (panels are light or dark), so the flame is drawn in the
// icon's orange, which reads on both, at the sizes trays ask for.
const QColor flameColor(0xd9, 0x62, 0x1f);

} // namespace

QIcon AppDelegate::statusIcon(bool unread)
{
    const QString name = unread ? QStringLiteral("flame.fill") : QStringLiteral("flame");
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(Symbols::image(name, QSizeF(size, size), flameColor)));
    return icon;
}

void AppDelegate::createStatusItem()
{
    statusItem_ = new QSystemTrayIcon(this);
    statusItem_->setIcon(statusIcon(model_->hasUnread()));
    // No context menu is set: a menu set on the icon would pop up by itself and could not be
    // built afresh, and the right click must come here.
    connect(statusItem_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        statusItemClicked(reason, QGuiApplication::queryKeyboardModifiers());
    });
    statusItem_->show();
}

void AppDelegate::statusItemClicked(QSystemTrayIcon::ActivationReason reason, Qt::KeyboardModifiers modifiers)
{
    if (reason == QSystemTrayIcon::Context ||
        (reason == QSystemTrayIcon::Trigger && modifiers.testFlag(Qt::ControlModifier))) {
        showStatusMenu();
        return;
    }
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (popover_->isShown())
        popover_->performClose();
    else if (!popover_->justClosed()) // the click that just closed the popup is not a new one
        showPopover(PopoverRouter::Route::today);
}

QMenu* AppDelegate::statusMenu() const
{
    return statusMenu_;
}

void AppDelegate::showStatusMenu()
{
    if (statusMenu_)
        statusMenu_->deleteLater();
    auto* menu = new QMenu;
    statusMenu_ = menu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Add a Saying…"), this, &AppDelegate::addSaying);
    menu->addAction(tr("Your Sayings…"), this, &AppDelegate::showLibrary);
    menu->addAction(tr("Collections…"), this, &AppDelegate::showCollections);
    menu->addAction(tr("Settings…"), this, &AppDelegate::showSettings);
    menu->addSeparator();
    menu->addAction(tr("About Quillet"), this, &AppDelegate::showAbout);
    menu->addAction(tr("Quit Quillet"), qApp, &QCoreApplication::quit);
    const QRect anchor = statusItem_ ? statusItem_->geometry() : QRect();
    menu->popup(anchor.isEmpty() ? QCursor::pos() : anchor.bottomLeft());
}

void AppDelegate::addSaying()
{
    showPopover(PopoverRouter::Route::add);
}

void AppDelegate::setUpPopover()
{
    QPointer<AppDelegate> self(this);
    PopoverActions actions;
    actions.showWindow = [self] {
        if (self)
            self->showWindow();
    };
    actions.showCollections = [self] {
        if (self)
            self->showCollections();
    };
    actions.startAdding = [self] {
        if (self)
            self->router_.setRoute(PopoverRouter::Route::add);
    };
    actions.finishAdding = [self] {
        if (self)
            self->finishAdding();
    };
    popoverActions_ = actions;
    popover_->setContent(
        new PopoverView(*model_, router_, actions, standard_, new TodayView(*model_, router_, actions)));
    popover_->onClose = [self] {
        if (self)
            self->popoverDidClose();
    };
}

void AppDelegate::finishAdding()
{
    if (openedToAdd_) {
        popover_->performClose();
        return;
    }
    router_.setRoute(PopoverRouter::Route::today);
    model_->markRead();
    notifier_->removeAllDelivered();
}

void AppDelegate::showPopover(PopoverRouter::Route route)
{
    // Before launch has set up the tray icon and the popover's content there is nothing to show.
    if (!statusItem_)
        return;
    router_.setRoute(route);
    if (!popover_->isShown()) {
        openedToAdd_ = route == PopoverRouter::Route::add;
        popover_->showBelow(statusItem_ && statusItem_->isVisible() ? statusItem_->geometry() : QRect());
    }
    if (route == PopoverRouter::Route::today) {
        model_->markRead();
        notifier_->removeAllDelivered();
        clearPopoverFocus();
    }
}

void AppDelegate::clearPopoverFocus()
{
    if (QWidget* focused = popover_->focusWidget())
        focused->clearFocus();
    QTimer::singleShot(0, this, [this] {
        if (router_.route() == PopoverRouter::Route::today) {
            if (QWidget* focused = popover_->focusWidget())
                focused->clearFocus();
        }
    });
}

void AppDelegate::popoverDidClose()
{
    router_.setRoute(PopoverRouter::Route::today);
}

void AppDelegate::trackIcon()
{
    const auto update = [this] {
        if (!statusItem_)
            return;
        const bool unread = model_->hasUnread();
        statusItem_->setIcon(statusIcon(unread));
        statusItem_->setToolTip(unread ? QStringLiteral("Quillet, a new saying is waiting")
                                       : QStringLiteral("Quillet"));
    };
    update();
    connect(model_, &SayingModel::hasUnreadChanged, this, [this, update] { QTimer::singleShot(0, this, update); });
}

} // namespace quillet
