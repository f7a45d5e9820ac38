// The coordinator as the engine's delegate: events, account and zone changes, send failures
// and the batches of outgoing records.

#include "cloud_sync.h"
#include "sync_log.h"

#include "core/clock.h"

namespace quillet {

namespace {

using Engine = SyncEngine;
using Deletion = SyncEngine::FetchedDatabaseChanges::Deletion;

} // namespace

void CloudSync::handleEvent(const SyncEngine::Event& event, SyncEngine& syncEngine)
{
    if (const auto* update = std::get_if<Engine::StateUpdate>(&event)) {
        if (engine_)
            memory_.keep(update->stateSerialization);
    } else if (const auto* change = std::get_if<Engine::AccountChange>(&event)) {
        accountChanged(*change);
    } else if (const auto* zones = std::get_if<Engine::FetchedDatabaseChanges>(&event)) {
        zonesChanged(*zones);
    } else if (const auto* fetched = std::get_if<Engine::FetchedRecordZoneChanges>(&event)) {
        take(fetched->modifications, fetched->deletions);
    } else if (const auto* sentChanges = std::get_if<Engine::SentRecordZoneChanges>(&event)) {
        sent(*sentChanges);
    } else if (std::holds_alternative<Engine::WillFetchChanges>(event)) {
        fetchFailed_ = false;
        setStatus(Status::working());
    } else if (std::holds_alternative<Engine::WillSendChanges>(event)) {
        sendFailed_ = false;
        setStatus(Status::working());
    } else if (const auto* zoneFetched = std::get_if<Engine::DidFetchRecordZoneChanges>(&event)) {
        if (zoneFetched->error && zoneFetched->zoneID == zoneID()) {
            fetchFailed_ = true;
            qCWarning(lcSync, "Fetching the changes failed: %s", qUtf8Printable(zoneFetched->error->description));
        }
    } else if (std::holds_alternative<Engine::DidFetchChanges>(event) ||
               std::holds_alternative<Engine::DidSendChanges>(event)) {
        if (engine_ && isSettled(syncEngine))
            setStatus(Status::upToDate(clock::now()));
        // A refill that has not completed yet is tried again with the engine's fetches.
        if (engine_ && refilling_ && !isCatchingUp_ && std::holds_alternative<Engine::DidFetchChanges>(event))
            fetchNow();
    }
}

bool CloudSync::isSettled(const SyncEngine& syncEngine) const
{
    return syncEngine.state().pendingRecordZoneChanges().isEmpty() &&
           syncEngine.state().pendingDatabaseChanges().isEmpty() && !sendFailed_ && !fetchFailed_;
}

void CloudSync::accountChanged(const SyncEngine::AccountChange& change)
{
    switch (change.changeType) {
    case Engine::AccountChange::ChangeType::signIn:
        setStatus(Status::working());
        sendEverything();
        break;
    case Engine::AccountChange::ChangeType::signOut:
        forgetRecords();
        setStatus(Status::noAccount());
        break;
    case Engine::AccountChange::ChangeType::switchAccounts:
        forgetRecords();
        sendEverything();
        break;
    }
}

void CloudSync::zonesChanged(const SyncEngine::FetchedDatabaseChanges& changes)
{
    for (const Deletion& deletion : changes.deletions) {
        if (deletion.zoneID != zoneID())
            continue;
        systemFields_.clear();
        digests_.clear();
        keepRecords();
        memory_.forgetPlace();
        switch (deletion.reason) {
        case Deletion::Reason::deleted:
        case Deletion::Reason::purged:
            // Someone removed the synced data on purpose: sending it all again would bring it
            // back, so sync goes off until the user switches it on again.
            setOn(false);
            break;
        case Deletion::Reason::encryptedDataReset:
            sendEverything();
            break;
        }
    }
}

void CloudSync::sent(const SyncEngine::SentRecordZoneChanges& changes)
{
    for (const Record& record : changes.savedRecords)
        remember(record, true);
    // Gone from the server as it is gone here: nothing of it is left to send.
    for (const RecordID& id : changes.deletedRecordIDs)
        digests_.remove(id.recordName);

    for (const auto& failure : changes.failedRecordSaves) {
        const RecordID& id = failure.record.recordID;
        switch (failure.error.code) {
        case SyncError::unknownItem:
            merge({}, {RecordDeletion{id, failure.record.recordType}});
            break;
        case SyncError::serverRecordChanged:
            if (failure.error.serverRecord)
                merge({*failure.error.serverRecord}, {});
            break;
        case SyncError::networkUnavailable:
        case SyncError::networkFailure:
        case SyncError::serviceUnavailable:
        case SyncError::requestRateLimited:
        case SyncError::notAuthenticated:
        case SyncError::operationCancelled:
        case SyncError::zoneBusy:
            break;
        case SyncError::quotaExceeded:
            setStatus(Status::problem(
                tr("Your sync server's storage is full, so new sayings are waiting here until there is room.")));
            break;
        case SyncError::zoneNotFound:
        case SyncError::userDeletedZone:
            forget(id.recordName);
            if (engine_) {
                engine_->state().remove({Engine::PendingRecordZoneChange::saveRecord(id)});
                engine_->state().add({Engine::PendingDatabaseChange::saveZone(RecordZone{zoneID()})});
            }
            queue({save(id.recordName)});
            break;
        default:
            sendFailed_ = true;
            qCCritical(lcSync, "A saying could not be sent: %s", qUtf8Printable(failure.error.description));
            break;
        }
    }
    // The engine keeps failed deletions pending and tries them again.
    for (const auto& failure : changes.failedRecordDeletes) {
        sendFailed_ = true;
        qCCritical(lcSync, "A deletion could not be sent: %s", qUtf8Printable(failure.error.description));
    }

    keepRecords();
}

std::optional<SyncEngine::RecordZoneChangeBatch>
CloudSync::nextRecordZoneChangeBatch(const SyncEngine::SendChangesContext& context, SyncEngine& syncEngine)
{
    QList<Engine::PendingRecordZoneChange> changes;
    for (const Engine::PendingRecordZoneChange& change : syncEngine.state().pendingRecordZoneChanges()) {
        if (context.options.scope.contains(change))
            changes.append(change);
    }
    return Engine::RecordZoneChangeBatch::make(changes, [&](const RecordID& id) { return record(id, syncEngine); });
}

} // namespace quillet
