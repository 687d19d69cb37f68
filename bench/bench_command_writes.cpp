// What one command costs the windows it moves, on the virtual engine with two displays: the
// Accessibility writes until the strips settle divided by the frame changes the applications
// saw (goal 1.00 for commands that only move windows; a resize costs a size and a position
// write, so width commands are reported), the writes on settled ticks (goal 0), and the
// main-queue time from the command to the frames handed to the mover (goal well under 1 ms).
//
// The same keys pressed on desktops of 300, 2,000 and 6,000 windows over three displays, every
// window tiled, with the program's own overlays and dock: the main thread's time from the key
// until the strip has settled, the simulated desktop's answering time, all the work of the key
// and the Accessibility writes it caused (see `BM_KeyAtScale`).

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ManagedDesktop.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/input/Event.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/VirtualEngine.hpp"
#include "platform/sim/AnsweringTime.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/UsKeyboard.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "window_manager/WindowManager.hpp"

using namespace platform;
using sliverine::Action;

namespace {

constexpr int kColumns = 6;
constexpr double kTick = 1.0 / 60;
// Long enough for a key's animation, the frames sent again after it and the save to be over.
constexpr double kSettleSeconds = 2.0;

struct Desk {
    LogCapture logs{true};
    sim::World world;
    std::shared_ptr<Defaults> db;
    std::unique_ptr<sliverine::AppSettings> settings;
    std::shared_ptr<sliverine::WindowManager> manager;
    std::vector<std::uint32_t> windows;
    sim::Pid pid = 0;

    explicit Desk(bool animations) {
        auto& desktop = world.desktop();
        benchsupport::addDisplaysSideBySide(desktop, 2);
        sim::ApplicationSpec spec;
        spec.name = "Editor";
        spec.bundleIdentifier = "org.example.editor";
        pid = desktop.launch(spec).value();
        for (int i = 0; i < kColumns + 1; ++i) {
            sim::WindowSpec w;
            w.title = "Window " + std::to_string(i);
            w.frame = {100, 100, 600, 400};
            windows.push_back(desktop.openWindow(pid, w).value());
        }
        db = benchsupport::defaultsOf(world);
        settings = benchsupport::settingsManagingEveryDisplay(db);
        settings->animations = animations;
        manager = sliverine::WindowManager::create(*settings, db);
        desktop.setTrusted(true);
        benchsupport::startManager(*manager, world);

        // Six columns on the first display, the third focused; one column on the second.
        const std::vector<std::string> ids = settings->managedDisplayIDs.get();
        auto first = manager->displays.at(ids[0]);
        auto strip = manager->stripFor(first->currentKey(), *first);
        for (int i = 0; i < kColumns; ++i) strip->columns.push_back(sliverine::Column::make({windows[i]}, 0.5));
        strip->focusedIndex = 2;
        auto second = manager->displays.at(ids[1]);
        manager->stripFor(second->currentKey(), *second)->columns.push_back(sliverine::Column::make({windows[kColumns]}, 0.5));
        desktop.focusWindow(windows[2]);
        desktop.activate(pid);
        manager->revealFocusedColumn(*first, false, true);
        manager->startAnimatorIfManaged();
        settle();
        manager->actualFocusedWindow = windows[2];
    }

    ~Desk() {
        manager.reset();
        world.advance(10);
    }

    std::map<std::uint32_t, Rect> frames() {
        std::map<std::uint32_t, Rect> out;
        for (const auto w : windows) out[w] = world.desktop().window(w)->frame;
        return out;
    }

    /// Ticks until the display link has stopped and the queues are idle; answers the frame
    /// changes the applications saw, tick by tick.
    std::size_t settle() {
        std::size_t changes = 0;
        auto last = frames();
        int quiet = 0;
        for (int i = 0; i < 1200 && quiet < 30; ++i) {
            world.advance(kTick);
            world.runUntilIdle();
            const auto now = frames();
            for (const auto& [w, frame] : now) changes += frame == last[w] ? 0 : 1;
            quiet = manager->animator->link ? 0 : quiet + 1;
            last = now;
        }
        return changes;
    }

    std::size_t moveWrites() {
        std::size_t n = 0;
        for (const auto& w : world.desktop().axWrites()) n += w.attribute == "AXPosition" || w.attribute == "AXSize" ? 1 : 0;
        return n;
    }
};

void BM_CommandWrites(benchmark::State& state, Action action, bool animations) {
    double writesPerChange = 0;
    double settledWrites = 0;
    double mainSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto desk = std::make_unique<Desk>(animations);
        desk->world.desktop().clearAXWrites();
        state.ResumeTiming();
        // From the command to the first frames handed to the mover: the command and one tick.
        const auto t0 = std::chrono::steady_clock::now();
        (void)desk->manager->performAction(action, {}, false);
        (void)desk->manager->animationTick(kTick);
        const double main = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(main);
        mainSeconds += main;
        state.PauseTiming();
        const auto changes = desk->settle();
        const auto writes = desk->moveWrites();
        writesPerChange += changes ? static_cast<double>(writes) / static_cast<double>(changes) : 0;
        desk->world.desktop().clearAXWrites();
        for (int i = 0; i < 30; ++i) (void)desk->manager->animationTick(kTick);
        desk->world.runUntilIdle();
        settledWrites += static_cast<double>(desk->moveWrites());
        desk.reset();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["writes_per_change"] = writesPerChange / n;
    state.counters["settled_writes"] = settledWrites / n;
    state.counters["main_ms"] = mainSeconds * 1000 / n;
}

#define COMMAND_BENCH(name, action)                                                                                   \
    BENCHMARK_CAPTURE(BM_CommandWrites, name##_animated, action, true)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(BM_CommandWrites, name##_still, action, false)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond)

COMMAND_BENCH(moveLeft, Action::moveLeft);
COMMAND_BENCH(moveRight, Action::moveRight);
COMMAND_BENCH(focusRight, Action::focusRight);
COMMAND_BENCH(moveToNextDisplay, Action::moveToNextDisplay);
COMMAND_BENCH(cycleWidth, Action::cycleWidth);

/// `windows` windows of 50 applications over three displays side by side, every display managed
/// and every window tiled on the display it opened on. The overlays and the dock are the
/// program's own, installed as the program installs them; the strips are one across the displays
/// with animations (the defaults) or one per display without.
struct LargeDesk {
    LogCapture logs{true};
    sim::World world;
    std::shared_ptr<Defaults> db;
    std::unique_ptr<sliverine::AppSettings> settings;
    std::shared_ptr<sliverine::WindowManager> manager;
    std::size_t tiled = 0;

    LargeDesk(int windows, bool defaults) {
        auto& desktop = world.desktop();
        benchsupport::addDisplaysSideBySide(desktop, 3);
        const auto apps = benchsupport::launchApplications(desktop, 50);
        for (int w = 0; w < windows; ++w) {
            sim::WindowSpec spec;
            spec.title = "Window " + std::to_string(w);
            spec.frame = {1440.0 * (w % 3) + 5.0 * (w % 100), 40.0 + 3.0 * (w % 50), 600, 400};
            desktop.openWindow(apps[static_cast<std::size_t>(w % 50)], spec);
        }
        db = benchsupport::defaultsOf(world);
        settings = benchsupport::settingsManagingEveryDisplay(db);
        if (defaults) {
            settings->displayStripLayout = sliverine::DisplayStripLayout::single;
        } else {
            settings->animations = false;
        }
        desktop.setTrusted(true);
        benchsupport::installProgramPanels(*settings);
        manager = sliverine::WindowManager::create(*settings, db);
        manager->start();
        world.advance(15.0);
        for (const auto& state : manager->activeDisplayStates()) {
            if (const auto strip = state->currentStrip()) tiled += strip->allWindows().size();
        }
    }

    ~LargeDesk() {
        manager.reset();
        world.advance(10);
        benchsupport::removeProgramPanels();
    }
};

/// One key, whole: from the key to the strip settled, with everything the key sets off (the
/// command, reconciliation, focus, overlays and dock, the window list, every animation tick, the
/// save). The virtual engine runs every queue on this thread, so the main thread's share is the
/// main queue's time less the desktop's answers given on it; the desktop's answering time (on any
/// queue) is reported apart, and so is all the work of the key (every queue, the desktop
/// included). Goals: main thread under 1.5 ms at 300 windows and under 4 ms at 2,000; 6,000 at
/// most 3.3 times 2,000.
void BM_KeyAtScale(benchmark::State& state, bool defaults) {
    const auto windows = static_cast<int>(state.range(0));
    LargeDesk desk(windows, defaults);
    if (desk.tiled != static_cast<std::size_t>(windows)) {
        state.SkipWithError("not every window was tiled");
        return;
    }
    // Focus and move keys in turn, so the focused column travels along the strip.
    constexpr std::uint64_t kCtrlOpt = ModifierFlag::control | ModifierFlag::option;
    constexpr std::uint64_t kCtrlOptShift = kCtrlOpt | ModifierFlag::shift;
    constexpr std::pair<const char*, std::uint64_t> kKeys[] = {
        {"Right", kCtrlOpt}, {"Right", kCtrlOptShift}, {"Left", kCtrlOpt}, {"Right", kCtrlOptShift}};
    auto& engine = *desk.world.virtualEngine();
    double mainSeconds = 0;
    double desktopSeconds = 0;
    double keySeconds = 0;
    double writes = 0;
    std::size_t key = 0;
    // Every queue of the virtual engine runs on this thread: its processor time is the work, and
    // other processes of a busy machine add nothing to it.
    const auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    for (auto _ : state) {
        desk.world.desktop().clearAXWrites();
        const double answered = sim::AnsweringTime::totalSeconds();
        const double answeredOnMain = sim::AnsweringTime::mainQueueSeconds();
        const double main0 = engine.mainQueueSeconds();
        const double t0 = cpuSeconds();
        const auto& [name, flags] = kKeys[key++ % std::size(kKeys)];
        desk.world.input().pressKey(sim::key(name), flags);
        // Until the key has settled: the animation, the moves, their verification, the refresh
        // after them and the save.
        desk.world.advance(kSettleSeconds);
        const double t1 = cpuSeconds();
        const double main = engine.mainQueueSeconds() - main0 - (sim::AnsweringTime::mainQueueSeconds() - answeredOnMain);
        state.SetIterationTime(main);
        mainSeconds += main;
        desktopSeconds += sim::AnsweringTime::totalSeconds() - answered;
        keySeconds += t1 - t0;
        writes += static_cast<double>(desk.world.desktop().axWrites().size());
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["main_ms"] = mainSeconds * 1000 / n;
    state.counters["desktop_ms"] = desktopSeconds * 1000 / n;
    state.counters["key_ms"] = keySeconds * 1000 / n;
    state.counters["writes"] = writes / n;
    // What the main queue does in the same time without a key, for comparison.
    const double idle0 = engine.mainQueueSeconds();
    desk.world.advance(kSettleSeconds);
    state.counters["idle_ms"] = (engine.mainQueueSeconds() - idle0) * 1000;
}
BENCHMARK_CAPTURE(BM_KeyAtScale, defaults, true)->Arg(300)->Arg(2000)->Arg(6000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KeyAtScale, perDisplayStill, false)->Arg(300)->Arg(2000)->Arg(6000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
