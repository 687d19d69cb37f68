// The display-link tick on the simulated desktop: a swiped display keeps the scroll the gesture
// sets, a full-screen display is skipped, a paused manager does nothing at all, every animated
// move ends exactly on its target, a hung application holds up nobody else, and one strip spans
// two displays.

#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Steps the manager's animation either by calling the tick directly or by starting the animator
// and advancing time, then compares springs, laid-out frames and window writes. A tick moves the
// springs, lays out the strips and hands frames to the mover; its result says whether the display
// link should keep running. The fixture gives two displays a strip each and settles them, so any
// movement in a test comes from that test. The span tests build their own scene, because they need
// one strip across both displays.
class AnimationTickTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    WindowManager& wm() { return *scene.manager; }
    std::vector<std::string> ids;
    AnimationTickTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
        scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
        // Window c is its application's only window, so that application can hang while a and b on
        // the same strip still answer.
        scene.openLetters("Beta", "c", {100, 100, 600, 400});
        scene.openLetters("Gamma", "de", {1540, 100, 600, 400});
        // A strip per display: the single-strip layout would join the two displays in one span.
        scene.makeManager();
        scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        scene.startPastStartup();
        ids = scene.displayIDs();
        scene.setStrip("[a*] [b] [c]", ids[0]);
        scene.setStrip("[d*] [e]", ids[1]);
        EXPECT_TRUE(scene.settle());
    }
};

TEST_F(AnimationTickTest, ASwipedDisplayKeepsItsScrollWhileEverythingElseMoves) {
    auto left = scene.state(ids[0])->currentStrip();
    auto right = scene.state(ids[1])->currentStrip();
    left->scroll.target += 400;
    left->columns[1]->offset = Spring{120, 0, 0};
    right->scroll.target += 300;
    // These two values together mark the left display as being swiped: the gesture then owns its
    // scroll, and a tick that stepped the spring would pull against the finger.
    wm().interactiveScroll = true;
    wm().scrollingDisplayID = ids[0];
    const double held = left->scroll.value;
    EXPECT_TRUE(wm().animationTick(1.0 / 60));
    EXPECT_EQ(left->scroll.value, held);
    EXPECT_LT(left->columns[1]->offset.value, 120);
    // The settled scroll began exactly 300 short of its new target, so a smaller distance shows
    // that the right display was stepped.
    EXPECT_GT(right->scroll.value, right->scroll.target - 300);

    // Only the swipe's spring moving would not keep the link: it is not stepped, so not counted.
    left->columns[1]->offset = Spring{};
    right->scroll.jump(right->scroll.target);
    // The left scroll is still 400 away from its target here. Since the tick leaves it alone,
    // counting it as motion would keep the link running with nothing to do.
    EXPECT_FALSE(wm().animationTick(1.0 / 60));
}

TEST_F(AnimationTickTest, AFullScreenDisplayIsNeitherSteppedNorLaidOut) {
    auto state = scene.state(ids[1]);
    auto strip = state->currentStrip();
    // The flag is set on the state alone, so the strip and its windows stay in place and the
    // tick's own check is what is tested.
    state->space.isFullscreen = true;
    strip->scroll.target += 300;
    const Spring before = strip->scroll;
    const auto frameOfE = wm().layoutFrames.at(e);
    // The other display is at rest, so the 300 points left to scroll on this one are the only
    // thing that could have made the answer true.
    EXPECT_FALSE(wm().animationTick(1.0 / 60)) << "does not keep the link";
    EXPECT_EQ(strip->scroll, before);
    EXPECT_EQ(wm().layoutFrames.at(e), frameOfE);
}

TEST_F(AnimationTickTest, APausedManagerAnswersAtOnceWithoutTheDock) {
    // The first pass pauses by the setting. The second turns the setting back on and withdraws the
    // permission, so either condition has to be enough by itself.
    for (const bool paused : {true, false}) {
        if (paused) {
            scene.settings->enabled = false;
        } else {
            scene.settings->enabled = true;
            wm().accessibilityAllowsManagement = false;
        }
        auto strip = scene.state(ids[0])->currentStrip();
        // Gives the tick something to animate; on a resting strip it would answer false even
        // without being paused.
        strip->scroll.target += 200;
        const Spring before = strip->scroll;
        const auto refreshes = scene.dock().refreshCalls;
        EXPECT_FALSE(wm().animationTick(1.0 / 60));
        EXPECT_EQ(strip->scroll, before);
        EXPECT_EQ(scene.dock().refreshCalls, refreshes);
        // Undoes the change so that the second pass also starts from a resting strip. The value
        // needs no reset, because the tick did not step it.
        strip->scroll.target -= 200;
    }
}

TEST_F(AnimationTickTest, AnAnimatedMoveAndRevealEndExactlyOnTarget) {
    auto state = scene.state(ids[0]);
    auto strip = state->currentStrip();
    wm().moveColumnAnimated(*state, *strip, 2);
    wm().revealFocusedColumn(*state, true, false);
    wm().startAnimatorIfManaged();
    scene.advance(0.1);
    EXPECT_NE(strip->columns[2]->offset.value, 0) << "still on its way";
    ASSERT_TRUE(scene.settle());
    // At rest the animator gives up its link, so an idle desktop gets no ticks.
    EXPECT_FALSE(wm().animator->link);
    for (const WindowID w : {a, b, c}) {
        EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
    }
    EXPECT_EQ(printStrip(*strip), "[b] [c] [a*]");
    const auto writes = scene.writes().size();
    // Brings the link back with nothing to move. An unchanged write count shows that frames equal
    // to those already applied are not sent again.
    wm().animator->start();
    scene.advance(0.5);
    EXPECT_EQ(scene.writes().size(), writes) << "a settled tick writes nothing";
}

TEST_F(AnimationTickTest, AHungApplicationHoldsUpNobodyElse) {
    const auto beta = scene.pid("Beta");
    scene.desktop.updateApplicationBehaviour(beta, [](auto& behaviour) { behaviour.hangs = true; });
    auto state = scene.state(ids[0]);
    auto strip = state->currentStrip();
    wm().moveColumnAnimated(*state, *strip, 2);
    wm().revealFocusedColumn(*state, false, false);
    // Without the slide the layout is at its final place from the first tick, so the hung window
    // is the only one left unfinished and the link has no other reason to run.
    for (auto& column : strip->columns) column->offset = Spring{};
    wm().startAnimatorIfManaged();
    scene.advance(0.1);
    EXPECT_TRUE(scene.holdsTarget(a));
    EXPECT_TRUE(scene.holdsTarget(b));
    EXPECT_NE(scene.frame(c), wm().layoutFrames.at(c));
    EXPECT_FALSE(wm().animator->link) << "at rest: the hung window does not keep the link";
    // Once the application answers again, c must still reach its target, so the failed move may
    // not be lost.
    scene.desktop.updateApplicationBehaviour(beta, [](auto& behaviour) { behaviour.hangs = false; });
    ASSERT_TRUE(scene.settle());
}

TEST_F(AnimationTickTest, WhileOthersAnimateAHungWindowOnlySeesTheMoversRetriesAndGiveUp) {
    const auto beta = scene.pid("Beta");
    scene.desktop.updateApplicationBehaviour(beta, [](auto& behaviour) { behaviour.hangs = true; });
    const auto hungFrame = scene.frame(c);
    const double hungSince = platform::mediaTime();
    std::vector<double> steps;
    // The old handler is copied into the capture before the assignment replaces it, so the wrapper
    // can record the elapsed time and still run the real tick.
    wm().animator->onTick = [&steps, tick = wm().animator->onTick](double elapsed) {
        steps.push_back(elapsed);
        return tick(elapsed);
    };
    auto state = scene.state(ids[0]);
    auto strip = state->currentStrip();
    wm().moveColumnAnimated(*state, *strip, 2);
    wm().revealFocusedColumn(*state, true, false);
    wm().startAnimatorIfManaged();
    // Each advance must bring exactly one tick. While column c's neighbours slide, a and b have to
    // reach each tick's new frame at once, however long the hung application takes.
    for (int tick = 1; tick <= 3; ++tick) {
        scene.advance(1.0 / 60);
        ASSERT_EQ(steps.size(), static_cast<std::size_t>(tick));
        ASSERT_NE(strip->columns[2]->offset.value, 0) << "still sliding";
        EXPECT_TRUE(scene.holdsTarget(a)) << tick;
        EXPECT_TRUE(scene.holdsTarget(b)) << tick;
    }
    scene.advance(1.0);
    EXPECT_FALSE(wm().animator->link);
    ASSERT_GT(steps.size(), 10u);
    // Even spacing shows that no tick waited for the hung application. The first value is skipped,
    // as no recorded tick comes before it.
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i], 1.0 / 60, 1e-9) << "tick " << i;

    // The mover's last retry comes 0.9 s after the one before: give it time to run and fail.
    ASSERT_TRUE(scene.settle(30));
    scene.advance(3.0);
    EXPECT_EQ(scene.frame(c), hungFrame);
    for (const auto& write : scene.desktop.axWrites(c)) {
        // Writes from before the hang may well have succeeded and are passed over; from then on
        // none may report success.
        if (write.time <= hungSince) continue;
        EXPECT_NE(write.result, platform::AXError::success) << write.attribute;
    }
    {
        // The mover's tables are shared with its own work, so they are read under its lock.
        std::lock_guard guard(wm().mover->lock);
        ASSERT_TRUE(wm().mover->gaveUp.contains(c));
        EXPECT_EQ(wm().mover->gaveUp.at(c).frame, wm().layoutFrames.at(c)) << "left alone at its last target";
    }
    for (const WindowID w : {a, b}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);

    // A tick inside the give-up time hands the hung window nothing new.
    const auto attempts = scene.desktop.axWriteCount(c);
    wm().animator->start();
    scene.advance(0.2);
    {
        std::lock_guard guard(wm().mover->lock);
        EXPECT_FALSE(wm().mover->pending.contains(c));
    }
    scene.advance(1.0);
    EXPECT_EQ(scene.desktop.axWriteCount(c), attempts);
}

TEST(SpanTickTest, ATickLaysOutOneStripAcrossBothDisplays) {
    WindowManagerScene scene;
    testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
    testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
    scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
    scene.openLetters("Beta", "cd", {1540, 100, 600, 400});
    scene.startPastStartup();
    auto& wm = *scene.manager;
    const auto states = wm.activeDisplayStates();
    ASSERT_EQ(states.size(), 1u) << "the single-strip layout spans both displays";
    const auto span = states.front();
    auto strip = scene.setStrip("[a*] [b] [c] [d]", span->info.id);
    ASSERT_TRUE(scene.settle());
    // Four half-display columns fill the two displays: two on each, each whole on its display.
    std::set<double> lefts;
    for (const WindowID w : {a, b, c, d}) {
        ASSERT_TRUE(wm.layoutFrames.contains(w)) << windowName(w);
        EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
        EXPECT_FALSE(wm.parkedTargets.contains(w)) << windowName(w);
        lefts.insert(wm.layoutFrames.at(w).minX());
    }
    EXPECT_EQ(lefts.size(), 4u);
    // The columns keep to their displays: b ends before the seam at 1440 and c starts at or after
    // it, so no window is cut in two by the edge.
    EXPECT_LT(wm.layoutFrames.at(b).maxX(), 1440);
    EXPECT_GE(wm.layoutFrames.at(c).minX(), 1440);

    // A scroll by one column moves every window one column over, the first parks beside the left
    // display, and the tick ends exactly on target.
    strip->focusedIndex = 3;
    // One step is the distance from one left edge to the next. After it b stands where a was and c
    // where b was, which takes c over the seam, while a has no room left and is parked.
    strip->scroll.target += wm.layoutFrames.at(b).minX() - wm.layoutFrames.at(a).minX();
    wm.startAnimatorIfManaged();
    EXPECT_TRUE(wm.animationTick(1.0 / 60));
    ASSERT_TRUE(scene.settle());
    EXPECT_TRUE(wm.parkedTargets.contains(a));
    for (const WindowID w : {a, b, c, d}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
    EXPECT_LT(wm.layoutFrames.at(c).maxX(), 1440) << "c crossed onto the left display";
}

// Pinned columns on the outer edges of a strip spanning two displays: a scroll is laid out by the
// ticks, and once the strip has settled further ticks write nothing.
TEST(SpanTickTest, ASpanWithPinsOnBothEdgesSettlesAndThenWritesNothing) {
    WindowManagerScene scene;
    testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
    testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
    scene.openLetters("Alpha", "abcdefgh", {100, 100, 600, 400});
    scene.startPastStartup();
    auto& wm = *scene.manager;
    const auto span = wm.activeDisplayStates().front();
    // A pin names the strip key of one physical display, not of the span, so the left pin takes
    // the first display's key and the right pin the last one's.
    const auto keys = wm.memberStripKeys(*span);
    const auto ids = scene.displayIDs();
    auto strip = scene.setStrip("[a]!L{" + keys.at(ids.front()).storageKey() + "} [b*] [c] [d] [e] [f] [g] [h]!R{" +
                                    keys.at(ids.back()).storageKey() + "}",
                                span->info.id);
    ASSERT_TRUE(scene.settle());
    // Window f has to be out of view at first; otherwise the reveal below would have nothing to
    // scroll and the test would prove little.
    ASSERT_TRUE(wm.parkedTargets.contains(f));

    strip->focusedIndex = 5;
    wm.revealFocusedColumn(*span, true, false);
    wm.startAnimatorIfManaged();
    EXPECT_TRUE(wm.animationTick(1.0 / 60));
    ASSERT_TRUE(scene.settle());
    const WindowID g = windowId("g"), h = windowId("h");
    for (const WindowID w : {a, b, c, d, e, f, g, h}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
    EXPECT_FALSE(wm.parkedTargets.contains(a));
    EXPECT_FALSE(wm.parkedTargets.contains(h));
    EXPECT_FALSE(wm.parkedTargets.contains(f)) << "the focused column shows";

    const auto writes = scene.writes().size();
    // The link goes away after a tick that finds everything at rest, so the animator is started
    // again in every round to get further ticks.
    for (int i = 0; i < 30; ++i) {
        wm.animator->start();
        scene.advance(1.0 / 60);
    }
    // Leaves time for writes that come later than the tick that caused them, so that they would
    // still be counted.
    scene.advance(0.5);
    EXPECT_EQ(scene.writes().size(), writes) << "a settled strip writes nothing";
}

}  // namespace
}  // namespace sliverine::test
