// What a workspace switch costs, on the virtual engine: one display whose workspaces 1 and 2 hold
// 50 tiled windows each (of 10 applications), switched back and forth.
//
// - start_ms: the main-queue time of the switch command, from the command to the hides handed to
//   the window mover (goal under 1 ms);
// - commit_ms: the main-queue time of the commit once every leaving window is hidden: the
//   selection, the destination's reconciliation and layout, the focus request and the start of
//   the confirmation (goal under 1 ms);
// both without the time the simulated desktop spends answering;
// - writes_per_leaving, writes_per_arriving: the Accessibility writes to each leaving and each
//   arriving window from the command until the desktop has settled (hiding a window is one
//   minimize; bringing one back is an un-minimize and, when the window is not where the strip
//   puts it, its position and size).

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ManagedDesktop.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/sim/AnsweringTime.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "system/WindowServer.hpp"
#include "window_manager/WindowManager.hpp"

using namespace platform;

namespace {

constexpr int kPerWorkspace = 50;
/// A window number no application has: held back in the hides so that the commit is timed apart.
constexpr std::uint32_t kHeldBack = 0xFFFFFFFF;

/// Processor time of this thread: every queue of the virtual engine runs on it.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct WorkspaceDesk {
    LogCapture logs{true};
    sim::World world;
    std::shared_ptr<Defaults> db;
    std::unique_ptr<sliverine::AppSettings> settings;
    std::shared_ptr<sliverine::WindowManager> manager;
    std::shared_ptr<sliverine::DisplayState> state;
    /// The windows of workspace 1 and of workspace 2.
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> second;
    bool ready = false;

    WorkspaceDesk() {
        auto& desktop = world.desktop();
        benchsupport::addDisplaysSideBySide(desktop, 1);
        const auto apps = benchsupport::launchApplications(desktop, 10);
        for (int w = 0; w < 2 * kPerWorkspace; ++w) {
            sim::WindowSpec spec;
            spec.title = "Window " + std::to_string(w);
            spec.frame = {5.0 * (w % 100), 40.0 + 3.0 * (w % 50), 600, 400};
            const auto number = desktop.openWindow(apps[static_cast<std::size_t>(w % 10)], spec).value();
            (w < kPerWorkspace ? first : second).push_back(number);
        }
        db = benchsupport::defaultsOf(world);
        settings = benchsupport::settingsManagingEveryDisplay(db);
        settings->animations = false;
        settings->workspacesEnabled = true;
        desktop.setTrusted(true);
        manager = sliverine::WindowManager::create(*settings, db);
        benchsupport::startManager(*manager, world);
        auto strip = benchsupport::emptiedFirstStrip(*manager, world, state);
        for (const auto id : first) strip->columns.push_back(sliverine::Column::make({id}, 0.5));

        // Workspace 2's strip takes the other half; the reconciliation hides them.
        auto key = state->currentKey();
        key.workspace = 2;
        auto other = manager->stripFor(key, *state);
        for (const auto id : second) other->columns.push_back(sliverine::Column::make({id}, 0.5));
        manager->recordWorkspaceMembership(*other, key);
        const auto listed = sliverine::WindowServer::onScreenIDs();
        manager->assignSnapshotWindows({listed.begin(), listed.end()});
        manager->revealFocusedColumn(*state, false, true);
        manager->startAnimatorIfManaged();
        world.advance(5.0);
        std::size_t hidden = 0;
        for (const auto id : second) hidden += desktop.window(id)->minimized ? 1 : 0;
        ready = hidden == second.size() && state->currentStrip()->allWindows().size() == first.size();
    }

    ~WorkspaceDesk() {
        manager.reset();
        world.advance(10);
    }
};

void BM_WorkspaceSwitch(benchmark::State& bench) {
    WorkspaceDesk desk;
    if (!desk.ready) {
        bench.SkipWithError("the two workspaces were not set up");
        return;
    }
    auto& manager = *desk.manager;
    double startSeconds = 0;
    double commitSeconds = 0;
    double leavingWrites = 0;
    double arrivingWrites = 0;
    for (auto _ : bench) {
        const bool toSecond = desk.state->activeWorkspace == 1;
        const std::set<std::uint32_t> leaving(toSecond ? desk.first.begin() : desk.second.begin(),
                                              toSecond ? desk.first.end() : desk.second.end());
        desk.world.desktop().clearAXWrites();

        double answered = sim::AnsweringTime::totalSeconds();
        double t0 = cpuSeconds();
        manager.switchWorkspace(toSecond ? 2 : 1, sliverine::WorkspaceCommandKind::absolute, desk.state, false);
        const double start = cpuSeconds() - t0 - (sim::AnsweringTime::totalSeconds() - answered);
        const auto transition = manager.workspaceTransition;
        if (!transition) {
            bench.SkipWithError("the switch did not start");
            return;
        }
        transition->hides.pending.insert(kHeldBack);
        desk.world.advance(1.0);
        if (manager.workspaceTransition != transition || transition->hides.pending != std::set{kHeldBack}) {
            bench.SkipWithError("the leaving windows were not hidden in time");
            return;
        }

        transition->hides.pending.clear();
        answered = sim::AnsweringTime::totalSeconds();
        t0 = cpuSeconds();
        manager.commitWorkspaceTransition(transition, desk.state);
        const double commit = cpuSeconds() - t0 - (sim::AnsweringTime::totalSeconds() - answered);
        bench.SetIterationTime(start + commit);
        startSeconds += start;
        commitSeconds += commit;
        desk.world.advance(4.0);

        for (const auto& write : desk.world.desktop().axWrites()) {
            if (!write.window) continue;
            (leaving.contains(*write.window) ? leavingWrites : arrivingWrites) += 1;
        }
    }
    const auto n = static_cast<double>(bench.iterations());
    bench.counters["start_ms"] = startSeconds * 1000 / n;
    bench.counters["commit_ms"] = commitSeconds * 1000 / n;
    bench.counters["writes_per_leaving"] = leavingWrites / n / kPerWorkspace;
    bench.counters["writes_per_arriving"] = arrivingWrites / n / kPerWorkspace;
}
BENCHMARK(BM_WorkspaceSwitch)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
