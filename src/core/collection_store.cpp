/*
 * Keeps a user's collections in memory and in step with two JSON files. The constructor loads both
 * files; after that, a local change alters the members, emits its signals, stamps what changed if
 * it needs a stamp, rewrites the files and calls onChange. Choices is the bridge between the
 * members and the bytes: choices() gathers them for writing, and take() spreads a decoded value
 * back over them, signalling only real differences. The visible library is derived from the
 * shipped and added lists, so rebuildLibrary() must follow each change to added_. A file that
 * could not be read blocks writing to its path until it has been moved or copied aside.
 */
#include "collection_store.h"

#include "clock.h"
#include "data_folder.h"
#include "json.h"
#include "logging.h"
#include "safe_file.h"
#include "uuid_text.h"

#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillet {

namespace {

// Our own files may grow past the limit for files handed over by others (an added collection
// can hold 2000 long lines), but not without bound.
constexpr qint64 ownFileLimit = 256 * 1024 * 1024;

// The files hold whole seconds; stamps are kept the same way, so that what is in memory is what
// another device receives, and choices that went there and came back compare equal.
Date wholeSeconds(Date date)
{
    // Rounds down, also before the reference date: 12.9 becomes 12 and -0.5 becomes -1.
    return Date(std::floor(date.seconds));
}

Date orDistantPast(const std::optional<Date>& date)
{
    return date.value_or(Date::distantPast);
}

// Ascending order of Unicode scalar values (UTF-16 order differs above U+FFFF).
bool scalarLess(const QString& a, const QString& b)
{
    // Example: U+1F600 is stored in UTF-16 as a pair starting with D83D, so plain string order
    // puts it before U+FF5E; compared as scalar values it comes after.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

// The added collections as the store keeps them: a list of shared-collection records, read
// without the checks of the shared-collection file reader.
std::optional<QList<SharedCollection>> decodedAdded(const QByteArray& bytes, QString* error)
{
    // One bad element fails the whole list, so that a later save cannot quietly drop the
    // collection that did not read. The error pointer must not be null.
    const std::optional<QJsonValue> document = json::parse(bytes, error);
    if (!document)
        return std::nullopt;
    if (!document->isArray()) {
        *error = QStringLiteral("The document is not a list.");
        return std::nullopt;
    }
    QList<SharedCollection> list;
    for (const QJsonValue& element : document->toArray()) {
        if (!element.isObject()) {
            *error = QStringLiteral("A collection is not an object.");
            return std::nullopt;
        }
        std::optional<SharedCollection> collection = SharedCollection::fromJson(element.toObject(), error);
        if (!collection)
            return std::nullopt;
        list.append(std::move(*collection));
    }
    return list;
}

// Moves a file we could not read out of the way before anything replaces it, and logs where it
// went. False when it could be neither moved nor copied: then it must not be written over.
bool setAsideUnreadable(const QString& path, const char* what, const QString& reason)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a link whose target is gone, yet the link still
    // occupies the path; the second test catches that case.
    if (!info.exists() && !info.isSymLink())
        return true; // gone meanwhile: nothing left to keep
    QString error;
    if (const std::optional<QString> aside = SafeFile::setAside(path, clock::now(), &error)) {
        qCCritical(lcCore, "%s could not be read (%s); the file was kept as %s.", what, qUtf8Printable(reason),
                   qUtf8Printable(*aside));
        return true;
    }
    qCCritical(lcCore, "%s could not be read (%s) nor set aside (%s), so the file is not written over.", what,
               qUtf8Printable(reason), qUtf8Printable(error));
    return false;
}

// Before a write: true when the file may be replaced.
bool clearUnreadable(const QString& path, const char* what, std::optional<QString>& unreadable)
{
    // The reason is cleared once the file is out of the way, so later writes go straight through.
    // If setting it aside fails, the reason stays and the next write tries again.
    if (unreadable) {
        if (!setAsideUnreadable(path, what, *unreadable))
            return false;
        unreadable.reset();
    }
    return true;
}

constexpr const char* choicesWhat = "The collection choices";
constexpr const char* addedWhat = "The added collections";

} // namespace

// The library starts as the shipped list, so it is complete even when there is no file path or no
// added file. Ids and states from the choices file are kept without checking them against the
// library.
CollectionStore::CollectionStore(const QList<SayingCollection>& library, const std::optional<QString>& fileURL,
                                 QObject* parent)
    : QObject(parent), fileURL_(fileURL)
{
    shipped_ = library;
    // Done on the stored copy before library_ is taken from it, so both lists carry the ids and
    // rebuildLibrary() can start from shipped_ again.
    for (SayingCollection& collection : shipped_) {
        for (Saying& saying : collection.sayings)
            saying.collectionID = collection.id;
    }
    library_ = shipped_;
    loadChoices();
    loadAdded();
}

QString CollectionStore::defaultFileURL()
{
    return defaultDataFolder() + QStringLiteral("/collections.json");
}

// Reading

QList<Saying> CollectionStore::activeSayings() const
{
    // Built anew on each call from the library and the states. A saying id that occurs in two
    // switched-on collections appears twice.
    QList<Saying> result;
    for (const SayingCollection& collection : library_) {
        if (!enabled_.contains(collection.id))
            continue;
        for (const Saying& saying : collection.sayings) {
            const auto state = states_.constFind(saying.id);
            // A saying without a state has never been rated, hidden or shown here, so it goes out
            // just as the library holds it.
            if (state == states_.cend()) {
                result.append(saying);
                continue;
            }
            if (state->hidden)
                continue;
            // The state is laid over a copy; the library keeps its own values, which
            // rebuildLibrary() compares to detect changes.
            Saying shown = saying;
            shown.rating = state->rating;
            shown.lastShownAt = state->lastShownAt;
            shown.timesShown = state->timesShown;
            result.append(std::move(shown));
        }
    }
    return result;
}

// Searches the active sayings, so a hidden saying or one in a switched-off collection gives
// nothing even where contains() is true. Each call builds the whole active list.
std::optional<Saying> CollectionStore::saying(const QUuid& id) const
{
    for (const Saying& saying : activeSayings()) {
        if (saying.id == id)
            return saying;
    }
    return std::nullopt;
}

bool CollectionStore::contains(const QUuid& id) const
{
    for (const SayingCollection& collection : library_) {
        for (const Saying& saying : collection.sayings) {
            if (saying.id == id)
                return true;
        }
    }
    return false;
}

std::optional<QString> CollectionStore::name(const std::optional<QString>& of) const
{
    if (!of)
        return std::nullopt;
    for (const SayingCollection& collection : library_) {
        if (collection.id == *of)
            return collection.name;
    }
    return std::nullopt;
}

std::optional<QString> CollectionStore::localizedName(const std::optional<QString>& of) const
{
    if (!of)
        return std::nullopt;
    for (const SayingCollection& collection : library_) {
        if (collection.id == *of)
            return collection.localizedName();
    }
    return std::nullopt;
}

int CollectionStore::hiddenCount() const
{
    // Counts states rather than library sayings, which is why sayings of removed collections still
    // count.
    return int(std::count_if(states_.cbegin(), states_.cend(), [](const State& state) { return state.hidden; }));
}

// Local changes

void CollectionStore::setEnabled(bool on, const QString& id, Date now)
{
    // The id is not checked against the library. Signal, stamp and write follow even if the
    // collection was already in the wanted state.
    if (on)
        enabled_.insert(id);
    else
        enabled_.remove(id);
    emit enabledChanged();
    choicesChangedAt_ = changeDate(now, choicesChangedAt_);
    write();
    if (onChange)
        onChange();
}

void CollectionStore::setMix(CollectionMix mix, Date now)
{
    // mixChanged is emitted only when the value differs.
    setMixValue(mix);
    choicesChangedAt_ = changeDate(now, choicesChangedAt_);
    write();
    if (onChange)
        onChange();
}

void CollectionStore::setRating(int rating, const QUuid& id, Date now)
{
    change(id, [&](State& state) {
        state.rating = std::clamp(rating, 0, 5);
        state.changedAt = changeDate(now, state.changedAt);
    });
}

void CollectionStore::nudgeRating(const QUuid& id, int by, Date now)
{
    change(id, [&](State& state) {
        // An unrated saying starts from the neutral weight, not from 0: with 3 as that weight, +1
        // gives 4 and -5 gives -2, clamped to 1. The lower bound is 1 because 0 would mean unrated
        // again. The sum is 64 bits wide, so an extreme step cannot overflow.
        const qint64 from = state.rating != 0 ? state.rating : Saying::unratedWeight;
        state.rating = int(std::clamp<qint64>(from + by, 1, 5));
        state.changedAt = changeDate(now, state.changedAt);
    });
}

void CollectionStore::markShown(const QUuid& id, Date at)
{
    change(id, [&](State& state) {
        // changedAt is left as it is because it decides whose rating and hidden flag win in
        // State::merged; a mere showing must not make an old rating beat a newer one from another
        // device.
        state.lastShownAt = wholeSeconds(at);
        // Stops at the largest value, since overflow of a signed integer is undefined.
        if (state.timesShown < std::numeric_limits<qint64>::max())
            ++state.timesShown;
    });
}

void CollectionStore::hide(const QUuid& id, Date now)
{
    // The rating stays in the state, so restoring the saying brings it back as it was rated.
    change(id, [&](State& state) {
        state.hidden = true;
        state.changedAt = changeDate(now, state.changedAt);
    });
}

void CollectionStore::restoreHidden(Date now)
{
    for (State& state : states_) {
        // Only states that really change get a new stamp; stamping the rest would let their old
        // ratings win over later ones from other devices.
        if (state.hidden) {
            state.hidden = false;
            state.changedAt = changeDate(now, state.changedAt);
        }
    }
    emit statesChanged();
    write();
    if (onChange)
        onChange();
}

bool CollectionStore::add(const SharedCollection& collection, Date now)
{
    // Copied before take(), which may destroy the object behind the reference when it is an
    // element of added_.
    const QString id = collection.id();
    const bool isNew = take(collection);
    finishAddedChange(AddedChange::saved(id), now);
    return isNew;
}

void CollectionStore::removeAdded(const QString& id, Date now)
{
    // An unknown id ends here, before any stamp, callback or write.
    if (!drop(id))
        return;
    finishAddedChange(AddedChange::removed(id), now);
}

// Expects added_ and the library to be up to date already, through take() or drop(), because
// saveAdded() writes added_ as it stands.
void CollectionStore::finishAddedChange(const AddedChange& change, Date now)
{
    // An added collection is switched on with it and off without it.
    if (change.kind == AddedChange::Kind::saved)
        enabled_.insert(change.id);
    else
        enabled_.remove(change.id);
    emit enabledChanged();
    choicesChangedAt_ = changeDate(now, choicesChangedAt_);
    // Told before the file is written: what the user added or removed must never be only in
    // the file, which may be put back behind the program's back.
    if (onAddedChange)
        onAddedChange(change);
    saveAdded();
    write();
    if (onChange)
        onChange();
}

void CollectionStore::change(const QUuid& id, const std::function<void(State&)>& mutate)
{
    // Keeps states from being created for ids the library does not know. States already held for
    // such ids are not touched.
    if (!contains(id))
        return;
    // A saying without a state starts from the default one: unrated, not hidden, never shown. The
    // first hide() therefore stores rating 0, hidden and a count of 0. The mutation works on a
    // copy that is then put back, and the signal and write follow even if nothing changed.
    State state = states_.value(id);
    mutate(state);
    states_.insert(id, state);
    emit statesChanged();
    write();
    if (onChange)
        onChange();
}

// Taking values

CollectionStore::Choices CollectionStore::choices() const
{
    Choices value;
    value.enabled = QStringList(enabled_.cbegin(), enabled_.cend());
    // A QSet has no fixed order. Sorting makes equal sets give equal lists, which the comparisons
    // in apply() need, and keeps the written file stable.
    std::sort(value.enabled.begin(), value.enabled.end(), scalarLess);
    value.mix = mix_;
    for (auto it = states_.cbegin(); it != states_.cend(); ++it)
        value.states.insert(uuidText(it.key()), *it);
    value.changedAt = choicesChangedAt_;
    return value;
}

// Replaces the members with the given choices, including their stamp, and writes nothing:
// loadChoices() has just read the file, and apply() calls write() itself.
void CollectionStore::take(const Choices& value)
{
    setEnabledSet(QSet<QString>(value.enabled.cbegin(), value.enabled.cend()));
    setMixValue(value.mix);
    choicesChangedAt_ = value.changedAt;

    // Keys are parsed ignoring letter case, so two keys may name one saying: the state changed
    // later wins, then the key first in scalar order (the upper-case form this store writes).
    QHash<QUuid, State> states;
    // Remembers which spelling supplied the state chosen so far, for the tie rule. With equal
    // stamps, a key starting with "A" (U+0041) beats the same id starting with "a" (U+0061),
    // whichever is visited first.
    QHash<QUuid, QString> keys;
    for (auto it = value.states.cbegin(); it != value.states.cend(); ++it) {
        const std::optional<QUuid> id = uuidFromText(it.key());
        // Text that is not an id is passed over, so it is also gone from the file after the next
        // write.
        if (!id)
            continue;
        const auto existing = states.constFind(*id);
        if (existing != states.cend()) {
            const Date mine = orDistantPast(existing->changedAt);
            const Date theirs = orDistantPast(it->changedAt);
            if (theirs < mine || (theirs == mine && !scalarLess(it.key(), keys.value(*id))))
                continue;
        }
        states.insert(*id, *it);
        keys.insert(*id, it.key());
    }
    // Handed over in one piece, so listeners get at most one statesChanged for the whole set.
    setStates(states);
}

bool CollectionStore::take(const SharedCollection& collection)
{
    // A copy first: the collection given may be one of added_, which the removal destroys.
    SharedCollection kept = collection;
    const QString id = kept.id();
    // The number removed tells a replacement from a new collection: 0 means the id was not there
    // before.
    const qsizetype removed = added_.removeIf([&](const SharedCollection& entry) { return entry.id() == id; });
    added_.append(std::move(kept));
    // Emitted before the rebuild, so a directly connected listener still sees the earlier list in
    // library().
    emit addedChanged();
    rebuildLibrary();
    return removed == 0;
}

bool CollectionStore::drop(const QString& id)
{
    const qsizetype removed = added_.removeIf([&](const SharedCollection& entry) { return entry.id() == id; });
    if (removed == 0)
        return false;
    emit addedChanged();
    rebuildLibrary();
    return true;
}

void CollectionStore::rebuildLibrary()
{
    // Starts from the shipped list each time instead of patching the old one. Shipped collections
    // come first, so name lookups find them ahead of an added one with the same id.
    QList<SayingCollection> library = shipped_;
    library.reserve(shipped_.size() + added_.size());
    for (const SharedCollection& collection : added_)
        library.append(collection.collection());
    // Re-adding an identical collection at the same position leaves the library equal, and then no
    // signal is sent.
    if (library != library_) {
        library_ = std::move(library);
        emit libraryChanged();
    }
}

void CollectionStore::setEnabledSet(const QSet<QString>& value)
{
    // Keeps a merge or load that brings the same ids from signalling; local changes bypass this
    // setter and always signal.
    if (value == enabled_)
        return;
    enabled_ = value;
    emit enabledChanged();
}

void CollectionStore::setMixValue(CollectionMix value)
{
    if (value == mix_)
        return;
    mix_ = value;
    emit mixChanged();
}

void CollectionStore::setStates(const QHash<QUuid, State>& value)
{
    // Compares whole states, so a difference in a stamp alone also counts as a change.
    if (value == states_)
        return;
    states_ = value;
    emit statesChanged();
}

// Files

std::optional<QString> CollectionStore::addedFileURL() const
{
    if (!fileURL_)
        return std::nullopt;
    // For "/data/collections.json" this gives "/data/added-collections.json"; a relative path is
    // made absolute first.
    return QFileInfo(*fileURL_).absolutePath() + QStringLiteral("/added-collections.json");
}

void CollectionStore::loadChoices()
{
    if (!fileURL_)
        return;
    const SafeFile::ReadResult file = SafeFile::read(*fileURL_, ownFileLimit);
    // A missing file is a normal first start: the defaults stand and nothing is logged.
    if (file.status == SafeFile::ReadResult::Status::missing)
        return;
    // Starts with the reading error; if the bytes were read but do not decode, the decoder
    // replaces it with its own reason.
    QString error = file.error;
    if (file.ok()) {
        if (const std::optional<Choices> value = Choices::decoded(file.bytes, &error)) {
            take(*value);
            return;
        }
    }
    // The reason is kept only when the file is still in the way; write() then tries again to set
    // it aside before replacing it.
    if (!setAsideUnreadable(*fileURL_, choicesWhat, error))
        choicesUnreadable_ = error;
}

void CollectionStore::loadAdded()
{
    const std::optional<QString> path = addedFileURL();
    if (!path)
        return;
    const SafeFile::ReadResult file = SafeFile::read(*path, ownFileLimit);
    if (file.status == SafeFile::ReadResult::Status::missing)
        return;
    QString error = file.error;
    std::optional<QList<SharedCollection>> list;
    if (file.ok())
        list = decodedAdded(file.bytes, &error);
    if (!list) {
        // Set even when the file was set aside successfully, since the store starts without its
        // added collections either way.
        addedCouldNotBeRead_ = true;
        if (!setAsideUnreadable(*path, addedWhat, error))
            addedUnreadable_ = error;
        return;
    }
    // Assigned directly, without addedChanged: this runs in the constructor, before anyone can
    // connect.
    added_ = std::move(*list);
    rebuildLibrary();
}

void CollectionStore::write()
{
    if (!fileURL_)
        return;
    // Cleared first, so each early return below reports the choices as unsaved.
    choicesIsSaved_ = false;
    // Encoded before the unreadable file is touched: if there is nothing to write, the old file
    // stays where it is.
    const std::optional<QByteArray> data = choices().encoded();
    if (!data) {
        qCCritical(lcCore, "Saving the collection choices failed: %s", "a date is out of range");
        return;
    }
    if (!clearUnreadable(*fileURL_, choicesWhat, choicesUnreadable_))
        return;
    QString error;
    choicesIsSaved_ = SafeFile::write(*fileURL_, *data, &error);
    if (!choicesIsSaved_)
        qCCritical(lcCore, "Saving the collection choices failed: %s", qUtf8Printable(error));
}

void CollectionStore::saveAdded()
{
    const std::optional<QString> path = addedFileURL();
    if (!path)
        return;
    QJsonArray list;
    for (const SharedCollection& collection : added_)
        list.append(collection.toJson());
    // The same pattern as write(): the flag stays false if the old file cannot be set aside or the
    // write fails, and added_ remains in memory for the next attempt.
    addedIsSaved_ = false;
    if (!clearUnreadable(*path, addedWhat, addedUnreadable_))
        return;
    QString error;
    addedIsSaved_ = SafeFile::write(*path, json::write(list, json::Layout::compact), &error);
    if (!addedIsSaved_)
        qCCritical(lcCore, "Saving the added collections failed: %s", qUtf8Printable(error));
}

} // namespace quillet
