/*
 * Checks that setWaiting() signals a change of the waiting collection by value, and stays silent
 * when an equal one is placed again.
 */
#include "library/collection_offer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillet;

TEST(CollectionOfferTest, SignalsOnlyWhenTheWaitingCollectionChanges)
{
    CollectionOffer& offer = CollectionOffer::shared();
    EXPECT_EQ(&offer, &CollectionOffer::shared());
    QSignalSpy spy(&offer, &CollectionOffer::waitingChanged);

    offer.setWaiting(std::nullopt);
    EXPECT_EQ(spy.count(), 0);

    SharedCollection collection;
    collection.name = "Morning lines";
    offer.setWaiting(collection);
    offer.setWaiting(collection);
    EXPECT_EQ(spy.count(), 1);

    // A different name alone makes the collection unequal, so this counts as a change.
    SharedCollection renamed = collection;
    renamed.name = "Evening lines";
    offer.setWaiting(renamed);
    EXPECT_EQ(spy.count(), 2);

    offer.setWaiting(std::nullopt);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_FALSE(offer.waiting());
}
