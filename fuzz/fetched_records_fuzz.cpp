// Records fetched from the cloud, checked and merged into a computer's stores. The input is a
// batch: parts separated by NUL bytes, each a fetched record ("<type> <name> [<change tag>]",
// a line feed, then the payload; without the line feed the record comes without a payload) or
// a deletion ("-<type> <name>"). The stores start with two own sayings of their own.

#include "fuzz_check.h"

#include "core/clock.h"
#include "core/collection_store.h"
#include "core/safe_file.h"
#include "core/saying_import.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/user_defaults.h"
#include "core/uuid_text.h"
#include "sync/cloud_sync.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace quillet;

namespace {

const QByteArray ownSayings =
    R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","text":"Know thyself","addedAt":"2024-05-01T07:30:00Z",)"
    R"("modifiedAt":"2024-05-02T07:30:00Z","timesShown":2},)"
    R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","text":"Be brief.","addedAt":"2024-05-01T08:30:00Z"}])";

struct Batch {
    QList<Record> records;
    QList<RecordDeletion> deletions;
};

Batch batchOf(const QByteArray& input)
{
    Batch batch;
    for (const QByteArray& part : input.split('\0')) {
        const qsizetype lineEnd = part.indexOf('\n');
        const QString head = QString::fromUtf8(lineEnd < 0 ? part : part.left(lineEnd));
        const bool deletion = head.startsWith(u'-');
        const QStringList words = head.mid(deletion ? 1 : 0).split(u' ');
        if (words.size() < 2)
            continue;
        const RecordID id{words.at(1), CloudSync::zoneID()};
        if (deletion) {
            batch.deletions.append(RecordDeletion{id, words.at(0)});
            continue;
        }
        Record record(words.at(0), id);
        record.changeTag = words.mid(2).join(u' ');
        if (lineEnd >= 0)
            record.payload = part.mid(lineEnd + 1);
        batch.records.append(record);
    }
    return batch;
}

// An engine that only holds what is queued: the harness hands the coordinator its fetched
// records itself, and no event loop runs to start a catch-up.
class IdleEngine : public SyncEngine, private CloudDatabase {
public:
    CloudDatabase& database() override { return *this; }

private:
    void recordZoneChanges(const RecordZoneID&, const std::optional<ServerChangeToken>&,
                           std::function<void(Answer)>) override
    {}
};

// The saying model and the coordinator over the files of a folder, as the program starts them,
// with an engine attached.
struct Computer {
    std::unique_ptr<SayingModel> model;
    std::unique_ptr<CloudSync> sync;

    Computer(const QString& folder, UserDefaults& defaults)
    {
        const QDir dir(folder);
        model = std::make_unique<SayingModel>(
            std::make_unique<SayingStore>(dir.filePath(QStringLiteral("sayings.json"))),
            std::make_unique<CollectionStore>(QList<SayingCollection>(),
                                              dir.filePath(QStringLiteral("collections.json"))),
            defaults, Date(780000000), firstAwake);
        sync = std::make_unique<CloudSync>(*model, folder, defaults);
        sync->attach(std::make_unique<IdleEngine>());
    }

    static std::optional<Saying> firstAwake(const QList<Saying>& own, const QList<Saying>& collected, double,
                                            const std::optional<QUuid>&)
    {
        for (const Saying& saying : own + collected) {
            if (!saying.isResting)
                return saying;
        }
        return std::nullopt;
    }
};

// What the stores hold that other devices share.
struct Held {
    QList<Saying> sayings;
    std::optional<QByteArray> choices;
    QList<SharedCollection> added;
    std::optional<QByteArray> times;

    explicit Held(const SayingModel& model)
        : sayings(model.store().sayings()), choices(model.collections().choicesData()),
          added(model.collections().added()), times(model.sharedTimesData())
    {}

    friend bool operator==(const Held&, const Held&) = default;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Batch batch = batchOf(fuzz::bytes(data, size));
    const clock::Override fixed(Date(800000000));
    const QTemporaryDir dir;
    FUZZ_CHECK(SafeFile::write(QDir(dir.path()).filePath(QStringLiteral("sayings.json")), ownSayings));
    MemoryUserDefaults defaults;

    std::optional<Computer> computer(std::in_place, dir.path(), defaults);
    const QList<Saying> before = computer->model->store().sayings();
    FUZZ_CHECK(before.size() == 2);
    computer->sync->take(batch.records, batch.deletions);
    const Held after(*computer->model);

    // No own saying is lost but by a deletion or a newer copy of it: its words stay.
    QSet<QString> named;
    for (const Record& record : batch.records)
        named.insert(record.recordID.recordName);
    for (const RecordDeletion& deletion : batch.deletions)
        named.insert(deletion.recordID.recordName);
    QSet<QString> words;
    for (const Saying& saying : after.sayings)
        words.insert(SayingImport::key(saying.text));
    for (const Saying& saying : before) {
        if (!named.contains(uuidText(saying.id)))
            FUZZ_CHECK(words.contains(SayingImport::key(saying.text)));
    }
    // Every saying the stores hold is an own one with a show count that is not negative.
    for (const Saying& saying : after.sayings) {
        FUZZ_CHECK(!saying.collectionID);
        FUZZ_CHECK(saying.timesShown >= 0);
    }
    // What sync remembers of the records is on disk as it is in memory, digests and all.
    FUZZ_CHECK(computer->sync->memory().records() == computer->sync->keptRecords());

    // The stores' files hold what was merged: started again, the computer holds the same.
    computer.reset();
    computer.emplace(dir.path(), defaults);
    FUZZ_CHECK(Held(*computer->model) == after);
    FUZZ_CHECK(computer->sync->memory().records() == computer->sync->keptRecords());

    // The same batch fetched again changes nothing.
    computer->sync->take(batch.records, batch.deletions);
    FUZZ_CHECK(Held(*computer->model) == after);
    return 0;
}
