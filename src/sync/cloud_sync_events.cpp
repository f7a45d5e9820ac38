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
            keepState(update->stateSerialization);
    } else if (const auto* change = std::get_if<Engine::AccountChange>(&event)) {
        accountChanged(*change);
    } else if (const auto* zones = std::get_if<Engine::FetchedDatabaseChanges>(&event)) {
        zonesChanged(*zones);
    } else if (const auto* fetched = std::get_if<Engine::FetchedRecordZoneChanges>(&event)) {
        take(fetched->modifications, fetched->deletions);
    } else if (const auto* sentChanges = std::get_if<Engine::SentRecordZoneChanges>(&event)) {
        sent(*sentChanges);
    } else if (const auto* zonesSent = std::get_if<Engine::SentDatabaseChanges>(&event)) {
        for (const auto& failure : zonesSent->failedZoneSaves)
            sendMet(troubleOf(failure.error), failure.error.description, sendRetry(failure.error));
        if (zonesSent->failedZoneSaves.isEmpty() && !zonesSent->savedZones.isEmpty())
            sendMet(Trouble::none, {});
    } else if (std::holds_alternative<Engine::WillFetchChanges>(event) ||
               std::holds_alternative<Engine::WillSendChanges>(event)) {
        // A trouble stays shown until a fetch or a send gets past it.
        if (trouble() == Trouble::none)
            setStatus(Status::working());
    } else if (const auto* zoneFetched = std::get_if<Engine::DidFetchRecordZoneChanges>(&event)) {
        if (zoneFetched->zoneID == zoneID()) {
            if (zoneFetched->error)
                fetchMet(troubleOf(*zoneFetched->error), zoneFetched->error->description);
            else
                fetchMet(Trouble::none, {});
        }
    } else if (std::holds_alternative<Engine::DidFetchChanges>(event) ||
               std::holds_alternative<Engine::DidSendChanges>(event)) {
        if (engine_)
            showOutcome(syncEngine);
        // A refill that has not completed yet is tried again with the engine's fetches.
        if (engine_ && refilling_ && !isCatchingUp_ && std::holds_alternative<Engine::DidFetchChanges>(event))
            fetchNow();
    }
}

bool CloudSync::isSettled(const SyncEngine& syncEngine) const
{
    return syncEngine.state().pendingRecordZoneChanges().isEmpty() &&
           syncEngine.state().pendingDatabaseChanges().isEmpty() && trouble() == Trouble::none;
}

CloudSync::Trouble CloudSync::trouble() const
{
    if (fetchTrouble_ != Trouble::none)
        return fetchTrouble_;
    if (sendTrouble_ != Trouble::none)
        return sendTrouble_;
    // The engine logs each record it leaves; the status tells until they are read.
    return engine_ && engine_->leavesRecordsUnread() ? Trouble::refused : Trouble::none;
}

CloudSync::Trouble CloudSync::troubleOf(const SyncError& error)
{
    switch (error.code) {
    case SyncError::networkUnavailable:
    case SyncError::networkFailure:
    case SyncError::operationCancelled:
        return Trouble::unreachable;
    case SyncError::notAuthenticated:
        return Trouble::password;
    case SyncError::serviceUnavailable:
    case SyncError::requestRateLimited:
    case SyncError::zoneBusy:
        return Trouble::serverUnwell;
    case SyncError::quotaExceeded:
        return Trouble::storageFull;
    case SyncError::serverRecordChanged:
        return Trouble::conflicts;
    case SyncError::badDatabase:
        return Trouble::unguarded;
    case SyncError::badContainer:
    case SyncError::permissionFailure:
    case SyncError::serverRejectedRequest:
        return Trouble::refused;
    default:
        return Trouble::unreachable;
    }
}

CloudSync::Trouble CloudSync::sendTroubleOf(const SyncError& error)
{
    return SyncEngine::isPassing(error.code) ? troubleOf(error) : Trouble::conflicts;
}

QString CloudSync::troubleText(Trouble trouble)
{
    switch (trouble) {
    case Trouble::none:
        break;
    case Trouble::unreachable:
        return tr("Quillet couldn't reach your sync server just now. Your list is safe here, and it will try again.");
    case Trouble::password:
        return tr("Your sync server didn't accept the user name or password. Your list is safe here; check them "
                  "under “Sync server…” in Settings.");
    case Trouble::serverUnwell:
        return tr("Your sync server is having trouble just now. Your list is safe here, and Quillet will try again.");
    case Trouble::storageFull:
        return tr("Your sync server's storage is full, so new sayings are waiting here until there is room.");
    case Trouble::conflicts:
        return tr("Your sync server keeps turning changes away, so they are waiting here. Quillet will try again.");
    case Trouble::refused:
        return tr("Your sync server gave answers Quillet can't use. Your list is safe here, and Quillet will try "
                  "again.");
    case Trouble::unguarded:
        return tr("Your sync server doesn't refuse conflicting changes (If-Match, If-None-Match), so Quillet can't "
                  "keep your devices from writing over each other. Nothing is sent; your list is safe here.");
    }
    return {};
}

bool CloudSync::isPasswordRefused() const
{
    return status_ == Status::problem(troubleText(Trouble::password));
}

void CloudSync::logOnce(Trouble trouble, const QString& description, Retry retry)
{
    const unsigned bit = 1u << unsigned(trouble);
    if (trouble == Trouble::none || (loggedTroubles_ & bit))
        return;
    loggedTroubles_ |= bit;
    switch (retry) {
    case Retry::catchUp:
        qCInfo(lcSync, "Catching up failed: %s", qUtf8Printable(description));
        break;
    case Retry::afterPause:
        qCWarning(lcSync, "Syncing failed, and is tried again after a pause: %s", qUtf8Printable(description));
        break;
    case Retry::laterRun:
        qCWarning(lcSync, "Syncing failed, and is not tried again after a pause, only with a later sync: %s",
                  qUtf8Printable(description));
        break;
    }
}

CloudSync::Retry CloudSync::sendRetry(const SyncError& error) const
{
    return !engine_ || engine_->retriesAfterPause(error) ? Retry::afterPause : Retry::laterRun;
}

void CloudSync::fetchMet(Trouble trouble, const QString& description, bool catchingUp)
{
    fetchTrouble_ = trouble;
    logOnce(trouble, description, catchingUp ? Retry::catchUp : Retry::afterPause);
    if (this->trouble() == Trouble::none)
        loggedTroubles_ = 0;
    else
        setStatus(Status::problem(troubleText(this->trouble())));
}

void CloudSync::sendMet(Trouble trouble, const QString& description, Retry retry)
{
    sendTrouble_ = trouble;
    logOnce(trouble, description, retry);
    if (this->trouble() == Trouble::none)
        loggedTroubles_ = 0;
    else
        setStatus(Status::problem(troubleText(this->trouble())));
}

void CloudSync::showOutcome(const SyncEngine& syncEngine)
{
    if (trouble() != Trouble::none)
        setStatus(Status::problem(troubleText(trouble())));
    else if (isSettled(syncEngine))
        setStatus(Status::upToDate(clock::now()));
}

void CloudSync::forgetTroubles()
{
    fetchTrouble_ = sendTrouble_ = Trouble::none;
    loggedTroubles_ = 0;
    conflictStreaks_.clear();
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
        KeptRecords copies;
        if (deletion.reason == Deletion::Reason::encryptedDataReset) {
            // What goes into a folder made again is known there by none of its files' tags. An
            // added collection sent or fetched before is a copy sent again, and yields to a
            // removal met there, as a copy does: it keeps its fields, and so its change tag (its
            // content counts as sent no more). Only an adding the user made since goes over one.
            // One kept so at an earlier reset, not yet sent or read again, stays so.
            const QHash<QString, QByteArray> fields = kept_.systemFieldsByName();
            for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
                if (it.key().startsWith(addedPrefix))
                    copies.remember(it.key(), *it, std::nullopt);
            }
        }
        kept_ = std::move(copies);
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
    for (const Record& record : changes.savedRecords) {
        const QString& name = record.recordID.recordName;
        remember(record, true);
        conflictStreaks_.remove(name);
        // Changed here while its save was on its way: that change was pending already, so it
        // left the engine's list with the save, and goes again.
        if (record.payload) {
            const auto content = outgoing(name);
            if (content && content->first != *record.payload)
                queue({save(name)});
        }
    }
    // Gone from the server as it is gone here: nothing of it is left to send.
    for (const RecordID& id : changes.deletedRecordIDs) {
        kept_.forgetDigest(id.recordName);
        conflictStreaks_.remove(id.recordName);
    }
    // A send that got through ends what kept sends from working; what failed in it says anew.
    struct Met {
        Trouble trouble;
        QString description;
        Retry retry = Retry::afterPause;
    };
    std::optional<Met> met;
    if (!changes.savedRecords.isEmpty() || !changes.deletedRecordIDs.isEmpty())
        met = Met{Trouble::none, {}};
    // A record that meets a changed server copy again and again: the server turns every write away.
    const auto conflicted = [&](const QString& name, const SyncError& error) {
        if (++conflictStreaks_[name] >= 3)
            met = Met{Trouble::conflicts, error.description};
    };

    for (const auto& failure : changes.failedRecordSaves) {
        const RecordID& id = failure.record.recordID;
        switch (failure.error.code) {
        case SyncError::unknownItem:
            merge({}, {RecordDeletion{id, failure.record.recordType}}, true);
            // What no deletion takes away here (the collection choices, the schedule times) goes
            // again, in place of the deleted record; a saying that stays waits for a fetch.
            if (failure.record.recordType != sayingType && outgoing(id.recordName))
                queue({save(id.recordName)});
            break;
        case SyncError::serverRecordChanged:
            if (failure.error.serverRecord)
                merge({*failure.error.serverRecord}, {});
            // The server's copy taken as it is settles the conflict; one that leaves this
            // computer's change to send again counts towards a streak.
            if (failure.error.serverRecord && engine_ &&
                !engine_->state().pendingRecordZoneChanges().contains(Engine::PendingRecordZoneChange::saveRecord(id)))
                conflictStreaks_.remove(id.recordName);
            else
                conflicted(id.recordName, failure.error);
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
            // Tried again by the engine, or turned away for good: either way the status tells
            // why the change has not gone, until a send gets through.
            met = Met{sendTroubleOf(failure.error), failure.error.description, sendRetry(failure.error)};
            break;
        }
    }
    // The engine keeps failed deletions pending and tries them again.
    for (const auto& failure : changes.failedRecordDeletes) {
        switch (failure.error.code) {
        case SyncError::serverRecordChanged:
            conflicted(failure.recordID.recordName, failure.error);
            break;
        case SyncError::zoneNotFound:
        case SyncError::userDeletedZone:
            // The deletion goes into the folder made again, as its marker.
            if (engine_)
                engine_->state().add({Engine::PendingDatabaseChange::saveZone(RecordZone{zoneID()})});
            break;
        default:
            met = Met{sendTroubleOf(failure.error), failure.error.description, sendRetry(failure.error)};
            break;
        }
    }

    keepRecords();
    if (met)
        sendMet(met->trouble, met->description, met->retry);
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
