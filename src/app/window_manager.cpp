#include "window_manager.h"

#include "core/user_defaults.h"
#include "ui/screen_fit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

namespace quillet {

void DismissableWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void DismissableWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // A copy runs: the callback may replace or clear onClose, which would destroy it mid-call.
    if (event->isAccepted() && onClose) {
        const std::function<void()> callback = onClose;
        callback();
    }
}

WindowManager::WindowManager(UserDefaults& standardDefaults, QObject* parent)
    : QObject(parent), defaults_(standardDefaults)
{}

WindowManager::~WindowManager()
{
    // The windows have no parent: those still open, or closed but not yet released, go with us.
    for (const QPointer<DismissableWindow>& window : std::as_const(windows_))
        delete window.data();
    for (const QPointer<DismissableWindow>& window : std::as_const(closing_))
        delete window.data();
}

DismissableWindow* WindowManager::window(const QString& identifier) const
{
    return windows_.value(identifier);
}

void WindowManager::adopt(const QString& identifier, DismissableWindow* window, const QSize& contentSize)
{
    window->setObjectName(identifier);
    // The size is the content's: the menu bar comes on top of it.
    const int menuHeight = window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
    window->resize(contentSize.width(), contentSize.height() + menuHeight);
    const std::optional<QByteArray> frame = defaults_.data(frameKey(identifier));
    if (!frame || !window->restoreGeometry(*frame)) {
        const QRect available = ScreenFit::available(window);
        const QSize outer = window->size().grownBy(ScreenFit::frameMargins(window));
        window->move(available.center() - QPoint(outer.width() / 2, outer.height() / 2));
    }
    // A window larger than the screen (or a frame saved on a larger one) is cut to it and moved
    // onto it, title bar and all; the content scrolls or shrinks within.
    ScreenFit::fit(window);
    ScreenFit::keepOnScreen(window);
    window->onClose = [this, identifier, window] { windowWillClose(identifier, window); };
    windows_.insert(identifier, window);
}

void WindowManager::windowWillClose(QString identifier, DismissableWindow* window)
{
    defaults_.setData(frameKey(identifier), window->saveGeometry());
    window->onClose = nullptr;
    windows_.remove(identifier);
    // Release the window and its content on the next turn, once the close has finished.
    closing_.removeAll(nullptr);
    closing_.append(window);
    QTimer::singleShot(0, window, &QObject::deleteLater);
}

} // namespace quillet
