/*
 * Checks how a timeline goes from the placeholder through dated entries and when it asks its
 * widget for more. The fake widget is given its answers beforehand and counts the requests in
 * asked; the first one comes from reload(). Two tests wait on the real clock, and two pass in a
 * fixed clock and look at the planned next change instead.
 */
#include "widgethost/widget_timeline.h"

#include "core/clock.h"
#include "fake_widget.h"
#include "support/printers.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

const WidgetKit::Context context{WidgetKit::Family::systemSmall, WidgetKit::size(WidgetKit::Family::systemSmall),
                                 false};

WidgetKit::Timeline timeline(QList<WidgetKit::EntryPtr> entries, WidgetKit::ReloadPolicy policy)
{
    return WidgetKit::Timeline{std::move(entries), policy};
}

} // namespace

TEST(WidgetTimelineTest, ShowsThePlaceholderThenTheEntryForNowAndMovesOnAtEachDate)
{
    const Date start = clock::now();
    FakeWidget widget;
    widget.timelines = {
        timeline({named(start.adding(-10), "a"), named(start.adding(1), "b"), named(start.adding(2), "c")},
                 WidgetKit::ReloadPolicy::never)};
    WidgetTimeline shown(widget, context);
    EXPECT_EQ(nameOf(shown.current()), "placeholder");

    int changes = 0;
    // Connected before the first reload, so the count covers the steps to a, b and c, which makes
    // 3. The placeholder was there already and is not counted.
    QObject::connect(&shown, &WidgetTimeline::entryChanged, [&] { ++changes; });
    shown.reload();
    EXPECT_EQ(nameOf(shown.current()), "a");
    EXPECT_EQ(shown.nextChange(), start.adding(1));

    EXPECT_TRUE(QTest::qWaitFor([&] { return nameOf(shown.current()) == "b"; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return nameOf(shown.current()) == "c"; }, 5000));
    EXPECT_EQ(changes, 3);
    // The last entry of a timeline that never reloads stays, with nothing armed.
    EXPECT_EQ(shown.nextChange(), std::nullopt);
    EXPECT_EQ(widget.asked, 1);
}

TEST(WidgetTimelineTest, AsksAgainAtTheEndOnlyWhenThePolicySaysSo)
{
    // The fresh entry is dated one second after the start. The second request comes only when
    // "last" is reached at that same moment, so the entry is already due when it arrives.
    const Date start = clock::now();
    FakeWidget widget;
    widget.timelines = {
        timeline({named(start, "first"), named(start.adding(1), "last")}, WidgetKit::ReloadPolicy::atEnd),
        timeline({named(start.adding(1), "fresh")}, WidgetKit::ReloadPolicy::never)};
    WidgetTimeline shown(widget, context);
    shown.reload();
    EXPECT_EQ(nameOf(shown.current()), "first");
    EXPECT_TRUE(QTest::qWaitFor([&] { return nameOf(shown.current()) == "fresh"; }, 5000));
    EXPECT_EQ(widget.asked, 2);
    EXPECT_EQ(shown.nextChange(), std::nullopt);
    // Time for a third request to show itself, which the never policy of the second timeline must
    // prevent.
    QTest::qWait(200);
    EXPECT_EQ(widget.asked, 2);
}

TEST(WidgetTimelineTest, ATimelineThatEndedAlreadyIsAskedAgainOnlyAfterTheGap)
{
    const Date now(800000000);
    FakeWidget widget;
    // Both dates are past, so the later one, b at -50, is shown. The end has passed too, yet
    // asking at once could repeat without pause, so asked stays 1 and the next request is planned
    // for now plus the gap.
    widget.timelines = {
        timeline({named(now.adding(-100), "a"), named(now.adding(-50), "b")}, WidgetKit::ReloadPolicy::atEnd)};
    WidgetTimeline shown(widget, context, [now] { return now; });
    shown.reload();
    EXPECT_EQ(nameOf(shown.current()), "b");
    EXPECT_EQ(widget.asked, 1);
    EXPECT_EQ(shown.nextChange(), now.adding(WidgetTimeline::minimumReloadGap));
}

TEST(WidgetTimelineTest, EntriesAreShownInDateOrderAndAnEmptyTimelineKeepsWhatIsShown)
{
    const Date now(800000000);
    FakeWidget widget;
    // Out of order and with a null entry on purpose: the null is skipped, the entry at -5 is shown
    // and the one at +100 becomes the next change.
    widget.timelines = {timeline({named(now.adding(100), "later"), named(now.adding(-5), "now"), nullptr},
                                 WidgetKit::ReloadPolicy::never),
                        timeline({}, WidgetKit::ReloadPolicy::never)};
    WidgetTimeline shown(widget, context, [now] { return now; });
    shown.reload();
    EXPECT_EQ(nameOf(shown.current()), "now");
    EXPECT_EQ(shown.nextChange(), now.adding(100));
    // The empty answer leaves the shown entry alone but replaces the old plan, so the change at
    // +100 is gone.
    shown.reload();
    EXPECT_EQ(nameOf(shown.current()), "now");
    EXPECT_EQ(shown.nextChange(), std::nullopt);
}
