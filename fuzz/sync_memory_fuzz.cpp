// What the cloud sync remembers between runs: "sync-records.plist" (in its current form or as
// earlier versions wrote it), "sync-place.data" and "sync-state.json". The input holds the three
// files in that order, each as its size (32 bits, little-endian) followed by its bytes: a file
// the input does not reach is missing, and one whose size goes past the end holds the rest.

#include "fuzz_check.h"

#include "core/safe_file.h"
#include "sync/sync_memory.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>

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
    const QByteArray input = fuzz::bytes(data, size);
    qsizetype at = 0;
    const auto part = [&]() -> std::optional<QByteArray> {
        if (input.size() - at < 4)
            return std::nullopt;
        const qsizetype length = std::min(qsizetype(qFromLittleEndian<quint32>(input.constData() + at)), input.size() - at - 4);
        const QByteArray bytes = input.mid(at + 4, length);
        at += 4 + length;
        return bytes;
    };
    const std::optional<QByteArray> recordsBytes = part();
    const std::optional<QByteArray> placeBytes = part();
    const std::optional<QByteArray> stateBytes = part();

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
    const std::optional<KeptRecords> records = memory.records();
    const std::optional<ServerChangeToken> place = memory.place();
    const std::optional<SyncEngine::State::Serialization> state = memory.state();

    // What was read is kept again as it was read, and reads back the same.
    if (records) {
        // Only a record with system fields has a digest, and a digest is of the current kind
        // or the one earlier versions kept.
        const QHash<QString, QByteArray> fields = records->systemFieldsByName();
        const QHash<QString, QByteArray> digests = records->digestsByName();
        FUZZ_CHECK(fields.size() == records->size());
        for (auto it = digests.cbegin(); it != digests.cend(); ++it) {
            FUZZ_CHECK(fields.contains(it.key()));
            FUZZ_CHECK(it->size() == KeptRecords::digestSize || it->size() == KeptRecords::olderDigestSize);
        }
        // A kept archive that reads as a record is written back as the same record.
        for (const QByteArray& archive : fields) {
            if (const std::optional<Record> record = Record::fromSystemFields(archive)) {
                FUZZ_CHECK(!record->payload);
                FUZZ_CHECK(Record::fromSystemFields(record->encodedSystemFields()) == record);
            }
        }
        // Kept again, in the current form whatever form was read.
        memory.keep(*records);
        FUZZ_CHECK(SafeFile::read(folder.filePath(SyncMemory::recordsFileName)).bytes.startsWith(KeptRecords::header));
        FUZZ_CHECK(memory.records() == records);
        FUZZ_CHECK(memory.systemFields() == fields);
        // A walk that meets nothing finds every record with a digest gone, and nothing else.
        KeptRecords walked = *records;
        walked.beginWalk();
        const QStringList unmet = walked.endWalk();
        FUZZ_CHECK(unmet.size() == digests.size());
        for (const QString& name : unmet)
            FUZZ_CHECK(digests.contains(name));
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
