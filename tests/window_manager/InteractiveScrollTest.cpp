// Scrolling a strip directly on the simulated desktop: trackpad swipes and Control-Option scrolls
// move the scroll spring, releases snap or rest and focus the column they show, carousel mode
// steps instead, and input that went quiet or began elsewhere ends the right scroll.

#include <gtest/gtest.h>

#include "platform/input/Event.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/InputDevices.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

using platform::ScrollPhase::began;
using platform::ScrollPhase::changed;
using platform::ScrollPhase::ended;

// The fraction of the trackpad is multiplied by the segment width and the second argument, and the
// third gives the sign: 0.1 × 1440 × 2 = 288. For two segments the width adds up as (2000 − 2 × 8
// − 12) / 2 = 986 for a column, plus 8 on either side, which makes 1002.
TEST(SwipeDistance, FollowsTheSegmentAFullSwipeCovers) {
    LayoutMetrics one;
    one.area = {0, 0, 1440, 860};
    LayoutMetrics two;
    two.area = {0, 0, 2000, 860};
    two.segments = 2;
    two.outerGap = 8;
    two.innerGap = 12;
    EXPECT_DOUBLE_EQ(WindowManager::swipeScrollDelta(0.1, 1, -1, one), -144);
    EXPECT_DOUBLE_EQ(WindowManager::swipeScrollDelta(0.1, 2, 1, one), 288);
    EXPECT_DOUBLE_EQ(WindowManager::swipeSegmentWidth(two), 1002);
    EXPECT_DOUBLE_EQ(0.2 * WindowManager::swipeSegmentWidth(two), 200.4) << "the carousel's step";
}

// Five half-width columns on one display, more than fit at once, so the strip has room to scroll.
// The pointer rests at (700, 400) over the strip, since a gesture goes to the display under the
// pointer.
class InteractiveScrollTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    InteractiveScrollTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.openLetters("Alpha", "abcde");
        scene.makeManager();
        scene.settings->swipeEnabled = true;
        scene.settings->modifierScroll = true;
        // At 1.0 the strip travels exactly the covered fraction of the trackpad times the segment
        // width, which keeps the expected distances simple.
        scene.settings->swipeSensitivity = 1.0;
        scene.startPastStartup();
        strip = scene.setStrip("[a*]@0.5 [b]@0.5 [c]@0.5 [d]@0.5 [e]@0.5");
        // EXPECT rather than ASSERT, because the fatal macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(scene.settle());
        scene.world.input().movePointer({700, 400});
        scene.advance(0.1);
    }
    WindowManager& wm() { return *scene.manager; }
    // Worked out afresh from the current state on each call. Tests that compare against a release
    // take it before they let go.
    StripGeometry geometry() { return wm().stripGeometry(*scene.state()); }
    /// Every window is exactly where the layout put it.
    void expectAtTargets() {
        for (WindowID id = 1; id <= 5; ++id) EXPECT_TRUE(scene.holdsTarget(id)) << windowName(id);
    }
    StripRef strip;
};

TEST_F(InteractiveScrollTest, ASwipeMovesTheStripByTheTrackpadWidthsItCovers) {
    const double segment = WindowManager::swipeSegmentWidth(geometry().metrics);
    const double before = strip->scroll.value;
    // The last argument leaves the fingers down, so the scroll can be looked at while it runs. The
    // swipe covers 0.1 of the trackpad, which is 144 points on this display.
    scene.swipe(0.5, 0.4, 10, 0.01, false);
    EXPECT_TRUE(wm().interactiveScroll);
    EXPECT_NEAR(strip->scroll.value - before, 0.1 * segment, 1e-6) << "fingers to the left scroll toward the right";
    EXPECT_EQ(strip->scroll.target, strip->scroll.value) << "the spring follows the fingers";
    scene.liftFingers();
    EXPECT_FALSE(wm().interactiveScroll);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(printStrip(*strip), "[a] [b*] [c] [d] [e]");
    expectAtTargets();
}

TEST_F(InteractiveScrollTest, BeyondTheEndsTheStripGivesAsARubberBand) {
    const auto state = scene.state();
    // The moves below are fed in by hand, so the scroll has to be begun by hand first.
    ASSERT_TRUE(wm().beginInteractiveScroll(state));
    const auto [lo, hi] = geometry().projection.scrolling->scrollBounds(geometry().metrics, scene.settings->centerMode.get());
    strip->scroll.value = lo;
    wm().moveDockWheelScroll(-100, state);
    EXPECT_DOUBLE_EQ(strip->scroll.value, lo - 100) << "from inside the range at full rate";
    // The strip is already outside the range, so only 0.3 of the movement counts: 100 becomes 30,
    // and lo − 100 becomes lo − 130.
    wm().moveDockWheelScroll(-100, state);
    EXPECT_DOUBLE_EQ(strip->scroll.value, lo - 130);
    wm().moveDockWheelScroll(60, state);
    EXPECT_DOUBLE_EQ(strip->scroll.value, lo - 70) << "back toward the range at full rate";
    // One point past the upper end is already outside, so the whole 100 is damped to 30 and the
    // value ends at hi + 31.
    strip->scroll.value = hi + 1;
    wm().moveDockWheelScroll(100, state);
    EXPECT_DOUBLE_EQ(strip->scroll.value, hi + 31);
}

TEST_F(InteractiveScrollTest, ASnapReleaseProjectsTheReleaseVelocity) {
    struct Case {
        double span;
        double travel;
        double velocity;
    };
    // The velocity is travel over span: 100 / 0.05 = 2000. A span of 0.003 s is too short to judge
    // and gives 0. 600 / 0.05 would be 12000 and is capped at 8000, in either direction.
    const Case cases[] = {{0.05, 100, 2000}, {0.003, 100, 0}, {0.05, 600, 8000}, {0.05, -600, -8000}};
    const auto state = scene.state();
    for (const auto& k : cases) {
        ASSERT_TRUE(wm().beginInteractiveScroll(state));
        const double value = strip->scroll.value;
        const double now = platform::mediaTime();
        // Replaces the recorded samples with two that end now at the current value, so the release
        // sees exactly this span and travel.
        wm().velocity.samples = {{now - k.span, value - k.travel}, {now, value}};
        const auto g = geometry();
        // The snap is chosen for the point 0.16 s ahead at the release velocity, for example 320
        // points further on at 2000 points per second. It is worked out before the release changes
        // the strip.
        const auto expected =
            g.projection.scrolling->snapScroll(g.metrics, scene.settings->centerMode.get(), value + 0.16 * k.velocity);
        wm().endInteractiveScroll();
        EXPECT_NEAR(strip->scroll.velocity, k.velocity, 1e-6) << k.span << " " << k.travel;
        EXPECT_DOUBLE_EQ(strip->scroll.target, expected.scroll) << k.span << " " << k.travel;
        EXPECT_FALSE(strip->restsWhereReleased);
        ASSERT_TRUE(scene.settle());
        expectAtTargets();
    }
}

TEST_F(InteractiveScrollTest, AFreeReleaseRestsWhereItWasLetGoAndTheNextRevealKeepsIt) {
    scene.settings->swipeRelease = SwipeRelease::free;
    scene.advance(0.1);
    scene.swipe(0.5, 0.38, 12, 0.02, false);
    const double released = strip->scroll.value;
    const auto g = geometry();
    // Asked with the scroll value from before the fingers lift. Its answer holds both the column
    // to show and the scroll to rest on.
    const auto stop = g.projection.scrolling->columnForScroll(g.metrics, scene.settings->centerMode.get(), released);
    scene.liftFingers();
    EXPECT_TRUE(strip->restsWhereReleased);
    EXPECT_EQ(strip->scroll.target, stop.scroll);
    // Unlike a snap release, a free one hands no velocity to the spring, so the strip does not
    // glide on.
    EXPECT_EQ(strip->scroll.velocity, 0);
    ASSERT_TRUE(scene.settle());
    const double rest = strip->scroll.value;
    wm().revealFocusedColumn(*scene.state(), true, false);
    EXPECT_EQ(strip->scroll.target, rest) << "the focused column shows: the strip stays";
    expectAtTargets();
}

TEST_F(InteractiveScrollTest, CarouselStepsByThresholds) {
    scene.settings->carouselMode = true;
    scene.advance(0.1);
    ASSERT_TRUE(scene.settle());
    const auto state = scene.state();
    const double segment = WindowManager::swipeSegmentWidth(geometry().metrics);
    // The thresholds in the cases depend on this width, so the test stops here if it ever differs.
    ASSERT_EQ(segment, 1440);
    struct Case {
        double distance;
        std::int64_t duringMove;
        std::int64_t afterRelease;
    };
    // 30 never steps; 45 steps at the release; 300 (over 0.2 × 1440 = 288) steps during the move
    // and, having stepped, not again at the release.
    const Case cases[] = {{30, 0, 0}, {45, 0, 1}, {300, 1, 1}};
    for (const auto& k : cases) {
        // Each case starts at the first column, so the focused index equals the number of steps
        // taken.
        wm().focusColumn(0, state);
        ASSERT_TRUE(wm().beginInteractiveScroll(state));
        wm().moveDockWheelScroll(k.distance, state);
        EXPECT_EQ(strip->focusedIndex, k.duringMove) << k.distance;
        wm().endInteractiveScroll();
        EXPECT_EQ(strip->focusedIndex, k.afterRelease) << k.distance;
        // The distance gathered so far is cleared at the release, stepped or not. Otherwise a
        // leftover would count toward the next swipe.
        EXPECT_EQ(wm().carouselSwipe, 0);
    }
    ASSERT_TRUE(scene.settle());
    expectAtTargets();
}

TEST_F(InteractiveScrollTest, ControlOptionScrollsFollowTheWheelAndIgnoreMomentum) {
    const double before = strip->scroll.value;
    // The event that begins the scroll already moves the strip: its 40 points and the 60 of the
    // next make up the 100 below.
    scene.modifierScroll(-40, began);
    ASSERT_TRUE(wm().interactiveScroll);
    EXPECT_TRUE(wm().wheelScrollActive);
    scene.modifierScroll(-60, changed);
    EXPECT_DOUBLE_EQ(strip->scroll.value - before, 100) << "direction −1 without inverted swipes";

    const double last = wm().lastWheelEvent;
    // Lets the clock move on, so that a momentum event counted as activity would show as a later
    // time in lastWheelEvent.
    scene.advance(0.05);
    scene.modifierScroll(-500, 0, true, platform::MomentumPhase::carryOn);
    EXPECT_DOUBLE_EQ(strip->scroll.value - before, 100);
    EXPECT_EQ(wm().lastWheelEvent, last) << "momentum does not even count as wheel activity";

    scene.modifierScroll(0, ended);
    EXPECT_FALSE(wm().interactiveScroll);
    EXPECT_FALSE(wm().wheelScrollActive);
    ASSERT_TRUE(scene.settle());
    expectAtTargets();
}

TEST_F(InteractiveScrollTest, ASwipeBegunOverTheDockStaysTheDocksUntilTheFingersLift) {
    // This frame spans 600 to 800 across and 300 to 500 down, so the pointer at (700, 400) is over
    // the dock when the swipe begins.
    scene.dock().frames = {{600, 300, 200, 200}};
    scene.swipe(0.5, 0.45, 3, 0.01, false);
    scene.dock().frames.clear();  // the pointer has left the dock
    // The same fingers go on with no dock under the pointer. Who owns the gesture was decided at
    // its start, so these 0.15 of the trackpad must not move the strip.
    scene.swipe(0.45, 0.3, 5, 0.01, false);
    EXPECT_FALSE(wm().interactiveScroll);
    scene.liftFingers();
    scene.swipe(0.5, 0.45, 3, 0.01, false);
    EXPECT_TRUE(wm().interactiveScroll) << "the next gesture is the strip's again";
}

TEST_F(InteractiveScrollTest, SwipesAndWheelsThatFallSilentEnd) {
    scene.swipe(0.5, 0.45, 3, 0.01, false);
    ASSERT_TRUE(wm().interactiveScroll);
    // The fingers neither move nor lift from here on. Silence alone has to end the swipe, after
    // 0.2 + 0.1 = 0.3 s at the latest.
    scene.advance(0.2);
    EXPECT_TRUE(wm().interactiveScroll) << "0.2 s of silence";
    scene.advance(0.1);
    EXPECT_FALSE(wm().interactiveScroll) << "over 0.25 s";
    EXPECT_EQ(wm().swipe.phase, SwipeTracker::Phase::idle);
    // The swipe has already ended by itself, so this late lift only clears the way for the wheel
    // scroll that follows.
    scene.liftFingers();

    scene.modifierScroll(-40, began);
    ASSERT_TRUE(wm().wheelScrollActive);
    // A wheel scroll may be silent for 0.2 s, less than a swipe: it survives 0.15 s and is over by
    // 0.30 s.
    scene.advance(0.15);
    EXPECT_TRUE(wm().interactiveScroll);
    scene.advance(0.15);
    EXPECT_FALSE(wm().interactiveScroll) << "over 0.2 s";
    EXPECT_FALSE(wm().wheelScrollActive);
    ASSERT_TRUE(scene.settle());
    expectAtTargets();
}

TEST_F(InteractiveScrollTest, NotchesCloserThanTheStepIntervalStepOnce) {
    // Without the command executor the step itself does nothing; the pacing is this side's.
    const double start = wm().lastWheelStep;
    // No phase and a false last argument make this a single notch of a wheel, which steps at once
    // instead of opening a continuous scroll.
    scene.modifierScroll(-1, 0, false);
    const double first = wm().lastWheelStep;
    EXPECT_GT(first, start);
    scene.advance(0.05);
    scene.modifierScroll(-1, 0, false);
    scene.advance(0.05);
    // A notch the other way is held back too: the interval counts from the last step, whatever the
    // direction.
    scene.modifierScroll(1, 0, false);
    EXPECT_EQ(wm().lastWheelStep, first) << "three notches within 0.1 s step once";
    scene.advance(0.03);
    // The held notch came only 0.03 s ago. That this one steps shows that held notches do not
    // restart the interval.
    scene.modifierScroll(1, 0, false);
    EXPECT_GT(wm().lastWheelStep, first) << "0.13 s after the last step";
    EXPECT_FALSE(wm().interactiveScroll);
}

// Two displays side by side, each with a strip of its own. An x of 700 puts the pointer over
// ids[0] and 2100 over ids[1]. The second group of windows opens past x = 1440 so that it belongs
// to the right display.
class TwoDisplayScrollTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    std::vector<std::string> ids;
    TwoDisplayScrollTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
        scene.openLetters("Alpha", "abc", {100, 100, 600, 400});
        scene.openLetters("Beta", "def", {1540, 100, 600, 400});
        scene.makeManager();
        scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        scene.settings->swipeEnabled = true;
        scene.settings->modifierScroll = true;
        scene.startPastStartup();
        ids = scene.displayIDs();
        scene.setStrip("[a*]@0.5 [b]@0.5 [c]@0.5", ids[0]);
        scene.setStrip("[d*]@0.5 [e]@0.5 [f]@0.5", ids[1]);
        EXPECT_TRUE(scene.settle());
    }
    WindowManager& wm() { return *scene.manager; }
};

// Only one strip is scrolled at a time, and scrollingDisplayID names its display. The test checks
// that a new gesture takes over properly and that late events of the old one do not end it.
TEST_F(TwoDisplayScrollTest, ASwipeOnOneDisplayDuringAWheelScrollOnTheOtherRunsToItsOwnRelease) {
    scene.world.input().movePointer({700, 400});
    scene.advance(0.05);
    scene.modifierScroll(-40, began);
    ASSERT_EQ(wm().scrollingDisplayID, ids[0]);

    // The fingers come down over the other display: the wheel scroll ends with its release first.
    scene.world.input().movePointer({2100, 400});
    scene.advance(0.05);
    scene.swipe(0.5, 0.45, 3, 0.05, false);
    ASSERT_EQ(wm().scrollingDisplayID, ids[1]);
    EXPECT_FALSE(wm().wheelScrollActive) << "ending the wheel's scroll ends its claim";

    // A wheel's end, and the stale-wheel tick, leave the swipe alone.
    scene.world.input().movePointer({700, 400});
    // This end belongs to the wheel scroll that is already over, and it arrives with the pointer
    // back on the left display. It must not be taken for the end of the swipe.
    scene.modifierScroll(0, ended);
    // Eight moves 0.05 s apart last 0.4 s, longer than the 0.2 s a silent wheel is allowed, so a
    // claim left by the wheel would end the scroll here. Each gap stays well under the 0.25 s
    // limit of the swipe itself.
    scene.swipe(0.45, 0.35, 8, 0.05, false);
    EXPECT_EQ(wm().scrollingDisplayID, ids[1]) << "the swipe still runs after 0.4 s";
    const auto right = scene.state(ids[1])->currentStrip();
    scene.liftFingers();
    EXPECT_FALSE(wm().interactiveScroll);
    ASSERT_TRUE(scene.settle());
    EXPECT_NE(printStrip(*right), "[d*]@0.5 [e]@0.5 [f]@0.5") << "the release focused the column it shows";
    // Checks both displays: the strip the wheel left behind must have come to rest on its frames
    // as well as the swiped one.
    for (WindowID id = 1; id <= 6; ++id) EXPECT_TRUE(scene.holdsTarget(id)) << windowName(id);
}

}  // namespace
}  // namespace sliverine::test
