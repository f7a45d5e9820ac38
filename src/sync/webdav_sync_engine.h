#pragma once

// The sync engine over the user's own WebDAV server (Nextcloud, ownCloud, Apache mod_dav...).
//
// - The zone "Quillet" is the folder "Quillet" under the account's address, made with MKCOL,
//   with a small mark file that tells one copy of the folder from a later one.
// - A record is one file named after the record, holding its type and its payload (see
//   webdav_protocol.h); its change tag is the server's entity tag, weak marker removed.
// - Saves carry If-Match with the record's tag, or If-None-Match: * for a new record; a 412
//   becomes serverRecordChanged with the server's copy read back. Deletes carry If-Match too.
//   A missing folder becomes zoneNotFound.
// - A deletion is a marker: the record's file is replaced (If-Match) by a deletion marker,
//   which stays on the server for good, so that a device offline for any time still learns of
//   it. Files are never deleted.
// - Fetching lists the folder (PROPFIND, depth 1) and compares the listing with the one kept
//   in the engine's state: the files whose tags changed are read (a marker is a deletion), and
//   the change token is a digest of the kept listing. A record file gone from the listing
//   without a marker was lost by the server (a backup restored, the folder emptied): it is
//   queued to be sent again from here, as a new file, which yields to a marker it meets there
//   unless it was made here anew; a marker gone so goes again too. A marker where this computer
//   knew a newer copy of the record, or a record older than the marker it knew (by the times the
//   listing gives the files), shows a server gone back in time (a backup put back): what was
//   known here goes again over it, instead of being taken; so does a marker known here over any
//   copy of a saying, which can only be one sent again. A file the listing leaves out while the
//   server still holds it (sent again as a new file, it meets 412 and its copy is read there) is
//   not taken as lost again at every listing: only once the listing shows it again, or at the
//   later try of the files left unread (below), which sends it again if it is gone by then.
//   A marker sent again so that meets its own marker there is done. A file that fails to be read for
//   reasons of its own (not the server's) a few times in a row, while the folder lists well, is
//   left until it changes, and tried again now and then meanwhile (leavesRecordsUnread tells).
//   One read holds at most readHoldLimit bytes of records; what is left is read by the next
//   fetch or catch-up page, and such a chain of reads takes in each file once (one changed again meanwhile waits for the read
//   after the chain), so that it ends however often the server's tags change. A send batch
//   holds at most as many bytes of server copies read after 412s: a save past that stays
//   pending, and the next fetch reads its copy. The listing also teaches the tags
//   of files saved while the server gave none back (Apache does not on PUT). The kept listing
//   is what has been delivered to the delegate, whichever way (events or the database), so a
//   catch-up reads from there whatever token it brings.
// - Whenever the zone is saved (made, or found made), the server is first tried in it with a
//   test file (webdav_write_probe.h): one that takes a write whose If-Match or If-None-Match
//   does not hold, or lists no tags, gets nothing, and the zone save fails; a folder made for
//   that trial goes again when it holds nothing. A trial's test file that a listing shows
//   unchanged for longer than any trial takes was left behind (a trial cut short), and goes.
// - A folder gone, or made again, is reported as a zone deletion with the reason
//   encryptedDataReset: the server's copy is lost, and the devices send everything again. A
//   folder seen before counts as gone only when its listing and its mark file answer 404, on two
//   tries a pause apart.
// - Runs: one at a time. A send starts a short while after a change (changes made meanwhile
//   go with it), in batches, with at most a few requests in flight; a fetch runs at start and
//   every few minutes. A run that fails (the server unreachable or unwell, a refused password,
//   a listing refused, a send that met nothing but changed server copies) is tried again after
//   a pause that doubles with each failure up to a cap; nothing else runs meanwhile. A fetch
//   that fails holds back no change, though: what is pending is sent before the pause (unless
//   the folder may be gone, or is yet to be made and tried), and the try counts as failed all
//   the same. A fetch that works does
//   not end the pause of failing sends: only a send that works, meeting no changed server copy,
//   in a try whose fetch did not fail, does. A record that met a changed server copy goes again
//   in a later run, after its tag can have become strong. Every request has an overall deadline, however
//   slowly its answer trickles in, and an answer cut off on its way is a network failure.
// - Only HTTPS, except to this computer; the password is sent as basic authentication and
//   never logged. Answers are read with a size cap and strictly; what is refused is logged.
//
// Keeps the contract of sync_engine.h. The account is identified in the state by its address
// and user name: what a state saved for another account had pending and how far it had read is
// dropped (switchAccounts). What it knew of the records' generations and deletions, and the
// deletions still to go, are of the folder, and are kept when the address is the same.

#include "sync_engine.h"
#include "webdav_account.h"
#include "webdav_listing.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <memory>

namespace quillet {

namespace webdav {
class Client;
class Transport;
struct Response;
} // namespace webdav

class WebDavSyncEngine : public SyncEngine, private CloudDatabase {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds sendDelay{2000};
        // Before a record that met a changed server copy goes again: long enough for a weak
        // tag (Apache's for a file written within the last second) to become strong.
        std::chrono::milliseconds conflictDelay{1500};
        std::chrono::milliseconds fetchInterval{std::chrono::minutes(5)};
        std::chrono::milliseconds firstRetry{std::chrono::seconds(5)};
        std::chrono::milliseconds lastRetry{std::chrono::minutes(10)};
        // Before a file left unread (its reading kept failing for reasons of its own) is tried
        // again.
        std::chrono::milliseconds leftRetry{std::chrono::hours(1)};
        // The most a request may take, from sending it to the last byte of its answer.
        std::chrono::milliseconds requestTimeout{std::chrono::seconds(30)};
        // A trial's test file listed unchanged for this long was left behind (a trial takes a few
        // requests), and goes.
        std::chrono::milliseconds probeLeftover{std::chrono::minutes(10)};
    };
    // Records asked of the delegate per batch: each batch's outcome is one event, after which
    // the delegate writes its bookkeeping.
    static constexpr int batchSize = 400;
    // The record bytes one read may hold before it hands them over, counting each file on its
    // way as a full record file.
    static constexpr qsizetype readHoldLimit = qsizetype(64) * 1024 * 1024 + 4096;

    // `saved` is the state the engine last reported (the coordinator keeps it); without one
    // the engine reports a signIn. Starts its first fetch and send once the event loop runs.
    // Requests go over the network, or through `transport` when one is given (tests).
    explicit WebDavSyncEngine(WebDavAccount account, const std::optional<State::Serialization>& saved = std::nullopt,
                              QObject* parent = nullptr, webdav::Transport* transport = nullptr);
    ~WebDavSyncEngine() override;
    void reportStateNow() override { reportState(); }
    bool knowsRecord(const RecordID& id) const override { return kept_.records.contains(id.recordName); }
    bool knowsDeleted(const RecordID& id) const override;
    bool readRemovalOfKnownCopy(const RecordID& id) const override
    {
        return removalsOfKnownCopies_.contains(id.recordName);
    }
    QSet<QString>
    readAgainUnless(const std::function<bool(const QString& name, const QString& changeTag)>& taken) override;

    CloudDatabase& database() override { return *this; }
    bool leavesRecordsUnread() const override;
    // A refused write (403) is tried again after a pause too.
    bool retriesAfterPause(const SyncError& error) const override;
    const WebDavAccount& account() const { return account_; }

    void setTiming(const Timing& timing);
    // Runs a fetch (then a send) as soon as no other run is going, also while pausing after a
    // failure.
    void fetchChanges();
    void sendChanges();
    // No run going or due soon (the periodic fetch and a retry after a failure do not count).
    bool isIdle() const;
    // Whether the last run failed.
    bool hasFailed() const { return failed_; }
    // The pause planned after the last failure, before the engine tries again.
    std::chrono::milliseconds retryPause() const { return retryPause_; }

signals:
    // A run failed; the next try comes after `milliseconds`.
    void retryPlanned(int milliseconds);

private:
    enum class RunKind { fetch, send, read };
    struct ReadResult;
    struct FileReads;
    struct SendBatch;
    // A catch-up page asked for; `all` reads every record, not only the changes.
    struct Read {
        std::function<void(Answer)> done;
        bool all = false;
    };

    void start();
    void checkAccount();
    bool deliver(const Event& event);
    void stateChanged();
    void reportState();
    void keepListing(const webdav::KeptListing& listing);

    // Scheduling (webdav_sync_engine.cpp).
    void request(RunKind kind);
    void startNextRun();
    // A passing failure is tried again after a pause; a send's failure for good is not (its
    // records left the state). `conflicts`: the send met only changed server copies;
    // `metConflicts`: it met some.
    void runEnded(std::optional<bool> passingFailure, bool conflicts = false, bool metConflicts = false);
    void stop();

    // Fetching (webdav_engine_fetch.cpp).
    void recordZoneChanges(const RecordZoneID& zoneID, const std::optional<ServerChangeToken>& since,
                           std::function<void(Answer)> done) override;
    void allRecords(const RecordZoneID& zoneID, std::function<void(Answer)> done) override;
    void askRead(const RecordZoneID& zoneID, Read read);
    void fetchRun();
    void readRun();
    void readZone(std::function<void(ReadResult)> done);
    void confirmZoneGone(const std::shared_ptr<ReadResult>& result, std::function<void(ReadResult)> done);
    void readMark(const webdav::Listing& listing, const std::shared_ptr<ReadResult>& result,
                  std::function<void()> next);
    // Removes the trial files a listing shows that were left behind (a trial cut short).
    void removeLeftoverProbes(const webdav::Listing& listing);
    void readFiles(const webdav::Listing& listing, const std::shared_ptr<ReadResult>& result,
                   std::function<void(ReadResult)> done);
    void readMore(const std::shared_ptr<FileReads>& reads);
    void fileRead(FileReads& reads, const QString& name, const QByteArray& listedTag,
                  const webdav::Response& response);
    void readsEnded(FileReads& reads);
    // Keeps the read's listing and reports a zone reset; with `asEvents` also the changes.
    // False once no delegate is left.
    bool applyRead(ReadResult& result, bool asEvents);
    void dropDeletedHere(ReadResult& result);

    // Sending (webdav_engine_send.cpp).
    void sendRun();
    void sendZones();
    // Tries the server's conditional writes in the zone folder before anything else goes there.
    void probeZone(bool made);
    void sendZoneCreated(bool made);
    void zoneSaved(std::optional<SyncError> error, bool passing);
    void sendNextBatch();
    void saveRecord(const Record& record, const std::shared_ptr<SendBatch>& batch);
    void deleteRecord(const RecordID& id, const std::shared_ptr<SendBatch>& batch);
    // `yieldsToMarker`: a deletion marker met there wins over the record (see saveRecord) when
    // it is of the generation the record went with or a later one. `knownGeneration`: of what is
    // known here of the file, when anything is.
    void readServerCopy(const Record& record, bool yieldsToMarker, std::optional<qint64> knownGeneration,
                        qint64 sentGeneration, const std::shared_ptr<SendBatch>& batch);
    // The record's file is no longer on the server; what is known of the record stays (noFileTag).
    void forgetFile(const QString& name);
    // The server holds the record's file, which its listing left out (see unlisted_).
    void keepUnlisted(const QString& name);
    // A save (`deleted` false) or a deletion marker of this generation got no answer: it may
    // have landed.
    void keepUnanswered(const QString& name, const QString& type, bool deleted, qint64 generation);
    // A deletion marker sent as a new file met a file the listing left out: when that is its
    // marker, the deletion is there.
    void readUnlistedMarker(const RecordID& id, const std::shared_ptr<SendBatch>& batch);
    // Queues again every deletion marker the kept listing knows (into a folder made again).
    void sendKnownMarkers();
    void batchAnswered(const std::shared_ptr<SendBatch>& batch);
    void sendEnded(std::optional<bool> passingFailure);

    std::optional<SyncError> addressError() const;

    WebDavAccount account_;
    Timing timing_;
    std::unique_ptr<webdav::Client> client_;
    std::optional<QString> addressProblem_;
    webdav::KeptListing kept_;
    QByteArray accountKey_;
    bool knewAccount_ = false;
    // The digest of the address alone: the folder's, whichever account reaches it.
    QByteArray folderKey_;
    // The folder has not been read whole since an account switch: the collections the switch
    // queued count as the user's adds to this account, and a marker read meanwhile does not undo
    // one before it is sent (dropDeletedHere). Kept in the state, across a restart.
    bool unreadSinceSwitch_ = false;

    bool running_ = false;
    bool wantFetch_ = false;
    bool wantSend_ = false;
    // A fetch or catch-up failed with changes left to send: they go before the pause.
    bool sendBeforePause_ = false;
    QList<Read> reads_;
    // Tells a run's answers from those of a run that was stopped.
    quint64 run_ = 0;
    RunKind currentRun_ = RunKind::fetch;
    bool failed_ = false;
    // Failed runs since a send last worked.
    int failures_ = 0;
    std::chrono::milliseconds retryPause_{0};
    // A record saved or deleted, or the zone made, in this send run.
    bool sentSomething_ = false;
    // Records that met a changed server copy in this send run; they go again in the next one.
    QSet<RecordID> conflicted_;
    bool learnTags_ = false;
    bool changedDuringRun_ = false;
    // Files whose reading failed for reasons of their own, with the listed tag they failed under
    // and how many times in a row; one that failed fileReadTries times is left until it changes,
    // and tried again once each time leftTimer_ runs out.
    static constexpr int fileReadTries = 3;
    QHash<QString, std::pair<QByteArray, int>> readFailures_;
    bool retryLeft_ = false;
    QTimer leftTimer_;
    // Record files the listing leaves out while the server holds them (a new file sent under
    // their name met 412, and their copy was read): not taken as lost until the listing shows
    // them, or the files left are tried again (retryLeft_).
    QSet<QString> unlisted_;
    // Since the folder, seen before, was first found missing.
    QElapsedTimer zoneMissingSince_;
    // The trial files listed, with their listed tags, and since when they are listed so.
    QHash<QString, std::pair<QByteArray, QElapsedTimer>> probesListed_;
    // The files taken in by the reads of a chain (each read leaving files for the next): a
    // later read of the chain leaves them to the first read after it.
    QSet<QString> chainRead_;
    // The deletions of the read being handed over that remove the copy known here, a save of it
    // waiting (readRemovalOfKnownCopy).
    QSet<QString> removalsOfKnownCopies_;

    bool reporting_ = false;
    bool stateDirty_ = false;
    QTimer sendTimer_;
    QTimer retryTimer_;
    QTimer fetchTimer_;
    QTimer reportTimer_;
};

} // namespace quillet
