// How long importing a large file takes: reading a clippings file and a CSV file of 20,000
// entries, and planning 20,000 drafts against 20,000 sayings already in the list.
// Run a Release or RelWithDebInfo build: build/bench/import_bench

#include "core/safe_file.h"
#include "core/saying.h"
#include "core/saying_export.h"
#include "core/saying_import.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

using namespace quillet;

namespace {

constexpr int entries = 20000;

const QStringList& words()
{
    static const QStringList list =
        QStringLiteral(
            "the of and to in is that it was for on are as with his they at be this from have or by one had not "
            "but what all were when we there can an your which their said if do will each about how up out them "
            "then she many some so these would other into has more her two like him see time could no make than "
            "first been its who now people my made over did down only way find use may water long little very "
            "after words called just where most know patience courage wisdom silence morning river garden")
            .split(u' ');
    return list;
}

// A sentence of 8 to 27 words, different for every n.
QString sentence(int n)
{
    const QStringList& list = words();
    quint32 state = quint32(n) * 2654435761u + 12345u;
    const int count = 8 + n % 20;
    QStringList picked;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        picked.append(list.at(int(state >> 8) % list.size()));
    }
    picked.first()[0] = picked.first().at(0).toUpper();
    return picked.join(u' ') + QStringLiteral(", number %1.").arg(n);
}

// A clippings file with CR LF line ends or, when lineFeeds is set, LF alone.
QString clippingsFile(int count, bool lineFeeds = false)
{
    const QString mark(QChar(0xFEFF));
    QString text;
    for (int i = 0; i < count; ++i) {
        text += mark + QStringLiteral("Book %1 (Writer, Some %2)\r\n").arg(i % 300).arg(i % 97);
        if (i % 10 == 9)
            text +=
                QStringLiteral("- Your Note on page %1 | Location %2 | Added on Monday, 1 May 2023 07:30:00\r\n\r\n")
                    .arg(i)
                    .arg(i * 3);
        else
            text += QStringLiteral(
                        "- Your Highlight on page %1 | Location %2-%3 | Added on Monday, 1 May 2023 07:30:00\r\n\r\n")
                        .arg(i)
                        .arg(i * 3)
                        .arg(i * 3 + 2);
        text += sentence(i) + QStringLiteral("\r\n==========\r\n");
    }
    if (lineFeeds)
        text.replace(u'\r', QString());
    return text;
}

QList<Saying> sayings(int count, int offset)
{
    QList<Saying> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        Saying s;
        s.id = QUuid::createUuid();
        s.text = sentence(offset + i);
        s.credit = QStringLiteral("Writer %1").arg(i % 250);
        s.work = i % 3 == 0 ? QStringLiteral("Letters, Book %1").arg(i % 12) : QString();
        s.kind = allKinds().at(i % 4);
        s.themes = {QStringLiteral("life"), QStringLiteral("time")};
        s.note = i % 5 == 0 ? QStringLiteral("A note\nover two lines with \"quotes\"") : QString();
        s.rating = i % 6;
        list.append(s);
    }
    return list;
}

// Reads the text as drafts again and again, reporting how many it found and the text's size.
void readDrafts(benchmark::State& state, const QString& text)
{
    qsizetype read = 0;
    for (auto _ : state) {
        const QList<SayingDraft> drafts = SayingImport::drafts(text);
        read = drafts.size();
        benchmark::DoNotOptimize(drafts);
    }
    state.counters["drafts"] = double(read);
    state.counters["MiB"] = double(text.size() * 2) / (1024 * 1024);
}

// Arguments: entries, and 1 for CR LF line ends or 0 for LF.
void draftsFromClippings(benchmark::State& state)
{
    readDrafts(state, clippingsFile(int(state.range(0)), state.range(1) == 0));
}

// What the import of a file costs beyond the drafts: reading it and decoding its UTF-8, the
// measure the drafts and the plan are held against.
void readAndDecode(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("My Clippings.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot write the file");
        file.write(clippingsFile(int(state.range(0)), state.range(1) == 0).toUtf8());
    }
    for (auto _ : state) {
        const SafeFile::ReadResult read = SafeFile::read(path);
        const QString text = QString::fromUtf8(read.bytes);
        benchmark::DoNotOptimize(text.size());
    }
}

// The drafts of a clippings file and their plan against as many sayings already in the list.
void draftsAndPlan(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString text = clippingsFile(count, state.range(1) == 0);
    const QList<Saying> existing = sayings(count, count / 2);
    for (auto _ : state) {
        const SayingImport::Plan result = SayingImport::plan(SayingImport::drafts(text), existing);
        benchmark::DoNotOptimize(result);
    }
}

void draftsFromCsv(benchmark::State& state)
{
    readDrafts(state, SayingExport::csv(sayings(int(state.range(0)), 0)));
}

// Half of the drafts repeat an existing saying (in other letter case and spacing).
void plan(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QList<Saying> existing = sayings(count, 0);
    QList<SayingDraft> drafts;
    drafts.reserve(count);
    for (const Saying& s : sayings(count, count / 2)) {
        SayingDraft d(s);
        d.text = QStringLiteral("  ") + d.text.toUpper() + QStringLiteral("  ");
        drafts.append(d);
    }
    int fresh = 0;
    for (auto _ : state) {
        const SayingImport::Plan result = SayingImport::plan(drafts, existing);
        fresh = int(result.newDrafts.size());
        benchmark::DoNotOptimize(result);
    }
    state.counters["new"] = fresh;
    state.SetComplexityN(count);
}

} // namespace

BENCHMARK(draftsFromClippings)
    ->ArgsProduct({{entries, entries * 2}, {0, 1}})
    ->ArgNames({"entries", "crlf"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(readAndDecode)->Args({entries, 1})->ArgNames({"entries", "crlf"})->Unit(benchmark::kMillisecond);
BENCHMARK(draftsAndPlan)->Args({entries, 1})->ArgNames({"entries", "crlf"})->Unit(benchmark::kMillisecond);
BENCHMARK(draftsFromCsv)->Arg(entries)->Unit(benchmark::kMillisecond);
BENCHMARK(plan)
    ->Arg(entries / 4)
    ->Arg(entries / 2)
    ->Arg(entries)
    ->Arg(entries * 2)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
