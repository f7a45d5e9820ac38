/*
 * Keeps one pending collection for the whole process and announces each change of it.
 */
#include "collection_offer.h"

namespace quillet {

CollectionOffer& CollectionOffer::shared()
{
    static CollectionOffer* offer = new CollectionOffer; // lives for the process
    return *offer;
}

void CollectionOffer::setWaiting(const std::optional<SharedCollection>& collection)
{
    if (waiting_ == collection)
        return;
    // Stored before the signal, so a slot that calls waiting() sees the new value.
    waiting_ = collection;
    emit waitingChanged();
}

} // namespace quillet
