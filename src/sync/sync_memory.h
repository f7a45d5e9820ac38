#pragma once

#include "kept_records.h"
#include "sync_engine.h"
#include "sync_records.h"

#include <QByteArray>
#include <QHash>
#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace quillet {

// What the cloud sync remembers between runs, in three files of the data folder:
//
//   sync-records.plist  the records' system fields and payload digests (see KeptRecords,
//                       which reads and writes its form). Files of earlier versions are JSON
//                       and still read: {"<record name>": {"fields": "<base64 system-fields
//                       archive>", "digest": "<base64 SHA-256 of the payload>"}, ...}, with a
//                       record whose content is not known kept as its archive alone:
//                       {"<record name>": "<base64 system-fields archive>"}. The next keep
//                       writes the current form.
//   sync-place.data     {"changeToken": "<base64>"}: how far the last catch-up read
//   sync-state.json     the engine's saved state (see SyncEngine::State::Serialization)
//   sync-refill.json    {"refill": true}: a local list could not be read, or its file fell
//                       behind it, and the server's records have not been taken in full
//                       since (see CloudSync); {"refill": true, "listsWhole": true} when the
//                       lists here were read and saved whole and the refill only reads them
//                       against the server (changes its records do not explain)
//
// All but the first are compact JSON. Everything is written atomically; the folder is made
// when missing. Writers never fail towards their callers: a failure is logged under "sync"
// and the previous file stays. Readers are strict and capped in size; a file they cannot read
// is set aside (logged) and reads as nothing. Main thread only.
class SyncMemory {
public:
    static constexpr QLatin1StringView recordsFileName{"sync-records.plist"};
    static constexpr QLatin1StringView placeFileName{"sync-place.data"};
    static constexpr QLatin1StringView stateFileName{"sync-state.json"};
    static constexpr QLatin1StringView refillFileName{"sync-refill.json"};

    static constexpr qsizetype recordsLimit = qsizetype(64) * 1024 * 1024;
    static constexpr qsizetype placeLimit = 64 * 1024;

    explicit SyncMemory(QString folder) : folder_(std::move(folder)) {}

    const QString& folder() const { return folder_; }

    // Gives whether the file was written.
    bool keep(const KeptRecords& records) const;
    // Nothing happens without a token: an older file stays.
    void keep(const std::optional<ServerChangeToken>& place) const;
    // Removes the place file; a missing one is fine.
    void forgetPlace() const;
    // Gives whether the file was written.
    bool keep(const SyncEngine::State::Serialization& state) const;
    // Marks that a local list must be refilled from the server, or that it was; gives whether
    // the mark is now as asked. `listsWhole`: no list here failed to be read or saved.
    bool keepRefill(bool needed, bool listsWhole = false) const;
    // Whether the mark is there; a damaged one counts as there.
    bool needsRefill() const;
    // Whether the mark is there for a list that could not be read or saved: every mark but one
    // that says the lists were whole, a damaged one too.
    bool refillHoldsBack() const;

    // For the engine set-up: the kept records and the engine's saved state.
    std::optional<KeptRecords> records() const;
    // The kept system fields alone, by record name.
    std::optional<QHash<QString, QByteArray>> systemFields() const;
    std::optional<SyncEngine::State::Serialization> state() const;
    // For the catch-up: the change token kept last.
    std::optional<ServerChangeToken> place() const;

private:
    QString path(QLatin1StringView name) const;
    bool write(QLatin1StringView name, const QByteArray& bytes) const;
    // The file's bytes, or nothing when it is missing or cannot be read (then it is set aside).
    std::optional<QByteArray> read(QLatin1StringView name, qsizetype limit) const;
    void setAside(QLatin1StringView name, const QString& why) const;
    // The records file as earlier versions wrote it.
    std::optional<KeptRecords> recordsOfJson(const QByteArray& bytes) const;

    QString folder_;
};

} // namespace quillet
