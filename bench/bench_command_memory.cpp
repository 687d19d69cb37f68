// What the heap keeps of each command, on the virtual engine: the default scene under the real
// window manager with its overlays and dock and the application's delegate (its command port and
// its links), workspaces on, driven by commands through every route a person has: hot keys
// pressed on the keyboard (the console's keys), the command port (a client sending a command),
// the command-line client (its words sent to the port) and links, about 100 a second. Each route
// runs focus changes, moves and workspace switches, every command undoing the one before.
//
// - heap_bytes_per_command (one line per route and kind): the growth of the heap's bytes in use
//   (mallinfo2) over the measured commands of that route and kind, divided by their number,
//   after a warm-up that runs every route and kind until every record the desktop keeps (its
//   Accessibility writes, posted notifications, deliveries, hot key presses and opened links, the
//   latest 10,000 of each) is full, so that every cache, table and record of the program and the
//   desktop has reached its working size (goal under 1 byte per command);
// - commands_run: how many of the measured commands ran (the rest were refused as busy or found
//   nothing to do), so that a figure over refused commands alone does not pass for one.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.hpp"
#include "automation/AutomationPort.hpp"
#include "automation/CommandLine.hpp"
#include "automation/CommandNames.hpp"
#include "dock/WideloomDock.hpp"
#include "overlays/OverlayController.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/HotKeyRegistry.hpp"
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
using sliverine::Action;

namespace {

/// Commands of each route and kind in one round of the warm-up, and the most rounds it runs.
constexpr int kWarmUpRound = 500;
constexpr int kMostWarmUpRounds = 40;
/// Commands of one route and kind run again before they are measured: the records kept of the
/// commands before, of other kinds, give way to theirs first.
constexpr int kCellWarmUp = 3000;
/// Commands of each route and kind measured.
constexpr int kMeasured = 5000;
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

enum class Route { console, port, cli, link };
constexpr std::array kRoutes{Route::console, Route::port, Route::cli, Route::link};
const char* routeName(Route route) {
    switch (route) {
        case Route::console: return "console_keys";
        case Route::port: return "port";
        case Route::cli: return "cli";
        case Route::link: return "url";
    }
    return "?";
}

/// A kind of command, as the pair that undo each other.
struct Kind {
    const char* name;
    Action there;
    Action back;
};
constexpr std::array kKinds{Kind{"focus", Action::focusColumn2, Action::focusColumn1},
                            Kind{"move", Action::moveRight, Action::moveLeft},
                            Kind{"workspace_switch", Action::switchWorkspace2, Action::switchWorkspace1}};

/// What a command changes: the focused window, the order of the managed strip and the workspace.
struct Signature {
    std::optional<sliverine::WindowManager::WindowID> focus;
    std::vector<sliverine::WindowManager::WindowID> strip;
    std::optional<std::int64_t> workspace;
    friend bool operator==(const Signature&, const Signature&) = default;
};

struct ProgramDesk {
    sim::World world;
    std::shared_ptr<Defaults> db;
    std::unique_ptr<sliverine::AppSettings> settings;
    std::shared_ptr<sliverine::WindowManager> manager;
    std::shared_ptr<sliverine::AppDelegate> delegate;
    sliverine::TextLookup texts = sliverine::clientTexts("en");
    QueueRef client = makeSerialQueue("client");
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
        settings->workspaceCount = 4;
        settings->showFocusBorder = true;
        settings->dimInactive = true;
        settings->acceptsURLCommands = true;
        auto dock = settings->wideloomDock.get();
        dock.enabled = true;
        settings->wideloomDock = dock;
        // Workspace switches have no keys by default: ctrl+opt+shift with 1 and 2.
        auto bindings = settings->bindings.get();
        const std::uint32_t ctrlOptShift =
            sliverine::KeyCombo::controlMask | sliverine::KeyCombo::optionMask | sliverine::KeyCombo::shiftMask;
        bindings[Action::switchWorkspace1] = {sliverine::KeyCombo{18, ctrlOptShift}};
        bindings[Action::switchWorkspace2] = {sliverine::KeyCombo{19, ctrlOptShift}};
        settings->bindings = bindings;
        world.desktop().setTrusted(true);
        sliverine::WindowManager::installOverlaysFactory(
            [this]() -> std::shared_ptr<sliverine::DisplayOverlays> { return sliverine::OverlayController::create(*settings); });
        sliverine::WindowManager::installDockFactory(
            []() -> std::shared_ptr<sliverine::DockPanels> { return sliverine::WideloomDock::create(); });
        manager = sliverine::WindowManager::create(*settings, db);
        // The delegate starts the manager, opens the command port and takes the links.
        delegate = std::make_shared<sliverine::AppDelegate>(manager);
        Application::shared().setDelegate(delegate);
        Application::shared().run();
        for (int i = 0; i < 100 && !manager->startupDone; ++i) world.advance(0.1);
        world.advance(2.0);
        const auto frame = world.desktop().displays().front().frame;
        world.input().movePointer({frame.midX(), frame.midY()});
        // The commands act on the managed display: one of its windows has the focus.
        const auto states = manager->activeDisplayStates();
        if (states.empty()) return;
        const auto held = states.front()->currentStrip()->allWindows();
        if (held.size() < 3) return;
        const auto front = manager->windows.find(held.front());
        if (front == manager->windows.end()) return;
        world.desktop().activate(front->second->pid);
        world.desktop().focusWindow(held.front());
        world.advance(1.0);
        world.runUntilIdle();
        ready = manager->startupDone && manager->targetDisplayState(true) != nullptr;
        // Workspace 2 holds the third column's window, so that switching there focuses it on the
        // managed display and the switch back and the commands after it have a target.
        ready = ready && run(Route::port, Action::focusColumn3) && run(Route::port, Action::sendToWorkspace2) &&
                run(Route::port, Action::focusColumn1);
    }

    ~ProgramDesk() {
        Application::shared().setDelegate({});
        delegate.reset();
        manager.reset();
        sliverine::WindowManager::installOverlaysFactory(nullptr);
        sliverine::WindowManager::installDockFactory(nullptr);
        world.advance(30);
        world.runUntilIdle();
    }

    Signature signature() {
        Signature s;
        s.focus = manager->actualFocusedWindow;
        if (const auto state = manager->targetDisplayState(true)) {
            if (const auto strip = state->currentStrip()) s.strip = strip->allWindows();
        }
        s.workspace = manager->currentWorkspaceNumber();
        return s;
    }

    /// One command through a route, answered (or seen on the desk) before the next one goes; true
    /// when it ran.
    bool run(Route route, Action action) {
        switch (route) {
            case Route::console: return key(action);
            case Route::port:
                return ask([action] { return sendCommand(action, sliverine::automationPortName()); });
            case Route::cli:
                return ask([this, action] {
                    const auto report = sliverine::clientReport({std::string(sliverine::rawValue(action))}, {}, texts);
                    return report.status == 0 ? sliverine::AutomationResult::completed : sliverine::AutomationResult::busy;
                });
            case Route::link: return link(action);
        }
        return false;
    }

    /// A client on its own queue sends the command and waits for the answer, as the command-line
    /// client does.
    template <class Send>
    bool ask(Send send) {
        auto answer = std::make_shared<std::optional<sliverine::AutomationResult>>();
        client->async([answer, send] { *answer = send(); });
        for (double waited = 0; !*answer && waited < kAnswerLimit; waited += kPace) world.advance(kPace);
        world.advance(kPace);
        return *answer == sliverine::AutomationResult::completed;
    }

    /// The action's first hot key, pressed on the keyboard; it ran once the desk shows a change.
    bool key(Action action) {
        const auto& bindings = settings->bindings.get();
        const auto found = bindings.find(action);
        if (found == bindings.end() || found->second.empty()) return false;
        const auto& combo = found->second.front();
        std::uint64_t flags = 0;
        if (combo.modifiers & sliverine::KeyCombo::commandMask) flags |= sliverine::KeyCombo::commandFlag;
        if (combo.modifiers & sliverine::KeyCombo::optionMask) flags |= sliverine::KeyCombo::optionFlag;
        if (combo.modifiers & sliverine::KeyCombo::controlMask) flags |= sliverine::KeyCombo::controlFlag;
        if (combo.modifiers & sliverine::KeyCombo::shiftMask) flags |= sliverine::KeyCombo::shiftFlag;
        const Signature before = signature();
        world.input().pressKey(static_cast<std::uint16_t>(combo.keyCode), flags);
        return settled(before);
    }

    /// A link opened on the desktop, as a click on it would; it ran once the desk shows a change
    /// and the command has ended.
    bool link(Action action) {
        const Signature before = signature();
        if (!world.desktop().openURL("sliverine://command/" + std::string(sliverine::rawValue(action)))) return false;
        return settled(before);
    }

    /// The heap once every deadline and later pass of the commands so far has run, so that what
    /// is counted is what stays.
    std::size_t heapAtRest() {
        world.advance(kAnswerLimit);
        world.runUntilIdle();
        return heapInUse();
    }

    /// Whether every record the desktop keeps has reached its bound.
    bool recordsFull() {
        auto& desktop = world.desktop();
        return desktop.axWrites().size() >= sim::Desktop::kAXWriteRecord &&
               desktop.postedNotifications().size() >= sim::Desktop::kNotificationRecord &&
               world.input().deliveries().size() >= sim::InputDevices::kDeliveryRecord &&
               world.input().hotKeys().presses().size() >= sim::HotKeyRegistry::kPressRecord &&
               desktop.openedURLs().size() >= sim::Desktop::kOpenedURLRecord;
    }

    /// Waits for the command to show and end; true when the desk changed.
    bool settled(const Signature& before) {
        world.advance(kPace);
        for (double waited = 0; (manager->automationRequest || signature() == before) && waited < kAnswerLimit; waited += kPace)
            world.advance(kPace);
        // A key's animation has no answer to wait for: the next command comes as a person's would.
        world.advance(0.3);
        return signature() != before;
    }
};

/// Runs `count` commands of one route and kind, going there and back; answers how many ran.
int runCommands(ProgramDesk& desk, Route route, const Kind& kind, int count) {
    int ran = 0;
    for (int i = 0; i < count; ++i) ran += desk.run(route, i % 2 == 0 ? kind.there : kind.back) ? 1 : 0;
    return ran;
}

void BM_CommandMemory(benchmark::State& bench) {
    ProgramDesk desk;
    if (!desk.ready) {
        bench.SkipWithError("the program's desktop did not start, or no managed display takes commands");
        return;
    }
    for (auto _ : bench) {
        int warmUp = 0;
        for (int round = 0; round < kMostWarmUpRounds && !desk.recordsFull(); ++round) {
            for (const Route route : kRoutes)
                for (const Kind& kind : kKinds) runCommands(desk, route, kind, kWarmUpRound);
            warmUp += static_cast<int>(kRoutes.size() * kKinds.size()) * kWarmUpRound;
        }
        bench.counters["warm_up_commands"] = warmUp;
        std::printf("warm-up: %d commands, the desktop's records %s\n", warmUp, desk.recordsFull() ? "full" : "NOT full");
        for (const Kind& kind : kKinds) {
            for (const Route route : kRoutes) {
                runCommands(desk, route, kind, kCellWarmUp);
                const std::size_t before = desk.heapAtRest();
                const int ran = runCommands(desk, route, kind, kMeasured);
                const std::size_t after = desk.heapAtRest();
                const std::string name = std::string(routeName(route)) + "/" + kind.name;
                bench.counters[name + "/heap_bytes_per_command"] =
                    (static_cast<double>(after) - static_cast<double>(before)) / kMeasured;
                bench.counters[name + "/commands_run"] = ran;
                std::printf("%-14s %-17s %10.2f bytes per command  (%d of %d ran)\n", routeName(route), kind.name,
                            (static_cast<double>(after) - static_cast<double>(before)) / kMeasured, ran, kMeasured);
            }
        }
    }
}
BENCHMARK(BM_CommandMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
