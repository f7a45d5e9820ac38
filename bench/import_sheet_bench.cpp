// How quickly the import sheet shows a large e-reader clippings file: reading its 20,000 entries
// as drafts and planning them against the own list (the work repeated after each typing pause),
// and the whole sheet coming up with its preview. Target: under 100 ms for the drafts and plan.
// Adding a whole file from the sheet, with the library's list showing the own sayings: under
// 1 s for 20,000 entries added to 20,000 sayings, and twice as many taking about twice as long.
// Run a Release build: build/bench/import_sheet_bench

#include "core/saying_import.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/user_defaults.h"
#include "library/import_sheet.h"
#include "library/library_view.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quillet;

namespace {

constexpr int entries = 20000;

// A clippings file as an e-reader writes it: a mark before each entry, CR LF line ends.
QString clippings(int count, int from = 0)
{
    QString text;
    for (int i = from; i < from + count; ++i) {
        text += QChar(0xFEFF) + QStringLiteral("Book %1 (Writer, Some %2)\r\n").arg(i % 300).arg(i % 97);
        text += QStringLiteral(
                    "- Your Highlight on page %1 | Location %2-%3 | Added on Monday, 1 May 2023 07:30:00\r\n\r\n")
                    .arg(i)
                    .arg(i * 3)
                    .arg(i * 3 + 2);
        text += QStringLiteral("Highlight number %1: what we learn with pleasure we never forget.\r\n==========\r\n")
                    .arg(i);
    }
    return text;
}

// A model over a list of `own` sayings, half of which the clippings hold too.
struct Library {
    QTemporaryDir dir;
    MemoryUserDefaults defaults;
    std::unique_ptr<SayingModel> model;

    explicit Library(int own)
    {
        model =
            std::make_unique<SayingModel>(std::make_unique<SayingStore>(dir.filePath(QStringLiteral("sayings.json"))),
                                          nullptr, defaults, Date(700000000), SayingModel::randomPicker());
        if (own > 0)
            model->importSayings(SayingImport::drafts(clippings(own, entries / 2)), Date(700000000));
    }
};

// Arguments: entries in the file, sayings already in the list.
void draftsAndPlan(benchmark::State& state)
{
    const QString text = clippings(int(state.range(0)));
    Library library(int(state.range(1)));
    const QList<Saying>& own = library.model->store().sayings();
    qsizetype fresh = 0;
    for (auto _ : state) {
        const SayingImport::Plan plan = SayingImport::plan(SayingImport::drafts(text), own);
        fresh = plan.newDrafts.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["new"] = double(fresh);
}

// The sheet made for a chosen file, up to its preview and counts.
void openTheSheet(benchmark::State& state)
{
    ImportRequest request;
    request.text = clippings(int(state.range(0)));
    request.fileName = QStringLiteral("My Clippings.txt");
    Library library(int(state.range(1)));
    for (auto _ : state) {
        ImportSheet sheet(*library.model, request, nullptr);
        benchmark::DoNotOptimize(sheet.plan());
    }
}

// The sheet made for a paste of the same file: its editor holds the whole text.
void openThePasteSheet(benchmark::State& state)
{
    ImportRequest request;
    request.text = clippings(int(state.range(0)));
    Library library(0);
    for (auto _ : state) {
        ImportSheet sheet(*library.model, request, nullptr);
        benchmark::DoNotOptimize(sheet.plan());
    }
}

// "Add N Sayings" in the sheet for a file of N new entries, over a list of N own sayings that the
// library shows: from the click until the window has listed and drawn them. Argument: N.
void addFromTheSheet(benchmark::State& state)
{
    const int count = int(state.range(0));
    ImportRequest request;
    request.text = clippings(count, 10 * count); // none of them in the list yet
    request.fileName = QStringLiteral("My Clippings.txt");
    qint64 added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Library library(count);
            MemoryUserDefaults standard;
            LibraryView view(*library.model, standard);
            view.resize(640, 640);
            view.show();
            view.showImport(request);
            QCoreApplication::processEvents();
            ImportSheet* sheet = view.importSheet();
            state.ResumeTiming();
            sheet->addSayings();
            QCoreApplication::processEvents();
            state.PauseTiming();
            added = library.model->store().sayings().size() - count;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["added"] = double(added);
}

} // namespace

BENCHMARK(addFromTheSheet)
    ->Arg(entries)
    ->Arg(2 * entries)
    ->ArgName("entries")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(openThePasteSheet)->Arg(entries)->ArgName("entries")->Unit(benchmark::kMillisecond);
BENCHMARK(draftsAndPlan)
    ->Args({entries, 0})
    ->Args({entries, entries})
    ->ArgNames({"entries", "own"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(openTheSheet)
    ->Args({entries, 0})
    ->Args({entries, entries})
    ->ArgNames({"entries", "own"})
    ->Unit(benchmark::kMillisecond);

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
