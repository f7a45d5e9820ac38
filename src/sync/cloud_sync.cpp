#include "cloud_sync.h"

#include "core/clock.h"
#include "core/collection_store.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/user_defaults.h"
#include "core/uuid_text.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace quillet {

namespace {

const QString syncOnKey = QStringLiteral("syncOn");

} // namespace

QString CloudSync::Status::words(const std::function<QString(Date)>& relativeDate) const
{
    switch (kind_) {
    case Kind::upToDate:
        return CloudSync::tr("The same on all your devices. Up to date %1.").arg(relativeDate(date_));
    case Kind::problem:
        return text_;
    case Kind::off:
        return CloudSync::tr("Your list stays on this device only.");
    case Kind::notAvailable:
        return CloudSync::tr("This copy of Quillet can't reach a sync server. Your list stays on this computer.");
    case Kind::noAccount:
        return CloudSync::tr("Set up a sync server in Settings and your list will follow you.");
    case Kind::heldBack:
        return CloudSync::tr(
            "Your list here couldn't be read, so nothing is being sent, to keep your other devices safe.");
    case Kind::working:
        return CloudSync::tr("Catching up with your other devices.");
    }
    return {};
}

const RecordZoneID& CloudSync::zoneID()
{
    static const RecordZoneID zone{QStringLiteral("Quillet"), QString(currentUserDefaultName)};
    return zone;
}

CloudSync::CloudSync(SayingModel& model, const QString& folder, UserDefaults& defaults, QObject* parent)
    : QObject(parent), model_(model), memory_(folder), defaults_(defaults)
{
    isOn_ = defaults_.boolean(syncOnKey).value_or(true);
    // A list set aside for damage starts empty: what it held must come back from the server,
    // never be sent as deleted.
    // The hold never rests on the mark alone: a disk that failed the read may fail its write too.
    const bool damaged = model_.store().couldNotBeRead() || model_.collections().addedCouldNotBeRead();
    if (damaged)
        memory_.keepRefill(true);
    refillMarked_ = memory_.needsRefill();
    markHoldsBack_ = refillMarked_ && memory_.refillHoldsBack();
    stateRetry_.setSingleShot(true);
    stateRetry_.setInterval(std::chrono::seconds(10));
    connect(&stateRetry_, &QTimer::timeout, this, [this] {
        if (unsavedState_)
            keepState(*unsavedState_);
    });
    refilling_ = damaged || refillMarked_;
    holdsBack_ = damaged || markHoldsBack_;

    // Each local change becomes one pending record change, queued only while an engine is
    // attached; the engine's state is the only queue.
    const QPointer<CloudSync> self(this);
    model_.store().onChange = [self](const SayingStore::Change& change) {
        if (!self)
            return;
        self->noteSaves();
        self->queueLatest(RecordID{uuidText(change.id), zoneID()}, change.kind == SayingStore::Change::Kind::saved,
                          false);
        // A deletion is told before the list's file is written: a deletion is only ever the
        // user's, so it must be on disk before the file lacks the saying (see attach()).
        if (change.kind == SayingStore::Change::Kind::deleted)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->noteSaves();
            });
    };
    model_.collections().onChange = [self] {
        if (!self)
            return;
        // After the choices' file was written, and the added collections' when they changed.
        self->noteSaves();
        self->queue({save(choicesName)});
    };
    model_.onTimesChange = [self] {
        if (!self)
            return;
        // After the times were written to the settings.
        self->noteSaves();
        self->queue({save(timesName)});
    };
    model_.collections().onAddedChange = [self](const CollectionStore::AddedChange& change) {
        if (!self)
            return;
        self->noteSaves();
        self->queueLatest(RecordID{change.id, zoneID()}, change.kind == CollectionStore::AddedChange::Kind::saved,
                          true);
    };
}

CloudSync::~CloudSync()
{
    if (engine_) {
        engine_->reportStateNow();
        engine_->setDelegate(nullptr);
    }
    if (unsavedState_)
        memory_.keep(*unsavedState_);
}

void CloudSync::setStatus(const Status& status)
{
    // While a list that could not be read or saved waits to be refilled, the engine's progress
    // reads as held back. A refill that only reads whole lists against the server (a first
    // connection, changes made with sync off) is catching up like any other.
    const bool heldBack = refilling_ && holdsBack_ && engine_ &&
                          (status.kind() == Status::Kind::working || status.kind() == Status::Kind::upToDate);
    const Status shown = heldBack ? Status::heldBack() : status;
    if (status_ == shown)
        return;
    status_ = shown;
    emit statusChanged();
}

void CloudSync::setOn(bool on)
{
    if (isOn_ != on) {
        isOn_ = on;
        emit isOnChanged();
    }
    defaults_.setBool(syncOnKey, on);
    // Switched off, nothing more may go out or come in.
    if (!on)
        detach();
    // An attached engine drives the status through its events.
    if (!engine_)
        showDetachedStatus();
}

void CloudSync::setHasAccount(bool hasAccount)
{
    hasAccount_ = hasAccount;
    if (!engine_)
        showDetachedStatus();
}

void CloudSync::showDetachedStatus()
{
    if (!isOn_)
        setStatus(Status::off());
    else
        setStatus(hasAccount_ ? Status::notAvailable() : Status::noAccount());
}

void CloudSync::attach(std::unique_ptr<SyncEngine> engine)
{
    detach();
    engine_ = std::move(engine);
    if (!engine_)
        return;
    engine_->setDelegate(this);
    forgetTroubles();
    kept_ = memory_.records().value_or(KeptRecords());
    if (isOn_)
        setStatus(Status::working());
    // What the engine holds as a pending deletion was deleted by the user, though the list's
    // file may still hold it (the deletion goes on disk first).
    dropPendingDeletions();
    leftUnread_.clear();
    // A saying shown from here on, before a server copy the start waits for was read, is no edit.
    refillSince_ = clock::now();
    // The engine's state may have been written after the records' file last was (killed between
    // the two, or the records' file could not be written): a copy the engine counts as delivered
    // that the records do not hold as taken is read again, or this computer would never learn of
    // it, the lists having been put back or not.
    engine_->readAgainUnless([this](const QString& name, const QString& changeTag) {
        if (!isSyncedName(name))
            return true;
        return kept_.digest(name) && kept_.changeTag(name) == changeTag;
    });
    if (refilling_) {
        // Nothing inferred is sent before the list is whole again.
        QTimer::singleShot(0, this, &CloudSync::catchUp);
        return;
    }
    queueLocalChanges(true);
}

void CloudSync::startRefill()
{
    refilling_ = true;
    refillTaken_.clear();
    refillSince_ = clock::now();
    if (memory_.keepRefill(true, !holdsBack_)) {
        refillMarked_ = true;
        markHoldsBack_ = holdsBack_;
    }
    if (isOn_)
        setStatus(Status::working());
    QTimer::singleShot(0, this, &CloudSync::catchUp);
}

void CloudSync::detach()
{
    if (!engine_)
        return;
    // What is pending goes on disk, and goes out with the next engine.
    engine_->reportStateNow();
    engine_->setDelegate(nullptr);
    if (unsavedState_)
        keepState(*unsavedState_);
    // The engine may be the one calling: it goes once control is back in the event loop.
    engine_.release()->deleteLater();
    // A catch-up still waiting for its answer will not get one.
    isCatchingUp_ = false;
    // Everything kept is on disk, and read again by the next attach.
    kept_.clear();
}

void CloudSync::queue(const QList<SyncEngine::PendingRecordZoneChange>& changes)
{
    if (engine_ && !changes.isEmpty())
        engine_->state().add(changes);
}

void CloudSync::queueLatest(const RecordID& id, bool saved, bool keepAtOnce)
{
    // Only the latest change of a record goes: a save and a delete sent together carry the same
    // tag, and whichever landed second would win.
    using Change = SyncEngine::PendingRecordZoneChange;
    const auto queueIn = [&](SyncEngine::State& state) {
        state.remove({saved ? Change::deleteRecord(id) : Change::saveRecord(id)});
        state.add({saved ? Change::saveRecord(id) : Change::deleteRecord(id)});
    };
    if (engine_) {
        if (saved && waitsForServerCopy(id.recordName))
            return;
        queueIn(engine_->state());
        // A deletion goes on disk at once: only a deletion kept so counts as the user's.
        if (!saved || keepAtOnce)
            engine_->reportStateNow();
        return;
    }
    // Without an engine, a saying changed here is found at the next attach by its content; a
    // deletion cannot be (a list's file put back lacks records too), nor an added collection
    // (one put back may have been removed since), so they go into the state the next engine
    // starts from, when sync has one.
    if (saved && !keepAtOnce)
        return;
    const std::optional<SyncEngine::State::Serialization> stored = engineState();
    if (!stored)
        return;
    SyncEngine::State state(*stored);
    queueIn(state);
    keepState(state.serialization());
}

bool CloudSync::waitsForServerCopy(const QString& name) const
{
    if (!kept_.digest(name))
        return false;
    if (!(refilling_ && !refillTaken_.contains(name)) && !leftUnread_.contains(name))
        return false;
    const std::optional<QUuid> id = uuidFromText(name);
    const std::optional<Saying> saying = id ? model_.store().saying(*id) : std::nullopt;
    return saying && saying->changedAt() < Date(std::floor(refillSince_.seconds));
}

void CloudSync::remember(const Record& record, bool payloadKnown)
{
    std::optional<QByteArray> digest;
    if (payloadKnown && record.payload)
        digest = KeptRecords::payloadDigest(*record.payload);
    kept_.remember(record, digest);
}

void CloudSync::forget(const QString& name)
{
    kept_.forget(name);
    leftUnread_.remove(name);
}

std::optional<SyncEngine::State::Serialization> CloudSync::engineState() const
{
    if (unsavedState_)
        return unsavedState_;
    // A file this program wrote that cannot be read now still held what was pending then: a
    // deletion in it must not be lost with it.
    const std::optional<SyncEngine::State::Serialization> stored = memory_.state();
    return stored ? stored : writtenState_;
}

void CloudSync::keepState(const SyncEngine::State::Serialization& state)
{
    if (!memory_.keep(state)) {
        unsavedState_ = state;
        stateRetry_.start();
        return;
    }
    writtenState_ = state;
    stateRetry_.stop();
    if (std::exchange(unsavedState_, std::nullopt))
        keepRecords();
}

bool CloudSync::keepRecords()
{
    if (!engine_)
        return false;
    // The engine's state goes on disk first: kept records ahead of its listing would count a
    // record as sent that the engine, started again, does not know to send again when lost.
    engine_->reportStateNow();
    if (unsavedState_)
        return false;
    noteSaves();
    // Without the mark, the next start would read what the file lacks as deleted here.
    if (listsBehind() && !refillMarked_)
        return false;
    return memory_.keep(kept_);
}

bool CloudSync::listsBehind() const
{
    const CollectionStore& collections = model_.collections();
    return !model_.store().isSaved() || !collections.addedIsSaved() || !collections.choicesIsSaved() ||
           !model_.timesAreSaved();
}

void CloudSync::noteSaves()
{
    if (listsBehind()) {
        holdsBack_ = true;
        if ((!refillMarked_ || !markHoldsBack_) && memory_.keepRefill(true)) {
            refillMarked_ = true;
            markHoldsBack_ = true;
        }
    } else if (refillMarked_ && !refilling_ && memory_.keepRefill(false)) {
        refillMarked_ = false;
        markHoldsBack_ = false;
    }
}

SyncEngine::PendingRecordZoneChange CloudSync::save(const QString& name)
{
    return SyncEngine::PendingRecordZoneChange::saveRecord(RecordID{name, zoneID()});
}

} // namespace quillet
