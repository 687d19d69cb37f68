// The whole road on a desktop of two displays and three applications: start, every tileable window
// admitted and laid out, a quit signal brings every window back on screen, and a restart on the
// same defaults shows the same strips with the same frames.

#include <gtest/gtest.h>

#include <csignal>

#include "platform/runtime/VirtualEngine.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"
#include "app/AppDelegate.hpp"
#include "app/QuitSignals.hpp"
#include "platform/appkit/Application.hpp"

namespace sliverine::test {
namespace {

class WholeRoadTest : public ::testing::TestWithParam<int> {
protected:
    WindowManagerScene scene{"whole-road"};

    void startPerDisplay() {
        scene.makeManager();
        scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        scene.startPastStartup();
        ASSERT_TRUE(scene.settle());
    }
    std::vector<std::string> strips() {
        std::vector<std::string> out;
        for (const auto& id : scene.displayIDs()) out.push_back(printStrip(*scene.state(id)->currentStrip()));
        return out;
    }
    std::map<WindowID, platform::Rect> frames() {
        std::map<WindowID, platform::Rect> out;
        for (const auto& w : scene.desktop.windows()) out[w.number] = w.frame;
        return out;
    }
};

TEST_P(WholeRoadTest, StartStopOnASignalAndRestartGiveTheSameStripsAndFrames) {
    startPerDisplay();
    EXPECT_EQ(strips(), (std::vector<std::string>{"[a*] [c] [e]", "[b*] [f] [d]"}));
    for (WindowID id = 1; id <= 6; ++id) EXPECT_TRUE(scene.holdsTarget(id)) << windowName(id);
    EXPECT_FALSE(scene.manager->displayStateContaining(9)) << "a dialog floats";
    const auto laidOut = frames();

    // A signal quits the application; its delegate stops the manager first.
    auto delegate = std::make_shared<AppDelegate>(scene.manager);
    platform::Application::shared().setDelegate(delegate);
    auto sources = routeQuitSignals([](int) {});
    scene.world.virtualEngine()->deliverSignal(GetParam());
    scene.advance(6);
    ASSERT_TRUE(platform::Application::shared().isTerminated());
    for (const auto& w : scene.desktop.windows()) {
        EXPECT_FALSE(w.minimized) << w.number;
        bool shown = false;
        for (const auto& display : scene.desktop.displays()) {
            const auto overlap = w.frame.intersection(display.frame);
            shown = shown || (!overlap.isNull() && overlap.width() >= 0.5 * w.frame.width() &&
                              overlap.height() >= 0.5 * w.frame.height());
        }
        EXPECT_TRUE(shown) << "window " << w.number << " is out of sight";
    }
    sources.clear();

    startPerDisplay();
    EXPECT_EQ(strips(), (std::vector<std::string>{"[a*] [c] [e]", "[b*] [f] [d]"}));
    EXPECT_EQ(frames(), laidOut);
}

INSTANTIATE_TEST_SUITE_P(EachQuitSignal, WholeRoadTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

}  // namespace
}  // namespace sliverine::test
