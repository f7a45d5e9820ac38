/*
 * Drives the application delegate through launch, schedule ticks, the user's leaving and
 * returning, notification responses, text handed over from outside and sync set-up, and checks
 * what the user would see. Most tests build a Running app, which launches unless told not to, and
 * pass the "demo" key to keep the first-launch welcome away. A delivery goes from the model's
 * schedule to the fake notification center's list, or is read at once on an open today page. Where
 * exact times are compared, the zone and clock are overridden before the app is built, because
 * launching already arms the timer.
 */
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
#include "core/uuid_text.h"
#include "library/sync_account_store.h"
#include "library/window_router.h"
#include "sync/cloud_sync.h"
#include "sync/webdav_sync_engine.h"
#include "support/fake_notification_center.h"
#include "platform/presence_events.h"
#include "platform/realtime_timer.h"
#include "support/log_capture.h"
#include "support/moments.h"
#include "support/printers.h"
#include "support/running_app.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

TEST(AppDelegateTest, DelayRule)
{
    // The rule is the time left plus half a second, raised to one second where it falls below. So
    // 0.6 gives 1.1, while 0.4 would give 0.9 and becomes 1. A value that is not a number must end
    // at one second as well.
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

namespace {

// A schedule that delivers whenever the user returns. All seven weekdays are set so that the
// result does not depend on the day the test runs.
void everyReturn(Schedule& s)
{
    s.arrival = Schedule::Arrival::everyReturn;
    s.weekdays = {1, 2, 3, 4, 5, 6, 7};
    s.waitUntilAtMac = false;
}

// Once a day at 08:30, every day of the week.
void everyDayAt0830(Schedule& s, bool waitUntilBack)
{
    s.arrival = Schedule::Arrival::setTimes;
    s.frequency = Schedule::Frequency::onceADay;
    s.hour = 8;
    s.minute = 30;
    s.weekdays = {1, 2, 3, 4, 5, 6, 7};
    // Decides whether a time that passes while the user is away is held until the return (true) or
    // delivered when the timer fires (false).
    s.waitUntilAtMac = waitUntilBack;
}

} // namespace

TEST(AppDelegateTest, FirstLaunchWelcomesWithTodayAndMarksItRead)
{
    // The launch is held back so that a delivered, still unread saying exists before the welcome
    // looks for something to show.
    Running app({}, /*launch*/ false);
    ASSERT_TRUE(app.model().isFirstLaunch());
    app.addSaying("Every journey begins with a single step.");
    // The change is dated two hours back so that a return right now is already due.
    app.model().updateSchedule(clock::now().adding(-7200), everyReturn);
    ASSERT_TRUE(app.model().deliverIfDue(clock::now(), false, true, Calendar::current()));
    ASSERT_TRUE(app.model().hasUnread());

    app.delegate->applicationDidFinishLaunching();
    // The welcome comes later through the event loop, so directly after the launch call the
    // popover is still hidden.
    EXPECT_FALSE(app.delegate->popover().isShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.delegate->popover().isShown(); }, 3000));
    EXPECT_EQ(app.delegate->router().route(), PopoverRouter::Route::today);
    EXPECT_EQ(app.model().current()->text, "Every journey begins with a single step.");
    // Showing the today page is what marks the saying read.
    EXPECT_FALSE(app.model().hasUnread());
}

TEST(AppDelegateTest, LaunchKeysThatSuppressTheWelcome)
{
    for (const char* key : {"snapshot", "demo"}) {
        Running app({{QString::fromLatin1(key), QString()}});
        // A first launch without the key, started later: once it is welcomed, so would the
        // other have been.
        Running witness;
        EXPECT_TRUE(QTest::qWaitFor([&] { return witness.delegate->popover().isShown(); }, 3000)) << key;
        EXPECT_FALSE(app.delegate->popover().isShown()) << key;
    }
}

TEST(AppDelegateTest, TheOpenLaunchValueShowsItsPlace)
{
    using Section = WindowRouter::Section;
    using Route = PopoverRouter::Route;
    // What one value of the "open" key must bring up. A place that a case leaves unset must stay
    // closed, so each case also checks that nothing else opens.
    struct Case {
        const char* open;
        std::optional<Section> section; // the library window in this section
        bool about = false;
        std::optional<Route> route; // the popover on this page
        // Whether a notification is posted, with no window or popover opened.
        bool posts = false;
    };
    const Case cases[] = {
        {"library", Section::sayings, false, std::nullopt},
        {"collections", Section::collections, false, std::nullopt},
        {"settings", Section::settings, false, std::nullopt},
        {"about", std::nullopt, true, std::nullopt},
        {"add", std::nullopt, false, Route::add},
        {"today", std::nullopt, false, Route::today},
        {"notification", std::nullopt, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        // The app is launched only after a saying is current, because the today page and the
        // notification need one to show.
        Running app({{"open", QString::fromLatin1(c.open)}}, /*launch*/ false);
        app.addSaying("Slow and steady wins the race.");
        app.model().ensureCurrent(clock::now());
        app.delegate->applicationDidFinishLaunching();
        const auto window = [&](const char* id) { return app.delegate->windows().window(QString::fromLatin1(id)); };
        // Ends as soon as any place appears, so a wrong one is reported by the checks below and
        // not by a timeout.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return window("main") || window("about") || app.delegate->popover().isShown() ||
                       !app.center->added.isEmpty();
            },
            3000));
        EXPECT_EQ(window("main") != nullptr, c.section.has_value());
        if (c.section) {
            EXPECT_EQ(app.delegate->windowRouter().section(), *c.section);
            // The section is also written to the defaults, in its raw form, and must agree with
            // the router.
            EXPECT_EQ(app.standard.string("windowSection"), WindowRouter::rawValue(*c.section));
        }
        EXPECT_EQ(window("about") != nullptr, c.about);
        EXPECT_EQ(app.delegate->popover().isShown(), c.route.has_value());
        if (c.route) {
            EXPECT_EQ(app.delegate->router().route(), *c.route);
        }
        ASSERT_EQ(app.center->added.size(), c.posts ? 1 : 0);
        if (c.posts) {
            EXPECT_EQ(app.center->added[0].content.body, "Slow and steady wins the race.");
        }
    }
}

TEST(AppDelegateTest, AProfileGetsItsOwnDataFolder)
{
    Running app({{"profile", QString("test")}});
    EXPECT_TRUE(app.delegate->folder().endsWith("/Quillet-test"));
    // The store's file must lie directly in the profile's folder, or two profiles would share one
    // list.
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
        app.model().updateSchedule(clock::now().adding(-7200), everyReturn);
    };

    deliverNow();
    // True stands for the user having just arrived, which is the event this schedule delivers on.
    app.delegate->tick(true);
    ASSERT_EQ(app.center->added.size(), 1);
    EXPECT_EQ(app.center->added[0].content.title, "A saying for you");
    EXPECT_EQ(app.center->added[0].content.body, "Well begun is half done.");
    EXPECT_TRUE(app.model().hasUnread());
    EXPECT_FALSE(app.delegate->timer().isActive()); // every return arms no timer

    // Two hours on, the next return delivers the other saying onto the open today page.
    app.addSaying("Practice makes perfect.");
    // Opening the page reads the first saying, so the unread mark checked at the end can only come
    // from the second delivery.
    app.delegate->showPopover(PopoverRouter::Route::today);
    // Counted after the popover has opened, so that only removals caused by the next tick make a
    // difference.
    const int removals = app.center->removals;
    // Moves the time on by two hours until the end of the test, far enough from the first delivery
    // for another to be due.
    clock::Override later(clock::now().adding(7200));
    app.delegate->tick(true);
    EXPECT_EQ(app.model().current()->text, "Practice makes perfect.");
    EXPECT_EQ(app.center->added.size(), 1);
    // The saying was delivered onto a visible page, so it counts as read without a notification.
    EXPECT_FALSE(app.model().hasUnread());
    EXPECT_EQ(app.center->removals, removals + 1); // the earlier notification is taken away
}

TEST(AppDelegateTest, ADeliveryWhileTheAddFormShowsIsPostedAndStaysUnread)
{
    Running app({{"demo", QString("1")}});
    app.addSaying("A word to the wise is enough.");
    // The popover is open but on another page. Only the today page shows the saying, so an open
    // popover alone must not count as reading it.
    app.delegate->showPopover(PopoverRouter::Route::add);
    app.model().updateSchedule(clock::now().adding(-7200), [](Schedule& s) {
        s.arrival = Schedule::Arrival::everyReturn;
        s.weekdays = {1, 2, 3, 4, 5, 6, 7};
    });
    app.delegate->tick(true);
    EXPECT_EQ(app.center->added.size(), 1);
    EXPECT_TRUE(app.model().hasUnread());
}

TEST(AppDelegateTest, TheTimerIsArmedHalfASecondAfterTheNextArrivalAndDisarmedWhenNoneComes)
{
    // Day starts and weekdays are worked out in the local zone, so it is fixed to match the UTC
    // moments expected below.
    ZoneOverride zone("UTC");
    // Evenings years ahead, so that the timer never fires during the test.
    std::optional<clock::Override> now;
    // Set before the app is built, because the launch tick reads this clock when it arms the
    // timer.
    now.emplace(utc(2031, 1, 8, 22, 0)); // a Wednesday
    Running app({{"demo", QString("1")}});
    // The default rhythm, the first visit of each weekday from 04:00.
    ASSERT_TRUE(app.delegate->timer().isActive());
    // From 22:00 to Thursday's 04:00 are six hours, and the half second of the delay rule is added
    // on top.
    EXPECT_EQ(app.delegate->timer().deadline(), utc(2031, 1, 9, 4, 0, 0.5));

    // Ends the first override before the second begins, so that the two are never in force
    // together.
    now.reset();
    now.emplace(utc(2031, 1, 10, 22, 0)); // a Friday: the weekend is skipped
    // False means that nobody has just arrived. The tick delivers nothing for that and only works
    // out the next moment again.
    app.delegate->tick(false);
    // Saturday the 11th and Sunday the 12th are passed over, which leaves Monday the 13th at
    // 04:00.
    EXPECT_EQ(app.delegate->timer().deadline(), utc(2031, 1, 13, 4, 0, 0.5));

    // Set times: 08:30 on the next morning.
    app.model().updateSchedule(utc(2031, 1, 10, 22, 0), [](Schedule& s) { everyDayAt0830(s, true); });
    // This schedule includes the weekend, so Saturday the 11th counts. No tick is called here: the
    // change to the schedule alone must arm the timer anew.
    EXPECT_EQ(app.delegate->timer().deadline(), utc(2031, 1, 11, 8, 30, 0.5));

    // No weekday left: nothing will arrive and the armed moment is dropped.
    app.model().updateSchedule(utc(2031, 1, 10, 22, 0), [](Schedule& s) { s.weekdays.clear(); });
    EXPECT_FALSE(app.delegate->timer().isActive());
}

TEST(AppDelegateTest, TheTimerDeliversWhenTheSetTimeComes)
{
    ZoneOverride zone("UTC");
    // A clock that runs from a few milliseconds before Wednesday's 08:30 in a past year. The
    // moment the timer is armed for is behind the real clock, so it fires at once; each tick
    // arms it again until the slot has come and the tick delivers.
    const Date slot = utc(2025, 1, 8, 8, 30);
    // The clock below holds a reference to this variable, so assigning to it again sets the clock
    // back to its start.
    qint64 began = QDateTime::currentMSecsSinceEpoch();
    clock::Override running(
        [&] { return slot.adding(-0.03 + double(QDateTime::currentMSecsSinceEpoch() - began) / 1000.0); });
    Running app({{"demo", QString("1")}});
    app.addSaying("Fortune favours the bold.");
    // Restarts the clock after the app is built, since building it may take longer than the 30
    // milliseconds before the slot. The clock now reads 08:29:59.97 again.
    began = QDateTime::currentMSecsSinceEpoch();
    // The slot does not wait for a return here, so a tick of the timer is enough to deliver it.
    app.model().updateSchedule(clock::now(), [](Schedule& s) { everyDayAt0830(s, false); });
    // The slot is still some milliseconds ahead, so changing the schedule must not deliver by
    // itself.
    EXPECT_TRUE(app.center->added.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.center->added.isEmpty(); }, 3000));
    ASSERT_EQ(app.center->added.size(), 1);
    // Set times have a title of their own; a delivery on a return is titled "A saying for you"
    // instead.
    EXPECT_EQ(app.center->added[0].content.title, "Today's saying");
    EXPECT_EQ(app.center->added[0].content.body, "Fortune favours the bold.");
    EXPECT_TRUE(app.model().hasUnread());
}

TEST(AppDelegateTest, ComingBackDeliversOnEveryReturn)
{
    using Report = void (PresenceEvents::*)(bool);
    // Both are signals taken as member pointers, so one loop body can emit either of them in place
    // of the platform.
    const std::pair<const char*, Report> aways[] = {{"lock", &PresenceEvents::lockReported},
                                                    {"screen sleep", &PresenceEvents::screenSleepReported}};
    for (const auto& [name, report] : aways) {
        Running app({{"demo", QString("1")}});
        app.addSaying("Absence makes the heart grow fonder.");
        app.model().updateSchedule(clock::now().adding(-7200), everyReturn);
        // True reports that the user goes away, which must not deliver, and false below reports
        // the return. The result is checked without waiting, so the delivery has to happen within
        // the signal itself.
        emit(app.events->*report)(true);
        EXPECT_TRUE(app.center->added.isEmpty()) << name;
        emit(app.events->*report)(false);
        ASSERT_EQ(app.center->added.size(), 1) << name;
        EXPECT_EQ(app.center->added[0].content.title, "A saying for you") << name;
        EXPECT_TRUE(app.model().hasUnread()) << name;
    }
}

TEST(AppDelegateTest, ASetTimeThatPassedWhileAwayWaitsUntilTheUserIsBack)
{
    ZoneOverride zone("UTC");
    // The launch and the return both see 08:31, so the slot has passed by a minute throughout the
    // test.
    clock::Override now(utc(2031, 1, 8, 8, 31)); // a minute after Wednesday's 08:30
    Running app({{"demo", QString("1")}});
    app.addSaying("Patience is a virtue.");
    // Reported before the schedule changes. In the other order the change would find the user
    // present and the passed slot could be delivered at once.
    app.events->lockReported(true);
    // The change is dated 08:00, before the slot, so that 08:30 counts as a time that came after
    // it. With a date of 08:31 the slot would lie before the schedule existed.
    app.model().updateSchedule(utc(2031, 1, 8, 8, 0), [](Schedule& s) { everyDayAt0830(s, true); });
    EXPECT_TRUE(app.center->added.isEmpty());
    EXPECT_FALSE(app.model().hasUnread());

    app.events->lockReported(false);
    ASSERT_EQ(app.center->added.size(), 1);
    EXPECT_EQ(app.center->added[0].content.title, "Today's saying");
    EXPECT_TRUE(app.model().hasUnread());
}

TEST(AppDelegateTest, QuietDeliveryOnlyFillsTheFlame)
{
    Running app({{"demo", QString("1")}});
    app.addSaying("Still waters run deep.");
    app.model().updateSchedule(clock::now().adding(-7200), [](Schedule& s) {
        everyReturn(s);
        // Quiet delivery still makes the saying current and unread; it only leaves out the
        // notification.
        s.delivery = Schedule::Delivery::quiet;
    });
    app.delegate->tick(true);
    EXPECT_TRUE(app.center->added.isEmpty());
    EXPECT_TRUE(app.model().hasUnread());
}

TEST(AppDelegateTest, OpeningANotificationShowsTheTodayPage)
{
    Running app({{"demo", QString("1")}});
    app.addSaying("Curiosity is the wick in the candle of learning.");
    ASSERT_TRUE(app.deliver());
    ASSERT_EQ(app.center->added.size(), 1);
    // Makes sure that the popover seen below is opened by the response and not by the launch or
    // the delivery.
    ASSERT_FALSE(app.delegate->popover().isShown());

    // "default" is the action that desktop notifications report when the notification itself is
    // clicked and not one of its buttons.
    app.center->respond(QStringLiteral("default"), app.center->added[0]);
    EXPECT_TRUE(app.delegate->popover().isShown());
    EXPECT_EQ(app.delegate->router().route(), PopoverRouter::Route::today);
    // Going through the notification reads the saying just as opening the popover by hand does.
    EXPECT_FALSE(app.model().hasUnread());
}

TEST(AppDelegateTest, NudgesFromNotificationsRateAndMarkRead)
{
    struct Case {
        const char* action;
        int rating;
    };
    // Each nudge moves the rating by one step, starting from the weight of a saying that was never
    // rated.
    for (const Case c : {Case{"saying.more", Saying::unratedWeight + 1}, Case{"saying.less", Saying::unratedWeight - 1}}) {
        Running app({{"demo", QString("1")}});
        app.addSaying("Measure twice, cut once.");
        ASSERT_TRUE(app.deliver());
        ASSERT_EQ(app.center->added.size(), 1);
        ASSERT_TRUE(app.model().hasUnread());
        // Taken before the response, so that the rating is looked up on the saying that was
        // posted, whatever is current afterwards.
        const QUuid id = *app.model().currentID();
        // The count after posting is the base, so the one more expected below is the notification
        // that was answered.
        const int removals = app.center->removals;

        app.center->respond(QString::fromLatin1(c.action), app.center->added[0]);
        EXPECT_EQ(app.model().store().saying(id)->rating, c.rating) << c.action;
        EXPECT_FALSE(app.model().hasUnread()) << c.action;
        EXPECT_EQ(app.center->removals, removals + 1) << c.action;
    }
}

TEST(AppDelegateTest, ServicesTextArrivesInTheAddForm)
{
    Running app({{"demo", QString("1")}});
    // Handed over with blanks, a line break and a credit behind a dash, to show that the text is
    // trimmed and split before it reaches the form.
    app.delegate->addToQuillet(QStringLiteral("  The unexamined life is not worth living. — Socrates\n"));
    EXPECT_EQ(app.delegate->router().route(), PopoverRouter::Route::add);
    EXPECT_TRUE(app.delegate->popover().isShown());
    // The form opens at once but the text follows a little later, so the draft has to be waited
    // for while route and popover are checked directly.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.delegate->router().draft().text.isEmpty(); }, 2000));
    EXPECT_EQ(app.delegate->router().draft().text, "The unexamined life is not worth living.");
    EXPECT_EQ(app.delegate->router().draft().credit, "Socrates");
}

TEST(AppDelegateTest, AFormLeftBeforeTheHandOverStaysEmpty)
{
    Running app({{"demo", QString("1")}});
    app.delegate->addToQuillet(QStringLiteral("Know thyself - Socrates"));
    ASSERT_EQ(app.delegate->router().route(), PopoverRouter::Route::add);
    // Closing takes the router back to the today page while the text is still on its way.
    app.delegate->popover().performClose();
    EXPECT_EQ(app.delegate->router().route(), PopoverRouter::Route::today);
    // Gives the delayed text time to arrive. It must find the form gone and be dropped, or it
    // would turn up in the next form the user opens.
    QTest::qWait(400);
    EXPECT_EQ(app.delegate->router().draft(), SayingDraft());

    // Opened again on add within the wait, the form takes the text.
    app.delegate->addToQuillet(QStringLiteral("Know thyself - Socrates"));
    // Dropping the first text must not block later ones: the same text handed over again reaches
    // the form.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.delegate->router().draft().text.isEmpty(); }, 2000));
    EXPECT_EQ(app.delegate->router().draft().text, "Know thyself");
    EXPECT_EQ(app.delegate->router().draft().credit, "Socrates");
}

TEST(AppDelegateTest, TheFirstLaunchWelcomeLeavesTextHandedOverAtLaunchInTheForm)
{
    // Launched without the "demo" key, so a welcome is pending when the text is handed over.
    Running app;
    ASSERT_TRUE(app.model().isFirstLaunch());
    app.delegate->addToQuillet(QStringLiteral("Know thyself - Socrates"));
    // A first launch started later: once it is welcomed, the welcome's moment has passed here.
    {
        // Lives only in this block. Its launch came after the other one, so its welcome marks a
        // moment at which the other's is already over.
        Running witness;
        ASSERT_TRUE(QTest::qWaitFor([&] { return witness.delegate->popover().isShown(); }, 3000));
    }
    EXPECT_TRUE(app.delegate->popover().isShown());
    // A welcome that still ran would have turned the page to today and lost the text the user had
    // handed over.
    EXPECT_EQ(app.delegate->router().route(), PopoverRouter::Route::add);
    EXPECT_EQ(app.delegate->router().draft().text, "Know thyself");
}

TEST(AppDelegateTest, TextGivenAtTheFirstLaunchGoesStraightToTheAddFormNeverTheWelcome)
{
    // Launched by hand further down, so that the recording of pages is in place before anything
    // can be shown.
    Running app({}, /*launch*/ false);
    ASSERT_TRUE(app.model().isFirstLaunch());
    // Each page the popover shows: the one it comes up on, and each it turns to while up.
    Popover& popover = app.delegate->popover();
    PopoverRouter& router = app.delegate->router();
    QList<PopoverRouter::Route> pages;
    // Reports each time the popover is shown. It returns false so that the popover still handles
    // the event itself.
    struct ShowWatcher : QObject {
        std::function<void()> shown;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                shown();
            return false;
        }
    } watcher;
    // Reads the route at the moment of showing, so a popover that came up on today and then turned
    // to add would leave two entries.
    watcher.shown = [&] { pages.append(router.route()); };
    popover.installEventFilter(&watcher);
    // A change of route while the popover is hidden is not a page the user sees, so it is left
    // out. The watcher as context ends the connection when it is destroyed.
    QObject::connect(&router, &PopoverRouter::routeChanged, &watcher, [&](PopoverRouter::Route route) {
        if (popover.isShown())
            pages.append(route);
    });

    // As `quillet --add TEXT` starts on a profile of its own that was never used.
    app.delegate->applicationDidFinishLaunching();
    // Called after the launch, as the program does it, so this text has to call off a welcome that
    // may already be set off.
    app.delegate->addAtLaunch(QStringLiteral("Know thyself - Socrates"));
    // The text arrives after the moment a welcome would have come (both wait as long, the
    // welcome set off first).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !router.draft().text.isEmpty(); }, 5000));
    // Leaves a little more time in which a late welcome would still show up in the list.
    QTest::qWait(100);
    // Exactly one entry: the popover came up once, on the add form, and did not turn to any other
    // page.
    EXPECT_EQ(pages, QList<PopoverRouter::Route>{PopoverRouter::Route::add});
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(router.route(), PopoverRouter::Route::add);
    EXPECT_EQ(router.draft().text, "Know thyself");
    EXPECT_EQ(router.draft().credit, "Socrates");
    popover.removeEventFilter(&watcher);
}

TEST(AppDelegateTest, BlankServicesTextOpensNothing)
{
    Running app({{"demo", QString("1")}});
    // Nothing is left of this text after trimming, so it must not even open an empty form.
    app.delegate->addToQuillet(QStringLiteral(" \n\t "));
    EXPECT_FALSE(app.delegate->popover().isShown());
    EXPECT_EQ(app.delegate->router().route(), PopoverRouter::Route::today);
}

TEST(AppDelegateTest, SeveralLinesOfServicesTextArriveAsOneDraft)
{
    Running app({{"demo", QString("1")}});
    app.delegate->addToQuillet(QStringLiteral("One\nTwo\nThree"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.delegate->router().draft().text.isEmpty(); }, 2000));
    // There is no dash, so there is no credit. The line breaks stay and the lines are not split
    // into three sayings.
    EXPECT_EQ(app.delegate->router().draft().text, "One\nTwo\nThree");
    EXPECT_EQ(app.delegate->router().draft().credit, "");
}

TEST(AppDelegateTest, WithoutAnX11ConnectionTheShortcutIsLoggedAndLaunchGoesOn)
{
    // Must exist before the app, because the lines are logged during the launch.
    quillet::testing::LogCapture log;
    Running app({{"demo", QString("1")}});
    // The object is kept even when registration fails, so its state can still be asked for.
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
    // The kept account is looked up asynchronously, so this status appears only once the event
    // loop has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sync.status() == CloudSync::Status::noAccount(); }, 3000));
    EXPECT_FALSE(sync.hasAccount());
    EXPECT_EQ(sync.engine(), nullptr);

    // A server on this computer that nothing answers: the engine only retries there.
    QString error = QStringLiteral("not answered");
    const WebDavAccount account{QUrl(QStringLiteral("http://127.0.0.1:9/dav/")), QStringLiteral("ann"),
                                QStringLiteral("app password")};
    // The callback gets an empty text on success. The starting value is not empty, so the wait
    // below tells success from a callback that has not come yet.
    app.delegate->syncAccounts().save(account, [&](const QString& e) { error = e; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return error.isEmpty(); }, 3000)) << error.toStdString();
    EXPECT_TRUE(sync.hasAccount());
    EXPECT_NE(sync.engine(), nullptr);
    EXPECT_NE(sync.status(), CloudSync::Status::noAccount());

    // Another account saved while syncing: the old engine goes, one for the new address comes.
    const auto attachedAddress = [&] {
        // The cast gives null when there is no engine or one of another kind, and an empty address
        // then fails the comparison.
        const auto* engine = qobject_cast<const WebDavSyncEngine*>(sync.engine());
        return engine ? engine->account().address : QUrl();
    };
    EXPECT_EQ(attachedAddress(), account.address);
    const WebDavAccount other{QUrl(QStringLiteral("http://127.0.0.1:9/other/")), QStringLiteral("bob"),
                              QStringLiteral("another password")};
    error = QStringLiteral("not answered");
    app.delegate->syncAccounts().save(other, [&](const QString& e) { error = e; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return error.isEmpty(); }, 3000)) << error.toStdString();
    // Checked as soon as the save has answered, so the engine must have been exchanged by then.
    EXPECT_EQ(attachedAddress(), other.address);
    EXPECT_EQ(qobject_cast<const WebDavSyncEngine*>(sync.engine())->account().userName, QLatin1String("bob"));
    error = QStringLiteral("not answered");
    // Goes back to the first account, because the relaunch below pairs its address and user name
    // with the secrets kept here.
    app.delegate->syncAccounts().save(account, [&](const QString& e) { error = e; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return error.isEmpty(); }, 3000)) << error.toStdString();
    EXPECT_EQ(attachedAddress(), account.address);

    // Switched off the engine goes and the list stays here; switched on again one comes back
    // for the kept account, with what is pending, though the engine's state could not be written
    // (a folder stands in its file's place).
    const QString state = QDir(sync.memory().folder()).filePath(QString(SyncMemory::stateFileName));
    // The file has to go first, since a folder cannot be made under a name that a file already
    // has.
    QFile::remove(state);
    ASSERT_TRUE(QDir().mkpath(state));
    const QUuid deleted =
        app.model().add(QStringLiteral("Deleted while its state could not be written"), QString(), 0, clock::now())->id;
    app.model().remove(deleted, clock::now());
    // The same change as the engine would hold for this saying, named by its id as text and the
    // zone, so that it can be looked up before and after the switch.
    const auto deletion =
        SyncEngine::PendingRecordZoneChange::deleteRecord(RecordID{uuidText(deleted), CloudSync::zoneID()});
    // Makes sure that the deletion is pending before the switch, or the check after it would prove
    // nothing.
    ASSERT_TRUE(sync.engine()->state().isPending(deletion));
    sync.setOn(false);
    EXPECT_EQ(sync.engine(), nullptr);
    EXPECT_EQ(sync.status(), CloudSync::Status::off());
    sync.setOn(true);
    ASSERT_NE(sync.engine(), nullptr);
    // The deletion could not be read back from disk, so it has to be carried over another way. If
    // it were lost, the server would not be told and could bring the saying back.
    EXPECT_TRUE(sync.engine()->state().isPending(deletion));
    EXPECT_FALSE(app.model().store().saying(deleted));
    // Clears the file's place again; this call removes a folder only when it is empty.
    QDir().rmdir(state);

    // The next launch finds the account kept and attaches its engine.
    Running relaunched({{QString(SyncServer::addressKey), account.address.toString()},
                        {QString(SyncServer::userKey), account.userName}},
                       false);
    // Address and user name come from the defaults but the password from the secret store, so both
    // must be filled in before the launch looks for an account.
    relaunched.secrets->secrets = app.secrets->secrets;
    relaunched.delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(QTest::qWaitFor([&] { return relaunched.delegate->sync().engine() != nullptr; }, 3000));
    EXPECT_TRUE(relaunched.delegate->sync().hasAccount());

    // A launch with sync switched off says the list stays here, whether a server is set up or not.
    for (const bool withServer : {false, true}) {
        QHash<QString, UserDefaults::Value> kept;
        if (withServer)
            kept = {{QString(SyncServer::addressKey), account.address.toString()},
                    {QString(SyncServer::userKey), account.userName}};
        Running off(kept, false);
        off.secrets->secrets = app.secrets->secrets;
        // Switched off before the launch, so that the launch itself finds sync off.
        off.delegate->sync().setOn(false);
        off.delegate->applicationDidFinishLaunching();
        EXPECT_EQ(off.delegate->sync().status(), CloudSync::Status::off()) << withServer;
        // Without a server the condition below holds from the start and would not wait at all.
        // This pause gives the account lookup time to run and possibly disturb the status.
        QTest::qWait(50);
        EXPECT_TRUE(QTest::qWaitFor([&] { return off.delegate->sync().hasAccount() == withServer; }, 3000));
        // Finding an account, or finding none, must not replace the status that sync is off.
        EXPECT_EQ(off.delegate->sync().status(), CloudSync::Status::off()) << withServer;
        EXPECT_EQ(off.delegate->sync().engine(), nullptr);
    }
}
