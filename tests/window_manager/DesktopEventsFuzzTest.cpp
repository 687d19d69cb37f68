// Random desktop events (windows opening, closing, moving, resizing and minimizing, Space switches,
// applications quitting) on two displays, and with workspaces random switches, sends, count
// changes, workspaces turned off and on, and applications hanging through a switch; after each
// settled step the strips must agree with the screen and the workspaces with what is minimized.
// Fixed seeds; a failure names its seed so that it can be replayed.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"
#include "system/WindowServer.hpp"

namespace sliverine::test {
namespace {

constexpr int kSeeds = 8;
constexpr int kSteps = 24;

class DesktopEventsFuzzTest : public ::testing::TestWithParam<int> {
protected:
    WindowManagerScene scene;
    std::vector<platform::sim::DisplayID> screens;
    std::vector<std::int64_t> firstSpaces;
    std::vector<std::int64_t> otherSpaces;
    WindowManager& wm() { return *scene.manager; }

    /// What must hold once the desktop is quiet.
    void checkInvariants(const std::string& step) {
        SCOPED_TRACE(step);
        const auto listed = WindowServer::onScreenIDs();
        const std::set<WindowID> onScreen(listed.begin(), listed.end());
        std::map<WindowID, int> strips;
        for (const auto& strip : WindowManager::allStrips(wm().displays)) {
            for (auto id : strip->allWindows()) ++strips[id];
        }
        for (const auto& [id, count] : strips) EXPECT_EQ(count, 1) << "window " << id << " is in two strips";

        // A window the manager tiled and that the user then dragged onto another display stays in
        // the strip that placed it until that strip's display hands it on.
        for (const auto& [id, window] : wm().windows) {
            if (!wm().ruleAllowsTiling(*window, onScreen, false) || !window->lastKnownFrame) continue;
            EXPECT_EQ(strips[id], 1) << "on-screen window " << id << " is in " << strips[id] << " strips";
        }
        for (const auto& [id, frame] : wm().layoutFrames) EXPECT_TRUE(frame.isFinite()) << "window " << id;
        for (const auto& w : scene.desktop.windows()) EXPECT_TRUE(w.frame.isFinite()) << "window " << w.number;
        for (const auto& [id, count] : wm().reasserts) EXPECT_LE(count, 3) << "window " << id;
    }

    /// What must hold of workspaces once the desktop is quiet.
    void checkWorkspaceInvariants(const std::string& step) {
        SCOPED_TRACE(step);
        const auto minimized = [&](WindowID id) {
            const auto w = scene.desktop.window(id);
            return w && w->minimized;
        };
        for (const auto& state : wm().activeDisplayStates()) {
            if (!wm().isManaged(*state) || !state->currentStrip()) continue;
            for (const WindowID id : state->currentStrip()->allWindows()) {
                if (!scene.desktop.window(id) || scene.isHiddenTab(id) || userMinimized.contains(id)) continue;
                EXPECT_FALSE(minimized(id)) << "window " << id << " is minimized in a shown strip";
            }
        }
        for (const WindowID id : wm().workspaceHidden) {
            if (!scene.desktop.window(id)) continue;
            EXPECT_TRUE(minimized(id)) << "hidden window " << id;
            const auto member = wm().workspaces.windows.find(id);
            ASSERT_NE(member, wm().workspaces.windows.end()) << "hidden window " << id << " belongs to no workspace";
            const auto& scope = member->second.scope;
            EXPECT_NE(scope.workspace.value_or(1), wm().workspaces.selectedWorkspace(scope.displayID, scope.spaceID))
                << "hidden window " << id << " belongs to a shown workspace";
            programMinimized.insert(id);
        }
        if (!wm().workspacesEnabled) {
            for (const WindowID id : programMinimized) {
                if (!scene.desktop.window(id) || scene.isHiddenTab(id) || userMinimized.contains(id)) continue;
                EXPECT_FALSE(minimized(id)) << "window " << id << " stays minimized with workspaces off";
            }
            programMinimized.clear();
        }
    }

    /// Two displays with a second Space each, a strip per display, and windows of two applications.
    void startDesktop(bool workspaces) {
        screens.push_back(testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900}));
        screens.push_back(testsupport::addDisplay(scene.desktop, {1440, 0, 1920, 1080}));
        for (auto screen : screens) {
            firstSpaces.push_back(scene.desktop.display(screen)->currentSpace);
            otherSpaces.push_back(scene.desktop.addSpace(screen).value());
        }
        scene.makeManager();
        scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        scene.settings->workspacesEnabled = workspaces;
        scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
        scene.openLetters("Beta", "c", {1600, 100, 700, 500});
        scene.startPastStartup();
    }

    /// Settles the desktop, and again while the manager still waits to rescan an application:
    /// a window brought back from its workspace is taken into a strip by that rescan.
    bool settleWithRescans() {
        for (int i = 0; i < 5; ++i) {
            if (!scene.settle(30)) return false;
            if (!wm().refreshScheduled && !wm().reconcileScheduled && wm().batchWaiting.empty()) return true;
        }
        return false;
    }

    /// The ordinary windows of the applications.
    std::vector<platform::sim::WindowState> appWindows() const {
        auto windows = scene.desktop.windows();
        std::erase_if(windows, [&](const auto& w) {
            return w.pid == scene.desktop.ownProcess() || w.pid == scene.desktop.systemProcess() || w.layer != 0;
        });
        return windows;
    }

    /// One random event of a person or an application on the desktop; empty when none happened.
    template <class Pick>
    std::string desktopEvent(const Pick& pick) {
        const auto windows = appWindows();
        const int kind = pick(8);
        if (kind == 0 || windows.empty()) {
            if (nextWindow > 26) return {};
            const double x = pick(2) == 0 ? 50 + pick(800) : 1500 + pick(1200);
            const auto app = apps[static_cast<std::size_t>(pick(3))];
            scene.openLetters(app, windowName(nextWindow), {x, 60.0 + pick(300), 300.0 + pick(700), 200.0 + pick(500)});
            return "open " + windowName(nextWindow++);
        }
        const auto& w = windows[static_cast<std::size_t>(pick(static_cast<int>(windows.size())))];
        std::string what;
        switch (kind) {
            case 1:
                scene.desktop.closeWindow(w.number);
                what = "close";
                break;
            case 2:
                scene.desktop.moveWindow(w.number, {static_cast<double>(pick(3000)), 40.0 + pick(400)});
                what = "move";
                break;
            case 3:
                scene.desktop.resizeWindow(w.number, {200.0 + pick(1200), 150.0 + pick(800)});
                what = "resize";
                break;
            case 4:
                scene.desktop.setMinimized(w.number, !w.minimized);
                if (w.minimized) {
                    userMinimized.erase(w.number);
                } else {
                    userMinimized.insert(w.number);
                }
                what = w.minimized ? "unminimize" : "minimize";
                break;
            case 5: {
                const auto i = static_cast<std::size_t>(pick(2));
                const auto shown = scene.desktop.display(screens[i])->currentSpace;
                scene.desktop.switchSpace(screens[i], shown == firstSpaces[i] ? otherSpaces[i] : firstSpaces[i]);
                what = "switch Space";
                break;
            }
            case 6:
                scene.desktop.quit(w.pid);
                what = "quit";
                break;
            default:
                if (!fullScreenEvents) {
                    scene.desktop.resizeWindow(w.number, {200.0 + pick(1200), 150.0 + pick(800)});
                    what = "resize";
                    break;
                }
                scene.desktop.setFullScreen(w.number, pick(2) == 0);
                what = "full screen";
                break;
        }
        return what + " " + windowName(w.number);
    }

    /// One random workspace command or setting change: a switch or a send on either display, a
    /// new count, workspaces off or on, or an application that hangs through a switch.
    template <class Pick>
    std::string workspaceEvent(const Pick& pick) {
        const auto displayIDs = scene.displayIDs();
        const auto state = scene.state(displayIDs.at(static_cast<std::size_t>(pick(2))));
        const auto run = [&](WorkspaceCommandKind kind, std::int64_t number) {
            wm().switchWorkspaceForAutomation(number, kind, state, std::nullopt, [](AutomationResult) {});
        };
        const std::int64_t number = 1 + pick(4);
        switch (pick(6)) {
            case 0:
            case 1:
                run(WorkspaceCommandKind::absolute, number);
                return "switch to " + std::to_string(number);
            case 2:
                run(WorkspaceCommandKind::send, number);
                return "send to " + std::to_string(number);
            case 3:
                scene.settings->workspaceCount = number;
                return "count " + std::to_string(number);
            case 4:
                scene.settings->workspacesEnabled = !scene.settings->workspacesEnabled.get();
                return scene.settings->workspacesEnabled.get() ? "workspaces on" : "workspaces off";
            default: {
                // A window hangs through a switch, and then answers again.
                const auto windows = appWindows();
                if (windows.empty()) return {};
                const auto hung = windows[static_cast<std::size_t>(pick(static_cast<int>(windows.size())))].number;
                scene.desktop.updateWindowBehaviour(hung, [](auto& b) { b.hangs = true; });
                run(WorkspaceCommandKind::relative, pick(2) == 0 ? 1 : -1);
                scene.advance(2.5);
                scene.desktop.updateWindowBehaviour(hung, [](auto& b) { b.hangs = false; });
                return "switch while " + windowName(hung) + " hangs";
            }
        }
    }

    const std::vector<std::string> apps{"Alpha", "Beta", "Gamma"};
    /// Windows enter and leave full screen among the events. The simulated desktop opens new
    /// windows on a display's full-screen Space, which a real one never does; with workspaces a
    /// window being hidden while it enters full screen leaves the display there.
    bool fullScreenEvents = true;
    WindowID nextWindow = 4;
    /// Windows the person minimized and has not brought back.
    std::set<WindowID> userMinimized;
    /// Windows seen hidden by their workspace since workspaces were last turned off.
    std::set<WindowID> programMinimized;
};

TEST_P(DesktopEventsFuzzTest, StripsAgreeWithTheScreenAfterEverySettledStep) {
    const int seed = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

    startDesktop(false);
    ASSERT_TRUE(scene.settle());
    checkInvariants("start");
    for (int step = 0; step < kSteps; ++step) {
        const auto what = desktopEvent(pick);
        if (what.empty()) continue;
        ASSERT_TRUE(scene.settle(30)) << what;
        checkInvariants("step " + std::to_string(step) + ": " + what);
        if (HasFailure()) return;
    }
}

TEST_P(DesktopEventsFuzzTest, WorkspacesAgreeWithTheScreenAfterEverySettledStep) {
    const int seed = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed + 1000));
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

    fullScreenEvents = false;
    startDesktop(true);
    ASSERT_TRUE(scene.settle());
    checkInvariants("start");
    for (int step = 0; step < kSteps; ++step) {
        const auto what = pick(2) == 0 ? workspaceEvent(pick) : desktopEvent(pick);
        if (what.empty()) continue;
        ASSERT_TRUE(settleWithRescans()) << what;
        const auto name = "step " + std::to_string(step) + ": " + what;
        checkInvariants(name);
        checkWorkspaceInvariants(name);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, DesktopEventsFuzzTest, ::testing::Range(1, kSeeds + 1));

}  // namespace
}  // namespace sliverine::test
