// Main-queue cost of the input handlers that run for every event on a busy strip (300 windows,
// one column each, on one display, on the virtual engine): one pointer move (the dock's reveal,
// the hot-key set, the hover candidate and its work item, the edge zones) and one swipe move (the
// strip's geometry, the rubber band, the velocity sample). The goal is under 0.1 ms each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "system/CurrentDisplays.hpp"
#include "window_manager/WindowManager.hpp"

using namespace platform;

namespace {

constexpr int kApps = 50;
constexpr int kWindowsPerApp = 6;

struct Desk {
    LogCapture logs{true};
    sim::World world;
    std::shared_ptr<Defaults> db;
    std::unique_ptr<sliverine::AppSettings> settings;
    std::shared_ptr<sliverine::WindowManager> manager;
    std::shared_ptr<sliverine::DisplayState> display;

    Desk() {
        auto& desktop = world.desktop();
        sim::DisplaySpec d;
        d.frame = {0, 0, 1440, 900};
        desktop.addDisplay(d);
        desktop.setTrusted(true);
        for (int a = 0; a < kApps; ++a) {
            sim::ApplicationSpec spec;
            spec.name = "App" + std::to_string(a);
            spec.bundleIdentifier = "org.example.app" + std::to_string(a);
            const auto pid = desktop.launch(spec).value();
            for (int i = 0; i < kWindowsPerApp; ++i) {
                sim::WindowSpec w;
                w.title = "Window " + std::to_string(i);
                w.frame = {20.0 * i, 40.0 + 5.0 * a, 700, 500};
                desktop.openWindow(pid, w);
            }
        }
        db = std::make_shared<Defaults>(world.home() / "defaults", "org.sliverine.Sliverine");
        std::vector<std::string> ids;
        for (const auto& info : sliverine::currentDisplays()) ids.push_back(info.id);
        settings = std::make_unique<sliverine::AppSettings>(db, ids.front());
        settings->managedDisplayIDs = ids;
        settings->focusFollowsMouse = true;
        settings->swipeEnabled = true;
        manager = sliverine::WindowManager::create(*settings, db);
        manager->start();
        world.advance(3.0);
        display = manager->activeDisplayStates().front();
        // Every window in a column of its own, in window order, the strip laid out and at rest.
        auto strip = manager->stripFor(display->currentKey(), *display);
        strip->pendingRestore.reset();
        strip->columns.clear();
        std::vector<std::uint32_t> tracked;
        for (const auto& [id, window] : manager->windows) tracked.push_back(id);
        std::sort(tracked.begin(), tracked.end());
        for (const auto id : tracked) strip->columns.push_back(sliverine::Column::make({id}, 0.5));
        strip->focusedIndex = 150;
        manager->revealFocusedColumn(*display, false, true);
        manager->startAnimatorIfManaged();
        world.advance(5.0);
    }

    ~Desk() {
        manager.reset();
        world.advance(10);
    }
};

void BM_PointerMove(benchmark::State& state) {
    Desk desk;
    auto& m = *desk.manager;
    // Two windows on screen side by side: each move changes the hover candidate.
    std::vector<Point> points;
    const std::map<std::uint32_t, Rect> frames(m.layoutFrames.begin(), m.layoutFrames.end());
    for (const auto& [id, frame] : frames) {
        if (!m.parkedTargets.contains(id) && frame.minX() >= 0 && frame.maxX() <= 1440) points.push_back(frame.center());
        if (points.size() == 2) break;
    }
    if (points.size() < 2 || !m.interactionStatus().allowsHover()) state.SkipWithError("no hover candidates on screen");
    std::size_t i = 0;
    for (auto _ : state) m.handlePointerMoved(points[i++ % 2], 0);
    state.counters["windows"] = static_cast<double>(m.windows.size());
    state.counters["scheduled"] = m.hoverFocus.candidate ? 1 : 0;
}
BENCHMARK(BM_PointerMove)->Unit(benchmark::kMicrosecond);

void BM_SwipeMove(benchmark::State& state) {
    Desk desk;
    auto& m = *desk.manager;
    m.gestureDisplayID = desk.display->info.id;
    if (!m.beginInteractiveScroll(desk.display)) state.SkipWithError("the scroll did not begin");
    double delta = 0.002;
    for (auto _ : state) {
        m.swipeMoved(delta);
        delta = -delta;
    }
    state.counters["windows"] = static_cast<double>(m.windows.size());
}
BENCHMARK(BM_SwipeMove)->Unit(benchmark::kMicrosecond);

}  // namespace
