// The per-saying state and the choices record: merging, and the form of "collections.json",
// which is also the payload another device receives.

#include "collection_store.h"

#include "json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <limits>
#include <utility>

namespace quillet {

namespace {

// Lets a missing stamp take part in comparisons: it loses to a real change date, and two missing
// stamps tie, so the rule for equal times decides.
Date orDistantPast(const std::optional<Date>& date)
{
    return date.value_or(Date::distantPast);
}

// A missing date passes, because its key is simply left out of the JSON.
bool isWritable(const std::optional<Date>& date)
{
    return !date || date->isInStoredRange();
}

QJsonObject stateObject(const CollectionStore::State& state)
{
    QJsonObject object{
        {QStringLiteral("rating"), state.rating},
        {QStringLiteral("hidden"), state.hidden},
        {QStringLiteral("timesShown"), double(state.timesShown)},
    };
    // Missing dates leave no key at all; the check in stateFromJson does not ask for these two, so
    // they read back as missing.
    if (state.lastShownAt)
        object.insert(QStringLiteral("lastShownAt"), json::fromDate(*state.lastShownAt, json::DateCoding::iso8601));
    if (state.changedAt)
        object.insert(QStringLiteral("changedAt"), json::fromDate(*state.changedAt, json::DateCoding::iso8601));
    return object;
}

// Reads all five fields first and judges them together afterwards. The error pointer is written
// without a null check, so callers must pass a real string.
std::optional<CollectionStore::State> stateFromJson(const QJsonObject& object, QString* error)
{
    json::ObjectReader reader(object);
    const std::optional<qint64> rating = reader.integer(u"rating");
    const std::optional<bool> hidden = reader.boolean(u"hidden");
    const std::optional<qint64> timesShown = reader.integer(u"timesShown");
    const std::optional<Date> lastShownAt = reader.date(u"lastShownAt", json::DateCoding::iso8601);
    const std::optional<Date> changedAt = reader.date(u"changedAt", json::DateCoding::iso8601);
    // Skipped when the reader has already failed, so a value of the wrong type is not reported as
    // a missing key.
    if (!reader.failed() && (!rating || !hidden || !timesShown))
        reader.fail(QStringLiteral("A state lacks \"rating\", \"hidden\" or \"timesShown\"."));
    if (reader.failed()) {
        *error = reader.error();
        return std::nullopt;
    }
    // The rating is clamped while still 64 bits wide: 9 becomes 5 and -2 becomes 0, and 4294967297
    // becomes 5, where narrowing to int first would have made it 1.
    return CollectionStore::State{int(std::clamp<qint64>(*rating, 0, 5)), *hidden, lastShownAt, *timesShown, changedAt};
}

} // namespace

// Example: here rating 4, shown 7 times, changed at 10:00; there rating 2 and hidden, shown 3
// times, changed at 10:05. The result is rating 2, hidden, shown 7 times, changed at 10:05.
// Merging the same state again gives the same result, so a payload may arrive twice.
CollectionStore::State CollectionStore::State::merged(const State& other) const
{
    const Date mine = orDistantPast(changedAt);
    const Date theirs = orDistantPast(other.changedAt);
    // Two changes in the same second: the greater rating, then hidden, on every device alike.
    const bool theirsWin = theirs > mine
                           || (theirs == mine && std::pair(other.rating, other.hidden) > std::pair(rating, hidden));
    // The winner is copied whole so that changedAt travels with the rating and hidden flag it
    // dates; the showing fields are then settled separately, since either side may have the newer
    // showing.
    State result = theirsWin ? other : *this;
    if (!lastShownAt)
        result.lastShownAt = other.lastShownAt;
    else if (!other.lastShownAt)
        result.lastShownAt = lastShownAt;
    else
        result.lastShownAt = std::max(*lastShownAt, *other.lastShownAt);
    // The larger count, not the sum: adding would count the same showings again at each merge.
    result.timesShown = std::max(timesShown, other.timesShown);
    return result;
}

// All or nothing: one date out of range, in the choices or in a single state, gives no bytes at
// all. write() then leaves the file alone, and choicesData() has nothing to send.
std::optional<QByteArray> CollectionStore::Choices::encoded() const
{
    // Never write a date the reader would refuse: the whole file would be lost at the next start.
    if (!isWritable(changedAt))
        return std::nullopt;
    QJsonObject stateObjects;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (!isWritable(it->lastShownAt) || !isWritable(it->changedAt))
            return std::nullopt;
        stateObjects.insert(it.key(), stateObject(*it));
    }
    QJsonObject object{
        {QStringLiteral("enabled"), QJsonArray::fromStringList(enabled)},
        {QStringLiteral("mix"), mixRawValue(mix)},
        {QStringLiteral("states"), stateObjects},
    };
    // Without this key the choices read back as never changed, and apply() lets any later-dated
    // choices win over them.
    if (changedAt)
        object.insert(QStringLiteral("changedAt"), json::fromDate(*changedAt, json::DateCoding::iso8601));
    return json::write(object, json::Layout::pretty, json::Slashes::escaped);
}

// Works in stages: parse, required keys, mix, then states. Each stage runs only while the reader
// has not failed, which is what makes it valid to dereference the optionals. The value is returned
// only after the last stage, so a caller cannot get half-read choices.
std::optional<CollectionStore::Choices> CollectionStore::Choices::decoded(const QByteArray& data, QString* error)
{
    QString problem;
    const std::optional<QJsonValue> document = json::parse(data, &problem);
    if (!document || !document->isObject()) {
        if (error)
            *error = document ? QStringLiteral("The document is not an object.") : problem;
        return std::nullopt;
    }
    json::ObjectReader reader(document->toObject());
    Choices value;
    const std::optional<QStringList> enabled = reader.strings(u"enabled");
    const std::optional<QString> mix = reader.string(u"mix");
    const std::optional<QJsonObject> states = reader.object(u"states");
    // Goes straight into the value because the stamp may be missing, unlike the three keys checked
    // next.
    value.changedAt = reader.date(u"changedAt", json::DateCoding::iso8601);
    if (!reader.failed() && (!enabled || !mix || !states))
        reader.fail(QStringLiteral("The choices lack \"enabled\", \"mix\" or \"states\"."));
    if (!reader.failed()) {
        if (const std::optional<CollectionMix> known = mixFromRawValue(*mix))
            value.mix = *known;
        else
            reader.fail(QStringLiteral("The mix is not a known one."));
    }
    if (!reader.failed()) {
        value.enabled = *enabled;
        for (auto it = states->constBegin(); it != states->constEnd(); ++it) {
            if (!it->isObject()) {
                reader.fail(QStringLiteral("A state is not an object."));
                break;
            }
            // A local string, because stateFromJson writes its reason unconditionally while the
            // caller's error pointer here may be null.
            QString stateError;
            const std::optional<State> state = stateFromJson(it->toObject(), &stateError);
            if (!state) {
                reader.fail(stateError);
                break;
            }
            // Keys stay as text at this point; CollectionStore::take turns them into ids and
            // passes over those that are not ids.
            value.states.insert(it.key(), *state);
        }
    }
    if (reader.failed()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return value;
}

} // namespace quillet
