// Records to and from the core stores: building outgoing records, checking and merging
// fetched ones, queuing everything, forgetting the record bookkeeping.

#include "cloud_sync.h"
#include "sync_log.h"

#include "core/clock.h"
#include "core/collection_store.h"
#include "core/json.h"
#include "core/saying_import.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/shared_collection.h"
#include "core/uuid_text.h"

#include <QSet>

#include <algorithm>

namespace quillet {

namespace {

using PendingRecordZoneChange = SyncEngine::PendingRecordZoneChange;

// The saying id a record name stands for: only the canonical upper-case form counts.
std::optional<QUuid> sayingID(const QString& name)
{
    const std::optional<QUuid> id = uuidFromText(name);
    if (!id || uuidText(*id) != name)
        return std::nullopt;
    return id;
}

// A fetched saying as this device may take it, or nothing with the reason.
std::optional<Saying> checkedSaying(const Record& record, QString* why)
{
    const std::optional<QUuid> id = sayingID(record.recordID.recordName);
    if (!id) {
        *why = QStringLiteral("its name is no upper-case saying id");
        return std::nullopt;
    }
    const std::optional<QJsonValue> document = json::parse(*record.payload);
    if (!document || !document->isObject()) {
        *why = QStringLiteral("its payload is not a JSON object");
        return std::nullopt;
    }
    // Without an id the reader would make up a fresh one.
    if (!document->toObject().contains(QStringLiteral("id"))) {
        *why = QStringLiteral("its payload has no id");
        return std::nullopt;
    }
    QString error;
    std::optional<Saying> saying = Saying::fromJson(document->toObject(), json::DateCoding::secondsSince2001, &error);
    if (!saying)
        *why = error;
    else if (saying->id != *id)
        *why = QStringLiteral("its payload is another saying");
    else if (saying->collectionID)
        *why = QStringLiteral("its payload is a collection's saying");
    else if (saying->timesShown < 0)
        *why = QStringLiteral("its show count is negative");
    else
        return saying;
    return std::nullopt;
}

// A saying's record payload: the bytes of its JSON object, written straight out (building the
// object first took most of an attach's time with a long list).
QByteArray sayingPayload(const Saying& saying)
{
    json::StreamWriter writer(json::Layout::compact);
    writer.reserve(512);
    saying.writeJson(writer, json::DateCoding::secondsSince2001);
    return writer.take();
}

} // namespace

bool CloudSync::isSyncedName(const QString& name)
{
    return sayingID(name) || name.startsWith(addedPrefix) || name == choicesName || name == timesName;
}

std::optional<std::pair<QByteArray, QString>> CloudSync::outgoing(const QString& name) const
{
    std::optional<QByteArray> payload;
    QString type = choicesType;
    if (name == choicesName) {
        payload = model_.collections().choicesData();
    } else if (name.startsWith(addedPrefix)) {
        payload = model_.collections().addedData(name);
    } else if (name == timesName) {
        payload = model_.sharedTimesData();
    } else {
        type = sayingType;
        if (const std::optional<QUuid> id = uuidFromText(name)) {
            if (const std::optional<Saying> saying = model_.store().saying(*id))
                payload = sayingPayload(*saying);
        }
    }
    if (!payload || payload->isEmpty())
        return std::nullopt;
    return std::pair(*payload, type);
}

std::optional<Record> CloudSync::kept(const RecordID& id, const QString& type) const
{
    const std::optional<QByteArray> fields = kept_.systemFields(id.recordName);
    if (!fields)
        return std::nullopt;
    std::optional<Record> record = Record::fromSystemFields(*fields);
    // An archive of another record or kind would send this content as a change of that one.
    if (!record || record->recordID != RecordID{id.recordName, zoneID()} || record->recordType != type)
        return std::nullopt;
    return record;
}

std::optional<Record> CloudSync::record(const RecordID& id, SyncEngine& engine)
{
    if (id.zoneID != zoneID()) {
        engine.state().remove({PendingRecordZoneChange::saveRecord(id), PendingRecordZoneChange::deleteRecord(id)});
        return std::nullopt;
    }
    const auto content = outgoing(id.recordName);
    if (!content) {
        // The engine stops asking for it; a pending delete of the same record stays.
        engine.state().remove({PendingRecordZoneChange::saveRecord(id)});
        return std::nullopt;
    }
    Record record = kept(id, content->second).value_or(Record(content->second, id));
    record.payload = content->first;
    return record;
}

bool CloudSync::takeRecord(const Record& record, QList<Saying>& remote, Date now)
{
    const QString& name = record.recordID.recordName;
    const QByteArray& payload = *record.payload;
    QString why;
    if (payload.size() > payloadLimit) {
        why = QStringLiteral("its payload is too large");
    } else if (record.recordType == sayingType) {
        if (std::optional<Saying> saying = checkedSaying(record, &why)) {
            remote.append(std::move(*saying));
            return true;
        }
    } else if (name.startsWith(addedPrefix)) {
        const std::optional<SharedCollection> collection = SharedCollection::fromData(payload);
        if (collection && collection->id() == name) {
            model_.collections().applyRemote(payload);
            return true;
        }
        why = collection ? QStringLiteral("its name is not the collection's id")
                         : QStringLiteral("its payload is no shared collection");
    } else if (name == timesName) {
        if (SayingModel::readTimes(payload, &why)) {
            if (model_.apply(payload, now))
                queue({save(timesName)});
            return true;
        }
    } else if (record.recordType == choicesType && name == choicesName) {
        if (CollectionStore::readsAsChoices(payload, &why)) {
            if (model_.collections().apply(payload))
                queue({save(choicesName)});
            return true;
        }
    } else {
        why = QStringLiteral("no record of this name and type is synced");
    }
    qCWarning(lcSync, "A fetched record was skipped (%s, type %s): %s", qUtf8Printable(name),
              qUtf8Printable(record.recordType), qUtf8Printable(why));
    return false;
}

void CloudSync::take(const QList<Record>& records, const QList<RecordDeletion>& deletions)
{
    merge(records, deletions);
    keepRecords();
}

void CloudSync::merge(const QList<Record>& records, const QList<RecordDeletion>& deletions, bool metOnSend)
{
    const Date now = clock::now();
    QList<Saying> remote;
    QList<QUuid> deleted;
    // Sayings deleted elsewhere while they held a change made here since they last went (a save
    // pending, or the save the deletion turned away). A deletion may be a fold's: the same words
    // added on another computer too, folded there into the earlier copy. The change then goes
    // into that copy, as a fold here takes a copy's details, rather than being lost with the
    // copy; without a copy of the same words to take it, the deletion wins as always.
    QSet<QUuid> going;
    // Server copies of sayings deleted here, the deletion still to go (see below).
    QList<Saying> deletedHere;
    for (const Record& record : records) {
        if (record.recordID.zoneID != zoneID())
            continue;
        // Deleted here, with the deletion still to go: the server's copy does not bring it back.
        if (engine_ && engine_->state().isPending(PendingRecordZoneChange::deleteRecord(record.recordID))) {
            QString why;
            if (record.payload && record.recordType == sayingType && record.payload->size() <= payloadLimit) {
                if (std::optional<Saying> saying = checkedSaying(record, &why))
                    deletedHere.append(std::move(*saying));
            }
            continue;
        }
        if (!record.payload)
            remember(record, false);
        else if (takeRecord(record, remote, now)) {
            remember(record, true);
            leftUnread_.remove(record.recordID.recordName);
            if (refilling_)
                refillTaken_.insert(record.recordID.recordName);
        }
        // A payload not taken leaves the record's earlier fields: a save of this computer's copy
        // then meets the newer one on the server instead of writing over it.
    }
    for (const RecordDeletion& deletion : deletions) {
        if (deletion.recordID.zoneID != zoneID())
            continue;
        const QString& name = deletion.recordID.recordName;
        // An added collection whose save waits here with no fields kept for it is the user's adding
        // again, made after this computer forgot the collection's file with its removal; a marker
        // that removes the very copy the engine knew before is that removal (its state may have
        // been put back from before it), and the adding goes over it.
        if (engine_ && name.startsWith(addedPrefix) && engine_->readRemovalOfKnownCopy(deletion.recordID) &&
            !kept_.systemFields(name))
            continue;
        forget(name);
        if (deletion.recordType == sayingType) {
            if (const std::optional<QUuid> id = sayingID(name)) {
                const bool changedHere =
                    metOnSend ||
                    (engine_ && engine_->state().isPending(PendingRecordZoneChange::saveRecord(deletion.recordID)));
                if (changedHere && model_.store().saying(*id))
                    going.insert(*id);
                else
                    deleted.append(*id);
                continue;
            }
        }
        if (name.startsWith(addedPrefix))
            model_.collections().applyRemote(name);
    }

    QList<PendingRecordZoneChange> back;
    for (const QUuid& id : model_.store().apply(remote, deleted))
        back.append(save(uuidText(id)));
    queue(back);
    // A deletion still to go may be a fold's, made here with the saying kept, whose save is
    // pending too: the list's file put back after a kill loses the fold, and the list refilled
    // from the server holds the kept saying without what it took. The server's copy of the
    // deleted saying folds into it again, rather than going with its details; a copy no saying
    // of its words with a save pending takes goes as deleted.
    QSet<QUuid> foldAgain;
    if (!deletedHere.isEmpty()) {
        QHash<QString, const Saying*> changedHere;
        for (const Saying& saying : model_.store().sayings()) {
            if (!saying.collectionID &&
                engine_->state().isPending(PendingRecordZoneChange::saveRecord(RecordID{uuidText(saying.id), zoneID()})))
                changedHere.insert(SayingImport::key(saying.text), &saying);
        }
        QList<Saying> copies;
        for (const Saying& copy : std::as_const(deletedHere)) {
            const QString key = SayingImport::key(copy.text);
            if (!key.isEmpty() && changedHere.contains(key) && !model_.store().saying(copy.id)) {
                copies.append(copy);
                foldAgain.insert(copy.id);
            }
        }
        if (!copies.isEmpty())
            model_.store().apply(copies, {});
    }
    going.unite(awaitingFold_);
    // A saying whose deletion the engine knows is on its way out too, whatever was remembered
    // of it before a restart: it is never the copy a fold keeps.
    const auto isGoing = [&](const QUuid& id) {
        return going.contains(id) || foldAgain.contains(id) ||
               (engine_ && engine_->knowsDeleted(RecordID{uuidText(id), zoneID()}));
    };
    // Each fold is reported through the store's change callback, which queues it.
    model_.foldDuplicates(now, isGoing);
    QList<QUuid> unfolded;
    for (const QUuid& id : std::as_const(foldAgain)) {
        if (model_.store().saying(id))
            unfolded.append(id);
    }
    if (!unfolded.isEmpty())
        model_.store().apply({}, unfolded);
    QList<QUuid> left;
    for (const QUuid& id : std::as_const(going)) {
        if (model_.store().saying(id))
            left.append(id);
    }
    if (metOnSend && !left.isEmpty()) {
        // The copy a fold elsewhere kept may not be here yet: the fold was made there with it,
        // and this computer has not fetched since. The saying waits for the next fetch, its
        // save no longer pending (the deletion turns every save away).
        QList<PendingRecordZoneChange> saves;
        for (const QUuid& id : std::as_const(left)) {
            awaitingFold_.insert(id);
            saves.append(save(uuidText(id)));
        }
        if (engine_)
            engine_->state().remove(saves);
        fetchNow();
    } else if (!metOnSend) {
        awaitingFold_.clear();
        if (!left.isEmpty())
            model_.store().apply({}, left);
    }
    model_.ensureCurrent(now);
}

void CloudSync::sendEverything()
{
    if (!engine_)
        return;
    engine_->state().add({SyncEngine::PendingDatabaseChange::saveZone(RecordZone{zoneID()})});
    QList<PendingRecordZoneChange> changes;
    for (const Saying& saying : model_.store().sayings())
        changes.append(save(uuidText(saying.id)));
    for (const SharedCollection& collection : model_.collections().added())
        changes.append(save(collection.id()));
    changes.append(save(choicesName));
    changes.append(save(timesName));
    engine_->state().add(changes);
}

void CloudSync::queueLocalChanges(bool atAttach, bool afterRefill)
{
    if (!engine_)
        return;
    const SyncEngine::State& state = engine_->state();
    QList<PendingRecordZoneChange> changes;
    // A record whose content here differs from what was sent or fetched, with no save pending.
    bool unexplained = false;
    // Such a record with a save pending, read from the server before it goes (see below).
    QSet<QString> readFirst;
    // An added collection here is the user's only with a pending save or a kept digest: a list's
    // file put back may hold one removed since.
    const auto changed = [&](const QString& name) {
        const PendingRecordZoneChange change = save(name);
        // After a refill that could not read its server copy (a file the server cannot give, a
        // folder gone), a record known before and changed here without the engine's knowing
        // waits for that copy: this one may be from a list's file put back, older than the copy
        // or the deletion the server holds, and its kept fields would let it go over them. The
        // merge, once the server's copy is read, sends whichever is later.
        const bool knownBefore = kept_.digest(name) ||
                                 (name.startsWith(addedPrefix) && engine_->knowsRecord(RecordID{name, zoneID()}));
        if (afterRefill && !state.isPending(change) && knownBefore && !refillTaken_.contains(name)) {
            leftUnread_.insert(name);
            return;
        }
        // At attach, a save pending of a record known before says that the user changed it here,
        // but not that the list still holds that change: its file may have been put back since,
        // older than the copy the server holds, which no listing shows as changed. The server's
        // copy is read first, and the merge sends whichever is later (an added collection is no
        // merge of two copies: it goes as it is).
        if (atAttach && state.isPending(change) && kept_.digest(name) && !name.startsWith(addedPrefix)) {
            readFirst.insert(name);
            return;
        }
        changes.append(change);
        if (atAttach && !unexplained && !state.isPending(change) &&
            (name.startsWith(addedPrefix) || kept_.digest(name)))
            unexplained = true;
    };
    // Unchanged since it was sent or fetched, yet unknown to the engine: it goes again.
    const auto unknownToEngine = [&](const QString& name) {
        if (!engine_->knowsRecord(RecordID{name, zoneID()}))
            changes.append(save(name));
    };
    KeptRecords::Digester digester;
    kept_.beginWalk();
    // Every saying's payload is written into the same buffer: only its digest is needed here.
    json::StreamWriter writer(json::Layout::compact);
    QByteArray payload;
    for (const Saying& saying : model_.store().sayings()) {
        writer.reuse(std::move(payload));
        saying.writeJson(writer, json::DateCoding::secondsSince2001);
        payload = writer.take();
        if (!kept_.meet(saying.id, payload, digester))
            changed(uuidText(saying.id));
        else
            unknownToEngine(uuidText(saying.id));
    }
    const auto saveIfChanged = [&](const QString& name) {
        const auto content = outgoing(name);
        if (!content)
            kept_.meet(name);
        else if (!kept_.meet(name, content->first, digester))
            changed(name);
        else
            unknownToEngine(name);
    };
    for (const SharedCollection& collection : model_.collections().added())
        saveIfChanged(collection.id());
    saveIfChanged(choicesName);
    saveIfChanged(timesName);
    // A record known to have been sent or taken here and gone since is deleted here only when
    // the user deleted it, which the engine's state holds (a deletion goes on disk before the
    // list's file). One gone otherwise (a list's file put back, another program's change) comes
    // back from the server. One whose content was never taken (skipped when fetched, or kept by
    // an older version) is left alone.
    for (const QString& name : kept_.endWalk()) {
        if (!sayingID(name) && !name.startsWith(addedPrefix))
            continue;
        const auto deletion = PendingRecordZoneChange::deleteRecord(RecordID{name, zoneID()});
        if (!atAttach || state.isPending(deletion))
            changes.append(deletion);
        else
            unexplained = true;
    }
    if (!readFirst.isEmpty()) {
        const QSet<QString> reading = engine_->readAgainUnless(
            [&](const QString& name, const QString&) { return !readFirst.contains(name); });
        QList<PendingRecordZoneChange> held;
        for (const QString& name : std::as_const(readFirst)) {
            if (reading.contains(name)) {
                held.append(save(name));
                leftUnread_.insert(name);
            } else {
                changes.append(save(name));
            }
        }
        engine_->state().remove(held);
    }
    if (unexplained) {
        qCWarning(lcSync, "The lists here changed without Quillet: they are refilled from the sync server before "
                          "anything is sent.");
        startRefill();
        return;
    }
    queue(changes);
}

void CloudSync::dropPendingDeletions()
{
    QList<QUuid> sayings;
    bool dropped = false;
    for (const PendingRecordZoneChange& change : engine_->state().pendingRecordZoneChanges()) {
        if (change.kind != PendingRecordZoneChange::Kind::deleteRecord || change.recordID.zoneID != zoneID())
            continue;
        const QString& name = change.recordID.recordName;
        const auto isIt = [&](const SharedCollection& collection) { return collection.id() == name; };
        if (const std::optional<QUuid> id = sayingID(name)) {
            if (model_.store().saying(*id))
                sayings.append(*id);
        } else if (name.startsWith(addedPrefix) && std::ranges::any_of(model_.collections().added(), isIt)) {
            model_.collections().applyRemote(name);
            dropped = true;
        }
    }
    // An added collection whose removal is the newest the engine knows, with no save of it
    // pending, was not added here since (an adding goes into the engine's state at once): the
    // list's file lags behind a removal, or was put back.
    QStringList removed;
    for (const SharedCollection& collection : model_.collections().added()) {
        const RecordID id{collection.id(), zoneID()};
        if (engine_->knowsDeleted(id) && !engine_->state().isPending(PendingRecordZoneChange::saveRecord(id)))
            removed.append(collection.id());
    }
    for (const QString& name : removed)
        model_.collections().applyRemote(name);
    dropped = dropped || !removed.isEmpty();
    if (!sayings.isEmpty())
        model_.store().apply({}, sayings);
    if (dropped || !sayings.isEmpty())
        model_.ensureCurrent(clock::now());
}

void CloudSync::refilled()
{
    QSet<QString> here;
    for (const Saying& saying : model_.store().sayings())
        here.insert(uuidText(saying.id));
    for (const SharedCollection& collection : model_.collections().added())
        here.insert(collection.id());
    // Known once, but neither on the server nor here: no one deleted it from this list, so
    // its absence is no deletion to send.
    kept_.forgetDigests([&](const QString& name) {
        return (sayingID(name) || name.startsWith(addedPrefix)) && !here.contains(name);
    });
    // The refill is over only once that is on disk: until then the next start would read what
    // was forgotten as deleted here. Meanwhile the engine's fetches try it again.
    if (!keepRecords())
        return;
    refilling_ = false;
    holdsBack_ = false;
    // The mark stays while a list's file still lags behind.
    noteSaves();
    if (isOn_)
        setStatus(Status::working());
    queueLocalChanges(false, true);
    refillTaken_.clear();
}

void CloudSync::forgetRecords()
{
    kept_.clear();
    keepRecords();
    memory_.forgetPlace();
}

} // namespace quillet
