// The Europe map with thousands of stations: painting the station layer against painting the
// background (sea, coastlines, grid) that every view change repaints anyway. A new station
// repaints the station layer only, so its cost relative to the background is what the
// operator feels while logging.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>

#include "mapdll/map_scene.h"

namespace {

using kestrel::map::MapScene;
using kestrel::map::Projection;

constexpr QSize kSize(530, 570);

MapScene SceneWith(int stations, bool lines) {
    MapScene scene;
    scene.SetCoastlines(kestrel::map::LoadCoastlines(KESTREL_MAP_COAST));
    scene.SetFlags({!lines, lines, true});
    scene.SetMyLocator("JO62QM");
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lon(-20, 40);
    std::uniform_real_distribution<double> lat(36, 70);
    while (static_cast<int>(scene.StationCount()) < stations) {
        scene.AddStation(kestrel::map::PositionToLocator({lon(rng), lat(rng)}), "JO62QM");
    }
    return scene;
}

void BM_PaintBackground(benchmark::State& state) {
    const MapScene scene = SceneWith(0, true);
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    const Projection projection = Projection::Europe(QSizeF(kSize));
    for (auto _ : state) {
        QPainter p(&image);
        scene.PaintBackground(p, projection);
    }
}
BENCHMARK(BM_PaintBackground)->Unit(benchmark::kMillisecond);

void BM_PaintStations(benchmark::State& state) {
    const MapScene scene = SceneWith(static_cast<int>(state.range(0)), state.range(1) != 0);
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    const Projection projection = Projection::Europe(QSizeF(kSize));
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        scene.PaintStations(p, projection);
    }
    state.counters["stations"] = static_cast<double>(scene.StationCount());
}
BENCHMARK(BM_PaintStations)
    ->ArgsProduct({{500, 5000}, {0, 1}})
    ->ArgNames({"stations", "lines"})
    ->Unit(benchmark::kMillisecond);

// One more station handed over to a map that holds 5,000 already.
void BM_AddStation(benchmark::State& state) {
    MapScene scene = SceneWith(5000, true);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.AddStation(i++ % 2 ? "JO50AB" : "IO91WM", "JO62QM"));
    }
}
BENCHMARK(BM_AddStation);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
