#pragma once

#include <QByteArray>

namespace quillet {

// Where the program's windows go. A Wayland client cannot place a window on the screen, so in a
// Wayland session with XWayland the windows run on the X11 platform (as tray programs commonly
// do) and the popover can sit under the tray icon; Wayland stays the fallback should the X server
// not answer. A platform the user chose (QT_QPA_PLATFORM) is left alone.
struct WindowPlatform {
    // The platforms to ask Qt for, first choice first ("xcb;wayland"), or empty for Qt's own
    // choice; from the values of QT_QPA_PLATFORM, WAYLAND_DISPLAY and DISPLAY.
    static QByteArray choose(const QByteArray& chosen, const QByteArray& waylandDisplay, const QByteArray& display);
    // The same from the environment.
    static QByteArray fromEnvironment();
};

} // namespace quillet
