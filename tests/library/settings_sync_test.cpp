/*
 * Runs the settings pane together with a CloudSync: the sync row, its absence without a sync, and
 * the life of the pane inside the main window. Sync, model and pane share the fixture's defaults,
 * so a click can be checked on the switch, in the sync and in the stored value. The last test
 * saves pictures of the pane and checks only that they can be written.
 */
#include "settings_fixture.h"

#include "library/main_window_view.h"
#include "library/window_router.h"
#include "sync/cloud_sync.h"
#include "ui/wrapping_text.h"

#include <QDir>
#include <QScrollArea>

using namespace quillet;
using namespace quillet::testing;

class SettingsSyncTest : public SettingsFixture {};

TEST_F(SettingsSyncTest, TheSyncRowFollowsTheSwitchAndTheStatus)
{
    defaults->setBool("syncOn", false);
    CloudSync sync(*model, dir.path(), *defaults);
    const auto pane = makePane(&sync);
    auto* syncSwitch = control(*pane, "syncOn");
    EXPECT_FALSE(syncSwitch->isChecked());

    sync.setStatus(CloudSync::Status::problem("The server said no."));
    EXPECT_EQ(pane->findChild<WrappingText*>("syncWords")->text(), "The server said no.");

    // Whatever the click did, the switch shows the sync's own switch.
    click(*pane, "syncOn");
    // The outcome of the click is left open; only agreement counts. A missing stored value reads
    // as true, which fails if the sync is off.
    EXPECT_EQ(syncSwitch->isChecked(), sync.isOn());
    EXPECT_EQ(defaults->boolean("syncOn").value_or(true), sync.isOn());
}

TEST_F(SettingsSyncTest, WithoutACloudSyncThereIsNoSyncRow)
{
    const auto pane = makePane();
    // Searched directly, because control() would record a failure for the null that is expected
    // here.
    EXPECT_EQ(pane->findChild<QAbstractButton*>("syncOn"), nullptr);
    EXPECT_NE(pane->findChild<QAbstractButton*>("startsAtLogin"), nullptr);
}

TEST_F(SettingsSyncTest, EveryVisitToTheSettingsSectionStartsANewPane)
{
    MemoryUserDefaults standard;
    WindowRouter router(standard);
    CloudSync sync(*model, dir.path(), *defaults);
    router.setSection(WindowRouter::Section::settings);
    MainWindowView window(*model, router, actions(), sync, standard);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    settle();
    // A QPointer turns null when the pane is destroyed, where a plain pointer would dangle.
    QPointer<SettingsView> first = window.findChild<SettingsView*>();
    ASSERT_NE(first, nullptr);
    const int firstVisit = reads;
    EXPECT_GE(firstVisit, 1);

    router.setSection(WindowRouter::Section::sayings);
    // processEvents() does not run deferred deletions posted at this level, so they are sent by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(first, nullptr);
    router.setSection(WindowRouter::Section::settings);
    settle();
    EXPECT_NE(window.findChild<SettingsView*>(), nullptr);
    // The window is already active by now, so the new pane adds exactly one read.
    EXPECT_EQ(reads, firstVisit + 1);
}

// Pictures of the pane for people to look at, in build/screenshots.
TEST_F(SettingsSyncTest, Screenshots)
{
    const QString folder = QStringLiteral(QUILLET_SCREENSHOTS_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    CloudSync sync(*model, dir.path(), *defaults);
    sync.setStatus(CloudSync::Status::notAvailable());
    const auto shoot = [&](const QString& name) {
        const auto pane = makePane(&sync);
        QWidget* content = pane->findChild<QScrollArea*>()->widget();
        // Tall enough for the whole content, so nothing is left to scroll out of the picture.
        pane->resize(600, content->sizeHint().height() + 4);
        settle();
        EXPECT_TRUE(pane->grab().save(folder + QStringLiteral("/settings-%1.png").arg(name)));
    };
    for (const Schedule::Arrival arrival : Schedule::allArrivals()) {
        model->updateSchedule(now, [arrival](Schedule& s) { s.arrival = arrival; });
        shoot(Schedule::rawValue(arrival));
    }
    answer = NotificationPermission::denied;
    shoot(QStringLiteral("notifications-unavailable"));
}
