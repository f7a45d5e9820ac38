// What the cloud sync remembers between runs: "sync-records.plist", "sync-place.data" and
// "sync-state.json". The input holds the first file, then a NUL byte and the second, then a NUL
// byte and the third; a file the input does not reach is missing.

#include "fuzz_check.h"

#include "core/safe_file.h"
#include "sync/sync_memory.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace quillet;

namespace {

// Whether some file of the folder holds exactly these bytes.
bool kept(const QDir& folder, const QByteArray& bytes)
{
    for (const QString& name : folder.entryList(QDir::Files)) {
        const SafeFile::ReadResult file = SafeFile::read(folder.filePath(name));
        if (file.ok() && file.bytes == bytes)
            return true;
    }
    return false;
}

// A reader gave nothing: the file it could not read was set aside whole, and is gone from its place.
void checkSetAside(const QDir& folder, QLatin1StringView name, const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return;
    FUZZ_CHECK(!QFileInfo::exists(folder.filePath(name)));
    FUZZ_CHECK(kept(folder, *bytes));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> parts = fuzz::bytes(data, size).split('\0');
    const auto part = [&](qsizetype i) { return i < parts.size() ? std::optional(parts.at(i)) : std::nullopt; };
    const std::optional<QByteArray> recordsBytes = part(0);
    const std::optional<QByteArray> placeBytes = part(1);
    const std::optional<QByteArray> stateBytes = part(2);

    const QTemporaryDir dir;
    const QDir folder(dir.path());
    const auto put = [&](QLatin1StringView name, const std::optional<QByteArray>& bytes) {
        if (bytes)
            FUZZ_CHECK(SafeFile::write(folder.filePath(name), *bytes));
    };
    put(SyncMemory::recordsFileName, recordsBytes);
    put(SyncMemory::placeFileName, placeBytes);
    put(SyncMemory::stateFileName, stateBytes);

    const SyncMemory memory(dir.path());
    const std::optional<SyncMemory::Records> records = memory.records();
    const std::optional<ServerChangeToken> place = memory.place();
    const std::optional<SyncEngine::State::Serialization> state = memory.state();

    // What was read is kept again as it was read, and reads back the same.
    if (records) {
        // Only a record with system fields has a digest, and a digest is a SHA-256.
        for (auto it = records->digests.cbegin(); it != records->digests.cend(); ++it) {
            FUZZ_CHECK(records->systemFields.contains(it.key()));
            FUZZ_CHECK(it->size() == SyncMemory::payloadDigest({}).size());
        }
        // A kept archive that reads as a record is written back as the same record.
        for (const QByteArray& archive : records->systemFields) {
            if (const std::optional<Record> record = Record::fromSystemFields(archive)) {
                FUZZ_CHECK(!record->payload);
                FUZZ_CHECK(Record::fromSystemFields(record->encodedSystemFields()) == record);
            }
        }
        memory.keep(records->systemFields, records->digests);
        FUZZ_CHECK(memory.records() == records);
        FUZZ_CHECK(memory.systemFields() == records->systemFields);
    } else {
        checkSetAside(folder, SyncMemory::recordsFileName, recordsBytes);
    }
    if (place) {
        memory.keep(place);
        FUZZ_CHECK(memory.place() == place);
    } else {
        checkSetAside(folder, SyncMemory::placeFileName, placeBytes);
    }
    if (state) {
        memory.keep(*state);
        FUZZ_CHECK(memory.state() == state);
        FUZZ_CHECK(SyncEngine::State::Serialization::fromJson(state->toJson()) == state);
    } else {
        checkSetAside(folder, SyncMemory::stateFileName, stateBytes);
    }

    // Forgetting the place leaves no token behind, and the other files as they are.
    memory.forgetPlace();
    FUZZ_CHECK(!memory.place());
    FUZZ_CHECK(memory.records() == records);
    return 0;
}
