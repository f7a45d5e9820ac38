/*
 * Adds window-manager states to an X11 window before it is first mapped. The state names are
 * turned into atoms by asking the X server, and nothing is changed when there is no X11
 * connection.
 */
#include "desktop_hints.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace quillet::DesktopHints {

namespace {

// Waits for the server's answer. The reply belongs to the caller and is freed here; a failed
// request yields XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

} // namespace

void keepOnDesktop(QWindow& window)
{
    // Null when Qt runs on another platform, such as Wayland.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    // The window must exist, unmapped: Qt merges these states with its own when it maps it.
    const auto id = xcb_window_t(window.winId());
    std::vector<xcb_atom_t> states;
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY"}) {
        if (const xcb_atom_t found = atom(connection, name); found != XCB_ATOM_NONE)
            states.push_back(found);
    }
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    if (state == XCB_ATOM_NONE || states.empty())
        return;
    // Appending keeps states already in the property. The 32 is the width of one atom in bits.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.data());
    // Requests are buffered, so this sends the change without waiting for later traffic.
    xcb_flush(connection);
}

} // namespace quillet::DesktopHints
