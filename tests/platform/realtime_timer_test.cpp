/*
 * Checks that a RealtimeTimer emits timeout once at the moment it was armed for, at once for a
 * moment already past, and not at all for one cancelled or replaced. A spy is attached before the
 * timer is armed. The event loop then runs inside wait() or qWait(), where the signal is received.
 */
#include "platform/realtime_timer.h"

#include "core/clock.h"
#include "support/printers.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;

TEST(RealtimeTimerTest, FiresOnceAtTheMoment)
{
    RealtimeTimer timer;
    ASSERT_TRUE(timer.isValid());
    QSignalSpy fired(&timer, &RealtimeTimer::timeout);
    QElapsedTimer elapsed;
    elapsed.start();
    timer.start(clock::now().adding(0.3));
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(fired.wait(3000));
    // The limit is 50 ms short of the 300 ms asked for, to allow for small differences between the
    // clocks.
    EXPECT_GE(elapsed.elapsed(), 250);
    EXPECT_FALSE(timer.isActive());
    QTest::qWait(300);
    EXPECT_EQ(fired.count(), 1);
}

TEST(RealtimeTimerTest, AMomentInThePastFiresAtOnce)
{
    RealtimeTimer timer;
    QSignalSpy fired(&timer, &RealtimeTimer::timeout);
    timer.start(clock::now().adding(-3600));
    EXPECT_TRUE(fired.wait(1000));
}

TEST(RealtimeTimerTest, CancelledOrReplacedMomentsNeverFire)
{
    RealtimeTimer timer;
    QSignalSpy fired(&timer, &RealtimeTimer::timeout);
    timer.start(clock::now().adding(0.1));
    timer.cancel();
    EXPECT_FALSE(timer.isActive());
    QTest::qWait(400);
    EXPECT_EQ(fired.count(), 0);

    // An expiry already due but not yet handled is dropped by the cancel too.
    timer.start(clock::now().adding(-1));
    timer.cancel();
    QTest::qWait(200);
    EXPECT_EQ(fired.count(), 0);

    // Re-arming moves the moment: only the later one fires.
    QElapsedTimer elapsed;
    elapsed.start();
    timer.start(clock::now().adding(0.1));
    timer.start(clock::now().adding(0.5));
    ASSERT_TRUE(fired.wait(3000));
    // Between the two moments, 100 and 500 ms, so an expiry at the replaced one would fail here.
    EXPECT_GE(elapsed.elapsed(), 450);
    EXPECT_EQ(fired.count(), 1);
}
