/*
 * Drives a SayingModel through edits such as adding, importing, resting, rating, keeping and
 * folding, and checks after them which saying is current and what was stamped or counted. Each
 * test builds its model with the fixture's make(now), acts on it, then reads back the model, its
 * store or its collections. Moments are passed in as offsets from now, while the overridden clock
 * supplies the stamps of rating and resting changes. Calls made directly on model->store() bypass
 * the model's choice of a current saying, which several tests use to prepare sayings without
 * making one current.
 */
#include "core/clock.h"
#include "core/saying_model.h"

#include "support/model_fixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace quillet;
using namespace quillet::testing;

namespace {

class SayingModelEditingTest : public ModelFixture {
protected:
    const Date now = Date(700000000);
    const Date clockTime = Date(700050000);
    // Must stay below clockTime, because members are initialised in declaration order. The clock
    // stands 50000 seconds after now, beyond the offsets the tests pass, so a stamp taken from the
    // clock cannot be mistaken for a passed moment.
    clock::Override fixedClock{clockTime};
};

SayingDraft draft(const QString& text, const QString& credit = QString())
{
    SayingDraft d;
    d.text = text;
    d.credit = credit;
    return d;
}

} // namespace

TEST_F(SayingModelEditingTest, AddingToAnEmptyLibraryMakesTheSayingCurrent)
{
    auto model = make(now);
    // Words that are blank after trimming give an empty result, and nothing becomes current.
    EXPECT_FALSE(model->add(draft("   \n"), now));
    EXPECT_FALSE(model->currentID());

    const std::optional<Saying> first = model->add(draft("  First  ", "Me"), now);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "First");
    EXPECT_EQ(first->addedAt, now);
    EXPECT_EQ(model->currentID(), first->id);
    // Becoming current through an add counts as one showing, yet it does not set the unread flag
    // as a delivery does.
    EXPECT_EQ(model->current()->timesShown, 1);
    EXPECT_FALSE(model->hasUnread());

    // A current saying stays current when more are added.
    const std::optional<Saying> second = model->add("Second", "You", 4, now.adding(5));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->rating, 4);
    EXPECT_EQ(model->currentID(), first->id);
}

TEST_F(SayingModelEditingTest, ImportAddsOnlyNewWordsAndStillEnsuresACurrentSaying)
{
    auto model = make(now);
    // Goes straight to the store, so the known words exist while nothing is current; the import
    // below then has to choose.
    model->store().add(draft("Known words."), now);
    ASSERT_FALSE(model->currentID());
    int changes = 0;
    model->store().onChange = [&](const SayingStore::Change&) { ++changes; };

    // Case, curly quotes and the closing full stop are ignored when words are compared, so both
    // drafts match the stored saying and 0 is returned. The import still makes that saying
    // current.
    EXPECT_EQ(model->importSayings({draft("known WORDS"), draft("“Known words”")}, now), 0);
    EXPECT_EQ(model->store().sayings().size(), 1);
    EXPECT_EQ(model->current()->text, "Known words.");
    EXPECT_EQ(changes, 1); // only the showing of the saying that became current
    changes = 0;

    // "new one!" matches "New one" from the same batch and "Known words" matches the store, so 2
    // of the 4 drafts are added. Each addition reports one change, and no showing is added because
    // a saying is already current.
    EXPECT_EQ(model->importSayings({draft("New one"), draft("new one!"), draft("Known words"), draft("Other")}, now),
              2);
    EXPECT_EQ(model->store().sayings().size(), 3);
    EXPECT_EQ(changes, 2);
}

TEST_F(SayingModelEditingTest, RemovingOrRestingTheCurrentSayingShowsAnother)
{
    auto model = make(now);
    const QUuid a = model->add(draft("A"), now)->id;
    const QUuid b = model->add(draft("B"), now)->id;
    const QUuid c = model->add(draft("C"), now)->id;
    ASSERT_EQ(model->currentID(), a);

    // Two moments are at work: the passed one becomes lastShownAt of the replacement, while the
    // resting saying's modifiedAt comes from the clock.
    model->setResting(true, a, now.adding(10));
    EXPECT_TRUE(model->saying(a)->isResting);
    EXPECT_EQ(model->saying(a)->modifiedAt, clockTime); // stamped when it happened
    EXPECT_EQ(model->currentID(), b);
    EXPECT_EQ(model->current()->lastShownAt, now.adding(10));

    // Waking a saying never replaces the current one.
    model->setResting(false, a, now.adding(20));
    EXPECT_EQ(model->currentID(), b);

    // The first saying is awake again, so a and c are both left to choose from, and a is taken
    // although it was shown before.
    model->remove(b, now.adding(30));
    EXPECT_FALSE(model->saying(b));
    EXPECT_EQ(model->currentID(), a);

    // An id nobody knows changes nothing, and the current saying stays.
    model->remove(QUuid::createUuid(), now.adding(40));
    EXPECT_EQ(model->currentID(), a);
    EXPECT_TRUE(model->saying(c));
}

TEST_F(SayingModelEditingTest, RatingsLandInTheStoreThatOwnsTheSaying)
{
    auto model = make(now);
    const QUuid own = model->add(draft("Mine"), now)->id;
    const QUuid current = *model->currentID();

    // setRating and nudgeRating take no moment, so the store stamps modifiedAt from the clock.
    model->setRating(5, own);
    EXPECT_EQ(model->saying(own)->rating, 5);
    EXPECT_EQ(model->saying(own)->modifiedAt, clockTime);
    model->nudgeRating(own, -1);
    EXPECT_EQ(model->saying(own)->rating, 4);

    // A saying of a switched-off collection keeps its rating in the collection's state.
    model->setRating(2, sayingID(4));
    // The nudge starts from the 2 just set, although "south" is off, and gives the 3 read below.
    // The store still holding one saying shows that rating makes no copy.
    model->nudgeRating(sayingID(4), +1);
    EXPECT_EQ(model->store().sayings().size(), 1);
    model->collections().setEnabled(true, "south", now);
    EXPECT_EQ(model->collections().saying(sayingID(4))->rating, 3);
    EXPECT_EQ(model->currentID(), current); // rating never changes the current saying
}

TEST_F(SayingModelEditingTest, SwitchingOffTheCurrentCollectionOrNeverShowingItMovesOn)
{
    auto model = make(now);
    model->setCollection("north", true, now);
    ASSERT_EQ(model->currentID(), sayingID(1));

    model->neverShow(sayingID(1), now.adding(10));
    EXPECT_EQ(model->currentID(), sayingID(2));
    EXPECT_EQ(model->collections().hiddenCount(), 1);

    // Added while a "north" saying is current, so it does not take over yet; it is what remains
    // once "north" is switched off.
    const QUuid own = model->add(draft("Mine"), now)->id;
    model->setCollection("north", false, now.adding(20));
    EXPECT_EQ(model->currentID(), own);
    EXPECT_EQ(model->current()->lastShownAt, now.adding(20));
}

TEST_F(SayingModelEditingTest, KeepingTheCurrentCollectionSayingMakesTheCopyCurrent)
{
    // Has to precede make(), since the model reads the last delivery when it is built. Two days
    // back makes a delivery due at now; without a stored value the model would stamp now itself.
    storeLastDelivery(now.adding(-2 * 86400));
    auto model = make(now);
    model->setCollection("north", true, now);
    model->collections().setRating(4, sayingID(2), now);
    ASSERT_TRUE(model->deliverIfDue(now, false, false, calendar));
    ASSERT_EQ(model->currentID(), sayingID(2));
    ASSERT_TRUE(model->hasUnread());
    // The list grows with each pick, so an unchanged size later proves that keeping did not go
    // through the picker.
    const qsizetype picks = excludedByPicks.size();

    // Keeping puts a copy with a new id into the store and hides the original. The copy carries
    // text and rating over but starts with its own addedAt and no showings.
    const std::optional<Saying> copy = model->keep(sayingID(2), now.adding(60));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id, sayingID(2));
    EXPECT_EQ(copy->text, "Ice");
    EXPECT_EQ(copy->rating, 4);
    EXPECT_EQ(copy->addedAt, now.adding(60));
    EXPECT_EQ(copy->timesShown, 0);
    EXPECT_FALSE(copy->collectionID);
    EXPECT_EQ(model->currentID(), copy->id);
    EXPECT_EQ(model->current()->timesShown, 0); // not counted as a new showing
    EXPECT_TRUE(model->hasUnread());
    EXPECT_EQ(excludedByPicks.size(), picks); // no new saying was chosen
    EXPECT_FALSE(model->collections().saying(sayingID(2)));
    EXPECT_EQ(model->collections().hiddenCount(), 1);

    // Keeping a saying that is not current leaves the current one alone.
    const std::optional<Saying> other = model->keep(sayingID(1), now.adding(70));
    ASSERT_TRUE(other);
    EXPECT_EQ(model->currentID(), copy->id);
    EXPECT_EQ(model->store().sayings().size(), 2);
}

TEST_F(SayingModelEditingTest, AKeptCopyFoldedIntoTheWordsOwnedBeforeLeavesThemCurrentUncounted)
{
    storeLastDelivery(now.adding(-2 * 86400));
    auto model = make(now);
    model->setCollection("north", true, now);
    ASSERT_TRUE(model->deliverIfDue(now, false, false, calendar));
    ASSERT_EQ(model->currentID(), sayingID(2));
    // The user owned those words already, from another computer where they were shown.
    model->store().add(draft("Another"), now.adding(-900));
    // Its addedAt lies 660 seconds before that of the copy kept below, which decides which of the
    // two the fold removes.
    const QUuid owned = model->store().add(draft("Ice"), now.adding(-600))->id;
    // Leaves a count of 1 at now - 500, so a showing wrongly counted by the fold would appear as 2
    // or as a later moment.
    model->store().markShown(owned, now.adding(-500));
    const std::optional<Saying> copy = model->keep(sayingID(2), now.adding(60));
    ASSERT_TRUE(copy);
    ASSERT_EQ(model->currentID(), copy->id);
    const qsizetype picks = excludedByPicks.size();
    // Created after keep(), so it counts only the change made by the fold.
    QSignalSpy currentChanges(model.get(), &SayingModel::currentIDChanged);

    // The later-added copy goes in the fold; the words stay current as the saying kept.
    EXPECT_EQ(model->foldDuplicates(now.adding(120)), QList<QUuid>{copy->id});
    EXPECT_EQ(model->currentID(), owned);
    EXPECT_EQ(currentChanges.count(), 1);
    const std::optional<Saying> current = model->current();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->timesShown, 1); // nothing counted as shown
    EXPECT_EQ(current->lastShownAt, now.adding(-500));
    EXPECT_TRUE(model->hasUnread());
    EXPECT_EQ(excludedByPicks.size(), picks); // no other saying was chosen
    // Looks at the other sayings too, because a showing could have been counted on one that is not
    // current.
    for (const Saying& saying : model->store().sayings())
        EXPECT_FALSE(saying.lastShownAt && *saying.lastShownAt > now) << saying.text.toStdString();

    // A fold that leaves the current saying in place changes nothing of it.
    model->store().add(draft("Another"), now.adding(130));
    currentChanges.clear();
    // Only the two "Another" sayings match now, so one goes and the current saying is not
    // involved.
    EXPECT_EQ(model->foldDuplicates(now.adding(140)).size(), 1);
    EXPECT_EQ(model->currentID(), owned);
    EXPECT_EQ(currentChanges.count(), 0);
    EXPECT_EQ(excludedByPicks.size(), picks);
}

TEST_F(SayingModelEditingTest, KeepingWhatIsNoActiveCollectionSayingChangesNothing)
{
    auto model = make(now);
    const QUuid own = model->add(draft("Mine"), now)->id;
    // Taken after the add, so the comparison at the end covers just the two refused keeps.
    const qsizetype writes = defaults.writes().size();
    EXPECT_FALSE(model->keep(own, now));
    EXPECT_FALSE(model->keep(sayingID(4), now)); // "south" is switched off
    EXPECT_EQ(model->store().sayings().size(), 1);
    EXPECT_EQ(model->collections().hiddenCount(), 0);
    EXPECT_EQ(defaults.writes().size(), writes);
}

TEST_F(SayingModelEditingTest, AddedCollectionsComeAndGoWithTheCurrentSaying)
{
    auto model = make(now);
    // A new collection is switched on as it is added, so one of its sayings becomes current at
    // once.
    EXPECT_TRUE(model->addCollection(stoics(), now));
    const QString id = stoics().id();
    ASSERT_TRUE(model->current());
    EXPECT_EQ(model->current()->collectionID, id);
    EXPECT_FALSE(model->addCollection(stoics(), now)); // replaced, not new

    // No other saying is left to move on to, so the current id is cleared instead of naming a
    // removed saying.
    model->removeCollection(id, now.adding(5));
    EXPECT_FALSE(model->currentID());
    EXPECT_EQ(model->choiceCount(), 0);
}

TEST_F(SayingModelEditingTest, EditingRewritesTheSayingAndNeverPicksACurrentOne)
{
    auto model = make(now);
    // Added behind the model's back: nothing is current.
    const QUuid id = model->store().add(draft("Old words"), now)->id;
    ASSERT_FALSE(model->currentID());

    SayingDraft changed = draft("  New words ", "Someone");
    // Ratings are limited to 5, so 9 is stored as 5. Themes that differ only in case are merged
    // into the first spelling and blank ones dropped, which leaves "Calm".
    changed.rating = 9;
    changed.themes = {"Calm", "calm", " "};
    model->edit(id, changed, now.adding(60));
    // A copy by value, so it can serve below as the state before the two edits that must change
    // nothing.
    const Saying edited = *model->saying(id);
    EXPECT_EQ(edited.text, "New words");
    EXPECT_EQ(edited.credit, "Someone");
    EXPECT_EQ(edited.rating, 5);
    EXPECT_EQ(edited.themes, QStringList{"Calm"});
    // Unlike a rating change, an edit is stamped with the moment passed in, not with the clock.
    EXPECT_EQ(edited.modifiedAt, now.adding(60));
    EXPECT_EQ(edited.addedAt, now);
    EXPECT_FALSE(model->currentID());

    // Blank words or an unknown id change nothing.
    model->edit(id, draft(" \n "), now.adding(70));
    model->edit(QUuid::createUuid(), draft("Other"), now.adding(70));
    EXPECT_EQ(*model->saying(id), edited);
    EXPECT_EQ(model->store().sayings().size(), 1);
}
