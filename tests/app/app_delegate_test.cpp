#include "app/app_delegate.h"

#include "platform/hot_key.h"

#include "app/notifier.h"
#include "app/popover.h"
#include "app/presence.h"
#include "app/window_manager.h"
#include "core/clock.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/user_defaults.h"
#include "library/sync_account_store.h"
#include "library/window_router.h"
#include "sync/cloud_sync.h"
#include "support/fake_notification_center.h"
#include "platform/presence_events.h"
#include "platform/realtime_timer.h"
#include "support/log_capture.h"
#include "support/printers.h"
#include "support/running_app.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

TEST(AppDelegateTest, DelayRule)
{
    struct Case {
        double until;
        double delay;
    };
    const Case cases[] = {
        {6 * 3600.0, 6 * 3600.0 + 0.5}, // 22:00 before a 04:00 day start
        {0.6, 1.1},
        {0.4, 1.0},   // less than half a second away
        {-30.0, 1.0}, // already past
        {std::nan(""), 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AppDelegate::delay(c.until), c.delay) << c.until;
}

TEST(AppDelegateTest, FirstLaunchWelcomesWithTodayAndMarksItRead)
{
    Running app;
    EXPECT_TRUE(app.model().isFirstLaunch());
    EXPECT_FALSE(app.delegate->popover().isShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.delegate->popover().isShown(); }, 3000));
    EXPECT_EQ(app.delegate->router().route(), PopoverRouter::Route::today);
    EXPECT_FALSE(app.model().hasUnread());
}

TEST(AppDelegateTest, LaunchKeysThatSuppressTheWelcome)
{
    for (const char* key : {"snapshot", "demo"}) {
        Running app({{QString::fromLatin1(key), QString()}});
        QTest::qWait(1000);
        EXPECT_FALSE(app.delegate->popover().isShown()) << key;
    }
}

TEST(AppDelegateTest, OpenSettingsOpensTheLibraryWindowThere)
{
    Running app({{"open", QString("settings")}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.delegate->windows().window("main") != nullptr; }, 3000));
    EXPECT_FALSE(app.delegate->popover().isShown());
    EXPECT_EQ(app.delegate->windowRouter().section(), WindowRouter::Section::settings);
    EXPECT_EQ(app.standard.string("windowSection"), QString("settings"));
}

TEST(AppDelegateTest, OpenNotificationWithoutASayingPostsNothing)
{
    Running app({{"open", QString("notification")}});
    QTest::qWait(1000);
    EXPECT_TRUE(app.center->added.isEmpty());
}

TEST(AppDelegateTest, AProfileGetsItsOwnDataFolder)
{
    Running app({{"profile", QString("test")}});
    EXPECT_TRUE(app.delegate->folder().endsWith("/Quillet-test"));
    EXPECT_EQ(QFileInfo(app.model().store().fileURL()).absolutePath(), app.delegate->folder());

    Running none({{"profile", QString()}});
    EXPECT_TRUE(none.delegate->folder().endsWith("/Quillet"));
}

TEST(AppDelegateTest, ADeliveryIsPostedUnlessTheTodayPageShowsIt)
{
    Running app({{"demo", QString("1")}});
    app.addSaying("Well begun is half done.");
    const auto deliverNow = [&] {
        // Every return with no gap restriction left: the arrival delivers.
        app.model().updateSchedule(clock::now().adding(-7200), [](Schedule& s) {
            s.arrival = Schedule::Arrival::everyReturn;
            s.weekdays = {1, 2, 3, 4, 5, 6, 7};
            s.waitUntilAtMac = false;
        });
    };

    deliverNow();
    app.delegate->tick(true);
    ASSERT_EQ(app.center->added.size(), 1);
    EXPECT_EQ(app.center->added[0].content.title, "A saying for you");
    EXPECT_TRUE(app.model().hasUnread());
    EXPECT_FALSE(app.delegate->timer().isActive()); // every return arms no timer

    app.delegate->showPopover(PopoverRouter::Route::today);
    deliverNow();
    app.delegate->tick(true);
    EXPECT_EQ(app.center->added.size(), 1);
    EXPECT_FALSE(app.model().hasUnread());
}

TEST(AppDelegateTest, ADeliveryWhileTheAddFormShowsIsPostedAndStaysUnread)
{
    Running app({{"demo", QString("1")}});
    app.addSaying("A word to the wise is enough.");
    app.delegate->showPopover(PopoverRouter::Route::add);
    app.model().updateSchedule(clock::now().adding(-7200), [](Schedule& s) {
        s.arrival = Schedule::Arrival::everyReturn;
        s.weekdays = {1, 2, 3, 4, 5, 6, 7};
    });
    app.delegate->tick(true);
    EXPECT_EQ(app.center->added.size(), 1);
    EXPECT_TRUE(app.model().hasUnread());
}

TEST(AppDelegateTest, TwoQuickTicksLeaveOneTimerForTheNextArrival)
{
    Running app({{"demo", QString("1")}});
    int ticks = 0;
    QObject::connect(&app.delegate->timer(), &RealtimeTimer::timeout, [&] { ++ticks; });
    app.delegate->tick(false);
    app.delegate->tick(false);
    EXPECT_TRUE(app.delegate->timer().isActive());
    QTest::qWait(300);
    EXPECT_EQ(ticks, 0); // the next day start is hours away, and the first arming was replaced
}

TEST(AppDelegateTest, QuietDeliveryOnlyFillsTheFlame)
{
    Running app({{"demo", QString("1")}});
    app.addSaying("Still waters run deep.");
    app.model().updateSchedule(clock::now().adding(-7200), [](Schedule& s) {
        s.arrival = Schedule::Arrival::everyReturn;
        s.weekdays = {1, 2, 3, 4, 5, 6, 7};
        s.waitUntilAtMac = false;
        s.delivery = Schedule::Delivery::quiet;
    });
    app.delegate->tick(true);
    EXPECT_TRUE(app.center->added.isEmpty());
    EXPECT_TRUE(app.model().hasUnread());
}

TEST(AppDelegateTest, NudgesFromNotificationsRateAndMarkRead)
{
    Running app({{"demo", QString("1")}});
    app.addSaying("Measure twice, cut once.");
    const Saying saying = app.model().store().sayings().front();
    app.model().ensureCurrent(clock::now());
    app.delegate->notifier().post(saying, true);
    ASSERT_EQ(app.center->added.size(), 1);

    app.center->respond(QStringLiteral("saying.more"), app.center->added[0]);
    EXPECT_EQ(app.model().store().saying(saying.id)->rating, Saying::unratedWeight + 1);
    EXPECT_FALSE(app.model().hasUnread());
    EXPECT_GE(app.center->removals, 1);
}

TEST(AppDelegateTest, ServicesTextArrivesInTheAddForm)
{
    Running app({{"demo", QString("1")}});
    app.delegate->addToQuillet(QStringLiteral("  The unexamined life is not worth living. — Socrates\n"));
    EXPECT_EQ(app.delegate->router().route(), PopoverRouter::Route::add);
    EXPECT_TRUE(app.delegate->popover().isShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.delegate->router().draft().text.isEmpty(); }, 2000));
    EXPECT_EQ(app.delegate->router().draft().text, "The unexamined life is not worth living.");
    EXPECT_EQ(app.delegate->router().draft().credit, "Socrates");
}

TEST(AppDelegateTest, AFormLeftBeforeTheHandOverStaysEmpty)
{
    Running app({{"demo", QString("1")}});
    app.delegate->addToQuillet(QStringLiteral("Know thyself - Socrates"));
    ASSERT_EQ(app.delegate->router().route(), PopoverRouter::Route::add);
    app.delegate->popover().performClose();
    EXPECT_EQ(app.delegate->router().route(), PopoverRouter::Route::today);
    QTest::qWait(400);
    EXPECT_EQ(app.delegate->router().draft(), SayingDraft());

    // Opened again on add within the wait, the form takes the text.
    app.delegate->addToQuillet(QStringLiteral("Know thyself - Socrates"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.delegate->router().draft().text.isEmpty(); }, 2000));
    EXPECT_EQ(app.delegate->router().draft().text, "Know thyself");
    EXPECT_EQ(app.delegate->router().draft().credit, "Socrates");
}

TEST(AppDelegateTest, TheFirstLaunchWelcomeLeavesTextHandedOverAtLaunchInTheForm)
{
    Running app;
    ASSERT_TRUE(app.model().isFirstLaunch());
    app.delegate->addToQuillet(QStringLiteral("Know thyself - Socrates"));
    QTest::qWait(1200); // past the welcome's moment
    EXPECT_TRUE(app.delegate->popover().isShown());
    EXPECT_EQ(app.delegate->router().route(), PopoverRouter::Route::add);
    EXPECT_EQ(app.delegate->router().draft().text, "Know thyself");
}

TEST(AppDelegateTest, BlankServicesTextOpensNothing)
{
    Running app({{"demo", QString("1")}});
    app.delegate->addToQuillet(QStringLiteral(" \n\t "));
    EXPECT_FALSE(app.delegate->popover().isShown());
    EXPECT_EQ(app.delegate->router().route(), PopoverRouter::Route::today);
}

TEST(AppDelegateTest, SeveralLinesOfServicesTextArriveAsOneDraft)
{
    Running app({{"demo", QString("1")}});
    app.delegate->addToQuillet(QStringLiteral("One\nTwo\nThree"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.delegate->router().draft().text.isEmpty(); }, 2000));
    EXPECT_EQ(app.delegate->router().draft().text, "One\nTwo\nThree");
    EXPECT_EQ(app.delegate->router().draft().credit, "");
}

TEST(AppDelegateTest, WithoutAnX11ConnectionTheShortcutIsLoggedAndLaunchGoesOn)
{
    quillet::testing::LogCapture log;
    Running app({{"demo", QString("1")}});
    ASSERT_NE(app.delegate->hotKey(), nullptr);
    EXPECT_FALSE(app.delegate->hotKey()->isRegistered());
    EXPECT_TRUE(log.lines.contains(
        quillet::testing::LogCapture::Line{QtCriticalMsg, "studio.velmora.quillet.app",
                                           "The add shortcut is taken by another app, so it was not registered."}))
        << log.text().toStdString();
    // The real reason beside the fixed line.
    EXPECT_TRUE(log.lines.contains(quillet::testing::LogCapture::Line{
        QtCriticalMsg, "studio.velmora.quillet.app", "The reason: there is no connection to an X server."}))
        << log.text().toStdString();
    EXPECT_EQ(app.delegate->router().addShortcutText(), QString()); // no page names it
    // Launch went on past it: the tick armed the timer.
    EXPECT_TRUE(app.delegate->timer().isActive());
}

TEST(AppDelegateTest, ASyncServerSetUpAttachesAnEngineWhileSyncIsOn)
{
    Running app;
    CloudSync& sync = app.delegate->sync();
    ASSERT_TRUE(sync.isOn());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sync.status() == CloudSync::Status::noAccount(); }, 3000));
    EXPECT_FALSE(sync.hasAccount());
    EXPECT_EQ(sync.engine(), nullptr);

    // A server on this computer that nothing answers: the engine only retries there.
    QString error = QStringLiteral("not answered");
    const WebDavAccount account{QUrl(QStringLiteral("http://127.0.0.1:9/dav/")), QStringLiteral("ann"),
                                QStringLiteral("app password")};
    app.delegate->syncAccounts().save(account, [&](const QString& e) { error = e; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return error.isEmpty(); }, 3000)) << error.toStdString();
    EXPECT_TRUE(sync.hasAccount());
    EXPECT_NE(sync.engine(), nullptr);
    EXPECT_NE(sync.status(), CloudSync::Status::noAccount());

    // Switched off the engine goes; switched on again one comes back for the kept account.
    sync.setOn(false);
    EXPECT_EQ(sync.engine(), nullptr);
    sync.setOn(true);
    EXPECT_NE(sync.engine(), nullptr);

    // The next launch finds the account kept and attaches its engine.
    Running relaunched({{QString(SyncServer::addressKey), account.address.toString()},
                        {QString(SyncServer::userKey), account.userName}},
                       false);
    relaunched.secrets->secrets = app.secrets->secrets;
    relaunched.delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(QTest::qWaitFor([&] { return relaunched.delegate->sync().engine() != nullptr; }, 3000));
    EXPECT_TRUE(relaunched.delegate->sync().hasAccount());
}
