/*
 * Checks that the window's section is read from the user defaults when a router is built, and
 * written back under "windowSection" on each setSection() call, with a signal only when the
 * section changes.
 */
#include "library/window_router.h"

#include "core/user_defaults.h"
#include "support/printers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillet;

TEST(WindowRouterTest, ReadsTheStoredSection)
{
    struct Case {
        std::optional<UserDefaults::Value> stored;
        WindowRouter::Section section;
    };
    // The stored name must match in its exact case and be a string. "Settings", the number 2 and a
    // missing value fall back to sayings.
    const Case cases[] = {
        {std::nullopt, WindowRouter::Section::sayings},
        {QString("collections"), WindowRouter::Section::collections},
        {QString("settings"), WindowRouter::Section::settings},
        {QString("Settings"), WindowRouter::Section::sayings},
        {qint64(2), WindowRouter::Section::sayings},
    };
    for (const Case& c : cases) {
        MemoryUserDefaults defaults;
        if (c.stored)
            defaults.setValue("windowSection", *c.stored);
        EXPECT_EQ(WindowRouter(defaults).section(), c.section);
    }
}

TEST(WindowRouterTest, StoresEveryWriteAndSignalsOnlyChanges)
{
    MemoryUserDefaults defaults;
    WindowRouter router(defaults);
    QSignalSpy spy(&router, &WindowRouter::sectionChanged);

    router.setSection(WindowRouter::Section::settings);
    router.setSection(WindowRouter::Section::settings);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(defaults.string("windowSection"), QString("settings"));
    // The repeated call is written again although it raised no signal.
    EXPECT_EQ(defaults.writes(), QStringList({"windowSection", "windowSection"}));
    EXPECT_EQ(WindowRouter(defaults).section(), WindowRouter::Section::settings);
}
