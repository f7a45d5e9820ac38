#include "app/window_platform.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(WindowPlatformTest, AWaylandSessionWithXWaylandRunsTheWindowsOnX11UnlessTheUserChose)
{
    struct Case {
        const char* chosen;
        const char* wayland;
        const char* display;
        const char* platform;
    };
    const Case cases[] = {
        {"", "wayland-0", ":0", "xcb;wayland"}, // XWayland is there
        {"", "wayland-0", "", ""},              // no XWayland: Wayland, popover at the top right
        {"", "", ":0", ""},                     // an X11 session
        {"wayland", "wayland-0", ":0", ""},     // the user's choice stands
        {"offscreen", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowPlatform::choose(c.chosen, c.wayland, c.display), QByteArray(c.platform))
            << c.chosen << " " << c.wayland << " " << c.display;
    }
}
