// What one reload of a desktop widget costs: reading the snapshot and making the timeline (the
// usual snapshot and one planning 40 arrivals), and drawing a medium widget with a long verse.
// Run a Release or RelWithDebInfo build: build/bench/widget_bench
// (the host at rest is measured by bench/widget_host_idle.sh)

#include "core/widget_snapshot.h"
#include "widget/saying_provider.h"
#include "widget/saying_widget_view.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace quillet;

namespace {

const Date now(800000000);

const QString verse = QStringLiteral(
    "Tyger Tyger, burning bright,\nIn the forests of the night;\nWhat immortal hand or eye,\n"
    "Could frame thy fearful symmetry?\n\nIn what distant deeps or skies.\nBurnt the fire of thine eyes?\n"
    "On what wings dare he aspire?\nWhat the hand, dare seize the fire?");

void entries(benchmark::State& state)
{
    QTemporaryDir dir;
    WidgetSnapshot snapshot;
    snapshot.current = WidgetSnapshot::Line{verse, QStringLiteral("William Blake")};
    for (int i = 0; i < state.range(0); ++i)
        snapshot.upcoming.append(
            {now.adding((i + 1) * 3600), WidgetSnapshot::Line{verse, QStringLiteral("William Blake")}});
    snapshot.write(dir.filePath("widget.json"));
    const QString folder = dir.path();
    const SayingProvider provider([folder] { return std::optional<QString>(folder); });
    for (auto _ : state)
        benchmark::DoNotOptimize(provider.entries(now));
}
BENCHMARK(entries)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);

void drawMedium(benchmark::State& state)
{
    const SayingEntry entry(now, WidgetSnapshot::Line{verse, QStringLiteral("William Blake")}, true);
    const QSize size = WidgetKit::size(WidgetKit::Family::systemMedium);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        SayingWidgetView(entry, WidgetKit::Family::systemMedium, true)
            .draw(painter, QRectF(QPointF(), QSizeF(size)), QGuiApplication::palette());
    }
}
BENCHMARK(drawMedium)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
