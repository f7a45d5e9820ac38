// How the library's list keeps up with 20,000 sayings: filtering and sorting for a typed query,
// and the list model with its view following a search or a change in the store. Each figure
// should stay under one frame (16 ms): every keystroke of a query typed into the shown list,
// the first one (which makes the search texts) included, until its rows are drawn. A whole list
// fetched back by sync is timed too, from the merge until the shown list has drawn.

#include "core/saying_store.h"
#include "library/saying_list_model.h"
#include "library/saying_list_view.h"
#include "library/visible_sayings.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quillet;

namespace {

constexpr int count = 20000;

QList<SayingDraft> drafts()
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
        draft.themes = {QStringLiteral("Calm"), QStringLiteral("Learning")};
        if (i % 2 == 0)
            draft.note = QStringLiteral("Heard it first at school.");
        result.append(draft);
    }
    return result;
}

// A store of 20,000 sayings in a temporary folder, some of them resting.
struct Library {
    QTemporaryDir dir;
    SayingStore store{dir.filePath(QStringLiteral("sayings.json"))};

    Library()
    {
        store.add(drafts(), Date(700000000));
        QList<Saying> resting;
        for (int i = 0; i < count; i += 10) {
            Saying saying = store.sayings()[i];
            saying.isResting = true;
            saying.modifiedAt = Date(700000100);
            resting.append(saying);
        }
        store.apply(resting, {}); // one write
    }
};

Library& library()
{
    static Library shared;
    return shared;
}

// The letters of a query as it is typed, one keystroke per iteration.
const QStringList typing = {QStringLiteral("w"),      QStringLiteral("wi"),    QStringLiteral("wis"),
                            QStringLiteral("wise"),   QStringLiteral("wise "), QStringLiteral("wise 4"),
                            QStringLiteral("wise 42")};

// Keystrokes as the list model makes them: the folded search texts are kept between them.
void filterAndSortATypedQuery(benchmark::State& state)
{
    const QList<Saying>& sayings = library().store.sayings();
    VisibleSayings::SearchTexts texts;
    VisibleSayings::visible(sayings, VisibleSayings::Filter::all, QStringLiteral("x"), &texts);
    qsizetype i = 0;
    for (auto _ : state) {
        const QList<Saying> shown =
            VisibleSayings::visible(sayings, VisibleSayings::Filter::all, typing[i++ % typing.size()], &texts);
        benchmark::DoNotOptimize(shown.size());
    }
}

// The first keystroke after the list opened: every search text is made.
void filterAndSortTheFirstKeystroke(benchmark::State& state)
{
    const QList<Saying>& sayings = library().store.sayings();
    qsizetype bytes = 0;
    for (auto _ : state) {
        VisibleSayings::SearchTexts texts;
        benchmark::DoNotOptimize(
            VisibleSayings::visible(sayings, VisibleSayings::Filter::all, QStringLiteral("w"), &texts).size());
        bytes = texts.bytes();
    }
    state.counters["textMB"] = double(bytes) / 1e6; // what the texts hold while the search is on
}

void filterAndSortEverything(benchmark::State& state)
{
    const QList<Saying>& sayings = library().store.sayings();
    for (auto _ : state)
        benchmark::DoNotOptimize(VisibleSayings::visible(sayings, VisibleSayings::Filter::all, QString()).size());
}

SayingRow noActions(const Saying& saying)
{
    return SayingRow{saying, {}, {}, {}, {}};
}

// A keystroke in the search field: the model lists again and the shown view lays its rows out.
void typeIntoTheShownList(benchmark::State& state)
{
    SayingListModel model(library().store);
    SayingListView view(model, noActions);
    view.resize(620, 480);
    view.show();
    QCoreApplication::processEvents();
    qsizetype i = 0;
    for (auto _ : state) {
        model.setSearch(typing[i++ % typing.size()]);
        view.doItemsLayout();
        benchmark::DoNotOptimize(view.indexAt(QPoint(10, 10)).row());
    }
}

// One keystroke of `typing` in a list just shown, from the key until the list has drawn its
// rows: the keystrokes before it are typed first, untimed.
void keystrokeToPixels(benchmark::State& state, qsizetype keystroke)
{
    qsizetype rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            SayingListModel model(library().store);
            SayingListView view(model, noActions);
            view.resize(620, 480);
            view.show();
            QCoreApplication::processEvents();
            for (qsizetype i = 0; i < keystroke; ++i) {
                model.setSearch(typing[i]);
                view.doItemsLayout();
                view.viewport()->repaint();
            }
            state.ResumeTiming();
            model.setSearch(typing[keystroke]);
            view.doItemsLayout();
            view.viewport()->repaint();
            state.PauseTiming();
            rows = model.rowCount();
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

// A rating changed in the store: the model moves the row and the shown view lays its rows out.
void followARatingChange(benchmark::State& state)
{
    SayingStore& store = library().store;
    SayingListModel model(store);
    QObject::disconnect(&store, nullptr, &model, nullptr); // refreshed by hand below, timed alone
    SayingListView view(model, noActions);
    view.resize(620, 480);
    view.show();
    QCoreApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Saying& saying = store.sayings()[(i * 7919) % count];
        store.setRating((saying.rating + 1) % 6, saying.id, Date(700000200 + i)); // writes the file
        ++i;
        state.ResumeTiming();
        model.refresh();
        view.doItemsLayout();
        benchmark::DoNotOptimize(view.indexAt(QPoint(10, 10)).row());
    }
}

// Sync brings the whole list of 20,000 sayings back while the list is shown: merged and then
// folded, each one change of the store. Argument 0: into an empty list, as after a list that
// could not be read; 1: onto the same sayings already here, as a first catch-up finds them.
void fetchTheWholeListWhileShown(benchmark::State& state)
{
    const QList<Saying>& fetched = library().store.sayings();
    for (auto _ : state) {
        state.PauseTiming();
        {
            QTemporaryDir dir;
            SayingStore store(dir.filePath(QStringLiteral("sayings.json")));
            if (state.range(0) == 1)
                store.apply(fetched, {});
            SayingListModel model(store);
            SayingListView view(model, noActions);
            view.resize(620, 480);
            view.show();
            QCoreApplication::processEvents();
            state.ResumeTiming();
            store.apply(fetched, {});
            store.foldDuplicates();
            view.doItemsLayout();
            view.viewport()->repaint();
            state.PauseTiming();
            if (model.rowCount() != count)
                state.SkipWithError("not every saying is listed");
        }
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(filterAndSortATypedQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(filterAndSortTheFirstKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(filterAndSortEverything)->Unit(benchmark::kMillisecond);
BENCHMARK(typeIntoTheShownList)->Unit(benchmark::kMillisecond);
BENCHMARK(followARatingChange)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(fetchTheWholeListWhileShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (qsizetype i = 0; i < typing.size(); ++i) {
        const std::string name =
            "keystrokeToPixels/" + QString(typing[i]).replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
        benchmark::RegisterBenchmark(name.c_str(), keystrokeToPixels, i)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
