/*
 * Keeps each account's zones and records in hashes and numbers their changes, so that a reader can
 * ask for what came after a position. Saves, deletions and change queries are checked by
 * refusal(), and those about one zone find it through zone(); deleteZone(), record() and the other
 * test-side calls skip that check. A changed record takes the next number of its zone, which
 * zoneChanges() uses to build pages and tokens. Zones made and deleted go to a separate log per
 * account, read by databaseChanges().
 */
#include "memory_cloud_server.h"

#include <algorithm>
#include <array>

namespace quillet::testing {

namespace {

// "<zone incarnation>:<token generation>:<position in the zone's change log>"
ServerChangeToken token(qint64 incarnation, qint64 generation, qint64 position)
{
    return {QByteArray::number(incarnation) + ':' + QByteArray::number(generation) + ':' +
            QByteArray::number(position)};
}

// Gives nothing unless the data splits into exactly three whole numbers: "2:0:7" reads as {2, 0,
// 7}, while "2:0" and "2:x:7" are rejected.
std::optional<std::array<qint64, 3>> readToken(const ServerChangeToken& token)
{
    const QList<QByteArray> parts = token.data.split(':');
    if (parts.size() != 3)
        return std::nullopt;
    std::array<qint64, 3> numbers{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return numbers;
}

} // namespace

SyncError MemoryCloudServer::error(int code)
{
    return SyncError{code, QStringLiteral("The cloud answered with error %1.").arg(code), std::nullopt};
}

std::optional<SyncError> MemoryCloudServer::refusal() const
{
    // A set failing code wins over a missing account.
    if (failing)
        return error(*failing);
    if (!account)
        return error(SyncError::notAuthenticated);
    return std::nullopt;
}

// Makes an empty database on the account's first use, which the const overload never does. It is
// null when signed out, so callers go through refusal() first or need an account.
MemoryCloudServer::Database* MemoryCloudServer::database()
{
    return account ? &databases_[*account] : nullptr;
}

const MemoryCloudServer::Database* MemoryCloudServer::database() const
{
    if (!account)
        return nullptr;
    const auto it = databases_.constFind(*account);
    return it == databases_.cend() ? nullptr : &*it;
}

// The pointer leads into the account's zone hash, so use it before any zone is added or removed.
std::variant<MemoryCloudServer::Zone*, SyncError> MemoryCloudServer::zone(const RecordZoneID& zoneID)
{
    if (const auto refused = refusal())
        return *refused;
    Database& db = *database();
    const auto it = db.zones.find(zoneID);
    if (it == db.zones.end())
        return error(db.deletedByUser.contains(zoneID) ? SyncError::userDeletedZone : SyncError::zoneNotFound);
    return &*it;
}

// Counts across all zones because the quota is per account. Entries of deleted records hold no
// record and add nothing.
qsizetype MemoryCloudServer::recordCount(const Database& db) const
{
    qsizetype count = 0;
    for (const Zone& zone : db.zones) {
        for (const Entry& entry : zone.entries)
            count += entry.record ? 1 : 0;
    }
    return count;
}

std::optional<SyncError> MemoryCloudServer::saveZone(const RecordZoneID& zoneID)
{
    if (const auto refused = refusal())
        return refused;
    Database& db = *database();
    // Saving an existing zone succeeds, keeps its records and logs nothing.
    if (db.zones.contains(zoneID))
        return std::nullopt;
    Zone zone;
    // Sets a zone made again apart from the deleted one with the same ID: a token from incarnation
    // 1 is refused by incarnation 2, although both start at generation 0.
    zone.incarnation = ++incarnations_;
    db.zones.insert(zoneID, zone);
    db.deletedByUser.remove(zoneID);
    db.log.append({++db.sequence, zoneID});
    return std::nullopt;
}

std::variant<Record, SyncError> MemoryCloudServer::save(const Record& record)
{
    auto found = zone(record.recordID.zoneID);
    if (const auto* refused = std::get_if<SyncError>(&found))
        return *refused;
    Zone& zone = *std::get<Zone*>(found);
    const auto entry = zone.entries.constFind(record.recordID.recordName);
    const bool exists = entry != zone.entries.cend() && entry->record;
    // The caller must have seen the current copy. An empty tag on an existing record conflicts
    // too, and the error carries the stored copy for merging.
    if (exists && entry->record->changeTag != record.changeTag) {
        SyncError conflict = error(SyncError::serverRecordChanged);
        conflict.serverRecord = entry->record;
        return conflict;
    }
    // A tag on a record that is not there means the caller is updating something since deleted.
    if (!exists && !record.changeTag.isEmpty())
        return error(SyncError::unknownItem);
    // Only new records are held to the quota; an update still passes when the account is full.
    if (!exists && recordCount(*database()) >= quota)
        return error(SyncError::quotaExceeded);

    Record stored = record;
    stored.changeTag = QStringLiteral("tag-%1").arg(++tags_);
    zone.entries.insert(record.recordID.recordName, Entry{stored, stored.recordType, ++zone.sequence});
    return stored;
}

std::optional<SyncError> MemoryCloudServer::remove(const RecordID& id)
{
    auto found = zone(id.zoneID);
    if (const auto* refused = std::get_if<SyncError>(&found))
        return *refused;
    Zone& zone = *std::get<Zone*>(found);
    const auto entry = zone.entries.find(id.recordName);
    if (entry == zone.entries.end() || !entry->record)
        return std::nullopt;
    // The entry stays with its type and a new position, so that zoneChanges() can report the
    // deletion to readers with older tokens.
    entry->record.reset();
    entry->changedAt = ++zone.sequence;
    return std::nullopt;
}

CloudDatabase::Answer MemoryCloudServer::zoneChanges(const RecordZoneID& zoneID,
                                                     const std::optional<ServerChangeToken>& since)
{
    // Counted before any check, so failed requests count too.
    ++zoneChangeRequests;
    if (failingZoneChanges)
        return error(*failingZoneChanges);
    auto found = zone(zoneID);
    if (const auto* refused = std::get_if<SyncError>(&found))
        return *refused;
    const Zone& zone = *std::get<Zone*>(found);
    qint64 from = 0;
    if (since) {
        const auto read = readToken(*since);
        // An unreadable token, one from an earlier zone of this ID and one from before
        // expireTokens() all get the same answer.
        if (!read || (*read)[0] != zone.incarnation || (*read)[1] != zone.generation)
            return error(SyncError::changeTokenExpired);
        from = (*read)[2];
    }

    QList<std::pair<qint64, QString>> changed;
    for (auto it = zone.entries.cbegin(); it != zone.entries.cend(); ++it) {
        if (it->changedAt > from)
            changed.append({it->changedAt, it.key()});
    }
    // Pages must run in position order for the token to be a correct cut. With changes at 3, 5 and
    // 6 and a page size of 2, the first page holds 3 and 5 and its token says 5; the next finds 6.
    std::sort(changed.begin(), changed.end());
    CloudDatabase::ZoneChanges page;
    page.moreComing = changed.size() > pageSize;
    changed = changed.first(std::min(changed.size(), pageSize));
    for (const auto& [position, name] : changed) {
        const Entry& entry = zone.entries[name];
        const RecordID id{name, zoneID};
        // The token still moves past such a record, so it is not offered again until it changes.
        if (unreadable.contains(name))
            page.modificationResults.append({id, error(SyncError::internalError)});
        else if (entry.record)
            page.modificationResults.append({id, *entry.record});
        else
            page.deletions.append(RecordDeletion{id, entry.recordType});
    }
    // A page with more to come ends at its last change, so it needs a page size of at least 1. The
    // final page takes the zone's own sequence.
    page.changeToken = token(zone.incarnation, zone.generation, page.moreComing ? changed.last().first : zone.sequence);
    return page;
}

std::variant<MemoryCloudServer::DatabaseChanges, SyncError> MemoryCloudServer::databaseChanges(qint64 since)
{
    if (const auto refused = refusal())
        return *refused;
    const Database& db = *database();
    DatabaseChanges changes;
    for (const auto& [position, change] : db.log) {
        if (position <= since)
            continue;
        if (const auto* modified = std::get_if<RecordZoneID>(&change))
            changes.modifications.append(*modified);
        else
            changes.deletions.append(std::get<Deletion>(change));
    }
    changes.position = db.sequence;
    return changes;
}

QList<RecordZoneID> MemoryCloudServer::zones() const
{
    const Database* db = database();
    return db ? db->zones.keys() : QList<RecordZoneID>();
}

// Needs an account signed in. Only a purged zone is remembered as deleted by the user; for other
// reasons, later requests get zoneNotFound.
void MemoryCloudServer::deleteZone(const RecordZoneID& zoneID, Deletion::Reason reason)
{
    Database& db = *database();
    db.zones.remove(zoneID);
    if (reason == Deletion::Reason::purged)
        db.deletedByUser.insert(zoneID);
    db.log.append({++db.sequence, Deletion{zoneID, reason}});
}

// Covers the zones of all accounts. Records and positions stay, so a reader starting without a
// token gets everything again.
void MemoryCloudServer::expireTokens()
{
    for (Database& db : databases_) {
        for (Zone& zone : db.zones)
            ++zone.generation;
    }
}

std::optional<Record> MemoryCloudServer::record(const RecordID& id) const
{
    const Database* db = database();
    if (!db || !db->zones.contains(id.zoneID))
        return std::nullopt;
    const auto entry = db->zones[id.zoneID].entries.constFind(id.recordName);
    if (entry == db->zones[id.zoneID].entries.cend())
        return std::nullopt;
    return entry->record;
}

QList<Record> MemoryCloudServer::records(const RecordZoneID& zoneID) const
{
    QList<Record> all;
    const Database* db = database();
    if (!db || !db->zones.contains(zoneID))
        return all;
    for (const Entry& entry : db->zones[zoneID].entries) {
        if (entry.record)
            all.append(*entry.record);
    }
    // The hash has no fixed order, so sorting gives tests a stable result.
    std::sort(all.begin(), all.end(),
              [](const Record& a, const Record& b) { return a.recordID.recordName < b.recordID.recordName; });
    return all;
}

} // namespace quillet::testing
