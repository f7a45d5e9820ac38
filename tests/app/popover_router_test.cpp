/*
 * Checks how the popover's route and draft depend on each other: going to today empties the draft,
 * going to add keeps it, and signals are sent only for real changes.
 */
#include "app/popover_router.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

SayingDraft typed(const char* text)
{
    SayingDraft draft;
    draft.text = QString::fromUtf8(text);
    return draft;
}

} // namespace

TEST(PopoverRouterTest, TodayThrowsTheDraftAwayAndAddKeepsIt)
{
    PopoverRouter router;
    QSignalSpy routes(&router, &PopoverRouter::routeChanged);
    QSignalSpy drafts(&router, &PopoverRouter::draftChanged);

    router.setRoute(PopoverRouter::Route::add);
    router.setDraft(typed("half a thought"));
    router.setRoute(PopoverRouter::Route::add);
    EXPECT_EQ(router.draft(), typed("half a thought"));
    EXPECT_EQ(routes.count(), 1);

    router.setRoute(PopoverRouter::Route::today);
    EXPECT_EQ(router.draft(), SayingDraft());
    EXPECT_EQ(routes.count(), 2);

    // Today while already on today still empties the draft, without a route signal.
    router.setDraft(typed("stray"));
    router.setRoute(PopoverRouter::Route::today);
    EXPECT_EQ(router.draft(), SayingDraft());
    EXPECT_EQ(routes.count(), 2);
    // Two drafts typed and two emptied make four; setting the add route again changed nothing.
    EXPECT_EQ(drafts.count(), 4);
}

TEST(PopoverRouterTest, AnEqualDraftSignalsNothing)
{
    PopoverRouter router;
    router.setRoute(PopoverRouter::Route::add);
    router.setDraft(typed("same"));
    // Attached after the first draft is set, so it can only count signals from the repeat.
    QSignalSpy drafts(&router, &PopoverRouter::draftChanged);
    router.setDraft(typed("same"));
    EXPECT_EQ(drafts.count(), 0);
}
