// How long the own-sayings file takes to load and to rewrite with a large list, and what the
// loaded list costs in memory. Run a Release build: build/bench/saying_store_bench
// The files lie in a temporary folder beside the data folder ($XDG_DATA_HOME), on the disk the
// program writes to, not in $TMPDIR (which may be held in memory).

#include "core/json.h"
#include "core/safe_file.h"
#include "core/saying_list_reader.h"
#include "core/saying_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A temporary folder on the data folder's disk.
QString dataDiskFolder()
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    QDir().mkpath(data);
    return data + QStringLiteral("/quillet-bench-XXXXXX");
}

// A folder whose sayings.json holds the given number of sayings; none at all for 0, as on a
// first start.
struct Folder {
    QTemporaryDir dir{dataDiskFolder()};
    QString path = dir.filePath("sayings.json");

    explicit Folder(int count)
    {
        if (count == 0)
            return;
        SayingStore store(path);
        store.add(drafts(count), Date(700000000));
    }
};

// Run as "saying_store_bench --load-once PATH": loads the file once and prints how long that
// took, in nanoseconds. What start-up pays: a fresh process has none of its memory touched yet.
constexpr const char* loadOnce = "--load-once";

int loadOnceAndSay(const char* path)
{
    const auto start = std::chrono::steady_clock::now();
    const SayingStore store(QString::fromLocal8Bit(path));
    const auto took = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(store.sayings().size());
    std::printf("%lld\n", static_cast<long long>(std::chrono::nanoseconds(took).count()));
    return 0;
}

// Starts this program to load the file once; gives the load's time in seconds, or a negative
// number when the run failed.
double loadInAFreshProcess(const QString& path)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const QByteArray file = QFile::encodeName(path);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl("/proc/self/exe", "saying_store_bench", loadOnce, file.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string said;
    char buffer[64];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::stod(said) / 1e9;
}

// Resident memory and heap in use, in bytes.
struct Memory {
    double resident = 0;
    double heap = 0;

    static Memory now()
    {
        Memory memory;
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (statm.open(QIODevice::ReadOnly))
            memory.resident = statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE));
        memory.heap = double(mallinfo2().uordblks);
        return memory;
    }
};

void loadTheFile(benchmark::State& state)
{
    const int count = int(state.range(0));
    const Folder folder(count);
    {
        // What the loaded list costs the process, once the load has given back what it used.
        malloc_trim(0);
        const Memory before = Memory::now();
        const SayingStore store(folder.path);
        const Memory after = Memory::now();
        state.counters["resident_B_per_saying"] = (after.resident - before.resident) / count;
        state.counters["heap_B_per_saying"] = (after.heap - before.heap) / count;
    }
    for (auto _ : state) {
        std::optional<SayingStore> store(std::in_place, folder.path);
        benchmark::DoNotOptimize(store->sayings().size());
        // Only the load counts, not taking the list down again.
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(QFileInfo(folder.path).size()) / 1e6;
}

// The first load in a fresh process, as at start-up: with a list of the given size, and with
// none at all (an empty start) for comparison.
void loadTheFileInAFreshProcess(benchmark::State& state)
{
    const Folder folder(int(state.range(0)));
    for (auto _ : state) {
        const double seconds = loadInAFreshProcess(folder.path);
        if (seconds < 0) {
            state.SkipWithError("the fresh process failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

// The file read alone, for comparison with the whole load.
void readTheFile(benchmark::State& state)
{
    const Folder folder(int(state.range(0)));
    for (auto _ : state) {
        const SafeFile::ReadResult read = SafeFile::read(folder.path, SayingStore::fileReadLimit);
        benchmark::DoNotOptimize(read.bytes.size());
    }
}

// Decoding the bytes alone, without reading the file.
void decodeTheFile(benchmark::State& state)
{
    const Folder folder(int(state.range(0)));
    const QByteArray bytes = SafeFile::read(folder.path, SayingStore::fileReadLimit).bytes;
    for (auto _ : state) {
        std::optional<QList<Saying>> sayings = SayingListReader::read(bytes);
        benchmark::DoNotOptimize(sayings->size());
        state.PauseTiming();
        sayings.reset();
        state.ResumeTiming();
    }
}

// A device that takes every byte and keeps none.
class Discard : public QIODevice {
public:
    Discard() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override { return size; }
};

// Turning the list into the file's bytes alone, in pieces as a save does: the CPU share of
// every save.
void writeTheList(benchmark::State& state)
{
    const Folder folder(int(state.range(0)));
    const SayingStore store(folder.path);
    Discard discard;
    for (auto _ : state) {
        json::StreamWriter writer(json::Layout::pretty, json::Slashes::escaped);
        writer.beginArray();
        for (const Saying& saying : store.sayings()) {
            saying.writeJson(writer, json::DateCoding::iso8601);
            if (writer.size() >= 256 * 1024)
                writer.drainTo(discard);
        }
        writer.endArray();
        writer.drainTo(discard);
    }
}

// Replacing the file with bytes at hand: the disk's share of every save (write, fsync, rename).
void replaceTheFile(benchmark::State& state)
{
    const Folder folder(int(state.range(0)));
    const QByteArray bytes = SafeFile::read(folder.path, SayingStore::fileReadLimit).bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(SafeFile::write(folder.path, bytes));
}

// One change to one saying in the middle of the list, saved.
void editOne(benchmark::State& state)
{
    const Folder folder(int(state.range(0)));
    SayingStore store(folder.path);
    const QUuid id = store.sayings().at(store.sayings().size() / 2).id;
    SayingDraft draft(store.sayings().at(store.sayings().size() / 2));
    int i = 0;
    for (auto _ : state) {
        draft.note = QStringLiteral("Edited %1 times.").arg(++i);
        store.edit(id, draft, Date(700000000));
    }
}

void rateOne(benchmark::State& state)
{
    const Folder folder(int(state.range(0)));
    SayingStore store(folder.path);
    const QUuid id = store.sayings().at(store.sayings().size() / 2).id;
    int i = 0;
    for (auto _ : state)
        store.setRating(++i % 5 + 1, id, Date(700000000));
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

BENCHMARK(readTheFile)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeTheFile)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(loadTheFile)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(loadTheFileInAFreshProcess)->Arg(0)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(writeTheList)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(replaceTheFile)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(addOne)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(editOne)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(rateOne)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], loadOnce) == 0)
        return loadOnceAndSay(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
