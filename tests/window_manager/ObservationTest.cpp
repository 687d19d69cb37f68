// Accessibility notifications and the forgetting of windows.

#include <gtest/gtest.h>

#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Checks what the manager does when an application reports a change, and what it forgets when a
// window or a whole application goes away. Four windows of one application are open and the
// manager has run for a second before each test, so the windows and their observer are known.
// Changes arrive in two ways: through the simulated desktop, which needs an advance before the
// effect shows, or through notify(), which calls the handler directly. Strips and per-window
// tables are often filled by hand first, so that the checks can see which entries were removed or
// kept.
class ObservationTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    platform::sim::Pid alpha = 0;
    std::vector<platform::sim::WindowNumber> w;

    ObservationTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        alpha = testsupport::launchApp(scene.desktop, "Alpha");
        for (int i = 0; i < 4; ++i) {
            w.push_back(testsupport::openWindow(scene.desktop, alpha, {100.0 * i, 30, 600, 400}));
        }
        scene.desktop.activate(alpha);
        scene.start();
        scene.advance(1.0);
    }
    WindowManager& wm() { return *scene.manager; }
    DisplayState& display() { return *wm().activeDisplayStates().front(); }
    // The lookup throws for a window the manager does not know, so this must be used while the
    // window is still recorded.
    platform::AXElement element(platform::sim::WindowNumber n) { return wm().windows.at(n)->element; }
    void notify(const std::string& name, const platform::AXElement& e) { wm().handleAccessibilityNotification(alpha, name, e); }
};

TEST_F(ObservationTest, MenuCountsFollowOpensAndCloses) {
    const auto app = platform::AXElement::application(alpha);
    // Hover work due in ten seconds and a candidate are planted; an opening menu has to cancel
    // both, or the focus could change under the open menu.
    wm().hoverWork = platform::mainQueue()->asyncAfter(10, [] {});
    wm().hoverFocus.candidate = w[0];
    notify("AXMenuOpened", app);
    notify("AXMenuOpened", app);
    EXPECT_FALSE(wm().hoverWork);
    EXPECT_FALSE(wm().hoverFocus.candidate);
    notify("AXMenuClosed", app);
    // Two opens and one close leave 1. The next close removes the entry instead of keeping a zero,
    // and a further close without an open must neither create an entry nor count below zero.
    EXPECT_EQ(wm().openMenus.at(alpha), 1);
    notify("AXMenuClosed", app);
    EXPECT_FALSE(wm().openMenus.contains(alpha));
    notify("AXMenuClosed", app);
    EXPECT_FALSE(wm().openMenus.contains(alpha));
}

TEST_F(ObservationTest, TitlesRefreshTheOverlaysOnlyWhenTheyChange) {
    // The first title set equals the recorded one, so this count has to stay as it is until the
    // real rename.
    const auto refreshes = scene.dock().refreshCalls;
    scene.desktop.setTitle(w[0], wm().windows.at(w[0])->title);
    scene.advance(0.05);
    EXPECT_EQ(scene.dock().refreshCalls, refreshes) << "the same title";
    scene.desktop.setTitle(w[0], std::string("Renamed"));
    scene.advance(0.05);
    EXPECT_EQ(wm().windows.at(w[0])->title, "Renamed");
    EXPECT_GT(scene.dock().refreshCalls, refreshes);
    wm().applyWindowTitle(w[0], std::nullopt);
    EXPECT_EQ(wm().windows.at(w[0])->title, "Renamed") << "no title keeps the old one";
}

TEST_F(ObservationTest, ClosingAWindowBeforeTheFocusedColumnMovesTheFocusLeft) {
    auto strip = wm().stripFor(display().currentKey(), display());
    // The focus is on the third column, index 2. When the first column goes, the same column
    // stands at index 1, so the index has to drop by one to stay with window w[3].
    strip->columns = {Column::make({w[0]}, 0.5), Column::make({w[1], w[2]}, 0.5), Column::make({w[3]}, 0.5)};
    strip->focusedIndex = 2;
    // Entries for the closing window are planted in the strip and in the manager's tables, so that
    // their absence afterwards shows real removal.
    strip->minHeights[w[0]] = 100;
    wm().touched.insert(w[0]);
    wm().layoutFrames[w[0]] = {0, 0, 1, 1};
    scene.desktop.closeWindow(w[0]);
    scene.advance(0.2);
    EXPECT_EQ(strip->columns.size(), 2u);
    EXPECT_EQ(strip->focusedIndex, 1);
    EXPECT_FALSE(strip->minHeights.contains(w[0]));
    EXPECT_FALSE(wm().windows.contains(w[0]));
    EXPECT_FALSE(wm().touched.contains(w[0]));
    EXPECT_FALSE(wm().layoutFrames.contains(w[0]));
    EXPECT_FALSE(wm().windowRuleDecisions.contains(w[0])) << "a destroyed window loses its decision";
    const auto& listed = wm().windowsByPID.at(alpha);
    EXPECT_EQ(std::find(listed.begin(), listed.end(), w[0]), listed.end());

    // This window shares its column with w[2], so the column stays and the number of columns is
    // still 2.
    scene.desktop.closeWindow(w[1]);
    scene.advance(0.2);
    EXPECT_EQ(strip->columns.size(), 2u) << "the stack keeps its other window";
}

TEST_F(ObservationTest, AMoveDuringTheDragOfThatWindowOnlyMarksItDragged) {
    auto strip = wm().stripFor(display().currentKey(), display());
    strip->columns = {Column::make({w[0]}, 0.5)};
    // Both conditions are needed for a drag: the button is dragging and the pressed window is the
    // one that moves. The notification then records the drag and schedules no check.
    wm().mouseDragging = true;
    wm().pressWindow = w[0];
    notify("AXWindowMoved", element(w[0]));
    EXPECT_TRUE(wm().draggedWindows.contains(w[0]));
    EXPECT_FALSE(wm().externalChecks.contains(w[0]));
    wm().mouseDragging = false;
    notify("AXWindowMoved", element(w[0]));
    notify("AXWindowResized", element(w[0]));
    EXPECT_TRUE(wm().externalChecks.contains(w[0])) << "a tiled window is checked 0.3 s after the last move";
    notify("AXWindowMoved", element(w[1]));
    EXPECT_FALSE(wm().externalChecks.contains(w[1])) << "a window no strip holds is refreshed instead";
}

TEST_F(ObservationTest, AMembershipWithALaunchDateNeedsTheSameLaunch) {
    wm().workspacesEnabled = true;
    const auto launch = scene.desktop.application(alpha)->launchDate;
    // The four memberships differ in one point each: the same launch date is accepted, another
    // date is refused, a missing date leaves the process number to decide, and a different process
    // number is refused even without a date. The date matters because a process number can be used
    // again by a later application.
    wm().workspaces.windows[w[0]] = {{"X", 1, 2}, alpha, launch};
    wm().workspaces.windows[w[1]] = {{"X", 1, 2}, alpha, platform::Date{5}};
    wm().workspaces.windows[w[2]] = {{"X", 1, 2}, alpha, std::nullopt};
    wm().workspaces.windows[w[3]] = {{"X", 1, 2}, alpha + 1, std::nullopt};
    EXPECT_TRUE(wm().workspaceMembership(*wm().windows.at(w[0])));
    EXPECT_FALSE(wm().workspaceMembership(*wm().windows.at(w[1])));
    EXPECT_TRUE(wm().workspaceMembership(*wm().windows.at(w[2])));
    EXPECT_FALSE(wm().workspaceMembership(*wm().windows.at(w[3])));
    wm().observers.erase(alpha);
    EXPECT_FALSE(wm().workspaceMembership(*wm().windows.at(w[0]))) << "not observed (yet)";
    wm().workspacesEnabled = false;
    EXPECT_FALSE(wm().workspaceMembership(*wm().windows.at(w[2])));
}

TEST_F(ObservationTest, UnminimizingAHiddenTabOutsideItsScopeForgetsTheTab) {
    scene.desktop.setMinimized(w[0], true);
    scene.advance(0.2);
    // The tab's scope belongs to no display here, so when the window is unminimized it cannot be
    // shown as a tab of the current strip and the entry has to go.
    wm().tabTargets[w[0]] = {{"elsewhere", 9, std::nullopt}, true, 0, false};
    {
        // The table is changed and saved under the mover's lock, and the braces release it before
        // the clock runs on. Saving puts a value into the defaults, so its absence at the end
        // shows that removing the last tab deletes the key instead of storing an empty table.
        std::lock_guard guard(wm().mover->lock);
        wm().mover->minimizedTabs[std::to_string(w[0])] = alpha;
        wm().mover->saveMinimizedTabs();
    }
    scene.desktop.setMinimized(w[0], false);
    scene.advance(1.0);  // the Dock's animation ends before the window is reported back
    EXPECT_FALSE(wm().tabTargets.contains(w[0]));
    std::lock_guard guard(wm().mover->lock);
    EXPECT_FALSE(wm().mover->minimizedTabs.contains(std::to_string(w[0])));
    EXPECT_FALSE(scene.db->hasValue("minimizedTabs.v1"));
}

TEST_F(ObservationTest, ATerminatedApplicationLosesItsWindowsDecisionsAndObserver) {
    ASSERT_TRUE(wm().observers.contains(alpha));
    scene.desktop.quit(alpha);
    scene.advance(0.1);
    EXPECT_FALSE(wm().observers.contains(alpha));
    EXPECT_FALSE(wm().windowsByPID.contains(alpha));
    for (auto n : w) {
        EXPECT_FALSE(wm().windows.contains(n));
        EXPECT_FALSE(wm().windowRuleDecisions.contains(n));
    }
    // The removal from memory is checked after 0.1 s, but the decisions are saved with a delay, so
    // the stored text is read a second later. With no windows left it is an empty list, not a
    // missing value.
    scene.advance(1.0);
    auto stored = scene.storedText("windowRuleDecisions.v1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, "[]") << "saved one second later";
}

}  // namespace
}  // namespace sliverine::test
