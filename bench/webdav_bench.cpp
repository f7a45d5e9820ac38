// The WebDAV engine against a local Apache mod_dav: the first upload of 20,000 sayings (each
// repetition a new device's first upload into an empty server folder), and a catch-up over
// those 20,000 records with nothing changed. The sayings carry credits, works, themes and
// notes, as a real list does.

#include "webdav_device.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillet;
using namespace quillet::testing;

namespace {

constexpr int sayingCount = 20000;

QList<SayingDraft> drafts()
{
    QList<SayingDraft> made;
    made.reserve(sayingCount);
    for (int i = 0; i < sayingCount; ++i) {
        SayingDraft draft;
        draft.text =
            QStringLiteral("Saying number %1, long enough to look like a real one, with a turn at the end.").arg(i);
        draft.credit = QStringLiteral("Someone Wise %1").arg(i % 211);
        draft.kind = Saying::Kind::quote;
        draft.work = QStringLiteral("Collected Letters, volume %1").arg(i % 7 + 1);
        draft.themes = {QStringLiteral("calm"), QStringLiteral("work"), QStringLiteral("theme %1").arg(i % 13)};
        draft.note = QStringLiteral("Heard at the market on a Tuesday; worth keeping for a slow morning.");
        draft.rating = i % 6;
        made.append(draft);
    }
    return made;
}

LocalDavServer& server()
{
    static auto made = [] {
        auto s = std::make_unique<LocalDavServer>();
        s->start();
        return s;
    }();
    return *made;
}

// The device of the last upload, for the catch-ups.
std::unique_ptr<SyncDevice>& uploaded()
{
    static std::unique_ptr<SyncDevice> device;
    return device;
}

void firstUpload(benchmark::State& state)
{
    if (!LocalDavServer::isInstalled()) {
        state.SkipWithError("apache2 is not installed");
        return;
    }
    const QList<SayingDraft> list = drafts();
    for (auto _ : state) {
        state.PauseTiming();
        // A new device with the whole list, and a server folder that is not there yet.
        uploaded().reset();
        QDir(server().davFolder() + QStringLiteral("/Quillet")).removeRecursively();
        auto device = std::make_unique<SyncDevice>();
        device->store().add(list, Date(790000000));
        state.ResumeTiming();

        attachWebDav(*device, account(server()));
        // Until everything is sent and the tags Apache gives no PUT answer are learnt.
        if (!waitSettled({device.get()}, 600000)) {
            state.SkipWithError("the upload did not settle");
            return;
        }
        state.PauseTiming();
        uploaded() = std::move(device);
        state.ResumeTiming();
    }
    state.counters["sayings"] = sayingCount;
}

void catchUpWithNothingChanged(benchmark::State& state)
{
    SyncDevice* device = uploaded().get();
    if (!device) {
        state.SkipWithError("no upload");
        return;
    }
    for (auto _ : state) {
        device->sync->catchUp();
        while (device->sync->isCatchingUp())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    if (device->store().sayings().size() != sayingCount || !device->pending().isEmpty())
        state.SkipWithError("the catch-up changed something");
}

} // namespace

BENCHMARK(firstUpload)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(catchUpWithNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
