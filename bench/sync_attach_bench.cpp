// What attaching a sync engine costs with a large list: every record's payload is built and,
// when a digest of it is kept, digested to find what changed while no engine was attached. The
// parts a nothing-changed attach adds to a first one are measured alone too: reading the kept
// records (the whole file, and their form alone from bytes already read) and digesting every
// payload. Run a Release build: build/bench/sync_attach_bench

#include "core/collection_store.h"
#include "core/json.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/user_defaults.h"
#include "sync/cloud_sync.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quillet;

namespace {

// An engine that only holds its state: attaching needs no more.
class IdleEngine : public SyncEngine, private CloudDatabase {
public:
    CloudDatabase& database() override { return *this; }

private:
    // The callback is dropped uncalled: a fetch started on this engine stays unanswered, so no
    // fetched record enters the timings.
    void recordZoneChanges(const RecordZoneID&, const std::optional<ServerChangeToken>&,
                           std::function<void(Answer)>) override
    {}
};

// Member order matters: sync is built over model, and model over defaults and files in dir.
// Members are destroyed in reverse, so each goes before what it was built on.
struct Device {
    QTemporaryDir dir;
    MemoryUserDefaults defaults;
    std::unique_ptr<SayingModel> model;
    std::unique_ptr<CloudSync> sync;

    explicit Device(int count)
    {
        model = std::make_unique<SayingModel>(
            std::make_unique<SayingStore>(dir.filePath(QStringLiteral("sayings.json"))),
            std::make_unique<CollectionStore>(QList<SayingCollection>(),
                                              dir.filePath(QStringLiteral("collections.json"))),
            defaults, Date(780000000), SayingModel::randomPicker());
        QList<SayingDraft> drafts;
        for (int i = 0; i < count; ++i) {
            SayingDraft draft;
            draft.text = QStringLiteral("Saying number %1: what we learn with pleasure we never forget.").arg(i);
            // Credits repeat after 97 sayings: saying 97 gets "Someone Wise 0" again, as saying 0
            // did.
            draft.credit = QStringLiteral("Someone Wise %1").arg(i % 97);
            draft.themes = {QStringLiteral("Calm"), QStringLiteral("Learning")};
            draft.note = QStringLiteral("Heard at the market on a Tuesday.");
            drafts.append(draft);
        }
        // The whole list is in the store before CloudSync is made, so filling it is no part of any
        // attach.
        model->store().add(drafts, Date(700000000));
        sync = std::make_unique<CloudSync>(*model, dir.path(), defaults);
    }

    // Reports every queued record as saved, so that the next attach finds nothing changed.
    void sendAll()
    {
        SyncEngine& engine = *sync->engine();
        SyncEngine::SentRecordZoneChanges sent;
        for (const auto& change : engine.state().pendingRecordZoneChanges()) {
            if (auto record = sync->record(change.recordID, engine))
                sent.savedRecords.append(*record);
        }
        // The whole queue is emptied, including changes for which record() gave nothing and which
        // are therefore missing from the saved records.
        engine.state().remove(engine.state().pendingRecordZoneChanges());
        sync->handleEvent(sent, engine);
    }
};

void firstAttach(benchmark::State& state)
{
    Device device(int(state.range(0)));
    for (auto _ : state) {
        // No save is ever reported to this device, so each round still has the whole list to
        // queue, as on a first attach.
        device.sync->attach(std::make_unique<IdleEngine>());
        benchmark::DoNotOptimize(device.sync->engine()->state().pendingRecordZoneChanges().size());
        state.PauseTiming();
        device.sync->detach();
        // main never runs an event loop, so objects passed to deleteLater would pile up from round
        // to round; they are deleted here, off the clock.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void attachWithNothingChanged(benchmark::State& state)
{
    Device device(int(state.range(0)));
    device.sync->attach(std::make_unique<IdleEngine>());
    // Must stand between attach and detach: it works on the attached engine's queue, and the saves
    // it reports are what the timed attaches compare against.
    device.sendAll();
    device.sync->detach();
    for (auto _ : state) {
        device.sync->attach(std::make_unique<IdleEngine>());
        // A queued record would mean the round did the work of a change, so its time would not
        // stand for this case.
        if (!device.sync->engine()->state().pendingRecordZoneChanges().isEmpty())
            state.SkipWithError("something was queued");
        state.PauseTiming();
        device.sync->detach();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void readKeptRecords(benchmark::State& state)
{
    Device device(int(state.range(0)));
    device.sync->attach(std::make_unique<IdleEngine>());
    device.sendAll();
    device.sync->detach();
    for (auto _ : state)
        benchmark::DoNotOptimize(device.sync->memory().records());
}

void parseKeptRecords(benchmark::State& state)
{
    Device device(int(state.range(0)));
    device.sync->attach(std::make_unique<IdleEngine>());
    device.sendAll();
    device.sync->detach();
    QFile file(device.dir.filePath(QString(SyncMemory::recordsFileName)));
    file.open(QIODevice::ReadOnly);
    // Read once before the loop, so the disk stays out of the timings and every round parses the
    // same bytes.
    const QByteArray bytes = file.readAll();
    state.counters["bytes"] = double(bytes.size());
    for (auto _ : state) {
        QString why;
        benchmark::DoNotOptimize(KeptRecords::fromBytes(bytes, &why));
    }
}

void digestEveryPayload(benchmark::State& state)
{
    Device device(int(state.range(0)));
    QList<QByteArray> payloads;
    // Payloads come straight from the store, with no engine attached, and are written before the
    // loop so that only digesting is timed.
    for (const Saying& saying : device.model->store().sayings()) {
        json::StreamWriter writer(json::Layout::compact);
        saying.writeJson(writer, json::DateCoding::secondsSince2001);
        payloads.append(writer.take());
    }
    qsizetype bytes = 0;
    for (const QByteArray& payload : payloads)
        bytes += payload.size();
    state.counters["bytes"] = double(bytes);
    for (auto _ : state) {
        for (const QByteArray& payload : payloads)
            benchmark::DoNotOptimize(KeptRecords::payloadDigest(payload));
    }
}

// Argument: the sayings in the list, and as many new ones imported.
void importWhileAttached(benchmark::State& state)
{
    const int count = int(state.range(0));
    QList<SayingDraft> drafts;
    for (int i = 0; i < count; ++i) {
        SayingDraft draft;
        // The opening words differ from those of the device's own sayings, so no imported text
        // repeats one already in the list.
        draft.text = QStringLiteral("Imported saying number %1, a line worth keeping.").arg(i);
        drafts.append(draft);
    }
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Each round needs a new device, because an import leaves its sayings in the list for
            // the next one. The inner block destroys the device while the clock is stopped.
            Device device(count);
            device.sync->attach(std::make_unique<IdleEngine>());
            device.sendAll();
            state.ResumeTiming();
            device.model->importSayings(drafts, Date(780000000));
            state.PauseTiming();
            // sendAll emptied the queue before the import, so at least one pending change per
            // draft is expected; more than that is accepted.
            if (device.sync->engine()->state().pendingRecordZoneChanges().size() < count)
                state.SkipWithError("not every saying was queued");
            device.sync->detach();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(parseKeptRecords)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(readKeptRecords)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(digestEveryPayload)->Arg(20000)->Unit(benchmark::kMillisecond);
// The count is fixed at two because each round also builds and sends a whole device off the clock.
// With 40000, a list of 40,000 takes in 40,000 more.
BENCHMARK(importWhileAttached)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(firstAttach)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(attachWithNothingChanged)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
