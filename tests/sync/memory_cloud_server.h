#pragma once

// A cloud service in memory for the sync tests: one private database per account, zones of
// records with change tags, a change log per zone read with change tokens, and the failures a
// real service gives (a conflicting change tag, a missing or user-deleted zone, a full quota,
// expired tokens, a network that is down).

#include "sync/sync_engine.h"
#include "sync/sync_records.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <limits>
#include <optional>
#include <variant>

namespace quillet::testing {

class MemoryCloudServer {
public:
    using Deletion = SyncEngine::FetchedDatabaseChanges::Deletion;

    struct DatabaseChanges {
        QList<RecordZoneID> modifications;
        QList<Deletion> deletions;
        qint64 position = 0;
    };

    // The account signed in on the computer, or none.
    std::optional<QString> account{QStringLiteral("alice")};
    // While set, every request fails with this error code.
    std::optional<int> failing;
    // While set, asking for a zone's changes fails with this error code.
    std::optional<int> failingZoneChanges;
    // Records of these names come back from a zone's changes as errors.
    QSet<QString> unreadable;
    // The most records one account may keep.
    qsizetype quota = std::numeric_limits<qsizetype>::max();
    // The most changes one page of a zone's changes holds.
    qsizetype pageSize = 1000;
    // How many times a zone's changes were asked for.
    int zoneChangeRequests = 0;

    // Requests.
    std::optional<SyncError> saveZone(const RecordZoneID& zoneID);
    // The stored copy with its new change tag, or why it was refused.
    std::variant<Record, SyncError> save(const Record& record);
    // Deleting a record that is not there succeeds.
    std::optional<SyncError> remove(const RecordID& id);
    CloudDatabase::Answer zoneChanges(const RecordZoneID& zoneID, const std::optional<ServerChangeToken>& since);
    std::variant<DatabaseChanges, SyncError> databaseChanges(qint64 since);
    QList<RecordZoneID> zones() const;

    // What happens elsewhere: the zone deleted (by the user, or reset), tokens expiring.
    void deleteZone(const RecordZoneID& zoneID, Deletion::Reason reason);
    // Every change token handed out so far expires.
    void expireTokens();

    // The account's current copy of a record, and all of a zone's records in name order.
    std::optional<Record> record(const RecordID& id) const;
    QList<Record> records(const RecordZoneID& zoneID) const;

private:
    struct Entry {
        std::optional<Record> record; // none once deleted
        QString recordType;
        qint64 changedAt = 0;
    };
    struct Zone {
        qint64 incarnation = 0;
        qint64 sequence = 0;
        qint64 generation = 0; // tokens of earlier generations have expired
        QHash<QString, Entry> entries;
    };
    struct Database {
        QHash<RecordZoneID, Zone> zones;
        QSet<RecordZoneID> deletedByUser;
        QList<std::pair<qint64, std::variant<RecordZoneID, Deletion>>> log;
        qint64 sequence = 0;
    };

    static SyncError error(int code);
    std::optional<SyncError> refusal() const;
    Database* database();
    const Database* database() const;
    std::variant<Zone*, SyncError> zone(const RecordZoneID& zoneID);
    qsizetype recordCount(const Database& database) const;

    QHash<QString, Database> databases_;
    qint64 incarnations_ = 0;
    qint64 tags_ = 0;
};

} // namespace quillet::testing
