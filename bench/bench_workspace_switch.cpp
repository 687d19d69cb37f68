// What a workspace switch costs, on the virtual engine: one display whose workspaces 1 and 2 hold
// tiled windows (of 10 applications), switched back and forth.
//
// BM_WorkspaceSwitch, 50 windows in each workspace, with the recorded overlays:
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
//
// BM_WorkspaceSwitchWhole, the whole switch as the command port runs it, with the overlays and the
// dock the program makes, from the command to its confirmation: the hides and their completions,
// the commit, the refreshes, the saves and the confirmation's passes. At 50 windows in each
// workspace, and at one display of 2,000 windows all in workspace 1 (every other switch hides
// them all, the next brings them all back):
// - main_ms: the main queue's processor time (goal under 3 ms at 2 x 50, under 150 ms at 2,000),
//   and apart for the switches to workspace 2 (main_to2_ms) and back to 1 (main_to1_ms);
// - desktop_ms: the simulated desktop's answering time on every queue (another process on a
//   real desktop);
// - confirmed_s: the longest time, on the virtual clock, from a command to its answer; every
//   answer must be "completed" (the hides have 2 s, the confirmation 1.7 s, the command 4 s).
//
// BM_DesktopMinimize: what the simulated desktop takes to minimize (and to bring back) one of
// 2,000 windows, for the first 100 and for the last 100 of them (first_us, last_us): a hide of
// the 2,000th window should cost what one of the first does.

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ManagedDesktop.hpp"
#include "dock/WideloomDock.hpp"
#include "overlays/OverlayController.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/runtime/VirtualEngine.hpp"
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

    /// `inFirst` windows in workspace 1 and `inSecond` in workspace 2; `asTheProgram`: with the
    /// overlays and the dock the program makes (the dock shown), else the recorded ones.
    WorkspaceDesk(int inFirst = kPerWorkspace, int inSecond = kPerWorkspace, bool asTheProgram = false) {
        auto& desktop = world.desktop();
        benchsupport::addDisplaysSideBySide(desktop, 1);
        const auto apps = benchsupport::launchApplications(desktop, 10);
        for (int w = 0; w < inFirst + inSecond; ++w) {
            sim::WindowSpec spec;
            spec.title = "Window " + std::to_string(w);
            spec.frame = {5.0 * (w % 100), 40.0 + 3.0 * (w % 50), 600, 400};
            const auto number = desktop.openWindow(apps[static_cast<std::size_t>(w % 10)], spec).value();
            (w < inFirst ? first : second).push_back(number);
        }
        db = benchsupport::defaultsOf(world);
        settings = benchsupport::settingsManagingEveryDisplay(db);
        settings->animations = false;
        settings->workspacesEnabled = true;
        if (asTheProgram) {
            sliverine::WideloomDockSettings dock;
            dock.enabled = true;
            settings->wideloomDock = dock;
            sliverine::WindowManager::installOverlaysFactory([this]() -> std::shared_ptr<sliverine::DisplayOverlays> {
                return sliverine::OverlayController::create(*settings);
            });
            sliverine::WindowManager::installDockFactory(
                []() -> std::shared_ptr<sliverine::DockPanels> { return sliverine::WideloomDock::create(); });
        }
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
        for (int i = 0; i < 100 && !allHidden(); ++i) world.advance(0.1);
        world.advance(5.0);
        std::size_t hidden = 0;
        for (const auto id : second) hidden += desktop.window(id)->minimized ? 1 : 0;
        ready = hidden == second.size() && state->currentStrip()->allWindows().size() == first.size();
    }

    bool allHidden() {
        for (const auto id : second)
            if (!world.desktop().window(id)->minimized) return false;
        return true;
    }

    ~WorkspaceDesk() {
        manager.reset();
        world.advance(10);
        sliverine::WindowManager::installOverlaysFactory(nullptr);
        sliverine::WindowManager::installDockFactory(nullptr);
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

void BM_WorkspaceSwitchWhole(benchmark::State& bench) {
    const auto inFirst = static_cast<int>(bench.range(0));
    const auto inSecond = static_cast<int>(bench.range(1));
    WorkspaceDesk desk(inFirst, inSecond, true);
    if (!desk.ready) {
        bench.SkipWithError("the two workspaces were not set up");
        return;
    }
    auto& engine = *desk.world.virtualEngine();
    // The main queue's work, less what the desktop spent answering in it; and the same for the
    // test code that hands the command over.
    const auto onMainQueue = [&engine] { return engine.mainQueueSeconds() - sim::AnsweringTime::mainQueueSeconds(); };
    const auto inTestCode = [] { return cpuSeconds() - sim::AnsweringTime::mainQueueSeconds(); };
    double mainSeconds = 0;
    double desktopSeconds = 0;
    double longestAnswer = 0;
    double mainToSecond = 0;  // of the switches to workspace 2 only
    for (auto _ : bench) {
        const bool toSecond = desk.state->activeWorkspace == 1;
        std::optional<sliverine::AutomationResult> answer;
        const double answered = sim::AnsweringTime::totalSeconds();
        const double began = platform::mediaTime();
        // The command port hands the command to the main queue, as here.
        const double t0 = inTestCode();
        desk.manager->runPortCommand(toSecond ? sliverine::Action::switchWorkspace2 : sliverine::Action::switchWorkspace1,
                                     [&answer](sliverine::AutomationResult result) { answer = result; });
        double main = inTestCode() - t0;
        const double handed = onMainQueue();
        for (int step = 0; step < 100 && !answer; ++step) desk.world.advance(0.05);
        if (answer != sliverine::AutomationResult::completed) {
            bench.SkipWithError(answer ? "the switch was not confirmed" : "the switch did not answer");
            return;
        }
        longestAnswer = std::max(longestAnswer, platform::mediaTime() - began);
        // What the switch leaves behind: the layout's later passes, the coalesced saves.
        desk.world.advance(4.0);
        main += onMainQueue() - handed;
        bench.SetIterationTime(main);
        mainSeconds += main;
        if (toSecond) mainToSecond += main;
        desktopSeconds += sim::AnsweringTime::totalSeconds() - answered;
    }
    const auto n = static_cast<double>(bench.iterations());
    bench.counters["main_ms"] = mainSeconds * 1000 / n;
    bench.counters["main_to2_ms"] = mainToSecond * 1000 / (n / 2);
    bench.counters["main_to1_ms"] = (mainSeconds - mainToSecond) * 1000 / (n / 2);
    bench.counters["desktop_ms"] = desktopSeconds * 1000 / n;
    bench.counters["confirmed_s"] = longestAnswer;
}
BENCHMARK(BM_WorkspaceSwitchWhole)
    ->Args({kPerWorkspace, kPerWorkspace})
    ->Args({2000, 0})
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

void BM_DesktopMinimize(benchmark::State& bench) {
    constexpr int kWindows = 2000;
    constexpr int kSample = 100;
    LogCapture logs{true};
    sim::World world;
    auto& desktop = world.desktop();
    benchsupport::addDisplaysSideBySide(desktop, 1);
    const auto apps = benchsupport::launchApplications(desktop, 10);
    std::vector<std::uint32_t> windows;
    for (int w = 0; w < kWindows; ++w) {
        sim::WindowSpec spec;
        spec.frame = {5.0 * (w % 100), 40.0 + 3.0 * (w % 50), 600, 400};
        windows.push_back(desktop.openWindow(apps[static_cast<std::size_t>(w % 10)], spec).value());
    }
    // The newest window lies in front and has its application's focus: front to back, each hide
    // then takes the focus away from the window it hides.
    std::reverse(windows.begin(), windows.end());
    world.advance(1);
    double firstHide = 0, lastHide = 0, firstShow = 0, lastShow = 0;
    for (auto _ : bench) {
        for (const bool minimized : {true, false}) {
            for (int i = 0; i < kWindows; ++i) {
                const double t0 = cpuSeconds();
                desktop.setMinimized(windows[static_cast<std::size_t>(i)], minimized);
                const double took = cpuSeconds() - t0;
                if (i < kSample) (minimized ? firstHide : firstShow) += took;
                if (i >= kWindows - kSample) (minimized ? lastHide : lastShow) += took;
            }
            world.advance(1);
        }
    }
    const double samples = static_cast<double>(bench.iterations()) * kSample / 1e6;
    bench.counters["first_hide_us"] = firstHide / samples;
    bench.counters["last_hide_us"] = lastHide / samples;
    bench.counters["first_show_us"] = firstShow / samples;
    bench.counters["last_show_us"] = lastShow / samples;
}
BENCHMARK(BM_DesktopMinimize)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
