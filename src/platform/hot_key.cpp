/*
 * Chooses the X grab or the portal shortcut by session, and keeps the outcome that either kind
 * reports.
 */
#include "platform/hot_key.h"

#include "platform/portal_hot_key.h"
#include "platform/x11_hot_key.h"

#include <QDBusConnection>

namespace quillet {

HotKey::HotKey(QObject* parent) : QObject(parent)
{}

HotKey::~HotKey() = default;

// The four values are stored before the signal goes out, so a slot that reads state() or text()
// finds the new outcome. A call without a cause clears the one kept before.
void HotKey::settle(State state, const QString& text, const QString& reason, const QString& cause)
{
    state_ = state;
    text_ = text;
    reason_ = reason;
    cause_ = cause;
    emit settled();
}

bool HotKey::isWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

std::unique_ptr<HotKey> HotKey::forAddShortcut(const QString& description, std::function<void()> action)
{
    if (!isWaylandSession())
        return std::make_unique<X11HotKey>(addShortcut, QString::fromLatin1(addShortcutText), std::move(action));
    return PortalHotKey::forAddShortcut(QDBusConnection::sessionBus(), description, std::move(action));
}

} // namespace quillet
