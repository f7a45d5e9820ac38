// What one click on "Share" costs in the collection sheet: drawing the collection card at 1080 by
// 1080 pixels, and the whole share (the card as a JPEG and the collection file, both written into
// the private share folder) for a collection of 2,000 sayings.
// Run a Release or RelWithDebInfo build: build/bench/collection_share_bench

#include "library/collection_card.h"
#include "library/collection_share.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace quillet;

namespace {

SharedCollection sample()
{
    SharedCollection collection;
    collection.name = QStringLiteral("The sayings my grandmother wrote on the backs of envelopes");
    collection.from = QStringLiteral("Ruth");
    for (int i = 0; i < SharedCollection::limit; ++i)
        collection.sayings.append(
            {QStringLiteral("Never put off till tomorrow what you can put off till the day after, "
                            "number %1.")
                 .arg(i),
             QStringLiteral("Gran"), QString(), QString(), std::nullopt});
    return collection;
}

void card(benchmark::State& state)
{
    const CollectionCard card(sample());
    for (auto _ : state)
        benchmark::DoNotOptimize(card.render(2));
}
BENCHMARK(card)->Unit(benchmark::kMillisecond);

void share(benchmark::State& state)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const SharedCollection collection = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(CollectionShare::files(collection));
}
BENCHMARK(share)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
