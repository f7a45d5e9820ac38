// The WebDAV engine's sends: the zone folder and its mark, then the delegate's batches of
// saves and deletion markers, with a changed server copy read back on a 412.

#include "webdav_sync_engine.h"

#include "sync_log.h"
#include "webdav_client.h"
#include "webdav_protocol.h"
#include "webdav_write_probe.h"

#include <QUuid>

namespace quillet {

using namespace webdav;

struct WebDavSyncEngine::SendBatch {
    SentRecordZoneChanges sent;
    // The changes that leave the state: successes, and saves that failed for good.
    QList<PendingRecordZoneChange> finished;
    qsizetype left = 0;
    // Bytes of server copies held for the delegate, and room kept for those on their way: at
    // most the engine's readHoldLimit. The saved records handed back hold only the payloads the
    // delegate gave for the batch, shared with its records.
    qsizetype held = 0;
    bool passing = false;
    quint64 run = 0;
};

namespace {

constexpr QLatin1StringView sayingType{"Saying"};

SyncError syncError(int code, const QString& description)
{
    SyncError error;
    error.code = code;
    error.description = description;
    return error;
}

// A refused write (403) is tried again after a pause too: a server that takes no write for now
// (a full share, a folder made read-only for a while) may take it later, and the change waits.
bool shouldRetry(const Response& response)
{
    return isPassingFailure(response) || response.status == 401 || response.status == 403;
}

} // namespace

bool WebDavSyncEngine::retriesAfterPause(const SyncError& error) const
{
    // What shouldRetry() tries again: the passing failures, and a refused write (403).
    return isPassing(error.code) || error.code == SyncError::permissionFailure;
}

void WebDavSyncEngine::sendRun()
{
    sentSomething_ = false;
    if (!deliver(WillSendChanges{}))
        return;
    if (const auto error = addressError()) {
        qCWarning(lcSync, "Nothing is sent: %s", qUtf8Printable(error->description));
        sendEnded(false);
        return;
    }
    sendZones();
}

void WebDavSyncEngine::sendZones()
{
    QList<PendingDatabaseChange> others;
    bool saveZone = false;
    for (const PendingDatabaseChange& change : state_.pendingDatabaseChanges()) {
        if (change.kind == PendingDatabaseChange::Kind::saveZone && change.zoneID.zoneName == zoneFolder)
            saveZone = true;
        else
            others.append(change);
    }
    // Only the one folder is ever made; nothing deletes it.
    state_.remove(others);
    if (!saveZone) {
        sendNextBatch();
        return;
    }
    if (sendBeforePause_) {
        // The folder's listing failed just now: its making and the trial of the server's writes,
        // which lists too, wait for a try whose listing works (and so does what would go into
        // the folder), rather than going again at every try.
        sendEnded(std::nullopt);
        return;
    }
    const quint64 run = run_;
    client_->send(Request{"MKCOL", zoneUrl(account_.address), {}, {}}, [this, run](const Response& response) {
        if (run != run_)
            return;
        // 405: the folder is there already; 403: Apache's answer when another device made it
        // at the same moment (the mark tells, or fails alike when it is a refusal).
        if (response.isSuccess() || response.status == 405 || response.status == 403) {
            probeZone(response.isSuccess());
        } else {
            SyncError error = errorFor(response);
            if (response.status == 409 || response.status == 404)
                error = syncError(SyncError::serverRejectedRequest,
                                  QStringLiteral("The folder \"Quillet\" could not be made: the address's folder "
                                                 "is missing on the sync server."));
            zoneSaved(error, shouldRetry(response));
        }
    });
}

void WebDavSyncEngine::probeZone(bool made)
{
    // Nothing goes into the folder, its mark included, unless the server refuses the writes that
    // must be refused: on a server that takes them, every marker and every yielding to one would
    // be a blind overwrite.
    const quint64 run = run_;
    probeWrites(*client_, zoneUrl(account_.address), [this, run, made](const WriteProbe& probe) {
        if (run != run_)
            return;
        if (probe.passed()) {
            sendZoneCreated(made);
            return;
        }
        if (probe.failure) {
            zoneSaved(errorFor(*probe.failure), shouldRetry(*probe.failure));
            return;
        }
        // Shown as its own kind of trouble: nothing is sent until the server changes.
        const SyncError refusal =
            probe.ignoresIfNoneMatch || probe.ignoresIfMatch
                ? syncError(SyncError::badDatabase, QStringLiteral("The sync server does not refuse conflicting "
                                                                   "writes (%1).")
                                                        .arg(probe.ignoredHeaders()))
                : syncError(SyncError::serverRejectedRequest,
                            QStringLiteral("The sync server lists no entity tags of its files."));
        if (!made) {
            zoneSaved(refusal, false);
            return;
        }
        // The folder was made for the trial: a refused server keeps no empty folder of ours.
        removeEmptyFolder(*client_, zoneUrl(account_.address), [this, run, refusal] {
            if (run == run_)
                zoneSaved(refusal, false);
        });
    });
}

void WebDavSyncEngine::sendZoneCreated(bool made)
{
    // A folder made now gets a fresh mark; one that was there has its mark read (and made
    // when missing: a device can stop between its MKCOL and its mark).
    const QUrl markUrl = fileUrl(zoneUrl(account_.address), markFileName);
    const quint64 run = run_;
    const auto adopt = [this](const QString& mark, const QByteArray& tag) {
        sentSomething_ = true;
        if (!kept_.mark.isEmpty() && kept_.mark != mark) {
            qCInfo(lcSync, "The folder \"Quillet\" on the sync server was made again; sending everything.");
            KeptListing fresh = kept_.inNewFolder();
            fresh.mark = mark;
            fresh.markTag = tag;
            keepListing(fresh);
            sendKnownMarkers();
            FetchedDatabaseChanges changes;
            changes.deletions.append({RecordZoneID{QString(zoneFolder), QString(currentUserDefaultName)},
                                      FetchedDatabaseChanges::Deletion::Reason::encryptedDataReset});
            if (!deliver(changes))
                return;
        } else {
            KeptListing same = kept_;
            same.mark = mark;
            same.markTag = tag;
            keepListing(same);
        }
        zoneSaved(std::nullopt, false);
    };
    if (made) {
        const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
        client_->send(Request{"PUT", markUrl, {{"If-None-Match", "*"}}, mark.toLatin1()},
                      [this, run, mark, adopt](const Response& response) {
                          if (run != run_)
                              return;
                          if (response.isSuccess())
                              adopt(mark, normalTag(response.etag).value_or(QByteArray()));
                          else if (response.status == 412)
                              sendZoneCreated(false);
                          else
                              zoneSaved(errorFor(response), shouldRetry(response));
                      });
        return;
    }
    client_->send(Request{"GET", markUrl, {}, {}, markFileLimit}, [this, run, adopt](const Response& response) {
        if (run != run_)
            return;
        const QByteArray content = response.body.trimmed();
        const bool valid =
            !content.isEmpty() && content.size() <= 64 && std::all_of(content.cbegin(), content.cend(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            });
        if (response.isSuccess() && valid)
            adopt(QString::fromLatin1(content), normalTag(response.etag).value_or(QByteArray()));
        else if (response.status == 404)
            sendZoneCreated(true);
        else if (response.isSuccess())
            zoneSaved(
                syncError(SyncError::serverRejectedRequest, QStringLiteral("The folder's mark file is malformed.")),
                false);
        else
            zoneSaved(errorFor(response), shouldRetry(response));
    });
}

void WebDavSyncEngine::zoneSaved(std::optional<SyncError> error, bool passing)
{
    const RecordZone zone{RecordZoneID{QString(zoneFolder), QString(currentUserDefaultName)}};
    SentDatabaseChanges sent;
    if (error) {
        // The delegate tells of it, once for each kind of failure.
        sent.failedZoneSaves.append({zone, *error});
    } else {
        sent.savedZones.append(zone);
        state_.remove({PendingDatabaseChange::saveZone(zone)});
    }
    if (!deliver(sent))
        return;
    if (error)
        sendEnded(passing);
    else
        sendNextBatch();
}

void WebDavSyncEngine::sendNextBatch()
{
    SendChangesContext context;
    context.options.scope.kind = Scope::Kind::recordIDs;
    for (const PendingRecordZoneChange& change : state_.pendingRecordZoneChanges()) {
        if (context.options.scope.recordIDs.size() >= batchSize)
            break;
        if (!conflicted_.contains(change.recordID))
            context.options.scope.recordIDs.insert(change.recordID);
    }
    if (context.options.scope.recordIDs.isEmpty()) {
        sendEnded(std::nullopt);
        return;
    }
    const std::optional<RecordZoneChangeBatch> changes = delegate()->nextRecordZoneChangeBatch(context, *this);
    if (!delegate()) {
        stop();
        return;
    }
    if (!changes) {
        sendEnded(std::nullopt);
        return;
    }
    auto batch = std::make_shared<SendBatch>();
    batch->run = run_;
    batch->left = changes->recordsToSave.size() + changes->recordIDsToDelete.size();
    for (const Record& record : changes->recordsToSave)
        saveRecord(record, batch);
    for (const RecordID& id : changes->recordIDsToDelete)
        deleteRecord(id, batch);
}

void WebDavSyncEngine::saveRecord(const Record& record, const std::shared_ptr<SendBatch>& batch)
{
    const RecordID& id = record.recordID;
    const auto change = PendingRecordZoneChange::saveRecord(id);
    if (id.zoneID.zoneName != zoneFolder || !isRecordName(id.recordName) || !record.payload ||
        record.payload->size() > recordFileLimit - 1024) {
        qCWarning(lcSync, "A record cannot be stored on the sync server (%s).", qUtf8Printable(id.recordName));
        batch->sent.failedRecordSaves.append(
            {record, syncError(SyncError::invalidArguments, QStringLiteral("The record cannot be stored."))});
        batch->finished.append(change);
        QTimer::singleShot(0, this, [this, batch] { batchAnswered(batch); });
        return;
    }
    // The record's own tag only while the kept listing has its file: one the server lost goes
    // as a new file, one deleted before goes over its marker.
    const auto kept = kept_.records.constFind(id.recordName);
    const bool known = kept != kept_.records.cend() && !kept->type.isEmpty();
    const bool overMarker = known && kept->deleted;
    if (overMarker && record.recordType == sayingType) {
        // Nothing makes a saying again after its deletion: this copy is an older one (a list's
        // file put back), and the deletion wins here too.
        batch->sent.failedRecordSaves.append(
            {record, syncError(SyncError::unknownItem, QStringLiteral("The record was deleted on another device."))});
        batch->finished.append(change);
        QTimer::singleShot(0, this, [this, batch] { batchAnswered(batch); });
        return;
    }
    std::optional<QByteArray> tag;
    if (kept != kept_.records.cend() && kept->tag != noFileTag)
        tag = overMarker || kept->olderFile ? normalTag(kept->tag) : normalTag(record.changeTag.toLatin1());
    // Made again over a deletion: one generation on. A saying is never made again, and needs none.
    const qint64 generation =
        known && record.recordType != sayingType ? kept->generation + (overMarker ? 1 : 0) : 0;
    Request request{"PUT",
                    fileUrl(zoneUrl(account_.address), id.recordName),
                    {{"Content-Type", "application/octet-stream"}},
                    encodeRecordFile(record.recordType, *record.payload, generation)};
    // A marker met on the way (a 412, and the server's copy a marker) wins over a copy that was
    // on the server before: a saying always, as its name is an id made with the saying, so a
    // marker under that name is of this very saying; another record when the marker came after
    // the copy known here (a higher generation), or, with nothing known of its file here, when
    // it was sent or fetched before (it carries a change tag). Such a copy goes again because
    // the server lost its file or the folder was made again, while another computer deleted the
    // record. A record made here again after a deletion this computer knows of goes over that
    // marker (its generation is one on from it), and so does one made anew under an earlier
    // record's name (a collection added again).
    const std::optional<qint64> knownGeneration =
        known ? std::optional(kept->generation) : std::nullopt;
    const bool yieldsToMarker = record.recordType == sayingType || known || !record.changeTag.isEmpty();
    if (tag)
        request.headers.append({QByteArray("If-Match"), *tag});
    else
        request.headers.append({QByteArray("If-None-Match"), QByteArray("*")});
    client_->send(std::move(request), [this, record, yieldsToMarker, knownGeneration, generation, change,
                                       batch](const Response& response) {
        if (batch->run != run_)
            return;
        const QString& name = record.recordID.recordName;
        if (response.isSuccess()) {
            // Handed back with its payload: the delegate keeps what it sent (a digest of it), to
            // tell later what changed or went here meanwhile. The bytes are the delegate's own,
            // shared, not copied.
            Record saved = record;
            const std::optional<QByteArray> tag = normalTag(response.etag);
            saved.changeTag = tag ? QString::fromLatin1(*tag) : QString();
            // Without a tag in the answer, the next listing teaches it.
            learnTags_ = learnTags_ || !tag;
            kept_.records.insert(name, KeptListing::Entry{tag.value_or(unknownTag), record.recordType, false, generation});
            keepListing(kept_);
            sentSomething_ = true;
            batch->sent.savedRecords.append(saved);
            batch->finished.append(change);
        } else if (response.status == 412) {
            conflicted_.insert(record.recordID);
            if (batch->held + recordFileLimit <= readHoldLimit) {
                batch->held += recordFileLimit;
                readServerCopy(record, yieldsToMarker, knownGeneration, generation, batch);
                return;
            }
            // The batch holds all the server copies it may: this one is left pending, and the
            // next fetch reads it within its own bound.
            learnTags_ = true;
        } else {
            SyncError error = errorFor(response);
            if (response.status == 0)
                keepUnanswered(name, record.recordType, false, generation);
            if (shouldRetry(response)) {
                batch->passing = true;
            } else {
                batch->finished.append(change);
                if (error.code == SyncError::zoneNotFound)
                    forgetFile(name);
            }
            batch->sent.failedRecordSaves.append({record, error});
        }
        batchAnswered(batch);
    });
}

void WebDavSyncEngine::readServerCopy(const Record& record, bool yieldsToMarker,
                                      std::optional<qint64> knownGeneration, qint64 sentGeneration,
                                      const std::shared_ptr<SendBatch>& batch)
{
    const QString& name = record.recordID.recordName;
    const auto change = PendingRecordZoneChange::saveRecord(record.recordID);
    Request request{"GET", fileUrl(zoneUrl(account_.address), name), {}, {}, recordFileLimit};
    client_->send(std::move(request), [this, record, yieldsToMarker, knownGeneration, sentGeneration, name, change,
                                       batch](const Response& response) {
        if (batch->run != run_)
            return;
        // The room kept for this copy; only a copy handed over stays counted.
        batch->held -= recordFileLimit;
        // Sent as a new file, as the listing had lost it: a copy read now is one the listing
        // leaves out.
        const auto known = kept_.records.constFind(name);
        const bool unlisted = known != kept_.records.cend() && known->tag == noFileTag;
        QString why;
        std::optional<RecordFile> file = response.isSuccess() ? decodeRecordFile(response.body, &why) : std::nullopt;
        const std::optional<QByteArray> tag = normalTag(response.etag);
        SyncError error;
        const qint64 generation = std::max(file ? file->generation : 0, knownGeneration.value_or(0));
        if (response.isSuccess() && file && tag && unlisted)
            keepUnlisted(name);
        if (response.isSuccess() && file && tag && file->deleted && record.recordType != sayingType &&
            known != kept_.records.cend() && !known->type.isEmpty() && !known->deleted &&
            file->generation < known->generation) {
            // A marker older than the copy known here: the server went back. What is known stays,
            // and the marker's file is marked older, as a fetch marks it: the copy goes again over
            // it with its tag and of the generation it had, and a removal made here since goes one
            // generation on from that.
            kept_.records.insert(name, KeptListing::Entry{*tag, known->type, false, known->generation, true});
            keepListing(kept_);
            batchAnswered(batch);
            return;
        }
        if (response.isSuccess() && file && tag && file->deleted) {
            kept_.records.insert(name, KeptListing::Entry{*tag, file->type, true, generation});
            keepListing(kept_);
            // A record other than a saying yields only to a marker of the generation it went with
            // or a later one: a marker of a lower one came before it (a copy known here sent again,
            // or a making again over a deletion).
            const bool markerLater = record.recordType == sayingType || !knownGeneration ||
                                     file->generation >= sentGeneration;
            if (!yieldsToMarker || !markerLater) {
                // Made here after the deletion: it goes again, over the marker.
                batchAnswered(batch);
                return;
            }
            // Changed here or sent again, deleted on another device: the deletion wins.
            error = syncError(SyncError::unknownItem, QStringLiteral("The record was deleted on another device."));
        } else if (response.status == 404) {
            // Gone without a marker: the server lost it, and it goes again as a new file (still
            // pending). The conflict is told all the same, so that a server that turns every
            // write away like this shows as one.
            forgetFile(name);
            keepListing(kept_);
            batch->sent.failedRecordSaves.append(
                {record, syncError(SyncError::serverRecordChanged,
                                   QStringLiteral("The sync server answered 412, and then 404 for its copy."))});
            batchAnswered(batch);
            return;
        } else if (response.isSuccess() && file && tag) {
            Record server(file->type, record.recordID);
            server.changeTag = QString::fromLatin1(*tag);
            server.payload = file->payload;
            error = syncError(SyncError::serverRecordChanged, QStringLiteral("The record changed on the sync server."));
            error.serverRecord = server;
            batch->held += file->payload.size();
            // A making again here met a copy made elsewhere (one that never knew the deletion):
            // both leave the record there, and the making's generation stays known, so that the
            // deletion it went over does not win when it is sent again over that copy.
            kept_.records.insert(name, KeptListing::Entry{*tag, file->type, false, std::max(generation, sentGeneration)});
            keepListing(kept_);
        } else if (response.isSuccess()) {
            // No copy to go by (an empty 200, a web page): the change stays pending, as after a
            // 404, and goes again with the tag the next listing teaches; it is the user's own.
            qCWarning(lcSync, "A file on the sync server was refused (%s): %s", qUtf8Printable(name),
                      qUtf8Printable(tag ? why : QStringLiteral("it has no entity tag")));
            learnTags_ = true;
            batch->sent.failedRecordSaves.append(
                {record, syncError(SyncError::serverRecordChanged,
                                   QStringLiteral("The sync server answered 412, and its copy was refused."))});
            batchAnswered(batch);
            return;
        } else {
            // The folder is there (the save met a changed copy): a 409 is no missing folder. The
            // change stays pending whatever kept the copy back: the next sync sends it again.
            error = readErrorFor(response);
            batch->passing = batch->passing || shouldRetry(response);
        }
        if (response.isSuccess())
            batch->finished.append(change);
        batch->sent.failedRecordSaves.append({record, error});
        batchAnswered(batch);
    });
}

void WebDavSyncEngine::deleteRecord(const RecordID& id, const std::shared_ptr<SendBatch>& batch)
{
    const auto change = PendingRecordZoneChange::deleteRecord(id);
    const auto kept = kept_.records.constFind(id.recordName);
    const bool marked = kept != kept_.records.cend() && kept->deleted && kept->tag != noFileTag && !kept->olderFile;
    if (!isRecordName(id.recordName) || id.zoneID.zoneName != zoneFolder || marked) {
        // Never stored, or its marker is there already (not an older copy in its place): nothing
        // to do.
        batch->sent.deletedRecordIDs.append(id);
        batch->finished.append(change);
        QTimer::singleShot(0, this, [this, batch] { batchAnswered(batch); });
        return;
    }
    // The marker keeps the record's type, so that every device tells what was deleted.
    QString type = kept != kept_.records.cend() ? kept->type : QString();
    if (type.isEmpty())
        type = QUuid::fromString(id.recordName).isNull() ? QStringLiteral("Choices") : QStringLiteral("Saying");
    // A deletion of a record known here is one generation on from it; a marker known here that
    // goes again (into a folder made again) stays as it was.
    const bool known = kept != kept_.records.cend() && !kept->type.isEmpty();
    const qint64 generation = known && type != sayingType ? kept->generation + (kept->deleted ? 0 : 1) : 0;
    // A marker known here whose file the listing lost goes again as a new file.
    const bool markerLost = known && kept->deleted && kept->tag == noFileTag;
    Request request{"PUT",
                    fileUrl(zoneUrl(account_.address), id.recordName),
                    {{"Content-Type", "application/octet-stream"}},
                    encodeDeletionFile(type, generation)};
    if (const auto tag = kept != kept_.records.cend() ? normalTag(kept->tag) : std::nullopt)
        request.headers.append({QByteArray("If-Match"), *tag});
    else
        request.headers.append({QByteArray("If-None-Match"), QByteArray("*")});
    client_->send(std::move(request), [this, id, type, generation, markerLost, change,
                                       batch](const Response& response) {
        if (batch->run != run_)
            return;
        if (response.status == 412 && markerLost) {
            readUnlistedMarker(id, batch);
            return;
        }
        if (response.isSuccess()) {
            const std::optional<QByteArray> tag = normalTag(response.etag);
            sentSomething_ = true;
            kept_.records.insert(id.recordName,
                                 KeptListing::Entry{tag.value_or(unknownTag), type, true, generation});
            learnTags_ = learnTags_ || !tag;
            keepListing(kept_);
            batch->sent.deletedRecordIDs.append(id);
            batch->finished.append(change);
        } else if (response.status == 404 || response.status == 409) {
            // The folder is gone, and the record with it, but another device may still have the
            // record and send it again into a new folder: the deletion stays pending, and its
            // marker goes as a new file once the folder is made again.
            forgetFile(id.recordName);
            keepListing(kept_);
            batch->sent.failedRecordDeletes.append({id, errorFor(response)});
        } else {
            // Stays pending. After a 412 the next fetch learns the file's tag (without taking
            // its content: the delete wins), and the delete goes again.
            if (response.status == 0)
                keepUnanswered(id.recordName, type, true, generation);
            if (response.status == 412) {
                learnTags_ = true;
                conflicted_.insert(id);
            }
            batch->passing = batch->passing || shouldRetry(response);
            batch->sent.failedRecordDeletes.append({id, errorFor(response)});
        }
        batchAnswered(batch);
    });
}

void WebDavSyncEngine::keepUnanswered(const QString& name, const QString& type, bool deleted, qint64 generation)
{
    // A write that got no answer may have landed: a marker in place of a copy known here, or a
    // copy made again over a known marker. What it wrote is kept as known, of its generation,
    // over the server's file, now marked older. So a later act of the other kind goes one
    // generation on from it and over whichever file is there, and the written file, read later,
    // is this computer's own and no act of another. A saying is never made again, and its marker
    // always wins: it needs none of this.
    const auto kept = kept_.records.constFind(name);
    if (type == sayingType || kept == kept_.records.cend() || kept->type.isEmpty() || kept->deleted == deleted)
        return;
    const QByteArray tag = kept->tag;
    kept_.records.insert(name, KeptListing::Entry{tag, type, deleted, generation, tag != noFileTag});
    keepListing(kept_);
}

void WebDavSyncEngine::readUnlistedMarker(const RecordID& id, const std::shared_ptr<SendBatch>& batch)
{
    const auto change = PendingRecordZoneChange::deleteRecord(id);
    Request request{"GET", fileUrl(zoneUrl(account_.address), id.recordName), {}, {}, recordFileLimit};
    client_->send(std::move(request), [this, id, change, batch](const Response& response) {
        if (batch->run != run_)
            return;
        QString why;
        const std::optional<RecordFile> file =
            response.isSuccess() ? decodeRecordFile(response.body, &why) : std::nullopt;
        const std::optional<QByteArray> tag = normalTag(response.etag);
        const auto kept = kept_.records.constFind(id.recordName);
        if (file && tag && file->deleted && kept != kept_.records.cend() && kept->deleted) {
            // The deletion is there, out of the listing's sight.
            kept_.records.insert(id.recordName, KeptListing::Entry{*tag, kept->type, true,
                                                                   std::max(kept->generation, file->generation)});
            keepListing(kept_);
            keepUnlisted(id.recordName);
            batch->sent.deletedRecordIDs.append(id);
            batch->finished.append(change);
        } else if (file && tag && !file->deleted && file->type != sayingType && kept != kept_.records.cend() &&
                   kept->deleted && !kept->type.isEmpty() && file->generation > kept->generation) {
            // A copy made again after this deletion (of a later generation than its marker): the
            // deletion yields, as it does to such a copy fetched. Its generation is known from now
            // on, so that a removal made here next goes one on from it, and the next fetch reads
            // the copy in.
            kept_.records.insert(id.recordName, KeptListing::Entry{unknownTag, file->type, false, file->generation});
            keepListing(kept_);
            learnTags_ = true;
            batch->finished.append(change);
        } else {
            // Something else is there (or nothing could be read): the delete stays pending, as
            // after any 412, and goes again with the tag a listing teaches.
            learnTags_ = true;
            conflicted_.insert(id);
            batch->passing = batch->passing || (!response.isSuccess() && shouldRetry(response));
            batch->sent.failedRecordDeletes.append(
                {id, syncError(SyncError::serverRecordChanged, QStringLiteral("The sync server answered 412."))});
        }
        batchAnswered(batch);
    });
}

void WebDavSyncEngine::batchAnswered(const std::shared_ptr<SendBatch>& batch)
{
    if (batch->run != run_ || --batch->left > 0)
        return;
    const bool progress = !batch->finished.isEmpty();
    state_.remove(batch->finished);
    // A record deleted here while its save was on its way stays deleted: the server's copy is
    // not handed over to be merged (the delete goes next, with the tag now kept).
    for (auto& failure : batch->sent.failedRecordSaves) {
        if (failure.error.serverRecord &&
            state_.pendingRecordZoneChanges().contains(PendingRecordZoneChange::deleteRecord(failure.record.recordID)))
            failure.error.serverRecord.reset();
    }
    if (!deliver(batch->sent))
        return;
    if (batch->passing)
        sendEnded(true);
    else if (progress)
        sendZones();
    else
        sendEnded(std::nullopt);
}

void WebDavSyncEngine::sendEnded(std::optional<bool> passingFailure)
{
    if (!deliver(DidSendChanges{}))
        return;
    const bool conflicts = !conflicted_.isEmpty();
    conflicted_.clear();
    const bool learn = std::exchange(learnTags_, false);
    // A run that met nothing but changed server copies failed too, while they leave something to
    // send: a server that answers 412 to every write is not asked again and again without a
    // pause. Copies taken as they are settled their conflicts.
    const bool onlyConflicts = conflicts && !std::exchange(sentSomething_, false) && !passingFailure &&
                               !state_.pendingRecordZoneChanges().isEmpty();
    if (onlyConflicts)
        passingFailure = true;
    runEnded(passingFailure, onlyConflicts, conflicts);
    // Pausing after a failure (of this send, or of the fetch before it): nothing more till then.
    if (retryTimer_.isActive())
        return;
    if (learn)
        request(RunKind::fetch);
    if (conflicts && !state_.pendingRecordZoneChanges().isEmpty())
        sendTimer_.start(std::max(timing_.conflictDelay, timing_.sendDelay));
}

} // namespace quillet
