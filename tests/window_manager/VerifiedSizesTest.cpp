// Windows that do not take the size they are given: verified sizes, learned minimum widths after
// the half-second probe, widened columns, split stacks, and applications that refuse or answer
// late, all on the simulated desktop.

#include <gtest/gtest.h>

#include "support/OneDisplayStripTest.hpp"
#include "support/WindowLetters.hpp"

namespace sliverine::test {
namespace {

// Each application owns one window, so a size limit set on b belongs to an application with no
// other window in the strip.
class VerifiedSizesTest : public OneDisplayStripTest {
protected:
    VerifiedSizesTest() : OneDisplayStripTest({{"Alpha", "a"}, {"Beta", "b"}, {"Gamma", "c"}}) {}
    /// Sets the strip and answers the frame the layout will ask of `w`, before any tick ran.
    platform::Rect target(std::string_view notation, WindowID w) {
        strip = scene.setStrip(notation);
        const auto geometry = wm().stripGeometry(*state);
        // The frames are computed at the scroll's target, not its current value, so the answer is
        // where the window will rest even though nothing has moved yet.
        for (const auto& f : strip->windowFrames(geometry.metrics, false, strip->scroll.target)) {
            if (f.window == w) return f.frame;
        }
        // The failure is only recorded and the test goes on with an empty frame, so later checks
        // may fail as a result of this one.
        ADD_FAILURE() << "no frame for " << windowName(w);
        return {};
    }
    void limit(WindowID w, platform::sim::WindowBehaviour behaviour) { scene.desktop.setWindowBehaviour(w, behaviour); }
    static platform::sim::WindowBehaviour atLeast(platform::Size size) {
        platform::sim::WindowBehaviour behaviour;
        behaviour.minSize = size;
        return behaviour;
    }
};

TEST_F(VerifiedSizesTest, AWindowKeptWiderWidensItsColumnAtOnce) {
    const auto asked = target("[a] [b*] [c]", b);
    // The frame is read first and the limit set before time advances, so the first size the layout
    // asks for is already one that b will not take. The height of 100 is low enough to leave only
    // the width in play.
    limit(b, atLeast(platform::Size{asked.width() + 100, 100}));
    // At 0.3 seconds the half-second probe has not run yet, but the column must already be wider.
    scene.advance(0.3);
    EXPECT_TRUE(wm().minimumWidthChecks.contains(b)) << "probe pending";
    const auto metrics = wm().stripGeometry(*state).metrics;
    // A column's proportion counts one gap with its width: (width + gap) / (segment + gap). A 600
    // point window in a 980 point segment with a gap of 20 gives 620 / 1000, or 0.62.
    EXPECT_NEAR(strip->columns[1]->proportion,
                (asked.width() + 100 + metrics.innerGap) / (metrics.segmentWidth() + metrics.innerGap), 1e-9);
    ASSERT_TRUE(scene.settle());
    // The widened column is the window's new target, so the probe of the old one learns nothing.
    EXPECT_FALSE(wm().minimumWidths.contains(b));
    EXPECT_TRUE(wm().minimumWidthChecks.empty());
    EXPECT_EQ(wm().layoutFrames.at(b).width(), asked.width() + 100);
    EXPECT_FALSE(wm().verifiedSizes.contains(b)) << "the wider column fits it";
    for (const WindowID w : {a, b, c}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
    EXPECT_LT(wm().layoutFrames.at(a).maxX(), wm().layoutFrames.at(b).minX()) << "its neighbours made room";
    EXPECT_LT(wm().layoutFrames.at(b).maxX(), wm().layoutFrames.at(c).minX());
}

// Three points is more than the tolerance of two, so the real size is recorded. It is too little
// to widen the column, which stays at 0.5, or to teach a minimum width.
TEST_F(VerifiedSizesTest, ThreePointsWiderIsOnlyAVerifiedSize) {
    const auto asked = target("[a] [b*] [c]", b);
    limit(b, atLeast(platform::Size{asked.width() + 3, 100}));
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(wm().verifiedSizes.at(b), (platform::Size{asked.width() + 3, asked.height()}));
    EXPECT_FALSE(wm().minimumWidths.contains(b));
    EXPECT_EQ(strip->columns[1]->proportion, 0.5);
}

TEST_F(VerifiedSizesTest, BesidePinsAWiderWindowWaitsForTheProbeAndEndsInAColumnThatFitsIt) {
    // The !L part with the display's storage key pins a to the left edge of this display.
    strip = scene.setStrip("[a]!L{" + state->currentKey().storageKey() + "} [b*] [c]");
    ASSERT_TRUE(scene.settle());
    // Without a pin in the projection, b's column would be widened at once, and the test would not
    // reach the wait it is about.
    ASSERT_FALSE(wm().stripGeometry(*state).projection.pinned.empty());
    const double wide = wm().layoutFrames.at(b).width() + 100;
    limit(b, atLeast(platform::Size{wide, 100}));
    // Narrowing the column makes the layout ask b for a new size, which its limit then refuses.
    // The animator has to be started by hand, as no command does it here.
    wm().setColumnProportionAnimated(*state, *strip->columns[1], 0.45);
    wm().startAnimatorIfManaged();
    scene.advance(0.3);
    EXPECT_TRUE(wm().minimumWidthChecks.contains(b)) << "probe pending";
    EXPECT_EQ(strip->columns[1]->proportion, 0.45) << "beside pins the proportion is left alone";
    ASSERT_TRUE(scene.settle());
    // Once the strip rests, the check of the window's own size takes its width into its column,
    // which is not pinned; the probe then finds its target changed and learns nothing.
    EXPECT_TRUE(wm().minimumWidthChecks.empty());
    EXPECT_FALSE(wm().minimumWidths.contains(b));
    EXPECT_EQ(wm().layoutFrames.at(b).width(), wide) << "the column makes room for it";
    for (const WindowID w : {a, b, c}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
    const auto writes = scene.writes().size();
    // The animator is started again on the resting strip. Two more seconds without a write show
    // that the wider column and the window's size agree and do not keep correcting each other.
    wm().animator->start();
    scene.advance(2.0);
    EXPECT_EQ(scene.writes().size(), writes);
}

TEST_F(VerifiedSizesTest, AStackWindowTallerThanItsShareSplitsTheStack) {
    const auto asked = target("[a*|b] [c]", b);
    const auto metrics = wm().stripGeometry(*state).metrics;
    // a's learned height leaves room for b's default minimum, not for b ten points taller.
    strip->minHeights[a] = metrics.usableHeight() - metrics.innerGap - asked.height() - 5;
    limit(b, atLeast(platform::Size{100, asked.height() + 10}));
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(strip->minHeights.at(b), asked.height() + 10);
    // The stack can no longer hold both windows, so a and b get a column each beside c.
    EXPECT_EQ(strip->columns.size(), 3u) << printStrip(*strip);
    for (const WindowID w : {a, b, c}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
}

// Each behaviour must come to rest and then stay quiet for two seconds, longer than both the
// half-second probe and the 0.3 second delay of the late answer.
TEST_F(VerifiedSizesTest, RefusingOrLateApplicationsSettleWithoutAWriteLoop) {
    const auto asked = target("[a] [b*] [c]", b);
    ASSERT_TRUE(scene.settle());
    platform::sim::WindowBehaviour refusing;
    refusing.refusesToShrink = true;
    platform::sim::WindowBehaviour late;
    late.lateSize = 0.3;
    for (const auto& behaviour : {refusing, late}) {
        limit(b, behaviour);
        // The new proportion depends on where the last round ended, so it always differs from the
        // current one and the layout has a new width to ask for. The first round goes from 0.5 to
        // 0.3, a shrink that the refusing window can turn down.
        wm().setColumnProportionAnimated(*state, *strip->columns[1], strip->columns[1]->proportion == 0.5 ? 0.3 : 0.5);
        wm().startAnimatorIfManaged();
        ASSERT_TRUE(scene.settle()) << behaviour.refusesToShrink;
        const auto writes = scene.writes().size();
        scene.advance(2.0);
        EXPECT_EQ(scene.writes().size(), writes);
        EXPECT_FALSE(wm().animator->link);
    }
    (void)asked;
}

TEST_F(VerifiedSizesTest, AProbeForAReplacedWindowDoesNothing) {
    const auto asked = target("[a] [b*] [c]", b);
    ASSERT_TRUE(scene.settle());
    // Holding the first object keeps it alive through the wait, so its replacement cannot end up
    // at the same address.
    const auto old = wm().windows.at(b);
    wm().learnMinimumWidth(b, asked.size, {asked.width() + 50, asked.height()});
    ASSERT_TRUE(wm().minimumWidthChecks.contains(b));
    // The new object has the same ID, process and elements, so only its identity tells the probe
    // that the window it was started for is gone.
    wm().windows[b] = std::make_shared<ManagedWindow>(b, old->pid, old->element, old->appElement, old->bundleID,
                                                      old->appName);
    // At 0.6 seconds the half-second probe has run. It drops its pending entry but learns nothing,
    // although the width it was given was 50 points over the one asked for.
    scene.advance(0.6);
    EXPECT_FALSE(wm().minimumWidths.contains(b));
    EXPECT_TRUE(wm().minimumWidthChecks.empty());
}

TEST_F(VerifiedSizesTest, AVerificationWithinTwoPointsDropsTheEntryAndRefreshesOnlyOnChange) {
    auto& overlays = dynamic_cast<RecordedOverlays&>(*state->overlays);
    const platform::Size asked{600, 400};
    struct Step {
        platform::Size actual;
        bool stored;
        bool refreshed;
    };
    // The steps build on each other. 610 against 600 is stored and refreshes, and the same size
    // again changes nothing. 601 by 401 is within two points, so the entry goes and the overlays
    // refresh. The exact size then finds no entry to drop.
    for (const Step s : {Step{{610, 400}, true, true}, Step{{610, 400}, true, false}, Step{{601, 401}, false, true},
                         Step{{600, 400}, false, false}}) {
        const auto before = overlays.refreshCalls;
        wm().recordVerifiedSize(a, asked, s.actual);
        EXPECT_EQ(wm().verifiedSizes.contains(a), s.stored) << s.actual.width;
        EXPECT_EQ(overlays.refreshCalls > before, s.refreshed) << s.actual.width;
    }
}

}  // namespace
}  // namespace sliverine::test
