/*
 * Turns three environment values into a platform list, with the rule itself kept apart from the
 * reading of the environment.
 */
#include "window_platform.h"

#include <QtGlobal>

namespace quillet {

QByteArray WindowPlatform::choose(const QByteArray& chosen, const QByteArray& waylandDisplay, const QByteArray& display)
{
    if (!chosen.isEmpty() || waylandDisplay.isEmpty() || display.isEmpty())
        return {};
    return QByteArrayLiteral("xcb;wayland");
}

QByteArray WindowPlatform::fromEnvironment()
{
    // An unset variable reads as empty, the same as one set to nothing.
    return choose(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"));
}

} // namespace quillet
