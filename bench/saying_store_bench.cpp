// How long the own-sayings file takes to load and to rewrite with a large list.

#include "core/saying_store.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quillet;

namespace {

QList<SayingDraft> drafts(int count)
{
    QList<SayingDraft> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        SayingDraft draft;
        draft.text = QStringLiteral("Saying number %1: what we learn with pleasure we never forget, "
                                    "and what we learn in a hurry we keep for a day.")
                         .arg(i);
        draft.credit = QStringLiteral("Someone Wise %1").arg(i % 97);
        draft.rating = i % 6;
        if (i % 3 == 0)
            draft.kind = Saying::Kind::proverb;
        if (i % 4 == 0)
            draft.work = QStringLiteral("A Book of Days");
        if (i % 5 == 0)
            draft.link = QStringLiteral("https://example.org/sayings/%1").arg(i);
        draft.themes = {QStringLiteral("Calm"), QStringLiteral("Learning")};
        if (i % 2 == 0)
            draft.note = QStringLiteral("Heard it first at school.");
        result.append(draft);
    }
    return result;
}

// A folder whose sayings.json holds the given number of sayings.
struct Folder {
    QTemporaryDir dir;
    QString path = dir.filePath("sayings.json");

    explicit Folder(int count)
    {
        SayingStore store(path);
        store.add(drafts(count), Date(700000000));
    }
};

void loadTheFile(benchmark::State& state)
{
    const Folder folder(int(state.range(0)));
    for (auto _ : state) {
        SayingStore store(folder.path);
        benchmark::DoNotOptimize(store.sayings().size());
    }
    state.counters["file_MB"] = double(QFileInfo(folder.path).size()) / 1e6;
}

void addOne(benchmark::State& state)
{
    const Folder folder(int(state.range(0)));
    SayingStore store(folder.path);
    int i = 0;
    for (auto _ : state)
        store.add(QStringLiteral("One more saying, number %1.").arg(++i), QStringLiteral("Me"), 4, Date(700000000));
}

} // namespace

BENCHMARK(loadTheFile)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(addOne)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
