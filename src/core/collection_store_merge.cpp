// Payloads for the user's other devices, and merges of what arrives from them. Merges change
// the store and its files but never call onChange or onAddedChange.

#include "collection_store.h"

#include <algorithm>

namespace quillet {

namespace {

// Which of two choices made in the same second wins: the greater switched-on list, then the
// greater mix, so that both devices keep the same choices whichever side each one is on.
bool winsTie(QStringList enabled, CollectionMix mix, QStringList otherEnabled, CollectionMix otherMix)
{
    enabled.sort();
    otherEnabled.sort();
    if (enabled != otherEnabled)
        return std::lexicographical_compare(otherEnabled.cbegin(), otherEnabled.cend(), enabled.cbegin(),
                                            enabled.cend());
    return int(mix) > int(otherMix);
}

} // namespace

std::optional<QByteArray> CollectionStore::choicesData() const
{
    return choices().encoded();
}

bool CollectionStore::apply(const QByteArray& remoteChoices)
{
    const std::optional<Choices> remote = Choices::decoded(remoteChoices);
    if (!remote)
        return false;
    // This computer's own file may hold any count; one from elsewhere must be in range.
    for (const State& state : remote->states) {
        if (state.timesShown < 0)
            return false;
    }
    Choices merged = choices();
    const Date remoteTime = remote->changedAt.value_or(Date::distantPast);
    const Date localTime = merged.changedAt.value_or(Date::distantPast);
    if (remoteTime > localTime
        || (remoteTime == localTime && winsTie(remote->enabled, remote->mix, merged.enabled, merged.mix))) {
        merged.enabled = remote->enabled;
        merged.mix = remote->mix;
        merged.changedAt = remote->changedAt;
    }
    for (auto it = remote->states.cbegin(); it != remote->states.cend(); ++it) {
        const auto local = merged.states.find(it.key());
        if (local != merged.states.end())
            *local = local->merged(*it);
        else
            merged.states.insert(it.key(), *it);
    }
    const Choices before = choices();
    const bool savedBefore = choicesIsSaved_;
    take(merged);
    write();
    // A merge that left the choices as they were leaves a saved file holding them, though it
    // could not be written again.
    if (savedBefore && choices() == before)
        choicesIsSaved_ = true;
    return merged != *remote;
}

bool CollectionStore::readsAsChoices(const QByteArray& remoteChoices, QString* error)
{
    return Choices::decoded(remoteChoices, error).has_value();
}

std::optional<QByteArray> CollectionStore::addedData(const QString& id) const
{
    for (const SharedCollection& collection : added_) {
        if (collection.id() == id)
            return collection.data();
    }
    return std::nullopt;
}

void CollectionStore::applyRemote(const QByteArray& added)
{
    // The same checks as a file the user opens: a name, 1 to 2000 lines with text.
    const std::optional<SharedCollection> collection = SharedCollection::fromData(added);
    if (!collection)
        return;
    take(*collection);
    saveAdded();
}

void CollectionStore::applyRemote(const QString& removedAdded)
{
    if (drop(removedAdded))
        saveAdded();
}

} // namespace quillet
