// The layout pass on the simulated desktop: what parks and what shows, windows the pointer holds,
// a running workspace switch, and the inactive tabs of tabbed columns.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "strip/OffscreenParking.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

class LayoutPassTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    LayoutPassTest() { testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900}); }
    void open() {
        scene.openLetters("Alpha", "a");
        scene.openLetters("Beta", "b");
        scene.openLetters("Gamma", "c");
        scene.startPastStartup();
    }
    WindowManager& wm() { return *scene.manager; }
    /// Puts the strip's scroll at rest on `scroll` and lays it out.
    void restAt(double scroll) {
        auto strip = scene.state()->currentStrip();
        strip->scroll.jump(scroll);
        wm().startAnimatorIfManaged();
        ASSERT_TRUE(scene.settle());
    }
    RecordedOverlays& overlays() { return dynamic_cast<RecordedOverlays&>(*scene.state()->overlays); }
};

// Frames come in whole points, so the smallest sliver that shows is two points.
TEST_F(LayoutPassTest, OnePointOnTheDisplayParksAndTwoShow) {
    open();
    scene.setStrip("[a*] [b] [c]");
    ASSERT_TRUE(scene.settle());
    const double display = scene.state()->info.frame.minX();
    const double right = wm().layoutFrames.at(a).maxX() + scene.state()->currentStrip()->scroll.value;
    for (const auto& [sliver, parked] : {std::pair{1.0, true}, std::pair{2.0, false}, std::pair{1.0, true}}) {
        restAt(right - display - sliver);
        const auto target = wm().layoutFrames.at(a);
        EXPECT_DOUBLE_EQ(target.maxX(), display + sliver);
        EXPECT_EQ(wm().parkedTargets.contains(a), parked) << sliver;
        if (parked) {
            EXPECT_EQ(scene.frame(a).size, target.size);
            EXPECT_FALSE(scene.frame(a).intersection(scene.state()->info.frame).width() > 1);
            EXPECT_EQ(wm().mover->appliedFrame(a), scene.frame(a)) << "the application holds the parking frame";
        } else {
            EXPECT_EQ(scene.frame(a), target);
        }
    }
}

// A pass over an unchanged strip does not write again what the pass before it recorded; whatever
// changed those records in between is put right by the next pass.
TEST_F(LayoutPassTest, RecordsChangedBetweenPassesAreWrittenAgain) {
    open();
    const auto strip = scene.setStrip("[a*]@0.6 [b]@0.6 [c]@0.6");
    ASSERT_TRUE(scene.settle());
    const auto state = scene.state();
    const std::string& id = state->info.id;
    ASSERT_FALSE(wm().parkedTargets.contains(a));
    ASSERT_TRUE(wm().parkedTargets.contains(c));
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a no longer touched", [&] { wm().touched.erase(a); }},
        {"a on another display", [&] { wm().windowDisplays[a] = "elsewhere"; }},
        {"a's strip forgotten", [&] { wm().lastStrips.erase(a); }},
        {"a parked", [&] { wm().parkedTargets.insert(a); }},
        {"c shown", [&] { wm().parkedTargets.erase(c); }},
        {"every record cleared", [&] { wm().parkedTargets.clear(); }},
    };
    for (const auto& [name, change] : changes) {
        wm().layoutDisplay(state);
        change();
        wm().layoutDisplay(state);
        EXPECT_TRUE(wm().touched.contains(a)) << name;
        EXPECT_EQ(wm().windowDisplays.at(a), id) << name;
        ASSERT_TRUE(wm().lastStrips.contains(a)) << name;
        EXPECT_EQ(wm().lastStrips.at(a).owner, id) << name;
        EXPECT_EQ(wm().lastStrips.at(a).strip.lock(), strip) << name;
        EXPECT_FALSE(wm().parkedTargets.contains(a)) << name;
        EXPECT_TRUE(wm().parkedTargets.contains(c)) << name;
    }
}

// A pass takes the window records where the pass before found them only while none was added,
// replaced or dropped since.
TEST_F(LayoutPassTest, WindowRecordsReplacedOrDroppedBetweenPassesAreTakenAfresh) {
    open();
    scene.setStrip("[a*]@0.3 [b]@0.3 [c]@0.3");
    ASSERT_TRUE(scene.settle());
    const auto state = scene.state();
    wm().layoutDisplay(state);
    {
        const ManagedWindow& old = *wm().windows.at(b);
        wm().windows[b] = std::make_shared<ManagedWindow>(old.id, old.pid, old.element, old.appElement, old.bundleID, old.appName,
                                                          std::string("Renamed"), old.isTileable, old.wasIndependent,
                                                          old.isOrdinaryWindow, old.isFullScreen, old.lastKnownFrame);
    }
    const ManagedWindowRef dropped = wm().windows.at(c);
    wm().windows.erase(c);
    const auto droppedFrame = wm().layoutFrames.at(c);
    restAt(scene.state()->currentStrip()->scroll.value - 100);
    EXPECT_EQ(scene.frame(b), wm().layoutFrames.at(b)) << "moved through the new record";
    EXPECT_EQ(wm().mover->appliedFrame(b), scene.frame(b));
    EXPECT_EQ(wm().layoutFrames.at(c), droppedFrame) << "a window no longer tracked is not laid out";
    EXPECT_EQ(scene.frame(a), wm().layoutFrames.at(a));
}

TEST_F(LayoutPassTest, AWindowOverAnotherDisplayOrAPinRegionParksAPinnedWindowDoesNot) {
    testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
    open();
    // Only the first display is tiled: the second is another connected display outside the canvas.
    scene.settings->managedDisplayIDs = std::vector<std::string>{scene.displayIDs().front()};
    scene.advance(0.2);
    auto strip = scene.setStrip("[a*]@0.3 [b]@0.4 [c]@0.4");
    ASSERT_TRUE(scene.settle());
    // Scroll c across the right edge: most of it still on its own display, the rest on the other.
    const auto cFrame = wm().layoutFrames.at(c);
    restAt(strip->scroll.value + cFrame.minX() - (1440 - 0.6 * cFrame.width()));
    const auto straddling = wm().layoutFrames.at(c);
    ASSERT_LT(straddling.minX(), 1440);
    ASSERT_GT(straddling.maxX(), 1440);
    EXPECT_TRUE(wm().parkedTargets.contains(c));
    EXPECT_FALSE(scene.frame(c).intersection({1440, 0, 1440, 900}).width() > 1) << "nothing shows on the other display";

    // Pin a to the left edge: b now scrolls beside it; a window that touches a's region parks,
    // while a itself, whole on its display, shows.
    strip->columns[0]->pin = ColumnPin{EdgeSide::left, scene.state()->currentKey()};
    strip->focusedIndex = 1;
    restAt(0);
    const auto pinned = wm().layoutFrames.at(a);
    EXPECT_FALSE(wm().parkedTargets.contains(a));
    EXPECT_EQ(scene.frame(a), pinned);
    restAt(wm().layoutFrames.at(b).minX() - pinned.maxX() + 1);
    ASSERT_LT(wm().layoutFrames.at(b).minX(), pinned.maxX());
    EXPECT_TRUE(wm().parkedTargets.contains(b));
}

TEST_F(LayoutPassTest, AWindowParkedBesideAPinnedEdgeStaysParkedWithoutWrites) {
    // One strip over two displays; a is pinned to the left edge of the left one. A window parked
    // to the left keeps its last point on the display inside a's band (the right side is the
    // other display), not above the display, where it would be put back below the menu bar.
    testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
    open();
    scene.openLetters("Alpha", "defgh");
    scene.advance(0.5);
    const auto span = wm().activeDisplayStates().front();
    const auto left = wm().memberStripKeys(*span).at(scene.displayIDs().front());
    scene.setStrip("[a]!L{" + left.storageKey() + "} [b] [c] [d] [e] [f] [g] [h*]", span->info.id);
    ASSERT_TRUE(scene.settle());
    ASSERT_TRUE(wm().parkedTargets.contains(b));
    scene.advance(3.0);
    const auto writes = scene.writes().size();
    for (int i = 0; i < 30; ++i) {
        wm().animator->start();
        scene.advance(1.0 / 60);
    }
    scene.advance(0.5);
    EXPECT_EQ(scene.writes().size(), writes) << "a settled strip writes nothing";
    EXPECT_TRUE(scene.holdsTarget(b));
    const auto shown = scene.frame(b).intersection(scene.desktop.displays().front().frame);
    EXPECT_FALSE(shown.width() > 1 && shown.height() > 1);
}

TEST_F(LayoutPassTest, AWindowParkedBesideTheMiddleOfThreeDisplaysIsHiddenAndStaysWithoutWrites) {
    // Displays left and right of the middle one: every spot beside it covers one of them, so the
    // windows scrolled out of view hang below the middle display, clear of both neighbours,
    // where the mover sees them hidden and nothing is written again.
    testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
    testsupport::addDisplay(scene.desktop, {2880, 0, 1440, 900});
    scene.makeManager();
    scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    scene.openLetters("Alpha", "abcdef", {1540, 100, 600, 400});
    scene.startPastStartup();
    const auto middle = scene.displayIDs().at(1);
    scene.setStrip("[a] [b] [c*] [d] [e] [f]", middle);
    ASSERT_TRUE(scene.settle());
    const auto frames = [&] {
        std::vector<platform::Rect> all;
        for (const auto& d : scene.desktop.displays()) all.push_back(d.frame);
        return all;
    }();
    const std::vector<platform::Rect> neighbours = {frames.at(0), frames.at(2)};
    std::size_t parked = 0;
    for (const WindowID w : {a, b, c, d, e, f}) {
        if (!wm().parkedTargets.contains(w)) continue;
        ++parked;
        EXPECT_TRUE(isHiddenFromDisplays(scene.frame(w), frames.at(1), neighbours)) << testing::PrintToString(scene.frame(w));
    }
    EXPECT_GT(parked, 0u);
    scene.advance(3.0);
    const auto writes = scene.writes().size();
    // Layout passes over several seconds, past the time a mover that gave up waits.
    for (int i = 0; i < 30; ++i) {
        wm().animator->start();
        scene.advance(0.2);
    }
    EXPECT_EQ(scene.writes().size(), writes) << "a settled strip writes nothing";
    std::lock_guard guard(wm().mover->lock);
    EXPECT_TRUE(wm().mover->gaveUp.empty()) << "the mover never gives up on a parked window";
}

TEST_F(LayoutPassTest, AHeldWindowFollowsTheLayoutButIsNotMoved) {
    open();
    scene.setStrip("[a*] [b] [c]");
    ASSERT_TRUE(scene.settle());
    wm().heldForDrag.insert(b);
    const auto before = scene.frame(b);
    const auto writes = scene.desktop.axWriteCount(b);
    restAt(scene.state()->currentStrip()->scroll.value + 100);
    EXPECT_EQ(wm().layoutFrames.at(b).minX(), before.minX() - 100);
    EXPECT_EQ(scene.desktop.axWriteCount(b), writes);
    EXPECT_EQ(scene.frame(b), before);
    EXPECT_TRUE(scene.holdsTarget(a));
}

TEST_F(LayoutPassTest, AWorkspaceSwitchOnTheKeyOwnsTheStrip) {
    open();
    scene.setStrip("[a*] [b] [c]");
    ASSERT_TRUE(scene.settle());
    const auto state = scene.state();
    wm().workspaceTransition = transitionOf(state->currentKey());
    const auto frames = wm().layoutFrames;
    const auto refreshes = overlays().refreshCalls;
    state->currentStrip()->scroll.jump(300);
    wm().layoutDisplay(state);
    EXPECT_EQ(wm().layoutFrames, frames);
    EXPECT_EQ(overlays().refreshCalls, refreshes);
    wm().workspaceTransition.reset();
    wm().layoutDisplay(state);
    EXPECT_NE(wm().layoutFrames, frames);
    EXPECT_EQ(overlays().refreshCalls, refreshes + 1);
}

// With workspaces on, a window the mover minimized as a hidden tab that is laid out again waits to
// be revealed in the strip that lays it out; the other windows do not.
TEST_F(LayoutPassTest, AHiddenTabOfTheMoverLaidOutAgainWaitsForItsRevealWithWorkspacesOn) {
    open();
    scene.setStrip("[a*] [b] [c]");
    ASSERT_TRUE(scene.settle());
    const auto state = scene.state();
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "workspaces on" : "workspaces off");
        wm().workspacesEnabled = enabled;
        wm().workspaceReveals.pending.clear();
        {
            std::lock_guard guard(wm().mover->lock);
            wm().mover->minimizedTabs[std::to_string(b)] = wm().windows.at(b)->pid;
            wm().mover->minimizedTabs[std::to_string(c)] = wm().windows.at(c)->pid + 1;  // another process's
        }
        wm().layoutDisplay(state);
        const auto& pending = wm().workspaceReveals.pending;
        EXPECT_EQ(pending.size(), enabled ? 1u : 0u);
        if (enabled && pending.contains(b)) { EXPECT_EQ(pending.at(b).scope, state->currentKey()); }
    }
}

TEST_F(LayoutPassTest, AHiddenTabIsMinimizedOnceAndAgainOnlyWhenRechecked) {
    open();
    scene.setStrip("<a*|b> c");
    ASSERT_TRUE(scene.settle());
    EXPECT_TRUE(scene.desktop.window(b)->minimized);
    EXPECT_TRUE(wm().tabTargets.at(b).hidden);
    EXPECT_FALSE(wm().layoutFrames.contains(b));
    for (int i = 0; i < 30; ++i) wm().layoutDisplay(scene.state());
    scene.advance(1.0);
    EXPECT_EQ(scene.writesOf(b, "AXMinimized"), 1u);

    scene.desktop.setMinimized(b, false);
    wm().tabTargets.at(b).recheck = true;
    wm().layoutDisplay(scene.state());
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.writesOf(b, "AXMinimized"), 2u);
    EXPECT_TRUE(scene.desktop.window(b)->minimized);
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "<a*|b> [c]");
}

TEST_F(LayoutPassTest, ATabThePersonMinimizedTurnsTheColumnIntoAStack) {
    open();
    scene.desktop.setMinimized(b, true);
    scene.advance(0.5);
    scene.setStrip("<a*|b> c");
    ASSERT_TRUE(scene.settle());
    const auto strip = scene.state()->currentStrip();
    EXPECT_EQ(printStrip(*strip), "[a*|b] [c]");
    ASSERT_TRUE(wm().layoutFrames.contains(b));
    EXPECT_LT(wm().layoutFrames.at(a).maxY(), wm().layoutFrames.at(b).minY()) << "laid out one under another";
}

TEST_F(LayoutPassTest, LostTrustAtATabHidePausesManagementInstead) {
    open();
    scene.desktop.setMinimized(b, true);
    scene.advance(0.5);
    scene.setStrip("<a*|b> c");
    scene.desktop.setTrusted(false);
    scene.advance(1.0);
    EXPECT_FALSE(wm().accessibilityAllowsManagement);
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "<a*|b> [c]");
}

}  // namespace
}  // namespace sliverine::test
