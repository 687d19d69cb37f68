// What the heap keeps of each command, on the virtual engine: the default scene under the real
// window manager with its overlays and dock, workspaces on, driven by 20,000 commands through the
// command port's entry and hot keys pressed on the keyboard, about 100 a second.
//
// - heap_bytes_per_command: the growth of the heap's bytes in use (mallinfo2) over the measured
//   commands, divided by their number, after a warm-up of 70,000 that lets every cache, table and
//   record of the desktop reach its working size (goal under 1 byte per command);
// - commands_run: how many of the measured commands and keys ran (the rest were refused as busy or
//   found nothing to do), so that a figure over refused commands alone does not pass for one.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dock/WideloomDock.hpp"
#include "overlays/OverlayController.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/Scene.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "system/CurrentDisplays.hpp"
#include "window_manager/WindowManager.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own count of the bytes its allocator hands out.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace platform;

namespace {

constexpr int kWarmUp = 70000;
constexpr int kMeasured = 20000;
/// Between two commands, as a script sending 100 a second would leave them.
constexpr double kPace = 0.01;
/// The longest a command may take to answer before the next one is sent.
constexpr double kAnswerLimit = 6.0;

/// Bytes the program holds on the heap now: the C library's count, or the address sanitizer's
/// in a build that checks addresses (its allocator replaces the library's).
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

struct ProgramDesk {
    sim::World world;
    std::shared_ptr<Defaults> db;
    std::unique_ptr<sliverine::AppSettings> settings;
    std::shared_ptr<sliverine::WindowManager> manager;
    bool ready = false;

    ProgramDesk() {
        std::string error;
        if (!world.loadScene(sim::defaultScenePath(), &error)) return;
        sliverine::installCurrentDisplaysForSettings();
        db = std::make_shared<Defaults>(world.home() / "defaults", "org.sliverine.Sliverine");
        std::vector<std::string> ids;
        for (const auto& d : sliverine::currentDisplays()) ids.push_back(d.id);
        if (ids.empty()) return;
        settings = std::make_unique<sliverine::AppSettings>(db, ids.front());
        settings->workspacesEnabled = true;
        settings->showFocusBorder = true;
        settings->dimInactive = true;
        auto dock = settings->wideloomDock.get();
        dock.enabled = true;
        settings->wideloomDock = dock;
        world.desktop().setTrusted(true);
        sliverine::WindowManager::installOverlaysFactory(
            [this]() -> std::shared_ptr<sliverine::DisplayOverlays> { return sliverine::OverlayController::create(*settings); });
        sliverine::WindowManager::installDockFactory(
            []() -> std::shared_ptr<sliverine::DockPanels> { return sliverine::WideloomDock::create(); });
        manager = sliverine::WindowManager::create(*settings, db);
        manager->start();
        for (int i = 0; i < 100 && !manager->startupDone; ++i) world.advance(0.1);
        world.advance(2.0);
        const auto frame = world.desktop().displays().front().frame;
        world.input().movePointer({frame.midX(), frame.midY()});
        // The commands act on the managed display: one of its windows has the focus.
        const auto states = manager->activeDisplayStates();
        if (states.empty()) return;
        const auto held = states.front()->currentStrip()->allWindows();
        if (held.size() < 2) return;
        const auto front = manager->windows.find(held.front());
        if (front == manager->windows.end()) return;
        world.desktop().activate(front->second->pid);
        world.desktop().focusWindow(held.front());
        world.advance(1.0);
        manager->registerHotKeys();
        world.runUntilIdle();
        ready = manager->startupDone && manager->targetDisplayState(true) != nullptr;
        // Workspace 2 holds the third column's window, so that switching there focuses it on the
        // managed display and the switch back and the commands after it have a target.
        ready = ready && command(sliverine::Action::focusColumn3) && command(sliverine::Action::sendToWorkspace2) &&
                command(sliverine::Action::focusColumn1);
    }

    ~ProgramDesk() {
        manager.reset();
        sliverine::WindowManager::installOverlaysFactory(nullptr);
        sliverine::WindowManager::installDockFactory(nullptr);
        world.advance(30);
        world.runUntilIdle();
    }

    /// A command through the port's entry, answered before the next one goes; true when it ran.
    bool command(sliverine::Action action) {
        std::optional<sliverine::AutomationResult> answer;
        manager->runPortCommand(action, [&answer](sliverine::AutomationResult result) { answer = result; });
        for (double waited = 0; !answer && waited < kAnswerLimit; waited += kPace) world.advance(kPace);
        world.advance(kPace);
        return answer == sliverine::AutomationResult::completed;
    }

    /// The action's first hot key, pressed on the keyboard.
    bool key(sliverine::Action action) {
        const auto& bindings = settings->bindings.get();
        const auto found = bindings.find(action);
        if (found == bindings.end() || found->second.empty()) return false;
        const auto& combo = found->second.front();
        std::uint64_t flags = 0;
        if (combo.modifiers & sliverine::KeyCombo::commandMask) flags |= sliverine::KeyCombo::commandFlag;
        if (combo.modifiers & sliverine::KeyCombo::optionMask) flags |= sliverine::KeyCombo::optionFlag;
        if (combo.modifiers & sliverine::KeyCombo::controlMask) flags |= sliverine::KeyCombo::controlFlag;
        if (combo.modifiers & sliverine::KeyCombo::shiftMask) flags |= sliverine::KeyCombo::shiftFlag;
        world.input().pressKey(static_cast<std::uint16_t>(combo.keyCode), flags);
        world.advance(0.3);
        return true;
    }
};

/// One round of the mix: a command that changes nothing, a focus pair, a workspace switch and
/// back, and a pair of hot keys. Answers how many of its steps ran.
int round(ProgramDesk& desk) {
    using sliverine::Action;
    int ran = 0;
    ran += desk.command(Action::focusColumn1) ? 1 : 0;
    ran += desk.command(Action::focusColumn2) ? 1 : 0;
    ran += desk.command(Action::focusColumn1) ? 1 : 0;
    ran += desk.command(Action::switchWorkspace2) ? 1 : 0;
    ran += desk.command(Action::switchWorkspace1) ? 1 : 0;
    ran += desk.key(Action::focusRight) ? 1 : 0;
    ran += desk.key(Action::focusLeft) ? 1 : 0;
    return ran;
}
constexpr int kStepsPerRound = 7;

void BM_CommandMemory(benchmark::State& bench) {
    ProgramDesk desk;
    if (!desk.ready) {
        bench.SkipWithError("the program's desktop did not start, or no managed display takes commands");
        return;
    }
    double perCommand = 0;
    int ran = 0;
    for (auto _ : bench) {
        for (int i = 0; i < kWarmUp / kStepsPerRound; ++i) round(desk);
        const std::size_t before = heapInUse();
        ran = 0;
        for (int i = 0; i < kMeasured / kStepsPerRound; ++i) ran += round(desk);
        const std::size_t after = heapInUse();
        perCommand = (static_cast<double>(after) - static_cast<double>(before)) / (kMeasured / kStepsPerRound * kStepsPerRound);
    }
    bench.counters["heap_bytes_per_command"] = perCommand;
    bench.counters["commands_run"] = ran;
}
BENCHMARK(BM_CommandMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
