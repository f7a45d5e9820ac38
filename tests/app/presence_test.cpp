#include "app/presence.h"

#include "platform/linux_presence_events.h"

#include "support/fake_services.h"
#include "support/printers.h"
#include "support/private_bus.h"
#include "support/time_limits.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Private system and session buses with fake logind and screen-saver services, in place of the
// desktop's own. They are handed to the presence watcher as its sources, never through the
// process's environment: the process's own buses are connected once, by whichever test comes
// first, and programs that later tests start take that environment.
class PresenceOverDBus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        systemBus = new PrivateBus;
        sessionBus = new PrivateBus;
    }

    static void TearDownTestSuite()
    {
        delete systemBus;
        delete sessionBus;
    }

    // Fresh services and a fresh presence watcher over them.
    void start()
    {
        ASSERT_TRUE(systemBus->isRunning());
        ASSERT_TRUE(sessionBus->isRunning());
        presence.reset();
        screenSaver.reset();
        logind.reset();
        reports.clear();
        logind = std::make_unique<FakeLogind>(*systemBus);
        screenSaver = std::make_unique<FakeScreenSaver>(*sessionBus, QStringLiteral("org.freedesktop.ScreenSaver"));
        ASSERT_TRUE(logind->ownsName() && screenSaver->ownsName());
        auto events = std::make_unique<LinuxPresenceEvents>(LinuxPresenceEvents::Sources{
            systemBus->connect(), sessionBus->connect(), QStringLiteral("/etc/localtime")});
        LinuxPresenceEvents* e = events.get();
        ASSERT_TRUE(QTest::qWaitFor([e] { return e->isSettled() && e->hasLoginSession(); }, timeLimit(5000)));
        presence = std::make_unique<Presence>(std::move(events));
        presence->onChange = [this](bool arrived) { reports.append(arrived); };
        // The machine's own clock can be set while a test runs; the recheck that follows is no
        // report of these tests. (Presence heard the change first: it connected first.)
        QObject::connect(e, &PresenceEvents::clockChanged, [this] {
            if (!reports.isEmpty() && !reports.last())
                reports.removeLast();
        });
    }

    static inline PrivateBus* systemBus = nullptr;
    static inline PrivateBus* sessionBus = nullptr;
    std::unique_ptr<FakeLogind> logind;
    std::unique_ptr<FakeScreenSaver> screenSaver;
    std::unique_ptr<Presence> presence;
    QList<bool> reports;
};

enum class Event { lock, unlock, screensSleep, screensWake, computerWakes };

TEST_F(PresenceOverDBus, OnlyTheMoveFromAwayToPresentIsAnArrival)
{
    using enum Event;
    struct Case {
        const char* name;
        QList<Event> events;
        QList<bool> arrivals; // one report per event
        bool lockedAfter;
        bool asleepAfter;
    };
    const Case cases[] = {
        {"lock, then unlock", {lock, unlock}, {false, true}, false, false},
        {"screens sleep while locked, the computer sleeps and wakes, screens wake, then unlock",
         {lock, screensSleep, computerWakes, screensWake, unlock},
         {false, false, false, false, true},
         false,
         false},
        {"screens sleep and wake while unlocked", {screensSleep, screensWake}, {false, true}, false, false},
        {"a repeated unlock", {lock, unlock, unlock}, {false, true, false}, false, false},
        {"unlocked while the screens still sleep",
         {screensSleep, lock, unlock, screensWake},
         {false, false, false, true},
         false,
         false},
        {"waking while present", {computerWakes}, {false}, false, false},
        {"locked and asleep", {lock, screensSleep}, {false, false}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        if (HasFatalFailure())
            return;
        for (const Event event : c.events) {
            const qsizetype before = reports.size();
            switch (event) {
            case lock:
                logind->setLocked(true);
                break;
            case unlock:
                logind->setLocked(false);
                break;
            case screensSleep:
                screenSaver->setActive(true);
                break;
            case screensWake:
                screenSaver->setActive(false);
                break;
            case computerWakes:
                logind->prepareForSleep(false);
                break;
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() > before; }, timeLimit(5000)));
        }
        QTest::qWait(30);
        EXPECT_EQ(reports, c.arrivals);
        EXPECT_EQ(presence->isLocked(), c.lockedAfter);
        EXPECT_EQ(presence->isScreenAsleep(), c.asleepAfter);
    }
}

TEST(Presence, ClockTimeZoneDayAndWakeReportsRecheckWithoutArriving)
{
    auto owned = std::make_unique<PresenceEvents>();
    PresenceEvents* events = owned.get();
    Presence presence(std::move(owned));
    QList<bool> reports;
    presence.onChange = [&](bool arrived) { reports.append(arrived); };

    emit events->clockChanged();
    emit events->timeZoneChanged();
    emit events->dayChanged();
    emit events->woke();
    EXPECT_EQ(reports, (QList<bool>{false, false, false, false}));
    EXPECT_FALSE(presence.isLocked());
    EXPECT_FALSE(presence.isScreenAsleep());

    // While away they leave the flags alone, so the unlock after them is still the arrival.
    reports.clear();
    emit events->lockReported(true);
    emit events->timeZoneChanged();
    EXPECT_TRUE(presence.isLocked());
    emit events->lockReported(false);
    EXPECT_EQ(reports, (QList<bool>{false, false, true}));

    // Without a callback reports only move the flags.
    presence.onChange = nullptr;
    emit events->screenSleepReported(true);
    EXPECT_TRUE(presence.isScreenAsleep());
}

} // namespace
