// The display states rebuilt from a screen list and the Spaces each display shows: reserved
// space, the dock's reservation, the span made and dropped, a display unplugged, the workspace
// selection, a transition ended only by its own display, remembered heights carried along.

#include <gtest/gtest.h>

#include "support/StripFixtures.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Each test hands rebuildDisplays a hand-written screen list and a map from display ID to the
// Space it shows, then reads the results from the manager's own members. The manager lives for the
// whole test, so a second rebuild runs on the state left by the first, and that is how the tests
// show what is kept, rescaled or dropped. Settings are changed between calls without making a new
// manager, so every rebuild has to read them afresh.
class DisplayRebuildTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    DisplayRebuildTest() {
        scene.makeManager();
        scene.settings->managedDisplayIDs = std::vector<std::string>{"A", "B"};
    }
    WindowManager& wm() { return *scene.manager; }
    // Returns a reference to the element inside connectedDisplays, so fetch it again after a
    // rebuild instead of holding on to it. An unknown ID throws, which fails the test with the ID
    // in the message.
    const DisplayInfo& connected(const std::string& id) {
        for (const auto& d : wm().connectedDisplays) {
            if (d.id == id) return d;
        }
        throw std::runtime_error("not connected: " + id);
    }
};

TEST_F(DisplayRebuildTest, ReservedEdgesAreScaledToHalfTheDisplay) {
    struct Case {
        ReservedEdges edges;
        double minX, width, minY, height;
    };
    // Edges are listed top, bottom, left, right. In the first case 400 * 640 / 700 = 365.7 and 300
    // * 640 / 700 = 274.3 lose their fractions, which leaves a width of 1280 - 365 - 274 = 641.
    const std::vector<Case> cases = {
        {{0, 0, 400, 300}, 365, 641, 0, 800},    // 700 > 640: both sides scaled down
        {{0, 0, 300, 300}, 300, 680, 0, 800},    // 600 fits: unchanged
        {{300, 200, 0, 0}, 0, 1280, 240, 400},   // 500 > 400: 240 and 160
        {{0, 0, 500, 0}, 400, 880, 0, 800},      // one edge: sanitised to 400, which fits
    };
    for (const auto& c : cases) {
        scene.settings->displayReservedEdges = std::map<std::string, ReservedEdges>{{"A", c.edges}};
        wm().rebuildDisplays({display("A", {0, 0, 1280, 800}, true)}, {});
        const auto& frame = connected("A").visibleFrame;
        EXPECT_EQ(frame.minX(), c.minX);
        EXPECT_EQ(frame.width(), c.width);
        EXPECT_EQ(frame.minY(), c.minY);
        EXPECT_EQ(frame.height(), c.height);
        EXPECT_EQ(wm().dockAreas.at("A"), frame) << "the dock's area is taken before its own reservation";
    }
}

TEST_F(DisplayRebuildTest, TheDockReservesItsRowOnlyOnManagedDisplaysThatFitIt) {
    scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    scene.settings->managedDisplayIDs = std::vector<std::string>{"A", "C"};
    // A and C are managed and B is not, so B and C each miss one of the two conditions: B is wide
    // enough but unmanaged, C is managed but only 85 points wide.
    const std::vector<DisplayInfo> screens = {display("A", {0, 25, 1440, 875}, true), display("B", {1440, 0, 1440, 875}),
                                              display("C", {2880, 0, 85, 875})};
    for (auto placement : {WideloomDockSettings::Placement::reserved, WideloomDockSettings::Placement::floating}) {
        WideloomDockSettings dock;
        dock.enabled = true;
        dock.placement = placement;
        scene.settings->wideloomDock = dock;
        wm().rebuildDisplays(screens, {});
        // With the reserved placement A shrinks to 875 - 66 = 809 while its minY stays 25, so the
        // row comes off the bottom. The floating pass runs second and must give that row back.
        const double reserved = placement == WideloomDockSettings::Placement::reserved ? 66 : 0;
        EXPECT_EQ(connected("A").visibleFrame.height(), 875 - reserved);
        EXPECT_EQ(connected("A").visibleFrame.minY(), 25);
        EXPECT_EQ(connected("B").visibleFrame.height(), 875) << "not managed";
        EXPECT_EQ(connected("C").visibleFrame.height(), 875) << "too narrow";
        EXPECT_EQ(wm().dockAreas.at("A").height(), 875);
    }
}

TEST_F(DisplayRebuildTest, TheSingleLayoutJoinsManagedDisplaysInOneSpanUntilPerDisplay) {
    // B is listed first although it lies to the right of A, so finding A at the front of the span
    // proves that the members were sorted and not taken in list order.
    const std::vector<DisplayInfo> screens = {display("B", {1440, 0, 1440, 900}), display("A", {0, 0, 1440, 900}, true)};
    wm().rebuildDisplays(screens, {{"A", {5, false}}, {"B", {6, false}}});
    ASSERT_TRUE(wm().activeSpanID);
    // The handle is kept across the next rebuild, which lets the end of the test check that the
    // very same state object is still registered under the span's ID.
    auto span = wm().displays.at(*wm().activeSpanID);
    EXPECT_TRUE(span->isManaged);
    EXPECT_EQ(span->spanMembers.front().id, "A") << "members in display order";
    EXPECT_FALSE(wm().displays.at("A")->isManaged);
    EXPECT_FALSE(wm().displays.at("B")->isManaged);
    EXPECT_TRUE(wm().displays.at("A")->isConnected);
    // Gives the span a strip of its own, so there is something to lose if dropping the span also
    // dropped its state.
    span->strips[span->space.id] = makeStrip("a b*");

    scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    wm().rebuildDisplays(screens, {{"A", {5, false}}, {"B", {6, false}}});
    EXPECT_FALSE(wm().activeSpanID);
    EXPECT_TRUE(wm().displays.at("A")->isManaged);
    EXPECT_TRUE(wm().displays.at("B")->isManaged);
    EXPECT_FALSE(span->isManaged);
    EXPECT_EQ(wm().displays.at(span->info.id), span) << "the span's state stays with its strips";
    EXPECT_EQ(span->strips.size(), 1u);
}

TEST_F(DisplayRebuildTest, UnpluggingADisplayDropsAPendingFocusOnItsWindows) {
    scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    const auto a = display("A", {0, 0, 1440, 900}, true);
    const auto b = display("B", {1440, 0, 1440, 900});
    wm().rebuildDisplays({a, b}, {});
    wm().displays.at("B")->strips[0] = makeStrip("c*");
    // Window 3 is tied to B here, and the pending focus, the last focus request and the parked
    // targets below all name it. Unplugging B must clear all three.
    wm().windowDisplays[3] = "B";
    wm().pendingFocus = WindowManager::PendingFocus{3, 100};
    wm().lastFocusRequest = WindowManager::FocusRequest{3, 1};
    wm().parkedTargets = {3};
    // Read before the unplug, because the test only asks that the generation has grown afterwards,
    // not by how much.
    const auto generation = wm().focus->current();

    wm().rebuildDisplays({a}, {});
    EXPECT_FALSE(wm().pendingFocus);
    EXPECT_FALSE(wm().lastFocusRequest);
    EXPECT_GT(wm().focus->current(), generation);
    EXPECT_FALSE(wm().parkedTargets.contains(3)) << "its park bookkeeping is released";
    ASSERT_TRUE(wm().displays.contains("B"));
    EXPECT_FALSE(wm().displays.at("B")->isConnected);
    EXPECT_EQ(wm().displays.at("B")->strips.size(), 1u) << "a disconnected state keeps its strips";
}

TEST_F(DisplayRebuildTest, TheShownWorkspaceIsTheSelectionWithinTheCount) {
    scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    wm().workspacesEnabled = true;
    wm().workspaceCount = 3;
    // With three workspaces the selection is clamped to 1 through 3: 5 becomes 3, 2 stays, and
    // both 0 and -4 become 1.
    for (auto [selected, shown] : std::vector<std::pair<std::int64_t, std::int64_t>>{{5, 3}, {2, 2}, {0, 1}, {-4, 1}}) {
        // The key joins the display ID and its Space, so it has to match the Space 7 passed to the
        // rebuild below.
        wm().workspaces.selected["A/7"] = selected;
        wm().rebuildDisplays({display("A", {0, 0, 1440, 900}, true)}, {{"A", {7, false}}});
        EXPECT_EQ(wm().displays.at("A")->activeWorkspace, shown) << "selected " << selected;
    }
}

TEST_F(DisplayRebuildTest, ASpaceChangeEndsOnlyTheTransitionOfItsOwnDisplay) {
    scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    wm().rebuildDisplays({display("A", {0, 0, 1440, 900}, true), display("B", {1440, 0, 1440, 900})},
                         {{"A", {7, false}}, {"B", {9, false}}});
    // The transition belongs to A on Space 7. The first reconcile changes only B, from 9 to 10;
    // the second leaves B at 10 and changes only A, so each call tests one display alone.
    wm().workspaceTransition = transitionOf(DisplayStripKey{"A", 7, 2});
    wm().reconcileDisplays({{"A", {7, false}}, {"B", {10, false}}}, false);
    EXPECT_TRUE(wm().workspaceTransition) << "another display's Space changed";
    EXPECT_FALSE(wm().displays.at("B")->hasReconciledCurrentSpace);
    wm().reconcileDisplays({{"A", {8, false}}, {"B", {10, false}}}, false);
    EXPECT_FALSE(wm().workspaceTransition);
}

TEST_F(DisplayRebuildTest, AHeightChangeRescalesOnlyThatDisplaysSavedStrips) {
    scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    // Without an outer gap the usable height equals the display's height, so growing from 800 to
    // 1000 turns a remembered 400 into 400 * 1000 / 800 = 500.
    scene.settings->outerGap = 0.0;
    const auto b = display("B", {1440, 0, 1440, 800});
    wm().rebuildDisplays({display("A", {0, 0, 1440, 800}, true), b}, {});
    SavedStrip saved = makeStrip("1*")->snapshot();
    saved.preferredHeights = std::map<WindowID, double>{{1, 400}};
    // The same snapshot goes under three keys. "AB/0" also begins with the letter A, so it would
    // be rescaled by mistake if the display ID were matched without the slash.
    wm().saveLayout({{"A/0", saved}, {"B/0", saved}, {"AB/0", saved}});

    wm().rebuildDisplays({display("A", {0, 0, 1440, 1000}, true), b}, {});
    auto layout = wm().savedLayout();
    EXPECT_EQ(layout.at("A/0").preferredHeights->at(1), 500);
    EXPECT_EQ(layout.at("B/0").preferredHeights->at(1), 400);
    EXPECT_EQ(layout.at("AB/0").preferredHeights->at(1), 400) << "another display's id only begins the same";

    // The same screens again: if the factor were applied a second time, A's 500 would become 625.
    wm().rebuildDisplays({display("A", {0, 0, 1440, 1000}, true), b}, {});
    EXPECT_EQ(wm().savedLayout(), layout) << "an unchanged height rescales nothing";
}

}  // namespace
}  // namespace sliverine::test
