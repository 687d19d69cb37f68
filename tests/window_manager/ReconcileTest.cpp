// Reconciling a display's strip with the window server: which windows stay or leave, the order of
// new windows, saved layouts, windows taken from other strips, and frames sent again afterwards.

#include <gtest/gtest.h>

#include <limits>

#include "platform/runtime/Runtime.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"
#include "system/WindowServer.hpp"

namespace sliverine::test {
namespace {

// The constructor adds one display and leaves the manager alone, so a test can add displays,
// windows and settings before the start. Tests then either call reconcile, which runs one pass on
// the first display's strip straight away, or schedule a refresh and let time pass, which goes
// through the manager's own route. Results are compared as printed notation, where letters stand
// for window ids and the star marks the focus.
class ReconcileTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    platform::sim::DisplayID display = 0;
    ReconcileTest() { display = testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900}); }
    WindowManager& wm() { return *scene.manager; }
    DisplayState& state() { return *scene.state(); }
    // Needs a current strip, so it is used after startup; before that the pointer would be empty.
    Strip& strip() { return *state().currentStrip(); }
    std::string printed() { return printStrip(strip()); }
    static std::set<WindowID> onScreen() {
        const auto listed = WindowServer::onScreenIDs();
        return {listed.begin(), listed.end()};
    }
    void reconcile() { wm().reconcileStrip(state(), onScreen()); }
};

// The windows are opened in a mixed order so that the opening order cannot explain the result. a
// comes first for its left edge at 90, though it lies lowest. b, d and e share x 100 and y 100 and
// follow by id; c has the same x but y 300 and goes last.
TEST_F(ReconcileTest, NewWindowsWithTheSameLeftEdgeEnterTopFirstThenByLowerId) {
    scene.openLetters("Alpha", "e", {100, 100, 600, 400});
    scene.openLetters("Alpha", "c", {100, 300, 600, 400});
    scene.openLetters("Alpha", "d", {100, 100, 600, 400});
    scene.openLetters("Alpha", "b", {100, 100, 600, 400});
    scene.openLetters("Alpha", "a", {90, 700, 600, 100});
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(printed(), "[a*] [b] [d] [e] [c]");
}

TEST_F(ReconcileTest, ARunningSwitchOfThisScopeLeavesEverythingAlone) {
    scene.openLetters("Alpha", "a");
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    // A transition planted by hand for the strip's own key; no switch really runs, so it stays
    // until the test clears it.
    wm().workspaceTransition = transitionOf(state().currentKey());
    state().hasReconciledCurrentSpace = false;
    scene.openLetters("Alpha", "b");
    scene.advance(1);
    // The manager does know b by now, so its absence from the strip comes from the transition and
    // not from a window yet to be discovered.
    ASSERT_TRUE(wm().windows.contains(b));
    EXPECT_EQ(printed(), "[a*]");
    EXPECT_FALSE(state().hasReconciledCurrentSpace);

    wm().workspaceTransition.reset();
    reconcile();
    EXPECT_EQ(printed(), "[a*] [b]");
    // The flag is set by the pass that really did the work. Setting it in the skipped pass would
    // claim a reconciliation that had not happened.
    EXPECT_TRUE(state().hasReconciledCurrentSpace);
}

TEST_F(ReconcileTest, WithNothingToDoTheStripItsScrollAndItsSavedLayoutStay) {
    scene.openLetters("Alpha", "abc");
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    SavedStrip saved;
    saved.columns.push_back(SavedColumn{});
    // e is not open, so the saved layout still waits for a window and must outlast a pass that
    // finds nothing to change.
    saved.columns.back().windows = {e};
    saved.columns.back().proportion = 0.4;
    strip().pendingRestore = saved;
    // jump sets value and target together, so a pass that recomputed the scroll would show in at
    // least one of them.
    strip().scroll.jump(37);
    const auto before = printed();
    reconcile();
    EXPECT_EQ(printed(), before);
    EXPECT_EQ(strip().scroll.value, 37);
    EXPECT_EQ(strip().scroll.target, 37);
    EXPECT_EQ(strip().pendingRestore, saved);
}

TEST_F(ReconcileTest, AWindowSeenOnAnotherDisplayLeavesUnlessTheManagerMovedIt) {
    testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
    scene.makeManager();
    // Set before the start so that the displays keep separate strips; by default two displays like
    // these are joined into one span.
    scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    ASSERT_EQ(printed(), "[a*] [b]");
    // true has to come first, because the false round takes b out of the strip for good.
    for (const bool moved : {true, false}) {
        // x 1600 lies on the second display, which covers 1440 to 2880. reconcile is called
        // directly, so the pass judges by this planted frame.
        wm().windows.at(b)->lastKnownFrame = platform::Rect{1600, 100, 600, 400};
        if (moved) {
            wm().touched.insert(b);
        } else {
            wm().touched.erase(b);
        }
        reconcile();
        EXPECT_EQ(printed(), moved ? "[a*] [b]" : "[a*]") << moved;
    }
}

// One pass reconciles every display with what it learnt once of the windows and the rule
// decisions; the next pass learns them again.
TEST_F(ReconcileTest, EveryPassOverTheDisplaysSeesTheDecisionsAndWindowsOfNow) {
    testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
    scene.makeManager();
    scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
    scene.openLetters("Alpha", "c", {1600, 100, 600, 400});
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    // The reference is kept through the passes below, so the test also relies on the strip object
    // living on while it is empty.
    Strip& second = *scene.state(scene.displayIDs()[1])->currentStrip();
    ASSERT_EQ(printed(), "[a*] [b]");
    ASSERT_EQ(printStrip(second), "[c*]");
    const auto pass = [&] {
        wm().scheduleRefresh();
        scene.advance(1);
    };

    // One window per display changes its decision, so a pass that worked with remembered decisions
    // would leave b or c in place.
    for (const WindowID id : {b, c}) wm().windowRuleDecisions.at(id).manual = AppRule::Disposition::floating;
    pass();
    EXPECT_EQ(printed(), "[a*]");
    EXPECT_EQ(printStrip(second), "");
    // With the manual choice gone both windows return to the strip of the display they are on, b
    // after a and c to the second one.
    for (const WindowID id : {b, c}) wm().windowRuleDecisions.at(id).manual.reset();
    pass();
    EXPECT_EQ(printed(), "[a*] [b]");
    EXPECT_EQ(printStrip(second), "[c*]");

    // No refresh is asked for here: the new application's window has to be noticed by itself. At x
    // 1700 it belongs to the second display and enters after c.
    scene.openLetters("Beta", "d", {1700, 200, 600, 400});
    scene.advance(2);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(printed(), "[a*] [b]");
    EXPECT_EQ(printStrip(second), "[c*] [d]");
}

TEST_F(ReconcileTest, AHiddenTabStaysInTheStripThatHidItOnly) {
    scene.openLetters("Alpha", "ab");
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    scene.setStrip("<a*|b>");
    ASSERT_TRUE(scene.settle());
    // b is missing from the window server's on-screen list because the tabbed column hides it.
    // Without the record in tabTargets it would look like a window that had gone.
    ASSERT_TRUE(wm().tabTargets.at(b).hidden);
    ASSERT_FALSE(onScreen().contains(b));
    reconcile();
    EXPECT_EQ(printed(), "<a*|b>");

    // The hidden mark stays but names another strip as the one that hid b, so this strip has no
    // more reason to keep it.
    wm().tabTargets.at(b).owner = DisplayStripKey{"elsewhere", 1, std::nullopt};
    reconcile();
    EXPECT_EQ(printed(), "<a*>");
}

TEST_F(ReconcileTest, NoWindowIsAdmittedDuringAMouseDrag) {
    scene.openLetters("Alpha", "a");
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    // The flags are set by hand, without an event, so clearing them triggers nothing and the test
    // has to schedule the refresh itself.
    wm().mouseDown = wm().mouseDragging = true;
    scene.openLetters("Alpha", "b");
    scene.advance(1);
    EXPECT_EQ(printed(), "[a*]");
    wm().mouseDown = wm().mouseDragging = false;
    wm().scheduleRefresh();
    scene.advance(1);
    EXPECT_EQ(printed(), "[a*] [b]");
}

TEST_F(ReconcileTest, ASavedLayoutPlacesItsWindowsAndTheRestFollowByRule) {
    scene.openLetters("Alpha", "a");
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    SavedStrip saved;
    // The saved order is a, then b with width 0.7. c is left out on purpose, to show where a
    // window unknown to the saved layout goes.
    for (const auto& [ids, proportion] : {std::pair{std::vector<WindowID>{a}, 0.5}, std::pair{std::vector<WindowID>{b}, 0.7}}) {
        saved.columns.push_back(SavedColumn{});
        saved.columns.back().windows = ids;
        saved.columns.back().proportion = proportion;
    }
    saved.preferredHeights = std::map<WindowID, double>{{b, 300}};
    strip().pendingRestore = saved;
    scene.openLetters("Beta", "bc");
    scene.advance(2);
    ASSERT_TRUE(scene.settle());
    // c enters right after the focused a, as a new window does, and so comes before b, which keeps
    // its saved place behind a and its width.
    EXPECT_EQ(printed(), "[a*] [c] [b]@0.7");
    EXPECT_EQ(strip().preferredHeights.at(b), 300);
    EXPECT_TRUE(wm().windowRuleDecisions.at(b).hasPlaced);
    // b was the last window the saved layout waited for, so it is used up; otherwise it would be
    // applied again later.
    EXPECT_FALSE(strip().pendingRestore);
}

TEST_F(ReconcileTest, AnAdmittedWindowLeavesTheStripOfAnotherSpace) {
    scene.openLetters("Alpha", "a");
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    const auto other = scene.desktop.addSpace(display).value();
    auto elsewhere = wm().stripFor(DisplayStripKey{state().info.id, other, std::nullopt}, state());
    // The other Space's strip lists b before the window is open, as if b had been there earlier.
    // Admitting it to the current strip must remove that entry, or two strips would claim one
    // window; the focus there passes to d.
    elsewhere->columns = makeStrip("[b*] [d]")->columns;
    scene.openLetters("Alpha", "b");
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(printed(), "[a*] [b]");
    EXPECT_EQ(printStrip(*elsewhere), "[d*]");
}

// A strip spanning two displays keeps its strips of other combined Spaces: admitting a window to the
// current one takes it out of the member displays' own strips only.
TEST_F(ReconcileTest, ASpansOwnStripsOfOtherSpacesKeepAnAdmittedWindow) {
    testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
    scene.openLetters("Alpha", "a");
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    // Two displays with default settings form a span, which has a state and strips of its own
    // beside those of its members.
    ASSERT_TRUE(wm().activeSpanID);
    auto& span = *scene.state(*wm().activeSpanID);
    const auto member = scene.state();  // the first display's own state, unmanaged while it spans
    ASSERT_FALSE(member->isManaged);

    // Any id other than the current Space's would do; it just has to be a different key in
    // span.strips.
    const std::int64_t earlierSpace = span.space.id + 1;
    auto spanElsewhere = makeStrip("[b*] [d]");
    span.strips[earlierSpace] = spanElsewhere;
    // b now stands in the span's strip of another Space and in the member's own strip. The
    // admission below may clear just the second, which is why the two strips carry different
    // companions, d and c.
    auto memberOwn = wm().stripFor(member->currentKey(), *member);
    memberOwn->columns = makeStrip("[b*] [c]")->columns;

    scene.openLetters("Alpha", "b");
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(printStrip(*span.currentStrip()), "[a*] [b]");
    EXPECT_EQ(printStrip(*spanElsewhere), "[b*] [d]") << "the span's own strip of another Space is left alone";
    EXPECT_EQ(printStrip(*memberOwn), "[c*]");
}

TEST_F(ReconcileTest, FramesOfAdmittedWindowsAreSentAgainAfterSixTenthsOfASecond) {
    scene.openLetters("Alpha", "a");
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    scene.openLetters("Alpha", "b");
    // Steps of 5 ms, for 1 s at most, catch the moment b gets its column. The recorded time is
    // late by one step at most, so the checks at 0.55 s and 0.61 s still lie on either side of 0.6
    // s.
    for (int i = 0; i < 200 && !strip().columnIndex(b); ++i) scene.advance(0.005);
    const double admitted = platform::mediaTime();
    scene.advance(0.55);
    ASSERT_TRUE(wm().mover->appliedFrame(b));
    // The rest is worked out from the clock, about 0.06 s, so the check falls at 0.61 s whatever
    // time has already gone by.
    scene.advance(admitted + 0.61 - platform::mediaTime());
    EXPECT_FALSE(wm().mover->appliedFrame(b)) << "forgotten, so the next pass sends it again";
    EXPECT_TRUE(wm().animator->link) << "and the next pass is on its way";
    ASSERT_TRUE(scene.settle());
    EXPECT_TRUE(wm().mover->appliedFrame(b));
    EXPECT_TRUE(scene.holdsTarget(b));
}

TEST_F(ReconcileTest, UnreadableFramesCrashNothingAndTheLayoutIsStillSaved) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    scene.openLetters("Alpha", "a");
    scene.openLetters("Beta", "b", {700, 100, 600, 400});
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    // New windows that answer positions and sizes that are not numbers, or infinite.
    const std::vector<std::pair<std::string, platform::Value>> answers{
        {"AXPosition", platform::Value(platform::Point{nan, 10})},
        {"AXSize", platform::Value(platform::Size{inf, 300})},
        {"AXPosition", platform::Value(platform::Point{-inf, nan})},
    };
    // The three windows get the ids after b, that is c, d and e, one for each bad answer.
    WindowID next = c;
    for (const auto& [attribute, value] : answers) {
        platform::sim::WindowBehaviour odd;
        odd.valueOverrides[attribute] = value;
        scene.openLetters("Gamma", windowName(next), {300, 100, 600, 400}, odd);
        ++next;
    }
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(printed(), "[a*] [b]") << "a window without a readable frame is no candidate";
    // A window already in the strip that starts answering nonsense keeps its column.
    scene.desktop.updateWindowBehaviour(b, [&](auto& behaviour) {
        // For a window already placed, an unreadable position is no sign that it has left, so its
        // column stays.
        behaviour.valueOverrides["AXPosition"] = platform::Value(platform::Point{nan, nan});
    });
    wm().scheduleRefresh();
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(printed(), "[a*] [b]");
    for (const auto& [id, frame] : wm().layoutFrames) EXPECT_TRUE(frame.isFinite()) << windowName(id);

    // Time for the manager to hand its layout over for saving; flush then completes the write
    // before it is read back.
    scene.advance(1.5);
    scene.db->flush();
    const auto saved = wm().savedLayout();
    const auto it = saved.find(state().currentKey().storageKey());
    ASSERT_NE(it, saved.end()) << "the stored layout decodes";
    // Two columns: the odd windows left no trace in what was stored either.
    ASSERT_EQ(it->second.columns.size(), 2u);
    for (const auto& column : it->second.columns) EXPECT_TRUE(std::isfinite(column.proportion));
}

TEST_F(ReconcileTest, AHeightIsCarriedOnlyFromTheStripThatStillHoldsTheWindow) {
    testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 600});
    scene.makeManager();
    scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    // Without an outer gap the expected height is a plain fraction of the visible frame.
    scene.settings->outerGap.set(0);
    scene.openLetters("Alpha", "a", {100, 100, 600, 400});
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    auto& big = *scene.state(scene.displayIDs()[0]);
    auto& small = *scene.state(scene.displayIDs()[1]);
    auto from = big.currentStrip();
    // Half of the big display's visible height. What is carried is the share, not the points: on
    // the 600 pt display the result must be half of its own, smaller visible height.
    from->preferredHeights[a] = big.info.visibleFrame.height() / 2;
    auto to = wm().stripFor(small.currentKey(), small);
    // Entered by hand, as if a had last been in the big display's strip.
    wm().lastStrips[a] = {big.info.id, from};
    EXPECT_DOUBLE_EQ(*wm().carriedPreferredHeight(a, small, *to), small.info.visibleFrame.height() / 2);
    EXPECT_FALSE(wm().carriedPreferredHeight(a, big, *from)) << "not from the strip it goes to";

    // Once the strip that held the window is gone, nothing is carried, whatever takes its place.
    big.strips.clear();
    from.reset();
    EXPECT_FALSE(wm().carriedPreferredHeight(a, small, *to));
}

}  // namespace
}  // namespace sliverine::test
