#pragma once

// The values a sync engine and its cloud database trade in: zones, record ids, records with
// their system fields and one payload, change tokens and errors.

#include <QByteArray>
#include <QHashFunctions>
#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace quillet {

// The owner name that stands for the signed-in user in their own database.
inline constexpr QLatin1StringView currentUserDefaultName{"__defaultOwner__"};

struct RecordZoneID {
    QString zoneName;
    QString ownerName{currentUserDefaultName};

    friend bool operator==(const RecordZoneID&, const RecordZoneID&) = default;
};
size_t qHash(const RecordZoneID& id, size_t seed = 0);

struct RecordID {
    QString recordName;
    RecordZoneID zoneID;

    friend bool operator==(const RecordID&, const RecordID&) = default;
};
size_t qHash(const RecordID& id, size_t seed = 0);

struct RecordZone {
    RecordZoneID zoneID;

    friend bool operator==(const RecordZone&, const RecordZone&) = default;
};

// One record: its system fields (id, type, the server's change tag) and its whole content as
// bytes in one encrypted field, "payload".
struct Record {
    RecordID recordID;
    QString recordType;
    // The server's version of the record; empty for a record the server has never seen.
    QString changeTag;
    std::optional<QByteArray> payload;

    // System-fields archives larger than this are refused on reading.
    static constexpr qsizetype systemFieldsLimit = 64 * 1024;

    Record() = default;
    Record(QString recordType, RecordID recordID) : recordID(std::move(recordID)), recordType(std::move(recordType)) {}

    friend bool operator==(const Record&, const Record&) = default;

    // The system fields alone, as compact JSON: what a device keeps so that its next copy of
    // the record goes out as a change of the copy it saw.
    QByteArray encodedSystemFields() const;
    // Reads such an archive strictly (every key a string, nothing missing); the record comes
    // back without a payload. Nothing for anything else.
    static std::optional<Record> fromSystemFields(const QByteArray& archive);
};

// How far a zone's changes have been read; opaque to everyone but the database that made it.
struct ServerChangeToken {
    QByteArray data;

    friend bool operator==(const ServerChangeToken&, const ServerChangeToken&) = default;
};

// A failure the cloud reports, with the numbers the platform's cloud service gives its errors.
struct SyncError {
    enum Code : int {
        internalError = 1,
        partialFailure = 2,
        networkUnavailable = 3,
        networkFailure = 4,
        badContainer = 5,
        serviceUnavailable = 6,
        requestRateLimited = 7,
        missingEntitlement = 8,
        notAuthenticated = 9,
        permissionFailure = 10,
        unknownItem = 11,
        invalidArguments = 12,
        serverRecordChanged = 14,
        serverRejectedRequest = 15,
        operationCancelled = 20,
        changeTokenExpired = 21,
        batchRequestFailed = 22,
        zoneBusy = 23,
        badDatabase = 24,
        quotaExceeded = 25,
        zoneNotFound = 26,
        limitExceeded = 27,
        userDeletedZone = 28,
    };

    int code = internalError;
    // The error in the user's words, for log lines.
    QString description;
    // With serverRecordChanged: the server's copy of the record, when the server sent it.
    std::optional<Record> serverRecord;

    friend bool operator==(const SyncError&, const SyncError&) = default;
};

} // namespace quillet
