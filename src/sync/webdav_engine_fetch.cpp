// The WebDAV engine's fetches: the zone's listing compared with the kept one, the changed
// files read, for the engine's own fetch runs and for the database's catch-ups.

#include "webdav_sync_engine.h"

#include "sync_log.h"
#include "webdav_client.h"
#include "webdav_protocol.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

namespace quillet {

using namespace webdav;

struct WebDavSyncEngine::ReadResult {
    // The listing after this read: the kept one with what was read successfully.
    KeptListing next;
    // The folder is gone or another copy of it: what was kept no longer applies.
    bool zoneReset = false;
    bool zoneMissing = false;
    QList<Record> records;
    QList<RecordDeletion> deletions;
    // Records gone from the folder without a deletion marker: the server lost them.
    QList<RecordID> lost;
    // What the server shows older than what was known here, or a deletion marker it lost: the
    // known record or deletion goes again from here.
    QList<PendingRecordZoneChange> older;
    // Changed files left for the next read: this one held all it may.
    bool moreComing = false;
    std::optional<SyncError> error;
    bool passing = false;
};

struct WebDavSyncEngine::FileReads {
    std::shared_ptr<ReadResult> result;
    std::function<void(ReadResult)> done;
    // The listed files to read, with their listed tags.
    QList<std::pair<QString, QByteArray>> toRead;
    qsizetype next = 0;
    int inFlight = 0;
    // Payload bytes of the records read and not yet handed over.
    qsizetype held = 0;
    // Kept entries no longer listed.
    QHash<QString, KeptListing::Entry> gone;
    // The files this read took in, read or left.
    QSet<QString> taken;
    quint64 run = 0;
    bool ended = false;
    // Whether the files left were tried again by this read's listing: only such a read ends
    // their later try (one already on its way when that try came due does not).
    bool retriesLeft = false;
};

namespace {

constexpr QLatin1StringView sayingType{"Saying"};

SyncError refused(const QString& why)
{
    SyncError error;
    error.code = SyncError::serverRejectedRequest;
    error.description = QStringLiteral("The sync server's answer was refused: %1").arg(why);
    return error;
}

// A failed reading that tells of the file itself: the server answered for it, neither refusing
// the password nor failing as a whole (5xx) or asking to wait.
bool failsForItself(const Response& response)
{
    return response.tooLarge || (response.status >= 400 && response.status != 401 && !isPassingFailure(response));
}

bool isXml(const QByteArray& contentType)
{
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type == "application/xml" || type == "text/xml";
}

// A record file's content type: absent, or one a server gives files it knows nothing of.
bool isFileType(const QByteArray& contentType)
{
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type.isEmpty() || type == "application/octet-stream" || type == "text/plain";
}

bool isMark(const QByteArray& content)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
    return pattern.match(QString::fromLatin1(content)).hasMatch();
}

} // namespace

void WebDavSyncEngine::recordZoneChanges(const RecordZoneID& zoneID, const std::optional<ServerChangeToken>& since,
                                         std::function<void(Answer)> done)
{
    // The kept listing is what the delegate has; whatever the token, the changes since then
    // are what it lacks.
    Q_UNUSED(since);
    askRead(zoneID, Read{std::move(done), false});
}

void WebDavSyncEngine::allRecords(const RecordZoneID& zoneID, std::function<void(Answer)> done)
{
    askRead(zoneID, Read{std::move(done), true});
}

void WebDavSyncEngine::askRead(const RecordZoneID& zoneID, Read read)
{
    if (zoneID.zoneName != zoneFolder) {
        QTimer::singleShot(0, this, [this, done = std::move(read.done)] {
            SyncError error;
            error.code = SyncError::zoneNotFound;
            error.description = QStringLiteral("Only the zone \"Quillet\" is synced.");
            if (delegate())
                done(error);
        });
        return;
    }
    reads_.append(std::move(read));
    if (!running_)
        QTimer::singleShot(0, this, &WebDavSyncEngine::startNextRun);
}

void WebDavSyncEngine::readRun()
{
    Read read = reads_.takeFirst();
    // Every record is read again: the kept listing forgets the files' tags, so that each listed
    // file reads as changed, but not the files, so that one the server lost meanwhile is still
    // found missing and sent again.
    if (read.all) {
        KeptListing again = kept_;
        for (KeptListing::Entry& entry : again.records) {
            if (entry.tag != noFileTag)
                entry.tag = unknownTag;
        }
        keepListing(again);
        chainRead_.clear();
    }
    const quint64 run = run_;
    readZone([this, run, done = std::move(read.done)](ReadResult result) {
        if (run != run_ || !applyRead(result, false))
            return;
        if (result.zoneMissing) {
            SyncError error;
            error.code = SyncError::zoneNotFound;
            error.description = QStringLiteral("The folder \"Quillet\" is missing on the sync server.");
            done(error);
        } else if (result.error && result.records.isEmpty() && result.deletions.isEmpty()) {
            done(*result.error);
        } else {
            ZoneChanges changes;
            for (const Record& record : result.records)
                changes.modificationResults.append({record.recordID, record});
            changes.deletions = result.deletions;
            changes.changeToken = ServerChangeToken{kept_.token()};
            // What was read before a failure is answered, and the rest is asked for as the next
            // page, which tells how it went.
            changes.moreComing = result.moreComing || result.error.has_value();
            done(changes);
        }
        runEnded(result.error ? std::optional(result.passing) : std::nullopt);
    });
}

void WebDavSyncEngine::fetchRun()
{
    if (!deliver(WillFetchChanges{}))
        return;
    const quint64 run = run_;
    readZone([this, run](ReadResult result) {
        if (run != run_)
            return;
        const RecordZoneID zone = RecordZoneID{QString(zoneFolder), QString(currentUserDefaultName)};
        if (!deliver(WillFetchRecordZoneChanges{zone}))
            return;
        if (!applyRead(result, true) || !deliver(DidFetchRecordZoneChanges{zone, result.error}))
            return;
        // What one read could not hold is read by the next fetch, before anything is sent.
        if (result.moreComing && !result.error)
            request(RunKind::fetch);
        else if (!deliver(DidFetchChanges{}))
            return;
        runEnded(result.error ? std::optional(result.passing) : std::nullopt);
    });
}

void WebDavSyncEngine::dropDeletedHere(ReadResult& result)
{
    // A record deleted here stays deleted: its delete goes with the fresh tag. Checked when
    // the read is delivered, as the user may delete while the read is on its way. Only a copy
    // made again since (of a later generation than the marker would carry) is newer than the
    // deletion: it is taken, and the deletion of the copy before it goes no more.
    QSet<QString> deleted;
    QList<PendingRecordZoneChange> outdated;
    for (const PendingRecordZoneChange& change : state_.pendingRecordZoneChanges()) {
        if (change.kind != PendingRecordZoneChange::Kind::deleteRecord)
            continue;
        const QString& name = change.recordID.recordName;
        const auto known = kept_.records.constFind(name);
        const auto read = result.next.records.constFind(name);
        if (known != kept_.records.cend() && !known->type.isEmpty() && known->type != sayingType &&
            read != result.next.records.cend() && !read->deleted &&
            read->generation > known->generation + (known->deleted ? 0 : 1))
            outdated.append(change);
        else
            deleted.insert(name);
    }
    state_.remove(outdated);
    // A saying's copy is handed on all the same: its deletion may be a fold's, made here with a
    // saying of the same words that a list's file put back has lost since, and the copy is all
    // that is left of what the fold took from it (CloudSync::merge folds it in again).
    for (const Record& record : result.records) {
        if (record.recordType == sayingType)
            deleted.remove(record.recordID.recordName);
    }
    // A marker one generation on from a copy known here as its file was (not a write of this
    // computer's that got no answer), read while a save of the record waits: the delegate tells
    // whether that save is the copy sent again, which yields to it, or made since.
    removalsOfKnownCopies_.clear();
    for (const RecordDeletion& deletion : std::as_const(result.deletions)) {
        const QString& name = deletion.recordID.recordName;
        const auto known = kept_.records.constFind(name);
        if (known != kept_.records.cend() && !known->type.isEmpty() && known->type != sayingType &&
            !known->deleted && !known->olderFile && known->tag != noFileTag &&
            state_.isPending(PendingRecordZoneChange::saveRecord(deletion.recordID)) &&
            result.next.records.value(name).generation == known->generation + 1)
            removalsOfKnownCopies_.insert(name);
    }
    // The coordinator also passes over a fetched record whose deletion is pending (CloudSync::merge
    // asks the same state, after the outdated ones left it): either check alone keeps the deletion,
    // and for a saying the coordinator's alone does.
    result.records.removeIf([&](const Record& record) { return deleted.contains(record.recordID.recordName); });
    // A record made here again over a deletion known here, its save still to go, stays too: a
    // marker read now of no later generation is that very deletion.
    result.deletions.removeIf([&](const RecordDeletion& deletion) {
        const QString& name = deletion.recordID.recordName;
        const auto known = kept_.records.constFind(name);
        const bool pendingSave = state_.isPending(PendingRecordZoneChange::saveRecord(deletion.recordID));
        // After an account switch, the collections queued for this account are the user's adds to
        // it, which go over a marker when sent: one read before then does not undo them. The
        // marker stays known, so the adding goes one generation on from it.
        if (unreadSinceSwitch_ && pendingSave && deletion.recordType != sayingType)
            return true;
        return known != kept_.records.cend() && known->deleted && !known->type.isEmpty() && pendingSave &&
               result.next.records.value(name).generation <= known->generation;
    });
}

bool WebDavSyncEngine::applyRead(ReadResult& result, bool asEvents)
{
    dropDeletedHere(result);
    if (!delegate()) {
        stop();
        return false;
    }
    if (!result.error && !result.moreComing)
        unreadSinceSwitch_ = false;
    keepListing(result.next);
    if (!result.lost.isEmpty()) {
        qCWarning(lcSync, "%lld records are missing from the sync server's folder without a deletion marker; "
                          "they are sent again.", qlonglong(result.lost.size()));
        QList<PendingRecordZoneChange> again;
        for (const RecordID& id : result.lost)
            again.append(PendingRecordZoneChange::saveRecord(id));
        state_.add(again);
    }
    if (!result.older.isEmpty()) {
        qCWarning(lcSync,
                  "%lld records or deletions on the sync server are older than this computer knew them, or "
                  "lost; what it knew is sent again.",
                  qlonglong(result.older.size()));
        // A change made here meanwhile goes as it is.
        QList<PendingRecordZoneChange> again;
        for (const PendingRecordZoneChange& change : result.older) {
            if (!state_.isPending(PendingRecordZoneChange::saveRecord(change.recordID)) &&
                !state_.isPending(PendingRecordZoneChange::deleteRecord(change.recordID)))
                again.append(change);
        }
        state_.add(again);
    }
    if (result.zoneReset) {
        qCInfo(lcSync, "The folder \"Quillet\" on the sync server is gone or was made again; sending everything.");
        sendKnownMarkers();
        FetchedDatabaseChanges changes;
        changes.deletions.append({RecordZoneID{QString(zoneFolder), QString(currentUserDefaultName)},
                                  FetchedDatabaseChanges::Deletion::Reason::encryptedDataReset});
        if (!deliver(changes))
            return false;
    }
    if (!asEvents || (result.records.isEmpty() && result.deletions.isEmpty())) {
        removalsOfKnownCopies_.clear();
        return true;
    }
    const QPointer<WebDavSyncEngine> self(this);
    const bool delivered = deliver(FetchedRecordZoneChanges{result.records, result.deletions});
    if (self)
        removalsOfKnownCopies_.clear();
    return delivered;
}

void WebDavSyncEngine::readZone(std::function<void(ReadResult)> done)
{
    auto result = std::make_shared<ReadResult>();
    result->next = kept_;
    if (const auto error = addressError()) {
        result->error = error;
        QTimer::singleShot(0, this, [result, done = std::move(done)] { done(*result); });
        return;
    }
    const QUrl zone = zoneUrl(account_.address);
    Request request{"PROPFIND",
                    zone,
                    {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}},
                    propfindBody(),
                    listingLimit};
    client_->send(std::move(request), [this, zone, result, done = std::move(done)](const Response& response) {
        if (response.status == 404) {
            // Seen before: its mark, or a file in it, is known here (what is known of records
            // whose files are in no folder says nothing of this one).
            const bool seen = !kept_.mark.isEmpty() ||
                              std::any_of(kept_.records.cbegin(), kept_.records.cend(),
                                          [](const KeptListing::Entry& entry) { return entry.tag != noFileTag; });
            if (seen) {
                confirmZoneGone(result, std::move(done));
                return;
            }
            // Not made yet.
            result->zoneMissing = true;
            done(*result);
            return;
        }
        QString why;
        std::optional<Listing> listing;
        if (!response.isSuccess()) {
            result->error = readErrorFor(response);
            result->passing = isPassingFailure(response) || response.status == 401;
        } else if (response.status != 207 || !isXml(response.contentType)) {
            result->error = refused(QStringLiteral("the listing came as %1 with the type \"%2\"")
                                        .arg(response.status)
                                        .arg(QString::fromLatin1(response.contentType.left(100))));
        } else if (!(listing = parseListing(response.body, zone.path(QUrl::FullyDecoded), &why))) {
            result->error = refused(why);
        }
        if (result->error) {
            done(*result);
            return;
        }
        zoneMissingSince_.invalidate();
        removeLeftoverProbes(*listing);
        readMark(*listing, result, [this, listing = *listing, result, done = std::move(done)] {
            readFiles(listing, result, std::move(done));
        });
    });
}

void WebDavSyncEngine::confirmZoneGone(const std::shared_ptr<ReadResult>& result, std::function<void(ReadResult)> done)
{
    // A folder seen before answered 404 (a proxy's misroute, storage away for a moment, or the
    // folder removed). Starting over costs every computer a full send, so the folder counts as
    // gone only when its mark file is missing too, on a later try after a pause as well.
    Request request{"GET", fileUrl(zoneUrl(account_.address), markFileName), {}, {}, markFileLimit};
    client_->send(std::move(request), [this, result, done = std::move(done)](const Response& response) {
        if (response.status == 404 && zoneMissingSince_.isValid() &&
            zoneMissingSince_.elapsed() >= timing_.firstRetry.count() / 2) {
            // The server lost what it had.
            zoneMissingSince_.invalidate();
            result->zoneMissing = true;
            result->zoneReset = true;
            result->next = kept_.inNewFolder();
        } else if (response.status == 404) {
            if (!zoneMissingSince_.isValid())
                zoneMissingSince_.start();
            result->error = readErrorFor(response);
            result->passing = true;
        } else if (response.isSuccess()) {
            zoneMissingSince_.invalidate();
            result->error = refused(QStringLiteral("the folder's listing answered 404 while its mark file is there"));
        } else {
            result->error = readErrorFor(response);
            result->passing = isPassingFailure(response);
        }
        done(*result);
    });
}

void WebDavSyncEngine::removeLeftoverProbes(const Listing& listing)
{
    // A trial of another computer's may be going on: only a file that stays listed unchanged
    // for longer than any trial takes was left behind.
    for (auto it = probesListed_.begin(); it != probesListed_.end();) {
        if (listing.probeFiles.value(it.key()) != it->first)
            it = probesListed_.erase(it);
        else
            ++it;
    }
    for (auto it = listing.probeFiles.cbegin(); it != listing.probeFiles.cend(); ++it) {
        const auto listed = probesListed_.find(it.key());
        if (listed == probesListed_.end()) {
            QElapsedTimer since;
            since.start();
            probesListed_.insert(it.key(), {*it, since});
            continue;
        }
        if (listed->second.elapsed() < timing_.probeLeftover.count())
            continue;
        // Seen anew if it stays.
        probesListed_.erase(listed);
        const QString name = it.key();
        Request request{"DELETE", fileUrl(zoneUrl(account_.address), name), {{"If-Match", *it}}, {}};
        client_->send(std::move(request), [name](const Response& response) {
            if (response.isSuccess())
                qCInfo(lcSync, "A test file left behind by a trial of the sync server was removed (%s).",
                       qUtf8Printable(name));
        });
    }
}

void WebDavSyncEngine::readMark(const Listing& listing, const std::shared_ptr<ReadResult>& result,
                                std::function<void()> next)
{
    if (listing.markTag && *listing.markTag == kept_.markTag && !kept_.mark.isEmpty()) {
        next();
        return;
    }
    if (!listing.markTag) {
        // No mark: a folder made by hand, or by a device between its MKCOL and its mark. Only a
        // folder that had one before counts as another copy.
        if (!kept_.mark.isEmpty()) {
            result->zoneReset = true;
            result->next = kept_.inNewFolder();
        }
        next();
        return;
    }
    Request request{"GET", fileUrl(zoneUrl(account_.address), markFileName), {}, {}, markFileLimit};
    const QByteArray tag = *listing.markTag;
    client_->send(std::move(request), [this, tag, result, next = std::move(next)](const Response& response) {
        const QByteArray content = response.body.trimmed();
        if (!response.isSuccess() || !isMark(content)) {
            result->error = response.isSuccess() ? refused(QStringLiteral("the folder's mark file is malformed"))
                                                 : readErrorFor(response);
            result->passing = isPassingFailure(response);
            next();
            return;
        }
        const QString mark = QString::fromLatin1(content);
        if (!kept_.mark.isEmpty() && mark != kept_.mark) {
            result->zoneReset = true;
            result->next = kept_.inNewFolder();
        }
        result->next.mark = mark;
        result->next.markTag = tag;
        next();
    });
}

void WebDavSyncEngine::readFiles(const Listing& listing, const std::shared_ptr<ReadResult>& result,
                                 std::function<void(ReadResult)> done)
{
    if (result->error) {
        done(*result);
        return;
    }
    auto reads = std::make_shared<FileReads>();
    reads->result = result;
    reads->done = std::move(done);
    reads->run = run_;
    reads->retriesLeft = retryLeft_;
    if (result->zoneReset) {
        chainRead_.clear();
        unlisted_.clear();
    }
    // A file listed again is listed.
    unlisted_.removeIf([&](const QString& name) { return listing.files.contains(name); });
    // Failures of a file that changed or left the listing no longer count.
    for (auto it = readFailures_.begin(); it != readFailures_.end();) {
        if (listing.files.value(it.key()) != it->first)
            it = readFailures_.erase(it);
        else
            ++it;
    }
    const KeptListing& base = result->next;
    for (auto it = listing.files.cbegin(); it != listing.files.cend(); ++it) {
        const auto kept = base.records.constFind(it.key());
        if (kept != base.records.cend() && kept->tag == *it)
            continue;
        const auto failed = readFailures_.constFind(it.key());
        if (failed != readFailures_.cend() && failed->second >= fileReadTries && !retryLeft_) {
            // Failed too often as it is: left until it changes or the next later try, also by a
            // read of every record. Its kept entry stays as it was, so its loss is still seen;
            // only a deletion here learns its tag (the deletion wins over whatever it holds).
            // Whatever it holds, it is no marker known here: the file changed since. A marker
            // known here that goes again keeps its generation.
            const RecordID id{it.key(), RecordZoneID{QString(zoneFolder), QString(currentUserDefaultName)}};
            if (kept != base.records.cend() &&
                state_.pendingRecordZoneChanges().contains(PendingRecordZoneChange::deleteRecord(id))) {
                const qint64 generation = kept->deleted ? std::max<qint64>(kept->generation - 1, 0) : kept->generation;
                result->next.records.insert(it.key(), KeptListing::Entry{*it, kept->type, false, generation});
            }
            continue;
        }
        if (!chainRead_.contains(it.key()))
            // A file that changed again since an earlier read of this chain took it in waits for
            // the next read after the chain: each read of a chain takes in files it has not, so
            // the chain ends even on a server that names new tags at every listing.
            reads->toRead.append({it.key(), *it});
    }
    for (auto it = base.records.cbegin(); it != base.records.cend(); ++it) {
        if (!listing.files.contains(it.key()))
            reads->gone.insert(it.key(), *it);
    }
    readMore(reads);
}

void WebDavSyncEngine::readMore(const std::shared_ptr<FileReads>& reads)
{
    // A read starts only while what is held and what may still come stays within the bound
    // (one at a time past it, so that a single large file is read all the same).
    const auto room = [&] {
        const qsizetype coming = qsizetype(reads->inFlight + 1) * recordFileLimit;
        return reads->held + coming <= readHoldLimit || (reads->held == 0 && reads->inFlight == 0);
    };
    while (!reads->result->error && reads->next < reads->toRead.size() && room()) {
        const QString name = reads->toRead.at(reads->next).first;
        const QByteArray listedTag = reads->toRead.at(reads->next).second;
        ++reads->next;
        ++reads->inFlight;
        Request request{"GET", fileUrl(zoneUrl(account_.address), name), {}, {}, recordFileLimit};
        client_->send(std::move(request), [this, reads, name, listedTag](const Response& response) {
            if (reads->run != run_)
                return;
            --reads->inFlight;
            fileRead(*reads, name, listedTag, response);
            readMore(reads);
        });
    }
    if (reads->inFlight == 0 && !reads->ended) {
        reads->ended = true;
        readsEnded(*reads);
    }
}

void WebDavSyncEngine::fileRead(FileReads& reads, const QString& name, const QByteArray& listedTag,
                                const Response& response)
{
    ReadResult& result = *reads.result;
    // A file that fails for itself again and again while the folder lists well is left, until
    // it changes, a later try reads it or a restart, so that it holds back no fetch and no
    // refill; nothing is deleted for it, and what was known of it stays.
    const auto failedForItself = [&](const SyncError& error) {
        auto& [failedTag, failures] = readFailures_[name];
        if (failedTag != listedTag)
            failures = 0;
        failedTag = listedTag;
        if (failures < fileReadTries && ++failures == fileReadTries)
            qCWarning(lcSync,
                      "A file on the sync server could not be read %d times in a row and is left until it "
                      "changes or a later try reads it (%s): %s",
                      fileReadTries, qUtf8Printable(name), qUtf8Printable(error.description));
        if (failures >= fileReadTries) {
            reads.taken.insert(name);
            if (!leftTimer_.isActive())
                leftTimer_.start(timing_.leftRetry);
            return true;
        }
        return false;
    };
    if (!response.isSuccess()) {
        // A failed read fails the fetch, which is tried again after a pause; a file gone since
        // the listing too (a deletion or a loss on its way): the next listing tells.
        const SyncError error = readErrorFor(response);
        if (failsForItself(response) && failedForItself(error))
            return;
        if (!result.error) {
            result.error = error;
            result.passing = isPassingFailure(response) || response.status == 401;
        }
        return;
    }
    QString why;
    std::optional<RecordFile> file;
    if (!isFileType(response.contentType))
        why = QStringLiteral("its content type is \"%1\"").arg(QString::fromLatin1(response.contentType.left(100)));
    else
        file = decodeRecordFile(response.body, &why);
    if (!file) {
        // Not a record, though listed under a record's name (an error page answered with 200, an
        // empty body): the file failed like any other whose reading fails for itself.
        qCWarning(lcSync, "A file on the sync server was refused (%s): %s", qUtf8Printable(name), qUtf8Printable(why));
        if (!failedForItself(refused(why)) && !result.error)
            result.error = refused(why);
        return;
    }
    readFailures_.remove(name);
    reads.taken.insert(name);
    // The listed tag, not the one the file came with: some servers give a file with another tag
    // than their listing names (a compressed answer's), while the listing's is the one the next
    // listing compares with and the one a conditional write is held to (a listing names the tag
    // of the file as a plain reading gives it). A file changed since the listing comes with newer
    // content under the older tag: the next listing has it read again, and a save meets a 412.
    const QByteArray& tag = listedTag;
    const RecordZoneID zone{QString(zoneFolder), QString(currentUserDefaultName)};
    const RecordID id{name, zone};
    // What the server shows of another kind than the copy known here (a marker where a record
    // was, or the other way round) is taken when it came later, and otherwise shows a server gone
    // back (a backup put back, a snapshot rolled back, a copy sent again by a computer that never
    // read the change), losing writes: what was known here goes again over it. A saying's marker
    // always came later (nothing makes a saying again after its deletion), and so a marker known
    // here goes again over any copy of a saying. Other records count their deletions and
    // makings again in the file itself (their generation): no server's clock is asked.
    const auto known = result.next.records.constFind(name);
    const bool knownRecord = known != result.next.records.cend() && !known->type.isEmpty();
    if (knownRecord && known->deleted != file->deleted &&
        (file->type == sayingType ? known->deleted : file->generation < known->generation)) {
        result.older.append(file->deleted ? PendingRecordZoneChange::saveRecord(id)
                                          : PendingRecordZoneChange::deleteRecord(id));
        // What goes over it is a change here still to go, or else what was known. Its kept entry
        // stays what is known, with the file's tag marked older, so that whichever change goes
        // (the user may act again before it does) goes over the file with its tag and takes its
        // generation from what is known: what was known goes again as it was, a change here goes
        // one generation on.
        result.next.records.insert(name,
                                   KeptListing::Entry{tag, known->type, known->deleted, known->generation, true});
        return;
    }
    const qint64 generation = knownRecord ? std::max(known->generation, file->generation) : file->generation;
    result.next.records.insert(name, KeptListing::Entry{tag, file->type, file->deleted, generation});
    if (file->deleted) {
        result.deletions.append({id, file->type});
        return;
    }
    Record record(file->type, id);
    record.changeTag = QString::fromLatin1(tag);
    record.payload = file->payload;
    reads.held += file->payload.size();
    result.records.append(record);
}

void WebDavSyncEngine::readsEnded(FileReads& reads)
{
    ReadResult& result = *reads.result;
    const bool lookAgain = reads.retriesLeft;
    result.moreComing = !result.error && reads.next < reads.toRead.size();
    // The files left were tried again once this read got through the whole listing.
    if (lookAgain && !result.error && !result.moreComing)
        retryLeft_ = false;
    // A read that leaves files for the next goes on a chain of reads; one that does not ends it.
    if (result.moreComing)
        chainRead_.unite(reads.taken);
    else
        chainRead_.clear();
    // What left the listing counts only once the whole listing was read: a record file or a
    // marker gone was lost by the server and goes again from here, a marker as a new file too;
    // a file of others gone leaves the kept listing.
    if (!result.error && !result.moreComing) {
        const RecordZoneID zone{QString(zoneFolder), QString(currentUserDefaultName)};
        for (auto it = reads.gone.cbegin(); it != reads.gone.cend(); ++it) {
            // Known to have no file here already: told when it went.
            if (it->tag == noFileTag)
                continue;
            // Held by the server though left out of its listing: looked at again only at the
            // later try of the files left.
            if (unlisted_.contains(it.key()) && !lookAgain)
                continue;
            unlisted_.remove(it.key());
            if (it->type.isEmpty()) {
                result.next.records.remove(it.key());
                continue;
            }
            // What was known of it stays, its generation included, for what goes again.
            result.next.records[it.key()].tag = noFileTag;
            result.next.records[it.key()].olderFile = false;
            if (it->deleted)
                result.older.append(PendingRecordZoneChange::deleteRecord(RecordID{it.key(), zone}));
            else
                result.lost.append(RecordID{it.key(), zone});
        }
    }
    reads.done(result);
}

} // namespace quillet
