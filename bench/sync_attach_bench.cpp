// What attaching a sync engine costs with a large list: every record's payload is built and
// digested to find what changed while no engine was attached. Run a Release build:
// build/bench/sync_attach_bench

#include "core/collection_store.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/user_defaults.h"
#include "sync/cloud_sync.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quillet;

namespace {

// An engine that only holds its state: attaching needs no more.
class IdleEngine : public SyncEngine, private CloudDatabase {
public:
    CloudDatabase& database() override { return *this; }

private:
    void recordZoneChanges(const RecordZoneID&, const std::optional<ServerChangeToken>&,
                           std::function<void(Answer)>) override
    {}
};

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
            draft.credit = QStringLiteral("Someone Wise %1").arg(i % 97);
            draft.themes = {QStringLiteral("Calm"), QStringLiteral("Learning")};
            drafts.append(draft);
        }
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
        engine.state().remove(engine.state().pendingRecordZoneChanges());
        sync->handleEvent(sent, engine);
    }
};

void firstAttach(benchmark::State& state)
{
    Device device(int(state.range(0)));
    for (auto _ : state) {
        device.sync->attach(std::make_unique<IdleEngine>());
        benchmark::DoNotOptimize(device.sync->engine()->state().pendingRecordZoneChanges().size());
        state.PauseTiming();
        device.sync->detach();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void attachWithNothingChanged(benchmark::State& state)
{
    Device device(int(state.range(0)));
    device.sync->attach(std::make_unique<IdleEngine>());
    device.sendAll();
    device.sync->detach();
    for (auto _ : state) {
        device.sync->attach(std::make_unique<IdleEngine>());
        if (!device.sync->engine()->state().pendingRecordZoneChanges().isEmpty())
            state.SkipWithError("something was queued");
        state.PauseTiming();
        device.sync->detach();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

} // namespace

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
