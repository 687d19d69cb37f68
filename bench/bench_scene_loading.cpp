// Start-up of the simulated desktop: building a scene of many windows, as the program does before
// anything else runs.

#include <benchmark/benchmark.h>

#include "platform/sim/Scene.hpp"
#include "platform/sim/World.hpp"

using namespace platform;

namespace {
/// 50 applications sharing `windows` windows on one display, every window on screen.
sim::Scene sceneOf(std::int64_t windows) {
    sim::Scene scene;
    sim::DisplaySpec d;
    d.name = "Built-in Display";
    d.frame = Rect(0, 0, 1512, 982);
    scene.displays.push_back(d);
    constexpr std::int64_t kApps = 50;
    for (std::int64_t a = 0; a < kApps; ++a) {
        sim::SceneApplication app;
        app.spec.name = "App" + std::to_string(a);
        app.spec.bundleIdentifier = "org.example.App" + std::to_string(a);
        for (std::int64_t w = a; w < windows; w += kApps) {
            sim::WindowSpec spec;
            spec.title = "Window " + std::to_string(w);
            spec.frame = Rect(static_cast<double>(w % 40) * 20, 40 + static_cast<double>(w % 30) * 10, 600, 400);
            app.windows.push_back(spec);
        }
        scene.applications.push_back(std::move(app));
    }
    return scene;
}
}  // namespace

static void SceneStartUp(benchmark::State& state) {
    const sim::Scene scene = sceneOf(state.range(0));
    for (auto _ : state) {
        sim::World world;
        std::string error;
        if (!sim::buildScene(world.desktop(), scene, &error)) state.SkipWithError(error.c_str());
        world.runUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SceneStartUp)->Arg(300)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
