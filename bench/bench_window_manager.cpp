// Start-up of the window manager on a busy desktop (50 applications, 300 windows, two displays)
// on the virtual engine: the main-queue time from `start` until every window is adopted and the
// displays are reconciled (also with 2,000 and 6,000 windows), the main-queue time and Accessibility writes of a refresh of a desktop
// that has settled, and a full save of that desktop's strips.
//
// The virtual engine runs every queue on this thread, so the main queue's share is taken apart:
// work due now runs queue by queue with only the main queue timed, and the 0.08-second refresh
// timer is not waited for: its pass runs at once, timed, when the pipeline would wait for it.
// The desktop's answers given on the main queue are taken out of the main figure and reported
// apart with the rest of its answering time. Start-up is timed with the recording stand-ins and
// with the program's own overlays and dock (goal under 50 ms at 300 windows).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "ManagedDesktop.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/VirtualEngine.hpp"
#include "platform/sim/AnsweringTime.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "system/CurrentDisplays.hpp"
#include "system/WindowMover.hpp"
#include "window_manager/WindowManager.hpp"

using namespace platform;

namespace {

constexpr int kApps = 50;

/// This thread's processor time: every queue of the virtual engine runs on it.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
constexpr int kWindows = 300;

struct Desk {
    LogCapture logs{true};
    sim::World world;
    std::vector<std::string> appQueues;
    std::shared_ptr<Defaults> db;
    std::unique_ptr<sliverine::AppSettings> settings;
    std::shared_ptr<sliverine::WindowManager> manager;
    bool panels = false;
    int total = kWindows;

    explicit Desk(bool programPanels = false, int windows = kWindows) : panels(programPanels), total(windows) {
        auto& desktop = world.desktop();
        for (double x : {0.0, 1440.0}) {
            sim::DisplaySpec d;
            d.frame = {x, 0, 1440, 900};
            desktop.addDisplay(d);
        }
        for (int a = 0; a < kApps; ++a) {
            sim::ApplicationSpec spec;
            spec.name = "App" + std::to_string(a);
            spec.bundleIdentifier = "org.example.app" + std::to_string(a);
            const auto pid = desktop.launch(spec).value();
            appQueues.push_back(sliverine::WindowMover::queueLabel(pid));
            // The first applications take one window more when the count does not divide.
            const int own = total / kApps + (a < total % kApps ? 1 : 0);
            for (int i = 0; i < own; ++i) {
                sim::WindowSpec w;
                w.title = "Window " + std::to_string(i);
                w.frame = {(a % 2) * 1440.0 + 20.0 * (i % 30), 40.0 + 5.0 * a, 700, 500};
                desktop.openWindow(pid, w);
            }
        }
        db = std::make_shared<Defaults>(world.home() / "defaults", "org.sliverine.Sliverine");
        std::vector<std::string> ids;
        for (const auto& d : sliverine::currentDisplays()) ids.push_back(d.id);
        settings = std::make_unique<sliverine::AppSettings>(db, ids.front());
        settings->managedDisplayIDs = ids;
        if (panels) benchsupport::installProgramPanels(*settings);
        manager = sliverine::WindowManager::create(*settings, db);
    }

    ~Desk() {
        manager.reset();
        world.advance(10);
        if (panels) benchsupport::removeProgramPanels();
    }

    bool reconciled() const {
        for (const auto& [id, state] : manager->displays) {
            if (state->isManaged && state->hasReconciledCurrentSpace) return true;
        }
        return false;
    }

    /// Runs the work due now until `done`, answering the seconds spent in main-queue work, the
    /// desktop's answers on the main queue included.
    template <class Done>
    double runMainTimed(Done done, bool untilDue = false) {
        auto& engine = *world.virtualEngine();
        double main = 0;
        auto timed = [&](auto&& work) {
            const double t0 = threadSeconds();
            work();
            main += threadSeconds() - t0;
        };
        // Whatever the clock runs meets the main queue's work only.
        auto timedMainQueue = [&](auto&& work) {
            const double before = engine.mainQueueSeconds();
            work();
            main += engine.mainQueueSeconds() - before;
        };
        for (int guard = 0; guard < 100000 && !done(); ++guard) {
            std::size_t ran = 0;
            for (const auto& label : appQueues) ran += engine.runQueue(label);
            timed([&] { ran += engine.runQueue("main"); });
            if (ran > 0) continue;
            if (manager->refreshScheduled) {
                timed([&] { manager->refreshPass(); });
                continue;
            }
            if (!untilDue) break;
            // Start-up waits on its own timers (observer retries, its deadline): move the clock
            // to the next due work and run it all, the main queue's share timed.
            const auto due = engine.nextDueTime();
            if (!due) break;
            timedMainQueue([&] { world.advance(std::max(0.0, *due - platform::mediaTime())); });
        }
        return main;
    }

    bool adopted() const {
        return manager->startupDone && reconciled() && manager->windows.size() >= static_cast<std::size_t>(total);
    }
};

void BM_StartupAdoption(benchmark::State& state, bool programPanels) {
    const auto count = static_cast<int>(state.range(0));
    double mainSeconds = 0;
    double desktopSeconds = 0;
    std::size_t windows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto desk = std::make_unique<Desk>(programPanels, count);
        state.ResumeTiming();
        const double answered = sim::AnsweringTime::totalSeconds();
        const double answeredOnMain = sim::AnsweringTime::mainQueueSeconds();
        const double t0 = threadSeconds();
        desk->manager->start();
        double main = threadSeconds() - t0;
        main += desk->runMainTimed([&] { return desk->adopted(); }, true);
        main -= sim::AnsweringTime::mainQueueSeconds() - answeredOnMain;
        desktopSeconds += sim::AnsweringTime::totalSeconds() - answered;
        mainSeconds += main;
        state.SetIterationTime(main);
        state.PauseTiming();
        windows = desk->manager->windows.size();
        desk.reset();
        state.ResumeTiming();
    }
    state.counters["main_ms"] = benchmark::Counter(mainSeconds * 1000 / static_cast<double>(state.iterations()));
    state.counters["desktop_ms"] = benchmark::Counter(desktopSeconds * 1000 / static_cast<double>(state.iterations()));
    state.counters["windows"] = static_cast<double>(windows);
    if (windows < static_cast<std::size_t>(count)) state.SkipWithError("not every window was adopted");
}
BENCHMARK_CAPTURE(BM_StartupAdoption, recorded_panels, false)->Arg(kWindows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StartupAdoption, program_panels, true)->Arg(kWindows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StartupAdoption, program_panels, true)->Arg(2000)->Arg(6000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SettledRefresh(benchmark::State& state) {
    Desk desk;
    desk.manager->start();
    desk.world.advance(3.0);
    if (!desk.reconciled()) state.SkipWithError("the desktop did not settle");
    double mainSeconds = 0;
    std::size_t writes = 0;
    for (auto _ : state) {
        desk.world.desktop().clearAXWrites();
        bool reconciledAgain = false;
        desk.manager->onStateChange = [&] { reconciledAgain = true; };
        const double t0 = threadSeconds();
        desk.manager->scheduleRefresh();
        double main = threadSeconds() - t0;
        main += desk.runMainTimed([&] { return reconciledAgain; });
        state.SetIterationTime(main);
        mainSeconds += main;
        writes += desk.world.desktop().axWrites().size();
    }
    state.counters["main_ms"] = benchmark::Counter(mainSeconds * 1000 / static_cast<double>(state.iterations()));
    state.counters["ax_writes"] = static_cast<double>(writes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SettledRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FullSave(benchmark::State& state) {
    Desk desk;
    desk.manager->start();
    desk.world.advance(3.0);
    if (!desk.reconciled()) state.SkipWithError("the desktop did not settle");
    // Every tracked window in a strip, two to a column, so the save stores the whole desktop.
    auto displays = desk.manager->activeDisplayStates();
    std::size_t next = 0;
    std::vector<sliverine::WindowID> ids;
    for (const auto& [id, window] : desk.manager->windows) ids.push_back(id);
    for (std::size_t i = 0; i + 1 < ids.size(); i += 2) {
        auto& display = *displays[next++ % displays.size()];
        auto strip = desk.manager->stripFor(display.currentKey(), display);
        strip->pendingRestore.reset();
        strip->columns.push_back(sliverine::Column::make({ids[i], ids[i + 1]}, 0.5));
    }
    for (auto _ : state) desk.manager->saveRuleDecisions();
    state.counters["windows"] = static_cast<double>(ids.size());
    state.counters["stored_kb"] = static_cast<double>(desk.db->dataForKey("layout.v2").value_or(platform::Bytes{}).size()) / 1024;
}
BENCHMARK(BM_FullSave)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
