// The WebDAV engine against a local Apache mod_dav: the first upload of 20,000 sayings, and a
// catch-up over 20,000 records with nothing changed.

#include "webdav_device.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillet;
using namespace quillet::testing;

namespace {

constexpr int sayingCount = 20000;

struct Setting {
    LocalDavServer server;
    SyncDevice device;
    bool uploaded = false;
};

Setting& setting()
{
    static auto made = [] {
        auto s = std::make_unique<Setting>();
        s->server.start();
        QList<SayingDraft> drafts;
        for (int i = 0; i < sayingCount; ++i) {
            SayingDraft draft;
            draft.text = QStringLiteral("Saying number %1, long enough to look like a real one.").arg(i);
            drafts.append(draft);
        }
        s->device.store().add(drafts, Date(790000000));
        return s;
    }();
    return *made;
}

void firstUpload(benchmark::State& state)
{
    if (!LocalDavServer::isInstalled()) {
        state.SkipWithError("apache2 is not installed");
        return;
    }
    Setting& s = setting();
    for (auto _ : state) {
        attachWebDav(s.device, account(s.server));
        // Until everything is sent and the tags Apache gives no PUT answer are learnt.
        s.uploaded = waitSettled({&s.device}, 600000);
    }
    state.counters["files"] = double(s.server.requests().filter(QStringLiteral("PUT /dav/Quillet/")).size());
    if (!s.uploaded)
        state.SkipWithError("the upload did not settle");
}

void catchUpWithNothingChanged(benchmark::State& state)
{
    Setting& s = setting();
    if (!s.uploaded) {
        state.SkipWithError("no upload");
        return;
    }
    for (auto _ : state) {
        s.device.sync->catchUp();
        while (s.device.sync->isCatchingUp())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

} // namespace

BENCHMARK(firstUpload)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(catchUpWithNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
