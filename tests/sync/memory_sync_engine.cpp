/*
 * Runs a sync against the in-memory cloud in direct calls and tells the delegate of each step
 * through deliver(). Both fetchChanges() and sendChanges() begin with checkAccount(), which clears
 * old bookkeeping before anything is read or sent. Positions and tokens travel in a Data value
 * that is written back into the engine state with setData(). While running_ is set, state changes
 * are only marked, and reportState() reports them together at the end. Since a handler may leave
 * the engine without a delegate, a false from deliver() ends the work in progress.
 */
#include "memory_sync_engine.h"

#include "core/json.h"

#include <QJsonObject>
#include <QTimer>

namespace quillet::testing {

namespace {

using PendingRecordZoneChange = SyncEngine::PendingRecordZoneChange;

} // namespace

MemorySyncEngine::MemorySyncEngine(MemoryCloudServer& server, const std::optional<State::Serialization>& saved)
    : SyncEngine(saved), server_(server)
{
    state_.onChange = [this] { stateChanged(); };
}

// State that is empty or not a JSON object gives default Data: no known account, position 0 and no
// tokens, as on a first run.
MemorySyncEngine::Data MemorySyncEngine::data() const
{
    Data data;
    const auto document = json::parse(state_.engineData());
    if (!document || !document->isObject())
        return data;
    const QJsonObject object = document->toObject();
    data.knowsAccount = object.value(QStringLiteral("knowsAccount")).toBool();
    if (object.value(QStringLiteral("account")).isString())
        data.account = object.value(QStringLiteral("account")).toString();
    data.databasePosition = object.value(QStringLiteral("databasePosition")).toInteger();
    const QJsonObject tokens = object.value(QStringLiteral("tokens")).toObject();
    for (auto it = tokens.constBegin(); it != tokens.constEnd(); ++it)
        data.tokens.insert(it.key(), QByteArray::fromBase64(it->toString().toLatin1()));
    return data;
}

void MemorySyncEngine::setData(const Data& data)
{
    QJsonObject tokens;
    for (auto it = data.tokens.cbegin(); it != data.tokens.cend(); ++it)
        tokens.insert(it.key(), QString::fromLatin1(it->toBase64()));
    // A missing account is written as null, which data() reads back as none because it is not a
    // string.
    const QJsonObject object{
        {QStringLiteral("knowsAccount"), data.knowsAccount},
        {QStringLiteral("account"), data.account ? QJsonValue(*data.account) : QJsonValue()},
        {QStringLiteral("databasePosition"), data.databasePosition},
        {QStringLiteral("tokens"), tokens},
    };
    state_.setEngineData(json::write(object, json::Layout::compact));
}

bool MemorySyncEngine::deliver(const Event& event)
{
    if (!delegate())
        return false;
    delegate()->handleEvent(event, *this);
    // Asked again because the handler itself may have removed the delegate.
    return delegate() != nullptr;
}

// True only when an account is signed in and the delegate is still there after any event. A first
// run with alice gives signIn, alice to bob switchAccounts, alice to none signOut; a first run
// with no account gives no event but is remembered.
bool MemorySyncEngine::checkAccount()
{
    Data known = data();
    const std::optional<QString> now = server_.account;
    if (known.knowsAccount && known.account == now)
        return now.has_value();
    std::optional<AccountChange::ChangeType> change;
    if (!known.knowsAccount || !known.account)
        change = now ? std::optional(AccountChange::ChangeType::signIn) : std::nullopt;
    else
        change = now ? AccountChange::ChangeType::switchAccounts : AccountChange::ChangeType::signOut;
    // Another account, or none: what was pending and how far was read no longer apply.
    if (known.knowsAccount && known.account)
        state_.reset();
    Data fresh;
    fresh.knowsAccount = true;
    fresh.account = now;
    setData(fresh);
    if (change && !deliver(AccountChange{*change}))
        return false;
    return now.has_value();
}

void MemorySyncEngine::fetchChanges()
{
    running_ = true;
    if (checkAccount() && deliver(WillFetchChanges{})) {
        // Read after checkAccount(), which may have replaced the stored data.
        Data known = data();
        if (fetchDatabaseChanges(known)) {
            FetchChangesContext context;
            const FetchChangesContext::Options options = delegate()->nextFetchChangesOptions(context, *this);
            bool going = true;
            for (const RecordZoneID& zoneID : server_.zones()) {
                if (going && options.scope.contains(zoneID))
                    going = fetchZone(zoneID, known);
            }
            // Stored even when a zone stopped the run, so pages already handed over are not
            // fetched again.
            setData(known);
            if (going)
                deliver(DidFetchChanges{});
        }
    }
    running_ = false;
    reportState();
}

// False when the cloud refuses or the delegate is gone; the run then ends without DidFetchChanges.
bool MemorySyncEngine::fetchDatabaseChanges(Data& known)
{
    auto answer = server_.databaseChanges(known.databasePosition);
    if (std::holds_alternative<SyncError>(answer))
        return false;
    const auto& changes = std::get<MemoryCloudServer::DatabaseChanges>(answer);
    // A zone made again under this name must be read from its start.
    for (const auto& deletion : changes.deletions)
        known.tokens.remove(deletion.zoneID.zoneName);
    known.databasePosition = changes.position;
    setData(known);
    if (changes.modifications.isEmpty() && changes.deletions.isEmpty())
        return true;
    return deliver(FetchedDatabaseChanges{changes.modifications, changes.deletions});
}

bool MemorySyncEngine::fetchZone(const RecordZoneID& zoneID, Data& known)
{
    if (!deliver(WillFetchRecordZoneChanges{zoneID}))
        return false;
    bool restarted = false;
    while (true) {
        std::optional<ServerChangeToken> since;
        if (known.tokens.contains(zoneID.zoneName))
            since = ServerChangeToken{known.tokens[zoneID.zoneName]};
        CloudDatabase::Answer answer = server_.zoneChanges(zoneID, since);
        if (const auto* error = std::get_if<SyncError>(&answer)) {
            // Restarts once without a token, which reads the whole zone again. A second expiry is
            // reported like any other error, so this cannot loop.
            if (error->code == SyncError::changeTokenExpired && !restarted) {
                restarted = true;
                known.tokens.remove(zoneID.zoneName);
                continue;
            }
            // A failed zone does not end the run: the result is true while a delegate remains, and
            // the next zone follows.
            return deliver(DidFetchRecordZoneChanges{zoneID, *error});
        }
        const auto& page = std::get<CloudDatabase::ZoneChanges>(answer);
        FetchedRecordZoneChanges fetched;
        for (const auto& [id, result] : page.modificationResults) {
            // Records that came back as errors are left out, and the delegate is not told of them.
            if (const auto* record = std::get_if<Record>(&result))
                fetched.modifications.append(*record);
        }
        fetched.deletions = page.deletions;
        known.tokens.insert(zoneID.zoneName, page.changeToken.data);
        if (!deliver(fetched))
            return false;
        if (!page.moreComing)
            break;
    }
    return deliver(DidFetchRecordZoneChanges{zoneID, std::nullopt});
}

void MemorySyncEngine::sendChanges()
{
    running_ = true;
    if (checkAccount() && deliver(WillSendChanges{})) {
        bool going = true;
        // Each batch that brings progress may leave new changes (a conflict merged, a zone made
        // again); a guard keeps a faulty delegate from looping for ever.
        for (int round = 0; going && round < 100; ++round)
            going = sendDatabaseChanges() && sendBatch();
        // Sent also when a round stopped early, as long as someone is left to hear it.
        if (delegate())
            deliver(DidSendChanges{});
    }
    running_ = false;
    reportState();
}

bool MemorySyncEngine::sendDatabaseChanges()
{
    // Held as a separate list, since saved zones are removed from the state inside the loop.
    // Failed saves stay pending for the next round.
    const QList<PendingDatabaseChange> pending = state_.pendingDatabaseChanges();
    if (pending.isEmpty())
        return true;
    SentDatabaseChanges sent;
    for (const PendingDatabaseChange& change : pending) {
        if (change.kind != PendingDatabaseChange::Kind::saveZone)
            continue;
        if (const auto error = server_.saveZone(change.zoneID)) {
            sent.failedZoneSaves.append({RecordZone{change.zoneID}, *error});
        } else {
            sent.savedZones.append(RecordZone{change.zoneID});
            state_.remove({change});
        }
    }
    return deliver(sent);
}

bool MemorySyncEngine::sendBatch()
{
    if (state_.pendingRecordZoneChanges().isEmpty())
        return false;
    const std::optional<RecordZoneChangeBatch> batch =
        delegate()->nextRecordZoneChangeBatch(SendChangesContext(), *this);
    if (!batch)
        return false;
    SentRecordZoneChanges sent;
    bool progress = false;
    bool passing = false;
    for (const Record& record : batch->recordsToSave) {
        auto result = server_.save(record);
        if (const auto* saved = std::get_if<Record>(&result)) {
            sent.savedRecords.append(*saved);
            // Removed before the delegate hears of the result, so that a save it queues again for
            // the same record is not wiped out.
            state_.remove({PendingRecordZoneChange::saveRecord(record.recordID)});
            progress = true;
            continue;
        }
        const SyncError& error = std::get<SyncError>(result);
        sent.failedRecordSaves.append({record, error});
        if (isPassing(error.code)) {
            passing = true;
        } else {
            // The change is dropped, and the delegate must queue it again if it still matters, as
            // after merging a conflict. This counts as progress so that another round can send it.
            state_.remove({PendingRecordZoneChange::saveRecord(record.recordID)});
            progress = true;
        }
    }
    for (const RecordID& id : batch->recordIDsToDelete) {
        const std::optional<SyncError> error = server_.remove(id);
        // A record already gone is as good as deleted.
        if (!error || error->code == SyncError::unknownItem) {
            sent.deletedRecordIDs.append(id);
            state_.remove({PendingRecordZoneChange::deleteRecord(id)});
            progress = true;
        } else {
            sent.failedRecordDeletes.append({id, *error});
            passing = true;
        }
    }
    // One save stored and one failing with a passing error gives progress but stops the run,
    // leaving the failed save pending. A batch that achieved nothing stops it too.
    return deliver(sent) && progress && !passing;
}

void MemorySyncEngine::recordZoneChanges(const RecordZoneID& zoneID, const std::optional<ServerChangeToken>& since,
                                         std::function<void(Answer)> done)
{
    // The cloud is asked when the answer runs, not when the request is made, so a held answer
    // shows the server as it is after release. The timer keeps done from being called before this
    // method returns.
    auto answer = [this, zoneID, since, done = std::move(done)] { done(server_.zoneChanges(zoneID, since)); };
    if (holdAnswers)
        held_.append(std::move(answer));
    else
        QTimer::singleShot(0, this, std::move(answer));
}

void MemorySyncEngine::releaseAnswers()
{
    // The list is emptied first and holdAnswers is left alone, so later requests are still held
    // while it is set.
    for (auto& answer : std::exchange(held_, {}))
        QTimer::singleShot(0, this, std::move(answer));
}

void MemorySyncEngine::stateChanged()
{
    stateDirty_ = true;
    // During a run the closing reportState() covers the change; otherwise one posted report serves
    // all changes made before it fires.
    if (running_ || reportPosted_)
        return;
    reportPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        reportPosted_ = false;
        reportState();
    });
}

void MemorySyncEngine::reportState()
{
    if (!stateDirty_)
        return;
    // Cleared before delivery, so that a change made by the handler marks the state again and gets
    // its own report.
    stateDirty_ = false;
    deliver(StateUpdate{state_.serialization()});
}

} // namespace quillet::testing
