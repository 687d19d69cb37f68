// Random desktop events (windows opening, closing, moving, resizing and minimizing, Space switches,
// applications quitting) on two displays; after each settled step the strips must agree with the
// screen. Fixed seeds; a failure names its seed so that it can be replayed.

#include <gtest/gtest.h>

#include <random>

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
};

TEST_P(DesktopEventsFuzzTest, StripsAgreeWithTheScreenAfterEverySettledStep) {
    const int seed = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

    screens.push_back(testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900}));
    screens.push_back(testsupport::addDisplay(scene.desktop, {1440, 0, 1920, 1080}));
    for (auto screen : screens) {
        firstSpaces.push_back(scene.desktop.display(screen)->currentSpace);
        otherSpaces.push_back(scene.desktop.addSpace(screen).value());
    }
    scene.makeManager();
    scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    const std::vector<std::string> apps{"Alpha", "Beta", "Gamma"};
    scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
    scene.openLetters("Beta", "c", {1600, 100, 700, 500});
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    checkInvariants("start");

    WindowID nextWindow = 4;
    for (int step = 0; step < kSteps; ++step) {
        auto windows = scene.desktop.windows();
        std::erase_if(windows, [&](const auto& w) { return w.pid == scene.desktop.ownProcess() || w.pid == scene.desktop.systemProcess() || w.layer != 0; });
        const int kind = pick(8);
        std::string what;
        if (kind == 0 || windows.empty()) {
            if (nextWindow > 26) continue;
            const double x = pick(2) == 0 ? 50 + pick(800) : 1500 + pick(1200);
            const auto app = apps[static_cast<std::size_t>(pick(3))];
            scene.openLetters(app, windowName(nextWindow), {x, 60.0 + pick(300), 300.0 + pick(700), 200.0 + pick(500)});
            what = "open " + windowName(nextWindow++);
        } else {
            const auto& w = windows[static_cast<std::size_t>(pick(static_cast<int>(windows.size())))];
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
                    scene.desktop.setFullScreen(w.number, pick(2) == 0);
                    what = "full screen";
                    break;
            }
            what += " " + windowName(w.number);
        }
        ASSERT_TRUE(scene.settle(30)) << what;
        checkInvariants("step " + std::to_string(step) + ": " + what);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, DesktopEventsFuzzTest, ::testing::Range(1, kSeeds + 1));

}  // namespace
}  // namespace sliverine::test
