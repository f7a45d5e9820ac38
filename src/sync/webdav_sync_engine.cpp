// The WebDAV engine's set-up, account, state and scheduling of runs.

#include "webdav_sync_engine.h"

#include "sync_log.h"
#include "webdav_client.h"
#include "webdav_protocol.h"

#include <QCryptographicHash>

namespace quillet {

namespace {

const QByteArray dataHeader = QByteArrayLiteral("quillet-webdav 1\n");
// The line before the account's while the folder has not been read whole since a switch.
const QByteArray unreadLine = QByteArrayLiteral("unread since switch\n");

struct EngineData {
    QByteArray accountKey;
    // Empty in the state of an earlier version, which kept only the account's.
    QByteArray folderKey;
    bool unreadSinceSwitch = false;
    webdav::KeptListing listing;
};

QByteArray accountKey(const WebDavAccount& account)
{
    const QString identity = account.address.adjusted(QUrl::StripTrailingSlash).toString() + u'\n' + account.userName;
    return QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex();
}

QByteArray folderKey(const WebDavAccount& account)
{
    const QString address = account.address.adjusted(QUrl::StripTrailingSlash).toString();
    return QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// The keys, the switch not yet read past and the kept listing read back from the engine's bytes,
// or nothing.
std::optional<EngineData> decodeData(const QByteArray& data)
{
    if (!data.startsWith(dataHeader))
        return std::nullopt;
    qsizetype start = dataHeader.size();
    const bool unread = QByteArrayView(data).sliced(start).startsWith(unreadLine);
    if (unread)
        start += unreadLine.size();
    const qsizetype end = data.indexOf('\n', start);
    const QByteArray line = data.mid(start, end - start);
    if (end < 0 || !line.startsWith("account "))
        return std::nullopt;
    const auto listing = webdav::KeptListing::decoded(data.mid(end + 1));
    if (!listing)
        return std::nullopt;
    const QList<QByteArray> keys = line.mid(8).split(' ');
    if (keys.size() > 2)
        return std::nullopt;
    return EngineData{keys.at(0), keys.value(1), unread, *listing};
}

} // namespace

WebDavSyncEngine::WebDavSyncEngine(WebDavAccount account, const std::optional<State::Serialization>& saved,
                                   QObject* parent, webdav::Transport* transport)
    : SyncEngine(saved, parent), account_(std::move(account)), accountKey_(accountKey(account_)),
      folderKey_(folderKey(account_))
{
    addressProblem_ = webdav::addressProblem(account_.address);
    if (addressProblem_)
        qCWarning(lcSync, "The sync server's address is refused: %s", qUtf8Printable(*addressProblem_));
    client_ = std::make_unique<webdav::Client>(account_, nullptr, transport);
    client_->setTimeout(int(timing_.requestTimeout.count()));

    for (QTimer* timer : {&sendTimer_, &retryTimer_, &reportTimer_, &leftTimer_})
        timer->setSingleShot(true);
    reportTimer_.setInterval(500);
    connect(&sendTimer_, &QTimer::timeout, this, [this] { request(RunKind::send); });
    connect(&retryTimer_, &QTimer::timeout, this, [this] {
        request(RunKind::fetch);
        request(RunKind::send);
    });
    connect(&fetchTimer_, &QTimer::timeout, this, [this] {
        // While pausing after a failure, the end of the pause runs the next fetch.
        if (retryTimer_.isActive())
            return;
        request(RunKind::fetch);
        request(RunKind::send);
    });
    connect(&leftTimer_, &QTimer::timeout, this, [this] {
        if (!leavesRecordsUnread() && unlisted_.isEmpty())
            return;
        retryLeft_ = true;
        if (!retryTimer_.isActive())
            request(RunKind::fetch);
    });
    connect(&reportTimer_, &QTimer::timeout, this, &WebDavSyncEngine::reportState);
    setTiming(timing_);

    state_.onChange = [this] { stateChanged(); };
    if (saved) {
        if (const auto data = decodeData(saved->engineData)) {
            knewAccount_ = true;
            if (data->accountKey == accountKey_) {
                kept_ = data->listing;
                unreadSinceSwitch_ = data->unreadSinceSwitch;
            }
        }
    }
    QTimer::singleShot(0, this, &WebDavSyncEngine::start);
}

WebDavSyncEngine::~WebDavSyncEngine()
{
    // No callback of a request still on its way may reach a half-destroyed engine.
    client_->cancel();
}

void WebDavSyncEngine::setTiming(const Timing& timing)
{
    timing_ = timing;
    sendTimer_.setInterval(timing_.sendDelay);
    fetchTimer_.setInterval(timing_.fetchInterval);
    client_->setTimeout(int(timing_.requestTimeout.count()));
}

std::optional<SyncError> WebDavSyncEngine::addressError() const
{
    if (!addressProblem_)
        return std::nullopt;
    SyncError error;
    error.code = SyncError::badContainer;
    error.description = *addressProblem_;
    return error;
}

void WebDavSyncEngine::start()
{
    checkAccount();
    if (!delegate())
        return;
    fetchTimer_.start();
    request(RunKind::fetch);
    request(RunKind::send);
}

void WebDavSyncEngine::checkAccount()
{
    const auto data = decodeData(state_.engineData());
    if (data && data->accountKey == accountKey_)
        return;
    const bool switched = knewAccount_;
    if (switched) {
        // What was pending and how far was read belong to the other account. But the folder is
        // the same while the address is: what is known of its records (their generations, what
        // was deleted) stays, and so do the deletions the user made that are still to go, which
        // would otherwise come back from it.
        const bool sameFolder = data && data->folderKey == folderKey_;
        QList<PendingRecordZoneChange> deletions;
        if (sameFolder) {
            for (const PendingRecordZoneChange& change : state_.pendingRecordZoneChanges()) {
                if (change.kind == PendingRecordZoneChange::Kind::deleteRecord)
                    deletions.append(change);
            }
        }
        state_.reset();
        state_.add(deletions);
        kept_ = sameFolder ? data->listing.inNewFolder() : webdav::KeptListing();
        unreadSinceSwitch_ = true;
    }
    keepListing(kept_);
    reportState();
    deliver(AccountChange{switched ? AccountChange::ChangeType::switchAccounts : AccountChange::ChangeType::signIn});
}

bool WebDavSyncEngine::deliver(const Event& event)
{
    if (!delegate()) {
        stop();
        return false;
    }
    delegate()->handleEvent(event, *this);
    if (!delegate()) {
        stop();
        return false;
    }
    return true;
}

void WebDavSyncEngine::keepListing(const webdav::KeptListing& listing)
{
    kept_ = listing;
    stateDirty_ = true;
    if (!reportTimer_.isActive())
        reportTimer_.start();
}

void WebDavSyncEngine::forgetFile(const QString& name)
{
    const auto it = kept_.records.find(name);
    if (it == kept_.records.end())
        return;
    if (it->type.isEmpty())
        kept_.records.erase(it);
    else
        *it = webdav::KeptListing::Entry{webdav::noFileTag, it->type, it->deleted, it->generation};
}

void WebDavSyncEngine::keepUnlisted(const QString& name)
{
    unlisted_.insert(name);
    if (!leftTimer_.isActive())
        leftTimer_.start(timing_.leftRetry);
}

bool WebDavSyncEngine::knowsDeleted(const RecordID& id) const
{
    const auto known = kept_.records.constFind(id.recordName);
    return known != kept_.records.cend() && known->deleted && !known->type.isEmpty();
}

QSet<QString>
WebDavSyncEngine::readAgainUnless(const std::function<bool(const QString& name, const QString& changeTag)>& taken)
{
    // Only a record's copy counts: a marker is known whatever the delegate kept, a file marked
    // older waits for what goes over it, and a file whose tag is not known is read anyway.
    webdav::KeptListing again = kept_;
    QSet<QString> reading;
    bool changed = false;
    for (auto it = again.records.begin(); it != again.records.end(); ++it) {
        webdav::KeptListing::Entry& entry = *it;
        if (entry.type.isEmpty() || entry.deleted || entry.olderFile || entry.tag == webdav::noFileTag)
            continue;
        if (taken(it.key(), QString::fromLatin1(entry.tag)))
            continue;
        reading.insert(it.key());
        if (entry.tag == webdav::unknownTag)
            continue;
        entry.tag = webdav::unknownTag;
        changed = true;
    }
    if (changed)
        keepListing(again);
    return reading;
}

void WebDavSyncEngine::sendKnownMarkers()
{
    // In a folder made again, the deletions known here go again: another computer may still hold
    // a copy of what they deleted, and send it into the new folder. Were they left out, such a copy
    // would still be met: a fetch that reads a copy of what is known here as deleted takes the
    // server for gone back and sends the deletion again (fileRead, a server gone back). Sent
    // first, they spare the other computers taking the copy in meanwhile.
    QList<PendingRecordZoneChange> markers;
    for (auto it = kept_.records.cbegin(); it != kept_.records.cend(); ++it) {
        const RecordID id{it.key(), RecordZoneID{QString(webdav::zoneFolder), QString(currentUserDefaultName)}};
        if (it->deleted && !it->type.isEmpty() && !state_.isPending(PendingRecordZoneChange::saveRecord(id)))
            markers.append(PendingRecordZoneChange::deleteRecord(id));
    }
    state_.add(markers);
}

void WebDavSyncEngine::stateChanged()
{
    if (reporting_)
        return;
    stateDirty_ = true;
    if (!reportTimer_.isActive())
        reportTimer_.start();
    // A change to send: a send run soon, unless one is going (it takes the change along) or
    // the engine is pausing after a failure.
    changedDuringRun_ = changedDuringRun_ || running_;
    if (!state_.pendingRecordZoneChanges().isEmpty() && !running_ && !sendTimer_.isActive() && !retryTimer_.isActive())
        sendTimer_.start(timing_.sendDelay);
}

void WebDavSyncEngine::reportState()
{
    reportTimer_.stop();
    if (!stateDirty_ || !delegate())
        return;
    stateDirty_ = false;
    // The kept listing goes into the state only here: it can be large, and changes often.
    reporting_ = true;
    state_.setEngineData(dataHeader + (unreadSinceSwitch_ ? unreadLine : QByteArray()) + "account " + accountKey_ + ' ' +
                         folderKey_ + '\n' + kept_.encoded());
    reporting_ = false;
    deliver(StateUpdate{state_.serialization()});
}

void WebDavSyncEngine::fetchChanges()
{
    retryTimer_.stop();
    request(RunKind::fetch);
    request(RunKind::send);
}

void WebDavSyncEngine::sendChanges()
{
    retryTimer_.stop();
    request(RunKind::send);
}

bool WebDavSyncEngine::leavesRecordsUnread() const
{
    return std::any_of(readFailures_.cbegin(), readFailures_.cend(),
                       [](const std::pair<QByteArray, int>& failure) { return failure.second >= fileReadTries; });
}

bool WebDavSyncEngine::isIdle() const
{
    return !running_ && !wantFetch_ && !wantSend_ && reads_.isEmpty() && !sendTimer_.isActive();
}

void WebDavSyncEngine::request(RunKind kind)
{
    if (kind == RunKind::fetch)
        wantFetch_ = true;
    else if (kind == RunKind::send)
        wantSend_ = true;
    if (!running_)
        QTimer::singleShot(0, this, &WebDavSyncEngine::startNextRun);
}

void WebDavSyncEngine::startNextRun()
{
    if (running_ || !delegate())
        return;
    // Catch-ups first (someone waits for them), then fetches, then sends; but a send let go by a
    // failed read before its pause goes first of all.
    const bool sendFirst = sendBeforePause_ && wantSend_;
    if (!reads_.isEmpty() && !sendFirst) {
        running_ = true;
        currentRun_ = RunKind::read;
        readRun();
    } else if (wantFetch_ && !sendFirst) {
        wantFetch_ = false;
        running_ = true;
        currentRun_ = RunKind::fetch;
        fetchRun();
    } else if (wantSend_) {
        wantSend_ = false;
        sendTimer_.stop();
        running_ = true;
        currentRun_ = RunKind::send;
        sendRun();
    }
}

void WebDavSyncEngine::runEnded(std::optional<bool> passingFailure, bool conflicts, bool metConflicts)
{
    if (!running_)
        return;
    running_ = false;
    ++run_;
    const bool sending = currentRun_ == RunKind::send;
    // A read failed just before this send: the try failed, whatever the send met.
    const bool readFailed = sending && std::exchange(sendBeforePause_, false);
    failed_ = passingFailure.has_value() || readFailed;
    // A fetch is read again whatever its failure; a send's records refused for good are not.
    const bool tryAgain = sending ? passingFailure.value_or(false) || readFailed : failed_;
    const bool toSend =
        !state_.pendingRecordZoneChanges().isEmpty() || !state_.pendingDatabaseChanges().isEmpty();
    if (tryAgain && !sending && toSend && !zoneMissingSince_.isValid()) {
        // A listing or a read that fails (one trickling in until its deadline, one refused)
        // holds back no change: the send goes first, and the pause comes after it. Not while the
        // folder may be gone: the next try tells.
        sendBeforePause_ = true;
        wantFetch_ = false;
        wantSend_ = true;
        sendTimer_.stop();
        reportState();
        QTimer::singleShot(0, this, &WebDavSyncEngine::startNextRun);
        return;
    }
    if (tryAgain) {
        // Offline, the server unwell or refusing: nothing more until the pause is over.
        failures_ = std::min(failures_ + 1, 16);
        const auto first = conflicts ? std::max(timing_.conflictDelay, timing_.sendDelay) : timing_.firstRetry;
        retryPause_ = std::min(first * (1 << std::min(failures_ - 1, 10)), std::max(timing_.lastRetry, first));
        retryTimer_.start(retryPause_);
        wantFetch_ = wantSend_ = false;
        sendTimer_.stop();
        emit retryPlanned(int(retryPause_.count()));
    } else if (sending && !failed_ && !metConflicts) {
        // Only a send that worked, meeting no changed server copy, ends the failures: a server
        // that lists well but takes no write is not asked at every fetch, and a change made here
        // that goes through beside the writes it keeps turning away does not start over.
        failures_ = 0;
    }
    reportState();
    if (!reads_.isEmpty() || wantFetch_ || wantSend_)
        QTimer::singleShot(0, this, &WebDavSyncEngine::startNextRun);
    else if (std::exchange(changedDuringRun_, false) && !retryTimer_.isActive() &&
             !state_.pendingRecordZoneChanges().isEmpty() && !sendTimer_.isActive())
        // Changes queued while the run went; a change that stays pending without any progress
        // (a delete the server refuses) waits for the next change or the periodic fetch.
        sendTimer_.start(timing_.sendDelay);
}

void WebDavSyncEngine::stop()
{
    client_->cancel();
    ++run_;
    running_ = false;
    wantFetch_ = wantSend_ = false;
    sendBeforePause_ = false;
    reads_.clear();
    for (QTimer* timer : {&sendTimer_, &retryTimer_, &fetchTimer_, &reportTimer_, &leftTimer_})
        timer->stop();
}

} // namespace quillet
