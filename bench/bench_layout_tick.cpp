// One display-link tick of a real window manager on the virtual engine: 100 windows of 10
// applications in 50 columns on one display and on a strip spanning three displays, with and
// without pinned columns, while every window moves and once everything has settled; and a strip of
// 300 windows through a long scroll animation. Every case runs with the overlays recorded (the
// layout pass alone) and with the real overlays installed as the program installs them, focus
// indicator and dimming on (the pass and the overlay refresh it ends with).
//
// Only the tick itself is timed, which is the main queue's share: the moves it hands over run on the
// applications' queues afterwards, outside the timed region. Accessibility writes are counted per
// tick (the goal for a settled tick is none).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ManagedDesktop.hpp"
#include "overlays/OverlayController.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "system/Animator.hpp"
#include "system/CurrentDisplays.hpp"
#include "window_manager/WindowManager.hpp"

using namespace platform;

namespace {

constexpr double kFrame = 1.0 / 60;

struct TickDesk {
    LogCapture logs{true};
    sim::World world;
    std::shared_ptr<Defaults> db;
    std::unique_ptr<sliverine::AppSettings> settings;
    std::shared_ptr<sliverine::WindowManager> manager;
    std::shared_ptr<sliverine::DisplayState> state;
    sliverine::StripRef strip;
    /// The real overlays are installed (as the program installs them) rather than recorded.
    bool realOverlays;
    /// Wall-clock seconds of every tick so far.
    std::vector<double> ticks;

    /// `displays` side by side, `apps` applications of `windowsPerApp` windows each, two windows to a
    /// column of one strip (spanning every display); with `pins`, the tenth column is pinned left and
    /// the thirtieth right, on two member displays of a span. With `overlays`, every display state
    /// draws its overlays, as in the program; otherwise they are recorded.
    TickDesk(int displays, int apps, int windowsPerApp, bool pins, bool overlays) : realOverlays(overlays) {
        auto& desktop = world.desktop();
        for (int d = 0; d < displays; ++d) {
            sim::DisplaySpec spec;
            spec.frame = {1440.0 * d, 0, 1440, 900};
            desktop.addDisplay(spec);
        }
        std::vector<sliverine::WindowID> ids;
        for (int a = 0; a < apps; ++a) {
            sim::ApplicationSpec spec;
            spec.name = "App" + std::to_string(a);
            spec.bundleIdentifier = "org.example.app" + std::to_string(a);
            const auto pid = desktop.launch(spec).value();
            for (int i = 0; i < windowsPerApp; ++i) {
                sim::WindowSpec w;
                w.title = "Window " + std::to_string(i);
                w.frame = {20.0 * i, 40.0 + 5.0 * a, 700, 500};
                ids.push_back(desktop.openWindow(pid, w).value());
            }
        }
        db = std::make_shared<Defaults>(world.home() / "defaults", "org.sliverine.Sliverine");
        std::vector<std::string> displayIDs;
        for (const auto& d : sliverine::currentDisplays()) displayIDs.push_back(d.id);
        settings = std::make_unique<sliverine::AppSettings>(db, displayIDs.front());
        settings->managedDisplayIDs = displayIDs;
        if (realOverlays) {
            // The busiest set-up: the indicator and the shades follow the focused window every frame.
            settings->showFocusBorder = true;
            settings->dimInactive = true;
            sliverine::WindowManager::installOverlaysFactory(
                [this]() -> std::shared_ptr<sliverine::DisplayOverlays> { return sliverine::OverlayController::create(*settings); });
        }
        manager = sliverine::WindowManager::create(*settings, db);
        benchsupport::startManager(*manager, world);
        strip = benchsupport::emptiedFirstStrip(*manager, world, state);
        for (std::size_t i = 0; i + 1 < ids.size(); i += 2) {
            strip->columns.push_back(sliverine::Column::make({ids[i], ids[i + 1]}, 0.5));
        }
        if (pins) {
            const auto keys = manager->memberStripKeys(*state);
            strip->columns[10]->pin = sliverine::ColumnPin{sliverine::EdgeSide::left, keys.begin()->second};
            strip->columns[30]->pin = sliverine::ColumnPin{sliverine::EdgeSide::right, keys.rbegin()->second};
        }
        strip->focusedIndex = static_cast<std::int64_t>(strip->columns.size() / 2);
        manager->revealFocusedColumn(*state, false, true);

        manager->animator->onTick = [this, tick = manager->animator->onTick](double elapsed) {
            const auto t0 = std::chrono::steady_clock::now();
            const bool moving = tick(elapsed);
            ticks.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            return moving;
        };
        settle();
    }

    ~TickDesk() {
        manager.reset();
        world.advance(10);
        if (realOverlays) sliverine::WindowManager::installOverlaysFactory(nullptr);
    }

    /// Runs until the link has stopped and the mover's verifications are back.
    void settle() {
        manager->startAnimatorIfManaged();
        for (int i = 0; i < 600 && manager->animator->link; ++i) world.advance(kFrame);
        world.advance(0.5);
        ticks.clear();
    }

    /// Starts every column sliding from `offset` points away.
    void slideEveryColumn(double offset) {
        for (const auto& column : strip->columns) column->offset = sliverine::Spring{offset, 0, 0};
    }

    /// One frame: the tick runs, then everything it handed to the applications' queues. Answers the
    /// seconds the tick took.
    double frame() {
        ticks.clear();
        manager->animator->start();
        world.advance(kFrame);
        double seconds = 0;
        for (const double t : ticks) seconds += t;
        return seconds;
    }
};

void reportTicks(benchmark::State& state, double seconds, std::size_t ticks, std::size_t writes) {
    const auto n = static_cast<double>(ticks);
    state.counters["tick_ms"] = benchmark::Counter(n > 0 ? seconds * 1000 / n : 0);
    state.counters["writes_per_tick"] = benchmark::Counter(n > 0 ? static_cast<double>(writes) / n : 0);
}

/// One tick per iteration. While `moving`, every window moves: each column slides from 150 points
/// away, the other way each time. Otherwise nothing moves, and a tick the link makes anyway must
/// write nothing.
void runTicks(benchmark::State& state, bool moving) {
    TickDesk desk(static_cast<int>(state.range(0)), 10, 10, state.range(1) != 0, state.range(2) != 0);
    double seconds = 0;
    std::size_t writes = 0;
    double offset = 150;
    for (auto _ : state) {
        if (moving) desk.slideEveryColumn(offset);
        offset = -offset;
        desk.world.desktop().clearAXWrites();
        const double tick = desk.frame();
        writes += desk.world.desktop().axWrites().size();
        seconds += tick;
        state.SetIterationTime(tick);
    }
    reportTicks(state, seconds, state.iterations(), writes);
}

void BM_TickWhileEveryWindowMoves(benchmark::State& state) { runTicks(state, true); }
void BM_SettledTick(benchmark::State& state) { runTicks(state, false); }

void tickCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"displays", "pins", "overlays"})->ArgsProduct({{1, 3}, {0, 1}, {0, 1}});
    b->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
}
BENCHMARK(BM_TickWhileEveryWindowMoves)->Apply(tickCases);
BENCHMARK(BM_SettledTick)->Apply(tickCases);

/// A strip of 300 windows (30 applications, 150 columns) scrolls from one end to the other and
/// back: every frame of the animation is timed.
void BM_LongScrollOf300Windows(benchmark::State& state) {
    TickDesk desk(1, 30, 10, false, state.range(0) != 0);
    double seconds = 0;
    std::size_t frames = 0;
    std::size_t writes = 0;
    bool toEnd = true;
    for (auto _ : state) {
        desk.strip->focusedIndex = toEnd ? static_cast<std::int64_t>(desk.strip->columns.size()) - 1 : 0;
        toEnd = !toEnd;
        desk.manager->revealFocusedColumn(*desk.state, true, true);
        desk.world.desktop().clearAXWrites();
        desk.ticks.clear();
        for (int i = 0; i < 600 && desk.manager->animator->link; ++i) desk.world.advance(kFrame);
        double animation = 0;
        for (const double t : desk.ticks) animation += t;
        frames += desk.ticks.size();
        writes += desk.world.desktop().axWrites().size();
        seconds += animation;
        state.SetIterationTime(animation);
        desk.world.advance(0.5);
    }
    reportTicks(state, seconds, frames, writes);
    state.counters["frames_per_scroll"] = benchmark::Counter(static_cast<double>(frames) / state.iterations());
}
BENCHMARK(BM_LongScrollOf300Windows)->ArgName("overlays")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
