/*
 * Holds the queue of record and zone changes still to be sent, turns it into compact JSON and
 * back, and works out scopes, batches and whether a failure is a passing one. Saved bytes pass
 * through fromJson() into a Serialization, from which the engine's constructor builds its State;
 * serialization() and toJson() lead the other way. Pending record changes are held twice, as a
 * list that gives the order and as a set that answers lookups, so whatever alters one must alter
 * the other. Changes to the state after construction end in changed(), which runs the onChange
 * callback.
 */
#include "sync_engine.h"

#include "core/json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace quillet {

// For the sets that keep adding and removing pending changes linear in the list's length.
static size_t qHash(const SyncEngine::PendingRecordZoneChange& change, size_t seed = 0)
{
    // Hashes the same two members that operator== compares, so equal changes hash alike. With the
    // kind included, a save and a delete of one record are separate set members and can both be
    // pending.
    return qHashMulti(seed, int(change.kind), change.recordID);
}

static size_t qHash(const SyncEngine::PendingDatabaseChange& change, size_t seed = 0)
{
    return qHashMulti(seed, int(change.kind), change.zoneID);
}

namespace {

using PendingRecordZoneChange = SyncEngine::PendingRecordZoneChange;
using PendingDatabaseChange = SyncEngine::PendingDatabaseChange;

// The zone's two keys lie flat in the object; the callers add "kind" and, for records,
// "recordName" beside them. zoneFromJson() therefore reads from the same reader as the change's
// other keys.
QJsonObject zoneJson(const RecordZoneID& zone)
{
    return {{QStringLiteral("zoneName"), zone.zoneName}, {QStringLiteral("ownerName"), zone.ownerName}};
}

std::optional<RecordZoneID> zoneFromJson(json::ObjectReader& reader)
{
    const auto zoneName = reader.string(u"zoneName");
    const auto ownerName = reader.string(u"ownerName");
    if (!zoneName || !ownerName) {
        reader.fail(QStringLiteral("A change lacks its zone."));
        return std::nullopt;
    }
    return RecordZoneID{*zoneName, *ownerName};
}

QJsonArray recordChangesJson(const QList<PendingRecordZoneChange>& changes)
{
    QJsonArray array;
    for (const PendingRecordZoneChange& change : changes) {
        QJsonObject object = zoneJson(change.recordID.zoneID);
        object.insert(QStringLiteral("kind"), change.kind == PendingRecordZoneChange::Kind::saveRecord
                                                  ? QStringLiteral("saveRecord")
                                                  : QStringLiteral("deleteRecord"));
        object.insert(QStringLiteral("recordName"), change.recordID.recordName);
        array.append(object);
    }
    return array;
}

QJsonArray databaseChangesJson(const QList<PendingDatabaseChange>& changes)
{
    QJsonArray array;
    for (const PendingDatabaseChange& change : changes) {
        QJsonObject object = zoneJson(change.zoneID);
        object.insert(QStringLiteral("kind"), change.kind == PendingDatabaseChange::Kind::saveZone
                                                  ? QStringLiteral("saveZone")
                                                  : QStringLiteral("deleteZone"));
        array.append(object);
    }
    return array;
}

// Fills *error on every failing path without testing the pointer, so the caller must pass a real
// one; fromJson() passes its local string.
std::optional<PendingRecordZoneChange> recordChangeFromJson(const QJsonValue& value, QString* error)
{
    if (!value.isObject()) {
        *error = QStringLiteral("A pending change is not an object.");
        return std::nullopt;
    }
    json::ObjectReader reader(value.toObject());
    const auto kind = reader.string(u"kind");
    const auto name = reader.string(u"recordName");
    const auto zone = zoneFromJson(reader);
    // An absent kind is refused here too: an empty optional compares unequal to both names. Asking
    // failed() first keeps the message of an earlier problem, such as a missing zone.
    if (!reader.failed() &&
        (!name || (kind != QLatin1StringView("saveRecord") && kind != QLatin1StringView("deleteRecord"))))
        reader.fail(QStringLiteral("A pending record change has no known kind or no record name."));
    // Name, zone and kind are dereferenced below, which is valid only because each of them being
    // absent has made the reader fail by now.
    if (reader.failed()) {
        *error = reader.error();
        return std::nullopt;
    }
    const RecordID id{*name, *zone};
    return *kind == QLatin1StringView("saveRecord") ? PendingRecordZoneChange::saveRecord(id)
                                                    : PendingRecordZoneChange::deleteRecord(id);
}

std::optional<PendingDatabaseChange> databaseChangeFromJson(const QJsonValue& value, QString* error)
{
    if (!value.isObject()) {
        *error = QStringLiteral("A pending change is not an object.");
        return std::nullopt;
    }
    json::ObjectReader reader(value.toObject());
    const auto kind = reader.string(u"kind");
    const auto zone = zoneFromJson(reader);
    if (!reader.failed() && kind != QLatin1StringView("saveZone") && kind != QLatin1StringView("deleteZone"))
        reader.fail(QStringLiteral("A pending zone change has no known kind."));
    if (reader.failed()) {
        *error = reader.error();
        return std::nullopt;
    }
    return *kind == QLatin1StringView("saveZone") ? PendingDatabaseChange::saveZone(RecordZone{*zone})
                                                  : PendingDatabaseChange::deleteZone(*zone);
}

// Keeps the list's order and adds each new change once, even when it is repeated in the argument:
// [A] with [B, A, B] becomes [A, B]. The set is built from the whole list on each call, so many
// calls with one change each cost far more than one call with many.
template <typename T>
void appendNew(QList<T>& list, const QList<T>& changes)
{
    QSet<T> pending(list.cbegin(), list.cend());
    for (const T& change : changes) {
        if (!pending.contains(change)) {
            pending.insert(change);
            list.append(change);
        }
    }
}

template <typename T>
bool removeAll(QList<T>& list, const QList<T>& changes)
{
    const qsizetype before = list.size();
    // The set is a copy made before the list shrinks, so the argument may be the very list being
    // emptied.
    const QSet<T> gone(changes.cbegin(), changes.cend());
    list.removeIf([&](const T& change) { return gone.contains(change); });
    return list.size() != before;
}

} // namespace

QByteArray SyncEngine::State::Serialization::toJson() const
{
    // JSON strings hold text, not arbitrary bytes, so the engine's data goes in as base64, which
    // is plain ASCII and survives the Latin-1 conversion unchanged.
    const QJsonObject object{
        {QStringLiteral("pendingRecordZoneChanges"), recordChangesJson(pendingRecordZoneChanges)},
        {QStringLiteral("pendingDatabaseChanges"), databaseChangesJson(pendingDatabaseChanges)},
        {QStringLiteral("engineData"), QString::fromLatin1(engineData.toBase64())},
    };
    return json::write(object, json::Layout::compact);
}

std::optional<SyncEngine::State::Serialization> SyncEngine::State::Serialization::fromJson(const QByteArray& data,
                                                                                           QString* error)
{
    QString problem;
    // The caller may pass no error string. The helpers below write into the local problem instead,
    // and only this lambda touches the caller's pointer.
    const auto fail = [&](const QString& reason) -> std::optional<Serialization> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // Checked before parsing, so an oversized input costs no parse.
    if (data.size() > limit)
        return fail(QStringLiteral("The saved state is too large."));
    const std::optional<QJsonValue> document = json::parse(data, &problem);
    if (!document || !document->isObject())
        return fail(document ? QStringLiteral("The saved state is not an object.") : problem);
    json::ObjectReader reader(document->toObject());
    const auto records = reader.array(u"pendingRecordZoneChanges");
    const auto zones = reader.array(u"pendingDatabaseChanges");
    const auto engineData = reader.string(u"engineData");
    if (reader.failed())
        return fail(reader.error());
    if (!records || !zones || !engineData)
        return fail(QStringLiteral("The saved state lacks a part."));

    Serialization value;
    // Without the abort flag Qt skips characters that are not base64 and returns the remaining
    // bytes, and damaged engine data would be taken as good.
    const auto decoded =
        QByteArray::fromBase64Encoding(engineData->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return fail(QStringLiteral("The engine's data is not base64."));
    value.engineData = *decoded;
    // One unreadable change refuses the whole state; the changes already gathered are dropped with
    // the local value, so no partly read queue gets out.
    for (const QJsonValue& item : *records) {
        const auto change = recordChangeFromJson(item, &problem);
        if (!change)
            return fail(problem);
        value.pendingRecordZoneChanges.append(*change);
    }
    for (const QJsonValue& item : *zones) {
        const auto change = databaseChangeFromJson(item, &problem);
        if (!change)
            return fail(problem);
        value.pendingDatabaseChanges.append(*change);
    }
    return value;
}

// The set is built from the member list, not from the argument, so recordZoneChanges_ must stay
// declared before pendingRecords_: members are initialized in declaration order. Nothing is
// reported here, as onChange is still empty.
SyncEngine::State::State(const Serialization& serialization)
    : recordZoneChanges_(serialization.pendingRecordZoneChanges),
      pendingRecords_(recordZoneChanges_.cbegin(), recordZoneChanges_.cend()),
      databaseChanges_(serialization.pendingDatabaseChanges), engineData_(serialization.engineData)
{}

// Compares the kind as well: a pending delete of a record does not make its save pending.
bool SyncEngine::State::isPending(const PendingRecordZoneChange& change) const
{
    return pendingRecords_.contains(change);
}

// Inserting into the set at once also catches a change repeated within the argument. However many
// changes are added, changed() runs once, after the loop, and not at all when everything was
// pending already.
void SyncEngine::State::add(const QList<PendingRecordZoneChange>& changes)
{
    const qsizetype before = recordZoneChanges_.size();
    for (const PendingRecordZoneChange& change : changes) {
        if (!pendingRecords_.contains(change)) {
            pendingRecords_.insert(change);
            recordZoneChanges_.append(change);
        }
    }
    if (recordZoneChanges_.size() != before)
        changed();
}

void SyncEngine::State::remove(const QList<PendingRecordZoneChange>& changes)
{
    // Read before anything is removed: the changes may be the pending list itself.
    const QSet<PendingRecordZoneChange> gone(changes.cbegin(), changes.cend());
    const qsizetype before = recordZoneChanges_.size();
    recordZoneChanges_.removeIf([&](const PendingRecordZoneChange& change) { return gone.contains(change); });
    // An unchanged size means none of the changes was in the list, so the set needs no update and
    // nobody is told.
    if (recordZoneChanges_.size() == before)
        return;
    // May name changes that were never pending; removing those from the set does nothing.
    for (const PendingRecordZoneChange& change : gone)
        pendingRecords_.remove(change);
    changed();
}

void SyncEngine::State::add(const QList<PendingDatabaseChange>& changes)
{
    const qsizetype before = databaseChanges_.size();
    appendNew(databaseChanges_, changes);
    if (databaseChanges_.size() != before)
        changed();
}

void SyncEngine::State::remove(const QList<PendingDatabaseChange>& changes)
{
    if (removeAll(databaseChanges_, changes))
        changed();
}

void SyncEngine::State::setEngineData(const QByteArray& data)
{
    // Setting the same bytes again is no change, so it causes no report.
    if (engineData_ == data)
        return;
    engineData_ = data;
    changed();
}

// Reports even when the state was already empty, unlike add() and remove(). The onChange callback
// stays in place.
void SyncEngine::State::reset()
{
    recordZoneChanges_.clear();
    pendingRecords_.clear();
    databaseChanges_.clear();
    engineData_.clear();
    changed();
}

// Called once the lists and the set agree again, so the callback can read the finished state. The
// test is needed because calling an empty std::function throws.
void SyncEngine::State::changed()
{
    if (onChange)
        onChange();
}

// Only the set that belongs to the kind is consulted; the other is ignored. An empty set means
// nothing for zoneIDs and recordIDs, but everything for allExcluding.
bool SyncEngine::Scope::contains(const RecordID& id) const
{
    switch (kind) {
    case Kind::all:
        return true;
    case Kind::zoneIDs:
        return zoneIDs.contains(id.zoneID);
    case Kind::allExcluding:
        return !zoneIDs.contains(id.zoneID);
    case Kind::recordIDs:
        return recordIDs.contains(id);
    }
    return false;
}

bool SyncEngine::Scope::contains(const RecordZoneID& zoneID) const
{
    switch (kind) {
    case Kind::all:
        return true;
    case Kind::zoneIDs:
        return zoneIDs.contains(zoneID);
    case Kind::allExcluding:
        return !zoneIDs.contains(zoneID);
    case Kind::recordIDs:
        // One listed record is enough to bring in its zone, so true here does not cover the zone's
        // other records. With only record a of zone Z listed, Z is inside, yet record b of Z is
        // not; each record still has to be tested by its own id.
        return std::any_of(recordIDs.begin(), recordIDs.end(), [&](const RecordID& id) { return id.zoneID == zoneID; });
    }
    return false;
}

std::optional<SyncEngine::RecordZoneChangeBatch>
SyncEngine::RecordZoneChangeBatch::make(const QList<PendingRecordZoneChange>& pendingChanges,
                                        const std::function<std::optional<Record>(const RecordID&)>& recordProvider)
{
    // Saves and deletes go into separate lists, each in pending order, but the order between a
    // save and a delete of the same record is lost. The state is not touched: a save the provider
    // has no record for is skipped here and remains pending until someone removes it.
    RecordZoneChangeBatch batch;
    for (const PendingRecordZoneChange& change : pendingChanges) {
        if (change.kind == PendingRecordZoneChange::Kind::deleteRecord) {
            batch.recordIDsToDelete.append(change.recordID);
        } else if (std::optional<Record> record = recordProvider(change.recordID)) {
            batch.recordsToSave.append(std::move(*record));
        }
    }
    if (batch.recordsToSave.isEmpty() && batch.recordIDsToDelete.isEmpty())
        return std::nullopt;
    return batch;
}

SyncEngine::SyncEngine(const std::optional<State::Serialization>& saved, QObject* parent)
    : QObject(parent), state_(saved ? State(*saved) : State())
{}

// Codes not listed count as lasting, including ones unknown here. retriesAfterPause() uses this
// answer unless an engine overrides it, so adding a code also changes what is tried again after a
// pause.
bool SyncEngine::isPassing(int code)
{
    switch (code) {
    case SyncError::networkUnavailable:
    case SyncError::networkFailure:
    case SyncError::serviceUnavailable:
    case SyncError::requestRateLimited:
    case SyncError::notAuthenticated:
    case SyncError::operationCancelled:
    case SyncError::zoneBusy:
    case SyncError::quotaExceeded:
        return true;
    default:
        return false;
    }
}

} // namespace quillet
