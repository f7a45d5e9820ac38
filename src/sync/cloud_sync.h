#pragma once

#include "sync_engine.h"
#include "sync_memory.h"
#include "sync_records.h"

#include "core/date.h"
#include "core/saying.h"

#include <QByteArray>
#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace quillet {

class SayingModel;
class UserDefaults;

// Keeps the user's own sayings, collection choices, schedule times and added collections in
// step with their other devices, one record each in the zone "Quillet" of their private cloud
// database, while a sync engine is attached. Without one, local changes queue nothing and
// nothing is fetched or sent; when one attaches, every record whose content here differs from
// what was last sent or fetched is queued (each record's payload digest is kept for that).
//
//   record name                      type        payload
//   a saying's upper-case UUID       "Saying"    the saying's JSON (dates as seconds since 2001)
//   "choices"                        "Choices"   the collection choices (collections.json's form)
//   "times"                          "Choices"   the shared schedule times
//   an added collection's id         "Choices"   its shared-collection file
//
// A local list that could not be read (sayings.json, added-collections.json) holds sync back:
// until the server's records have been taken in full, nothing gone here counts as deleted, the
// status is heldBack, and the catch-up reads every record so the list fills again. The hold is
// kept in the data folder, so it outlasts a restart. A list whose file could not be saved is
// refilled in the same way at the next start, unless a later save caught the file up: after a
// restart the file would miss what was fetched or made since, and still hold what was deleted.
//
// Main thread only: the engine calls the delegate operations there (see sync_engine.h).
class CloudSync : public QObject, public SyncEngineDelegate {
    Q_OBJECT

public:
    class Status {
    public:
        enum class Kind { upToDate, problem, off, notAvailable, noAccount, heldBack, working };

        static Status upToDate(Date at) { return Status(Kind::upToDate, at, {}); }
        static Status problem(const QString& text) { return Status(Kind::problem, {}, text); }
        static Status off() { return Status(Kind::off); }
        static Status notAvailable() { return Status(Kind::notAvailable); }
        static Status noAccount() { return Status(Kind::noAccount); }
        static Status heldBack() { return Status(Kind::heldBack); }
        static Status working() { return Status(Kind::working); }

        Kind kind() const { return kind_; }
        // The moment of an upToDate status, the text of a problem.
        Date date() const { return date_; }
        const QString& text() const { return text_; }

        friend bool operator==(const Status&, const Status&) = default;

        // The sentence shown under the switch. An upToDate status phrases its moment with
        // `relativeDate` (seen from now, at the time of reading); a problem is its own text.
        QString words(const std::function<QString(Date)>& relativeDate) const;

    private:
        explicit Status(Kind kind, Date date = {}, QString text = {}) : kind_(kind), date_(date), text_(std::move(text))
        {}

        Kind kind_;
        Date date_;
        QString text_;
    };

    static constexpr QLatin1StringView sayingType{"Saying"};
    static constexpr QLatin1StringView choicesType{"Choices"};
    static constexpr QLatin1StringView choicesName{"choices"};
    static constexpr QLatin1StringView timesName{"times"};
    static constexpr QLatin1StringView addedPrefix{"added-"};
    // Fetched payloads larger than this are skipped.
    static constexpr qsizetype payloadLimit = 16 * 1024 * 1024;

    // The zone of every synced record: "Quillet", owned by the signed-in user.
    static const RecordZoneID& zoneID();

    // Starts off, with no engine; reads the switch from "syncOn" (on unless a Boolean says
    // otherwise) and installs its change callbacks on the model's stores and the model,
    // replacing any installed before.
    CloudSync(SayingModel& model, const QString& folder, UserDefaults& defaults, QObject* parent = nullptr);
    ~CloudSync() override;

    const Status& status() const { return status_; }
    void setStatus(const Status& status);
    // Whether the status says that the server refused the user name or password.
    bool isPasswordRefused() const;

    bool isOn() const { return isOn_; }
    // Stores the switch under "syncOn". Switched off, the engine is detached and the status is
    // off. Switched on, an attached engine keeps the status it drives; without one the
    // status is noAccount when no sync server is set up, else notAvailable until the set-up
    // attaches an engine (switching on attaches none itself).
    void setOn(bool on);

    // Whether a sync server is set up (address, user and password known); false when
    // constructed. Without an engine, a switched-on sync shows it in its status.
    bool hasAccount() const { return hasAccount_; }
    void setHasAccount(bool hasAccount);

    // The engine set-up: takes the engine over, becomes its delegate, loads the kept system
    // fields and digests, queues every record changed here since it was last sent or fetched,
    // and shows working while switched on. detach() lets it go (it is deleted once control
    // returns to the event loop), and with it what was loaded for it.
    void attach(std::unique_ptr<SyncEngine> engine);
    void detach();
    SyncEngine* engine() const { return engine_.get(); }

    const SyncMemory& memory() const { return memory_; }
    // The state the next engine starts from: the one on disk, or a later one not yet written.
    std::optional<SyncEngine::State::Serialization> engineState() const;
    // For each record, the system fields of the newest copy seen from the cloud (a copy).
    QHash<QString, QByteArray> systemFields() const { return kept_.systemFieldsByName(); }
    // Those fields with the digest of each record's payload as last sent or fetched.
    const KeptRecords& keptRecords() const { return kept_; }
    bool isCatchingUp() const { return isCatchingUp_; }
    // Whether a local list that could not be read still waits to be refilled from the server.
    bool isRefilling() const { return refilling_; }

    // The record to send for the id, or nothing (then its pending save leaves the engine).
    std::optional<Record> record(const RecordID& id, SyncEngine& engine);
    // Merges fetched records and deletions into the stores, and queues back what is newer here.
    void take(const QList<Record>& records, const QList<RecordDeletion>& deletions);
    // Queues the zone and every record.
    void sendEverything();
    // Forgets the system fields and the catch-up's place.
    void forgetRecords();

    // The engine's delegate.
    void handleEvent(const SyncEngine::Event& event, SyncEngine& syncEngine) override;
    std::optional<SyncEngine::RecordZoneChangeBatch>
    nextRecordZoneChangeBatch(const SyncEngine::SendChangesContext& context, SyncEngine& syncEngine) override;

    // With an engine attached, starts a catch-up on the next turn of the event loop; otherwise nothing.
    void fetchNow();
    // Reads the zone's changes since the kept change token straight from the database, page by
    // page, merges them and keeps the new token. One run at a time; failures are logged here.
    void catchUp();

signals:
    void statusChanged();
    void isOnChanged();

private:
    void queue(const QList<SyncEngine::PendingRecordZoneChange>& changes);
    // Queues a local save or deletion of the record in place of a pending change of the other
    // kind. A deletion, and any change with `keepAtOnce`, goes on disk at once, also while no
    // engine is attached (into the state the next one starts from).
    void queueLatest(const RecordID& id, bool saved, bool keepAtOnce);
    // The status a switched-on or switched-off sync shows while no engine is attached.
    void showDetachedStatus();
    // Queues a save of every record whose payload here differs from the digest kept for it (or
    // has none kept), and a deletion of every kept record that is gone here. `atAttach`: what
    // changed or went here without the engine's knowing (no pending change says so) may be a
    // list's file put back, or changed by another program: rather than send it, the list is
    // refilled from the server first, whose merge keeps the later of each change.
    // `afterRefill`: such a change whose server copy the refill could not read stays unsent.
    void queueLocalChanges(bool atAttach = false, bool afterRefill = false);
    // Reads every record of the server into the list before anything inferred is sent.
    void startRefill();
    // Whether a save of the saying queued now would go over a server copy not read yet: a saying
    // known to the server, from a list's file put back, whose copy the refill has not taken.
    // Shown meanwhile, it is still no edit later than that copy; the merge that takes the copy
    // sends whatever is later here. An edit made since the refill began goes as usual.
    bool waitsForServerCopy(const QString& name) const;
    // What was sent or fetched of a record: its system fields, and its payload's digest when
    // the payload is known and was taken.
    void remember(const Record& record, bool payloadKnown);
    void forget(const QString& name);
    // Writes the kept records, unless they hold what a list's file lacks while the next start
    // is not sure to refill; gives whether they were written.
    bool keepRecords();
    // Whether a list's file, the collection choices' file or the settings' schedule times lag
    // behind what is in memory (a failed or held-back save): read as they stand at the next
    // start, they would go out as this computer's latest.
    bool listsBehind() const;
    // Writes the engine's state, or keeps it to be written again.
    void keepState(const SyncEngine::State::Serialization& state);
    // Marks the next start for a refill while a list's file lags behind; takes the mark away
    // once the files are caught up and no refill waits.
    void noteSaves();
    static SyncEngine::PendingRecordZoneChange save(const QString& name);
    // Whether a record of this name is one this computer syncs (a saying by its canonical id, an
    // added collection, the choices, the times).
    static bool isSyncedName(const QString& name);
    // The payload and record type for a record name, or nothing.
    std::optional<std::pair<QByteArray, QString>> outgoing(const QString& name) const;
    // The record rebuilt from its kept system fields, when they are for this name and type.
    std::optional<Record> kept(const RecordID& id, const QString& type) const;
    // False when the record was skipped.
    bool takeRecord(const Record& record, QList<Saying>& remote, Date now);
    // take() without writing the system fields. `metOnSend`: the deletions were met by saves of
    // this computer's changes, which they turned away.
    void merge(const QList<Record>& records, const QList<RecordDeletion>& deletions, bool metOnSend = false);

    void accountChanged(const SyncEngine::AccountChange& change);
    void zonesChanged(const SyncEngine::FetchedDatabaseChanges& changes);
    void sent(const SyncEngine::SentRecordZoneChanges& changes);
    // Nothing pending and no failure since the last runs began: the status may say up to date.
    bool isSettled(const SyncEngine& syncEngine) const;

    // What keeps fetching or sending from working, as the status tells it; unguarded: the server
    // takes writes it must refuse, so nothing is sent to it.
    enum class Trouble { none, unreachable, password, serverUnwell, storageFull, conflicts, refused, unguarded };
    static Trouble troubleOf(const SyncError& error);
    // A change the server did not take: a passing failure says why; one turned away for good
    // reads as changes turned away.
    static Trouble sendTroubleOf(const SyncError& error);
    static QString troubleText(Trouble trouble);
    // What follows a failure, as its log line tells: the engine tries again after a pause (as it
    // does every failed fetch), tries again only with a later run, or a catch-up failed.
    enum class Retry { afterPause, laterRun, catchUp };
    // Records what the last fetch or send met (none: it worked), logs a kind of trouble once
    // until everything works again, and shows it in the status.
    void fetchMet(Trouble trouble, const QString& description, bool catchingUp = false);
    void sendMet(Trouble trouble, const QString& description, Retry retry = Retry::afterPause);
    void logOnce(Trouble trouble, const QString& description, Retry retry);
    // How the engine goes on after it failed to send something with this error.
    Retry sendRetry(const SyncError& error) const;
    // The trouble shown, fetching's first, then sending's, then records the engine leaves
    // unread; none when all is well.
    Trouble trouble() const;
    // After a fetch or a send: the trouble met, else up to date when everything is settled.
    void showOutcome(const SyncEngine& syncEngine);
    void forgetTroubles();

    void startCatchUp(bool restarted);
    // Without a token and with `all`, every record of the zone is asked for.
    void fetchPass(const std::optional<ServerChangeToken>& since, bool restarted, bool all = false);
    // After a complete read of every record: what is not here now was never taken here, so
    // it counts as deleted by no one; sync goes on as usual.
    void refilled();
    // At a start that refills: what the engine still holds as a pending deletion was deleted by
    // the user, though a list's file that fell behind may still hold it; it goes from the list,
    // as does an added collection whose removal the engine knows as the newest, with no save pending.
    void dropPendingDeletions();
    void passAnswered(CloudDatabase::Answer answer, bool restarted);
    void catchUpFailed(const SyncError& error, bool restarted);

    SayingModel& model_;
    SyncMemory memory_;
    UserDefaults& defaults_;
    Status status_ = Status::off();
    bool isOn_ = true;
    std::unique_ptr<SyncEngine> engine_;
    // For each record, its system fields and the digest of the payload last sent or fetched.
    KeptRecords kept_;
    bool hasAccount_ = false;
    bool isCatchingUp_ = false;
    bool refilling_ = false;
    // Whether the refill mark is known to be in the data folder, and whether it is the mark of a
    // list that could not be read or saved.
    bool refillMarked_ = false;
    bool markHoldsBack_ = false;
    // Whether a list here could not be read or saved since the lists were last refilled: only
    // then does a refill show sync as held back.
    bool holdsBack_ = false;
    // The engine's state when its file could not be written: written again after a pause and at
    // the end, and until then the kept records wait (they must never run ahead of the engine's
    // listing, or a record the server lost meanwhile would count as sent and never go again).
    std::optional<SyncEngine::State::Serialization> unsavedState_;
    // The state last written: the next engine starts from it when the file cannot be read back.
    std::optional<SyncEngine::State::Serialization> writtenState_;
    QTimer stateRetry_;
    // Whether the running catch-up reads every record.
    bool refillRun_ = false;
    // The records whose server copy was taken while a list waited to be refilled.
    QSet<QString> refillTaken_;
    // The sayings the refill could not read: their saves wait until a later fetch takes the copy.
    QSet<QString> leftUnread_;
    // Sayings changed here whose deletion a save met: they stay until the next fetch, which may
    // bring the copy of the same words they were folded into elsewhere (see merge).
    QSet<QUuid> awaitingFold_;
    // When this run's refill began: a saying changed since then holds the user's edit.
    Date refillSince_;
    // Tells a catch-up's answers from those of a run that ended when its engine was detached.
    quint64 catchUpRun_ = 0;
    Trouble fetchTrouble_ = Trouble::none;
    Trouble sendTrouble_ = Trouble::none;
    // A bit for each kind of trouble logged since everything last worked.
    unsigned loggedTroubles_ = 0;
    // For each record, how many times in a row its save or delete met a changed server copy.
    QHash<QString, int> conflictStreaks_;
};

} // namespace quillet
