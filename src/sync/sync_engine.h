#pragma once

// The service that carries records to and from the user's private cloud database, and what it
// asks of its delegate. The program attaches the WebDAV engine (webdav_sync_engine.h) while sync
// is on; the cloud sync runs its engine-driven paths only while an engine is attached.
//
// The contract every engine keeps:
//
// - Threads. The engine, its state, its database and its delegate live on the main thread. The
//   engine calls its delegate there, and never from inside a call the delegate is making to
//   the engine: events arrive from the event loop or from the engine's own fetch and send runs.
//   An engine that works on other threads hands its calls over to the main thread first.
// - Pending changes. The state's lists are the only queue of outgoing changes. Adding a change
//   that is already pending changes nothing (it keeps its place); a save and a delete of the
//   same record are two different changes and can both be pending. A successful save or delete
//   removes that change from the list. A save or delete that fails for a passing reason
//   (networkUnavailable, networkFailure, serviceUnavailable, requestRateLimited,
//   notAuthenticated, operationCancelled, zoneBusy, quotaExceeded) stays pending and is tried
//   again on a later run; a save that fails for any other reason is removed, and the delegate
//   queues it again when it wants it sent. A delete that fails stays pending, except for
//   unknownItem (the record is gone already), which counts as deleted.
// - Sending. A send run first sends the pending database changes (creating zones), then asks
//   the delegate for batches until it gives none or a batch brings no progress; it reports
//   each batch's outcome in one sentRecordZoneChanges event.
// - State. After the state changed the engine reports a stateUpdate with its serialization;
//   an engine made again from that serialization has the same pending changes and knows how
//   far it had read.
// - Accounts. An engine made without a serialization reports a signIn when an account is
//   there. A sign-out or an account switch empties its pending changes and read positions
//   (an engine may keep the deletions still to go when the other account reaches the same
//   place: see webdav_sync_engine.h).
// - Detaching. After setDelegate(nullptr) the engine calls nothing on its former delegate, and
//   the answers of database requests still on their way are never delivered.

#include "sync_records.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace quillet {

class SyncEngineDelegate;

// A pair of a deleted record's id and the type it had, as the cloud reports deletions.
struct RecordDeletion {
    RecordID recordID;
    QString recordType;

    friend bool operator==(const RecordDeletion&, const RecordDeletion&) = default;
};

// The private database of the user's account, asked directly for one zone's changes.
class CloudDatabase {
public:
    // One page of a zone's changes.
    struct ZoneChanges {
        // By record id, in no particular order: the record, or why it could not be read.
        QList<std::pair<RecordID, std::variant<Record, SyncError>>> modificationResults;
        QList<RecordDeletion> deletions;
        // Where the next page (or the next catch-up) starts.
        ServerChangeToken changeToken;
        bool moreComing = false;
    };
    using Answer = std::variant<ZoneChanges, SyncError>;

    virtual ~CloudDatabase() = default;

    // Asks for the zone's changes since the token, or all of them without one. `done` is called
    // exactly once, later, on the main thread; never once the engine is detached or gone.
    virtual void recordZoneChanges(const RecordZoneID& zoneID, const std::optional<ServerChangeToken>& since,
                                   std::function<void(Answer)> done) = 0;
    // Asks for every record of the zone, also those already delivered, as a first fetch would;
    // later pages come through recordZoneChanges() with the answer's token.
    virtual void allRecords(const RecordZoneID& zoneID, std::function<void(Answer)> done)
    {
        recordZoneChanges(zoneID, std::nullopt, std::move(done));
    }
};

class SyncEngine : public QObject {
    Q_OBJECT

public:
    struct PendingRecordZoneChange {
        enum class Kind { saveRecord, deleteRecord };
        Kind kind = Kind::saveRecord;
        RecordID recordID;

        static PendingRecordZoneChange saveRecord(RecordID id) { return {Kind::saveRecord, std::move(id)}; }
        static PendingRecordZoneChange deleteRecord(RecordID id) { return {Kind::deleteRecord, std::move(id)}; }

        friend bool operator==(const PendingRecordZoneChange&, const PendingRecordZoneChange&) = default;
    };

    struct PendingDatabaseChange {
        enum class Kind { saveZone, deleteZone };
        Kind kind = Kind::saveZone;
        RecordZoneID zoneID;

        static PendingDatabaseChange saveZone(const RecordZone& zone) { return {Kind::saveZone, zone.zoneID}; }
        static PendingDatabaseChange deleteZone(RecordZoneID id) { return {Kind::deleteZone, std::move(id)}; }

        friend bool operator==(const PendingDatabaseChange&, const PendingDatabaseChange&) = default;
    };

    // What the engine has still to send, and its own bookkeeping (read positions, the account
    // it saw last) as opaque bytes.
    class State {
    public:
        struct Serialization {
            QList<PendingRecordZoneChange> pendingRecordZoneChanges;
            QList<PendingDatabaseChange> pendingDatabaseChanges;
            QByteArray engineData;

            // Serializations larger than this are refused on reading.
            static constexpr qsizetype limit = qsizetype(64) * 1024 * 1024;

            friend bool operator==(const Serialization&, const Serialization&) = default;

            // Compact JSON, the engine's bytes as base64.
            QByteArray toJson() const;
            // Strict: every key present with its type, known kinds only, valid base64.
            static std::optional<Serialization> fromJson(const QByteArray& data, QString* error = nullptr);
        };

        State() = default;
        explicit State(const Serialization& serialization);

        const QList<PendingRecordZoneChange>& pendingRecordZoneChanges() const { return recordZoneChanges_; }
        const QList<PendingDatabaseChange>& pendingDatabaseChanges() const { return databaseChanges_; }

        bool isPending(const PendingRecordZoneChange& change) const;
        // Appends the changes not yet pending, in order.
        void add(const QList<PendingRecordZoneChange>& changes);
        void remove(const QList<PendingRecordZoneChange>& changes);
        void add(const QList<PendingDatabaseChange>& changes);
        void remove(const QList<PendingDatabaseChange>& changes);

        const QByteArray& engineData() const { return engineData_; }
        void setEngineData(const QByteArray& data);
        // Drops every pending change and the engine's bookkeeping.
        void reset();

        Serialization serialization() const { return {recordZoneChanges_, databaseChanges_, engineData_}; }

        // For the engine: called after every change of the state.
        std::function<void()> onChange;

    private:
        void changed();

        QList<PendingRecordZoneChange> recordZoneChanges_;
        // The same changes as a set: a change queued one by one (each saying of an import) is
        // checked against it, not against a set made again from the whole list.
        QSet<PendingRecordZoneChange> pendingRecords_;
        QList<PendingDatabaseChange> databaseChanges_;
        QByteArray engineData_;
    };

    // Which zones or records a fetch or a send run covers.
    struct Scope {
        enum class Kind { all, zoneIDs, allExcluding, recordIDs };
        Kind kind = Kind::all;
        QSet<RecordZoneID> zoneIDs;
        QSet<RecordID> recordIDs;

        bool contains(const RecordID& id) const;
        // Whether any record of the zone can be inside.
        bool contains(const RecordZoneID& zoneID) const;
        bool contains(const PendingRecordZoneChange& change) const { return contains(change.recordID); }
    };

    struct SendChangesContext {
        enum class Reason { scheduled, manual };
        Reason reason = Reason::scheduled;
        struct Options {
            Scope scope;
        } options;
    };

    struct FetchChangesContext {
        enum class Reason { scheduled, manual };
        Reason reason = Reason::scheduled;
        struct Options {
            Scope scope;
        } options;
    };

    // The records and deletions of one send.
    struct RecordZoneChangeBatch {
        QList<Record> recordsToSave;
        QList<RecordID> recordIDsToDelete;

        // The batch of the pending changes: for each save the provider's record (a save it gives
        // none for is left out), each delete as it is. Nothing when that leaves nothing to send.
        static std::optional<RecordZoneChangeBatch>
        make(const QList<PendingRecordZoneChange>& pendingChanges,
             const std::function<std::optional<Record>(const RecordID&)>& recordProvider);
    };

    // The events, each with what it carries.
    struct StateUpdate {
        State::Serialization stateSerialization;
    };
    struct AccountChange {
        enum class ChangeType { signIn, signOut, switchAccounts };
        ChangeType changeType = ChangeType::signIn;
    };
    struct FetchedDatabaseChanges {
        struct Deletion {
            enum class Reason { deleted, purged, encryptedDataReset };
            RecordZoneID zoneID;
            Reason reason = Reason::deleted;
        };
        QList<RecordZoneID> modifications;
        QList<Deletion> deletions;
    };
    struct FetchedRecordZoneChanges {
        QList<Record> modifications;
        QList<RecordDeletion> deletions;
    };
    struct SentDatabaseChanges {
        struct FailedZoneSave {
            RecordZone zone;
            SyncError error;
        };
        QList<RecordZone> savedZones;
        QList<FailedZoneSave> failedZoneSaves;
        QList<RecordZoneID> deletedZoneIDs;
    };
    struct SentRecordZoneChanges {
        struct FailedRecordSave {
            Record record;
            SyncError error;
        };
        struct FailedRecordDelete {
            RecordID recordID;
            SyncError error;
        };
        // Each record as the server now holds it: the payload sent, and the server's new change
        // tag (empty when the server gave none back).
        QList<Record> savedRecords;
        QList<FailedRecordSave> failedRecordSaves;
        QList<RecordID> deletedRecordIDs;
        QList<FailedRecordDelete> failedRecordDeletes;
    };
    struct WillFetchChanges {};
    struct WillFetchRecordZoneChanges {
        RecordZoneID zoneID;
    };
    struct DidFetchRecordZoneChanges {
        RecordZoneID zoneID;
        std::optional<SyncError> error;
    };
    struct DidFetchChanges {};
    struct WillSendChanges {};
    struct DidSendChanges {};

    using Event = std::variant<StateUpdate, AccountChange, FetchedDatabaseChanges, FetchedRecordZoneChanges,
                               SentDatabaseChanges, SentRecordZoneChanges, WillFetchChanges, WillFetchRecordZoneChanges,
                               DidFetchRecordZoneChanges, DidFetchChanges, WillSendChanges, DidSendChanges>;

    explicit SyncEngine(const std::optional<State::Serialization>& saved = std::nullopt, QObject* parent = nullptr);

    State& state() { return state_; }
    const State& state() const { return state_; }
    virtual CloudDatabase& database() = 0;

    // Whether some records are left unread for now: their reading keeps failing for reasons of
    // their own (not the server's), so they hold back no fetch, and the engine tries them again
    // later. What the delegate has of them may be out of date meanwhile.
    virtual bool leavesRecordsUnread() const { return false; }
    // Whether the engine's own bookkeeping knows the record's file on the server. What the
    // delegate keeps as sent may run ahead of it (the engine's state put back from an older copy,
    // or lost with a write that failed): such a record is sent again, lest the server lose it
    // unnoticed.
    virtual bool knowsRecord(const RecordID&) const { return true; }
    // Whether the newest the engine's own bookkeeping knows of the record is its deletion.
    virtual bool knowsDeleted(const RecordID&) const { return false; }
    // While the records and deletions a fetch read are handed over: whether the record's deletion
    // read now is of the very copy the engine's own bookkeeping knew last (answered, one
    // generation before the marker), while a save of the record waits here. Such a save, when the
    // delegate knows nothing of the record's file, was made after that deletion.
    virtual bool readRemovalOfKnownCopy(const RecordID&) const { return false; }
    // Reads again, with the next fetch, every record whose copy the engine's own bookkeeping
    // counts as delivered while `taken` (given the record's name and the copy's change tag) says
    // the delegate does not hold that copy. The engine's state may run ahead of what the
    // delegate kept (a kill between their writes, a delegate's file that could not be written),
    // and the delegate's lists may then lack a copy that no later listing would show as changed.
    // Gives the names of the records whose file the next fetch reads (those asked for, and those
    // it reads anyway); an engine that cannot read a record again gives none.
    virtual QSet<QString>
    readAgainUnless(const std::function<bool(const QString& name, const QString& changeTag)>& taken)
    {
        Q_UNUSED(taken);
        return {};
    }

    // Hands a state that changed since it was last handed over to the delegate at once, as a
    // state update; an engine that gathers changes for a moment first is asked this before it is
    // let go, so that nothing pending is lost with it.
    virtual void reportStateNow() {}

    SyncEngineDelegate* delegate() const { return delegate_; }
    void setDelegate(SyncEngineDelegate* delegate) { delegate_ = delegate; }

    // Whether a failed save or delete with this error code stays pending.
    static bool isPassing(int code);
    // Whether the engine tries again after a pause what failed to be sent with this error (a
    // zone, a record or a deletion); otherwise nothing is tried again before a later run. By
    // default a passing failure is.
    virtual bool retriesAfterPause(const SyncError& error) const { return isPassing(error.code); }

protected:
    State state_;

private:
    SyncEngineDelegate* delegate_ = nullptr;
};

// What an engine asks of the one it works for. Called on the main thread (see above).
class SyncEngineDelegate {
public:
    virtual ~SyncEngineDelegate() = default;

    virtual void handleEvent(const SyncEngine::Event& event, SyncEngine& syncEngine) = 0;
    // The next records to send, among the pending changes inside the context's scope.
    virtual std::optional<SyncEngine::RecordZoneChangeBatch>
    nextRecordZoneChangeBatch(const SyncEngine::SendChangesContext& context, SyncEngine& syncEngine) = 0;
    // What the next fetch covers; by default what the engine proposes.
    virtual SyncEngine::FetchChangesContext::Options
    nextFetchChangesOptions(const SyncEngine::FetchChangesContext& context, SyncEngine& syncEngine)
    {
        Q_UNUSED(syncEngine);
        return context.options;
    }
};

} // namespace quillet
