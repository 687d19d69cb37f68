// Reconciliation on the virtual engine: a strip of 100 windows in 50 columns that nothing changed,
// the admission of 300 new windows over three displays, and the reconcile that follows a refresh
// on a settled desktop of 300, 2,000 and 6,000 windows over three displays (the window list read
// and every display's strip reconciled).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ManagedDesktop.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "system/WindowServer.hpp"
#include "window_manager/WindowManager.hpp"

using namespace platform;

namespace {

/// A started manager on `displays` displays side by side, each with `perDisplay` windows of ten
/// applications, every window tracked.
struct Desk {
    // Declared first, so it is constructed before the world and destroyed after every other
    // member.
    LogCapture logs{true};
    sim::World world;
    std::shared_ptr<Defaults> db;
    std::unique_ptr<sliverine::AppSettings> settings;
    std::shared_ptr<sliverine::WindowManager> manager;
    // Read once, after the manager has settled, and handed to each direct strip reconcile, so
    // those benchmarks do not include the cost of listing the windows here.
    std::set<sliverine::WindowID> onScreen;

    Desk(int displays, int perDisplay) {
        auto& desktop = world.desktop();
        benchsupport::addDisplaysSideBySide(desktop, displays);
        const auto apps = benchsupport::launchApplications(desktop, 10);
        for (int i = 0; i < displays; ++i) {
            for (int w = 0; w < perDisplay; ++w) {
                sim::WindowSpec spec;
                // Windows are staggered inside their own 1440-point slot: the largest x offset is
                // 5 * 99 = 495, so a 600-point window ends at 1095 and does not reach the next
                // slot.
                spec.frame = {1440.0 * i + 5.0 * (w % 100), 40.0 + 3.0 * (w % 50), 600, 400};
                desktop.openWindow(apps[static_cast<std::size_t>(w % 10)], spec);
            }
        }
        db = benchsupport::defaultsOf(world);
        settings = benchsupport::settingsManagingEveryDisplay(db);
        desktop.setTrusted(true);
        manager = sliverine::WindowManager::create(*settings, db);
        manager->start();
        world.advance(5.0);
        const auto listed = sliverine::WindowServer::onScreenIDs();
        onScreen = {listed.begin(), listed.end()};
    }
    // Releasing the manager before moving the clock lets work it left behind run while the world
    // is still alive.
    ~Desk() {
        manager.reset();
        world.advance(10);
    }
};

void BM_ReconcileUnchanged(benchmark::State& state) {
    Desk desk(1, 100);
    auto display = desk.manager->activeDisplayStates().front();
    auto strip = display->currentStrip();
    // The early return matters as well as the skip, since the code below dereferences the strip.
    if (!strip || strip->allWindows().size() != 100) {
        state.SkipWithError("the windows were not admitted");
        return;
    }
    // Two windows to a column.
    auto windows = strip->allWindows();
    // The window list was copied out above, so clearing the columns does not lose it. The 100
    // windows come back as 50 columns.
    strip->columns.clear();
    for (std::size_t i = 0; i + 1 < windows.size(); i += 2) {
        strip->columns.push_back(sliverine::Column::make({windows[i], windows[i + 1]}, 0.5));
    }
    // One untimed pass takes up whatever the hand-made columns cause, so the timed passes meet a
    // strip that has already been reconciled.
    desk.manager->reconcileStrip(*display, desk.onScreen);
    for (auto _ : state) desk.manager->reconcileStrip(*display, desk.onScreen);
    state.counters["columns"] = static_cast<double>(strip->columns.size());
}
BENCHMARK(BM_ReconcileUnchanged)->Unit(benchmark::kMicrosecond);

void BM_Admit300WindowsOnThreeDisplays(benchmark::State& state) {
    Desk desk(3, 100);
    const auto displays = desk.manager->activeDisplayStates();
    std::size_t admitted = 0;
    for (auto _ : state) {
        // Emptying the columns makes every window new to its strip again. That and the counting
        // below are kept off the clock, which leaves only the three reconciles in the figure.
        state.PauseTiming();
        for (const auto& display : displays) {
            auto strip = display->currentStrip();
            if (strip) strip->columns.clear();
        }
        state.ResumeTiming();
        for (const auto& display : displays) desk.manager->reconcileStrip(*display, desk.onScreen);
        state.PauseTiming();
        admitted = 0;
        for (const auto& display : displays) admitted += display->currentStrip()->allWindows().size();
        state.ResumeTiming();
    }
    // The count is reset in each iteration, so this checks the last round only: three displays of
    // 100 windows.
    if (admitted != 300) state.SkipWithError("not every window was admitted");
    state.counters["admitted"] = static_cast<double>(admitted);
}
BENCHMARK(BM_Admit300WindowsOnThreeDisplays)->Unit(benchmark::kMillisecond);

void BM_ReconcileSettledDesktop(benchmark::State& state) {
    // Integer division rounds down: 300 gives 100 windows per display, but 2,000 gives 666, so
    // that run has 1,998 windows. The check below therefore compares with three times this value
    // and not with the argument, and the counter reports the real number.
    const auto perDisplay = static_cast<int>(state.range(0)) / 3;
    Desk desk(3, perDisplay);
    std::size_t tiled = 0;
    for (const auto& display : desk.manager->activeDisplayStates()) tiled += display->currentStrip()->allWindows().size();
    if (tiled != static_cast<std::size_t>(3 * perDisplay)) {
        state.SkipWithError("the windows were not admitted");
        return;
    }
    // An untimed first pass, so that the loop measures only repeats on a desktop that is already
    // reconciled.
    desk.manager->reconcileAll();
    for (auto _ : state) desk.manager->reconcileAll();
    state.counters["tiled"] = static_cast<double>(tiled);
}
BENCHMARK(BM_ReconcileSettledDesktop)->Arg(300)->Arg(2000)->Arg(6000)->Unit(benchmark::kMicrosecond);

}  // namespace
