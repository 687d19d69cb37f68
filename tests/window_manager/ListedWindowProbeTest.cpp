// The probe of listed windows: an application is asked for the recorded windows it still lists,
// and each is placed back on a display through the mover.

#include <gtest/gtest.h>

#include "strip/OffscreenParking.hpp"
#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"
#include "system/CurrentDisplays.hpp"

namespace sliverine::test {
namespace {

// Checks how windows get back on screen when their application is asked for them. The helper
// queues the probe on the application's queue, waits for it through a group while simulated time
// advances, and hands back the set of windows placed. The manager is made but not started, so the
// probe has to work without a running manager. Grouping windows by owner is tested apart and needs
// no desktop.
class ListedWindowProbeTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    platform::sim::Pid alpha = 0;
    platform::sim::WindowNumber parked = 0;
    platform::sim::WindowNumber visible = 0;
    platform::sim::WindowNumber other = 0;

    ListedWindowProbeTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        alpha = testsupport::launchApp(scene.desktop, "Alpha");
        // At x 1439 on a display 1440 wide, one point of the window still shows. The third window
        // starts at the same edge, so that a probe touching more than it was asked for would be
        // noticed.
        parked = testsupport::openWindow(scene.desktop, alpha, {1439, 100, 700, 500});
        visible = testsupport::openWindow(scene.desktop, alpha, {100, 100, 700, 500});
        other = testsupport::openWindow(scene.desktop, alpha, {1439, 200, 700, 500});
        scene.makeManager();
    }

    /// Probes `ids` of Alpha as the tab recovery does and answers the windows placed.
    std::set<std::uint32_t> probe(std::vector<std::uint32_t> ids, bool proceed) {
        auto placed = std::make_shared<std::set<std::uint32_t>>();
        platform::Group group;
        bool finished = false;
        // Entered before the work is queued and left by the probe. Without it the group could be
        // empty at notify(), and finished could turn true before the probe ran.
        group.enter();
        scene.manager->mover->runOnAppQueue(alpha, [pid = alpha, weak = std::weak_ptr<WindowManager>(scene.manager), ids,
                                                    group, proceed, placed, displays = currentDisplays()] {
            WindowManager::probeAppWindows(pid, ids, group, weak, [proceed] { return proceed; }, displays, placed);
        });
        group.notify(platform::mainQueue(), [&finished] { finished = true; });
        scene.advance(1.0);
        EXPECT_TRUE(finished) << "every enter of the probe is left";
        return *placed;
    }
};

TEST_F(ListedWindowProbeTest, PlacesTheAskedWindowsBackOnTheirDisplay) {
    // The visible window already lies on the display and is reported as placed all the same, so
    // the set does not tell which windows had been off screen.
    const auto placed = probe({parked, visible}, true);
    EXPECT_EQ(placed, (std::set<std::uint32_t>{parked, visible}));
    const auto frame = scene.desktop.window(parked)->frame;
    // The window spanned 1439 to 2139 and must now fit between 0 and 1440.
    EXPECT_LE(frame.maxX(), 1440);
    EXPECT_GE(frame.minX(), 0);
    EXPECT_EQ(scene.desktop.window(other)->frame, (platform::Rect{1439, 200, 700, 500})) << "not asked for";
}

TEST_F(ListedWindowProbeTest, NothingIsPlacedOnceTheTestSaysStop) {
    EXPECT_TRUE(probe({parked}, false).empty());
    EXPECT_EQ(scene.desktop.window(parked)->frame, (platform::Rect{1439, 100, 700, 500}));
}

TEST(ListedWindowProbeGrouping, GroupsWindowsByOwner) {
    // The pairs are window and owner. Owner 10 gets windows 1 and 3 although owner 11 stands
    // between them.
    const auto grouped = WindowManager::groupWindowIDsByPID({{1, 10}, {2, 11}, {3, 10}});
    EXPECT_EQ(grouped, (std::map<std::int32_t, std::vector<std::uint32_t>>{{10, {1, 3}}, {11, {2}}}));
}

}  // namespace
}  // namespace sliverine::test
