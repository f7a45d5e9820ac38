// The WebDAV engine's fetches: the zone's listing compared with the kept one, the changed
// files read, for the engine's own fetch runs and for the database's catch-ups.

#include "webdav_sync_engine.h"

#include "sync_log.h"
#include "webdav_client.h"
#include "webdav_protocol.h"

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
    std::optional<SyncError> error;
    bool passing = false;
};

namespace {

SyncError refused(const QString& why)
{
    SyncError error;
    error.code = SyncError::serverRejectedRequest;
    error.description = QStringLiteral("The sync server's answer was refused: %1").arg(why);
    return error;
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
    if (zoneID.zoneName != zoneFolder) {
        QTimer::singleShot(0, this, [this, done = std::move(done)] {
            SyncError error;
            error.code = SyncError::zoneNotFound;
            error.description = QStringLiteral("Only the zone \"Quillet\" is synced.");
            if (delegate())
                done(error);
        });
        return;
    }
    reads_.append(std::move(done));
    if (!running_)
        QTimer::singleShot(0, this, &WebDavSyncEngine::startNextRun);
}

void WebDavSyncEngine::readRun()
{
    auto done = reads_.takeFirst();
    const quint64 run = run_;
    readZone([this, run, done = std::move(done)](ReadResult result) {
        if (run != run_ || !applyRead(result, false))
            return;
        if (result.zoneMissing) {
            SyncError error;
            error.code = SyncError::zoneNotFound;
            error.description = QStringLiteral("The folder \"Quillet\" is missing on the sync server.");
            done(error);
        } else if (result.error && result.records.isEmpty()) {
            done(*result.error);
        } else {
            // What was read before a failure is answered; the next catch-up reads the rest.
            ZoneChanges changes;
            for (const Record& record : result.records)
                changes.modificationResults.append({record.recordID, record});
            changes.deletions = result.deletions;
            changes.changeToken = ServerChangeToken{kept_.token()};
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
        if (applyRead(result, true) && deliver(DidFetchRecordZoneChanges{zone, result.error}))
            deliver(DidFetchChanges{});
        runEnded(result.error ? std::optional(result.passing) : std::nullopt);
    });
}

void WebDavSyncEngine::dropDeletedHere(ReadResult& result) const
{
    // A record deleted here stays deleted: its delete goes with the fresh tag. Checked when
    // the read is delivered, as the user may delete while the read is on its way.
    QSet<QString> deleted;
    for (const PendingRecordZoneChange& change : state_.pendingRecordZoneChanges()) {
        if (change.kind == PendingRecordZoneChange::Kind::deleteRecord)
            deleted.insert(change.recordID.recordName);
    }
    result.records.removeIf([&](const Record& record) { return deleted.contains(record.recordID.recordName); });
}

bool WebDavSyncEngine::applyRead(ReadResult& result, bool asEvents)
{
    dropDeletedHere(result);
    if (!delegate()) {
        stop();
        return false;
    }
    keepListing(result.next);
    if (result.zoneReset) {
        qCInfo(lcSync, "The folder \"Quillet\" on the sync server is gone or was made again; sending everything.");
        FetchedDatabaseChanges changes;
        changes.deletions.append({RecordZoneID{QString(zoneFolder), QString(currentUserDefaultName)},
                                  FetchedDatabaseChanges::Deletion::Reason::encryptedDataReset});
        if (!deliver(changes))
            return false;
    }
    if (!asEvents || (result.records.isEmpty() && result.deletions.isEmpty()))
        return true;
    return deliver(FetchedRecordZoneChanges{result.records, result.deletions});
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
            // A folder seen before and now gone: the server lost what it had.
            result->zoneMissing = true;
            result->zoneReset = !kept_.mark.isEmpty() || !kept_.records.isEmpty();
            result->next = {};
            done(*result);
            return;
        }
        QString why;
        std::optional<Listing> listing;
        if (!response.isSuccess()) {
            result->error = errorFor(response);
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
        readMark(*listing, result, [this, listing = *listing, result, done = std::move(done)] {
            readFiles(listing, result, std::move(done));
        });
    });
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
            result->next = {};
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
                                                 : errorFor(response);
            result->passing = isPassingFailure(response);
            next();
            return;
        }
        const QString mark = QString::fromLatin1(content);
        if (!kept_.mark.isEmpty() && mark != kept_.mark) {
            result->zoneReset = true;
            result->next = {};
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
    const RecordZoneID zone{QString(zoneFolder), QString(currentUserDefaultName)};
    const KeptListing base = result->next;
    QList<std::pair<QString, QByteArray>> toRead;
    for (auto it = listing.files.cbegin(); it != listing.files.cend(); ++it) {
        const auto kept = base.records.constFind(it.key());
        if (kept == base.records.cend() || kept->tag != *it)
            toRead.append({it.key(), *it});
    }
    QList<RecordDeletion> deletions;
    for (auto it = base.records.cbegin(); it != base.records.cend(); ++it) {
        if (!listing.files.contains(it.key())) {
            if (!it->type.isEmpty())
                deletions.append({RecordID{it.key(), zone}, it->type});
        }
    }

    auto left = std::make_shared<qsizetype>(toRead.size());
    const auto finish = [result, deletions, done](bool last) {
        if (!last)
            return;
        // Deletions only count after a complete read: the kept listing then is the server's.
        if (!result->error) {
            for (const RecordDeletion& deletion : deletions) {
                result->next.records.remove(deletion.recordID.recordName);
                result->deletions.append(deletion);
            }
        }
        done(*result);
    };
    if (toRead.isEmpty()) {
        // Files of others gone from the folder leave the kept listing too.
        for (auto it = base.records.cbegin(); it != base.records.cend(); ++it) {
            if (it->type.isEmpty() && !listing.files.contains(it.key()))
                result->next.records.remove(it.key());
        }
        finish(true);
        return;
    }
    const quint64 run = run_;
    for (const auto& entry : toRead) {
        const QString name = entry.first;
        const QByteArray listedTag = entry.second;
        Request request{"GET", fileUrl(zoneUrl(account_.address), name), {}, {}, recordFileLimit};
        client_->send(std::move(request),
                      [this, run, name, listedTag, zone, result, left, finish](const Response& response) {
                          if (run != run_)
                              return;
                          const bool last = --*left == 0;
                          if (response.status == 404) {
                              // Deleted since the listing: the next listing tells.
                              finish(last);
                              return;
                          }
                          if (!response.isSuccess()) {
                              if (!result->error) {
                                  result->error = errorFor(response);
                                  result->passing = isPassingFailure(response) || response.status == 401;
                              }
                              finish(last);
                              return;
                          }
                          QString why;
                          std::optional<RecordFile> file;
                          if (!isFileType(response.contentType))
                              why = QStringLiteral("its content type is \"%1\"")
                                        .arg(QString::fromLatin1(response.contentType.left(100)));
                          else
                              file = decodeRecordFile(response.body, &why);
                          const QByteArray tag = normalTag(response.etag).value_or(listedTag);
                          if (!file) {
                              qCWarning(lcSync, "A file on the sync server was refused (%s): %s", qUtf8Printable(name),
                                        qUtf8Printable(why));
                              // Not read again until it changes.
                              result->next.records.insert(name, KeptListing::Entry{tag, QString()});
                              finish(last);
                              return;
                          }
                          result->next.records.insert(name, KeptListing::Entry{tag, file->type});
                          Record record(file->type, RecordID{name, zone});
                          record.changeTag = QString::fromLatin1(tag);
                          record.payload = file->payload;
                          result->records.append(record);
                          finish(last);
                      });
    }
}

} // namespace quillet
