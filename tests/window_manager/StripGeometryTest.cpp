// Strip geometry and the reveal: layout metrics of one display and of a span, pinned minimum widths,
// where a window comes to rest, moving a column beside another window, and where the reveal
// scrolls.

#include <gtest/gtest.h>

#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"
#include "window_manager/layout/StripGeometry.hpp"

namespace sliverine::test {
namespace {

// The return value tells whether anything moved, and the printed strip shows that the focus stays
// with its window rather than with its index.
TEST(MoveColumnBesideWindowTest, MovesTheColumnToTheAnchorsSide) {
    struct Case {
        const char* strip;
        WindowID moving, anchor;
        bool after;
        bool moved;
        const char* result;
    };
    // False comes back when b already stands right of a, when both windows share a column, and
    // when the anchor d is not in the strip. In the fourth case c lands before a, so the focused b
    // goes from index 1 to index 2 and keeps its star.
    for (const Case t : {
             Case{"[a*] [b] [c]", a, c, false, true, "[b] [a*] [c]"},
             Case{"[a*] [b] [c]", a, c, true, true, "[b] [c] [a*]"},
             Case{"[a] [b*] [c]", b, a, true, false, "[a] [b*] [c]"},
             Case{"[a] [b*] [c]", c, a, false, true, "[c] [a] [b*]"},
             Case{"[a*|b] [c]", a, b, true, false, "[a*|b] [c]"},
             Case{"[a*] [b]", a, d, true, false, "[a*] [b]"},
         }) {
        auto strip = makeStrip(t.strip);
        EXPECT_EQ(moveColumnBesideWindow(*strip, t.moving, t.anchor, t.after), t.moved) << t.strip;
        EXPECT_EQ(printStrip(*strip), t.result) << t.strip;
    }
}

// Displays have to be added before openThree, because that call starts the manager on the desktop
// as it stands. wm() may be used only after that, as it dereferences the manager.
class GeometryTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    WindowManager& wm() { return *scene.manager; }
    // Opens four windows, a and b for Alpha and c and d for Beta, then runs past startup. Tests
    // choose the strip they need afterwards with setStrip.
    void openThree() {
        scene.openLetters("Alpha", "ab");
        scene.openLetters("Beta", "cd");
        scene.startPastStartup();
    }
};

// With no pinned column the minimum widths, the barriers and the pinned canvas stay empty. The
// frames are those of the full displays, and the second display appears only as a neighbour of the
// first.
TEST_F(GeometryTest, OneDisplayKnowsItsFrameAndTheOthersASpanNeither) {
    testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
    testsupport::addDisplay(scene.desktop, {1440, 0, 1920, 1080});
    openThree();
    const auto ids = scene.displayIDs();
    auto geometry = wm().stripGeometry(*scene.state(ids[0]));
    EXPECT_EQ(geometry.metrics.displayFrame, std::optional<platform::Rect>(platform::Rect{0, 0, 1440, 900}));
    EXPECT_EQ(geometry.metrics.otherDisplayFrames, (std::vector<platform::Rect>{{1440, 0, 1920, 1080}}));
    EXPECT_EQ(geometry.metrics.segments, 1);
    EXPECT_TRUE(geometry.metrics.minimumWidths.empty());
    EXPECT_TRUE(geometry.metrics.pinBarriers.empty());
    EXPECT_FALSE(geometry.metrics.pinnedCanvas);

    // A canvas over both displays is laid out in canvas units: no display frame, no neighbours.
    const auto canvas = wm().layoutMetricsFor(*scene.state(ids[0]), std::vector<DisplayInfo>{
                                                                          scene.state(ids[0])->info,
                                                                          scene.state(ids[1])->info});
    const auto metrics = wm().makeLayoutMetrics(canvas);
    EXPECT_FALSE(metrics.displayFrame);
    EXPECT_TRUE(metrics.otherDisplayFrames.empty());
    // Each of the two displays in the canvas counts as one segment.
    EXPECT_EQ(metrics.segments, 2);
}

TEST_F(GeometryTest, PinnedMinimumWidthsAreRoundedUpIntoCanvasUnits) {
    testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
    openThree();
    auto state = scene.state();
    auto strip = scene.setStrip("[a*] [b] [c]");
    // Rounding goes up so that a window never gets less than its minimum: 300.2 becomes 301, while
    // 301 is already whole and stays.
    wm().minimumWidths = {{b, 301}, {c, 300.2}};
    EXPECT_TRUE(wm().stripGeometry(*state).metrics.minimumWidths.empty()) << "only while columns are pinned";
    strip->columns[2]->pin = ColumnPin{EdgeSide::right, state->currentKey()};
    const auto geometry = wm().stripGeometry(*state);
    EXPECT_EQ(geometry.metrics.minimumWidths, (std::map<WindowID, double>{{b, 301}, {c, 301}}));
    ASSERT_EQ(geometry.metrics.pinBarriers.size(), 1u);
    const auto& pin = geometry.projection.pinned.front();
    // The barrier reaches from the pin's left edge to the display's right edge at 1440, not just
    // across the column, and over the whole visible height. A pin starting at x 1000 would give a
    // barrier 440 wide.
    EXPECT_EQ(geometry.metrics.pinBarriers[0],
              (platform::Rect{pin.bounds.minX(), state->info.visibleFrame.minY(), 1440 - pin.bounds.minX(),
                              state->info.visibleFrame.height()}));
    EXPECT_TRUE(geometry.metrics.pinnedCanvas);
}

TEST_F(GeometryTest, OnScreenFrameIsTheRestingPlaceWhileTheScrollMoves) {
    testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
    openThree();
    auto state = scene.state();
    auto strip = scene.setStrip("[a*] [b] [c] [d]");
    ASSERT_TRUE(scene.settle());
    EXPECT_FALSE(wm().onScreenFrame(*state, d)) << "out of view at rest";
    strip->focusedIndex = 3;
    wm().revealFocusedColumn(*state, true, false);
    // A twentieth of a second starts the scroll but does not finish it.
    scene.advance(0.05);
    // Once the scroll is at rest, the current and the final place are the same, and the comparison
    // below would prove nothing.
    ASSERT_NE(strip->scroll.value, strip->scroll.target) << "still scrolling";
    const auto resting = wm().onScreenFrame(*state, d);
    ASSERT_TRUE(resting);
    ASSERT_TRUE(scene.settle());
    // The answer taken in mid-scroll has to match the final layout frame, cut to the visible part
    // of the display.
    EXPECT_EQ(*resting, wm().layoutFrames.at(d).intersection(state->info.visibleFrame));
    EXPECT_TRUE(scene.holdsTarget(d));
}

// ---- revealing the focused column ------------------------------------------------------------

class RevealTest : public GeometryTest {
protected:
    // The strip settles here so that each test begins with a resting scroll and no running link.
    // The linkRuns checks depend on that.
    void SetUp() override {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        openThree();
        state = scene.state();
        strip = scene.setStrip("[a*] [b] [c] [d]");
        ASSERT_TRUE(scene.settle());
    }
    std::shared_ptr<DisplayState> state;
    StripRef strip;
    // The animator holds a link only while it runs, so a null link means that nothing is being
    // animated.
    bool linkRuns() const { return scene.manager->animator->link != nullptr; }
};

TEST_F(RevealTest, APinnedFocusOnlyClampsAndLeavesAScrollInsideTheBounds) {
    strip->columns[0]->pin = ColumnPin{EdgeSide::left, state->currentKey()};
    ASSERT_TRUE(scene.settle());
    // The settled target lies within the bounds, so revealing the pinned column has nothing to
    // correct and must leave it as it is.
    const double inside = strip->scroll.target;
    wm().revealFocusedColumn(*state, true, false);
    EXPECT_EQ(strip->scroll.target, inside);
    EXPECT_FALSE(linkRuns()) << "nothing to scroll starts nothing";

    // The jump sets value and target together, far outside the bounds. Since no tick runs before
    // the checks, only the target has been pulled back and the value still reads -5000.
    strip->scroll.jump(-5000);
    wm().revealFocusedColumn(*state, true, false);
    EXPECT_GT(strip->scroll.target, -5000) << "pulled back inside the bounds";
    EXPECT_EQ(strip->scroll.value, -5000) << "animated";
    EXPECT_TRUE(linkRuns());
}

TEST_F(RevealTest, AStripRestingWhereReleasedStaysWhileItsColumnShows) {
    strip->focusedIndex = 1;
    // The flag marks a strip left where a scroll was let go. It holds off centring while some part
    // of the focused column shows, and a reveal that has to scroll clears it.
    strip->restsWhereReleased = true;
    const double released = strip->scroll.target;
    wm().revealFocusedColumn(*state, true, false);
    EXPECT_EQ(strip->scroll.target, released) << "b is partly visible: not recentred";
    EXPECT_TRUE(strip->restsWhereReleased);

    strip->focusedIndex = 3;
    wm().revealFocusedColumn(*state, true, false);
    EXPECT_NE(strip->scroll.target, released) << "d was out of view: centred";
    EXPECT_FALSE(strip->restsWhereReleased);
}

// Both settings put value and target together at once, with no tick in between. The link must
// start all the same, because the windows still have to be brought to their new places.
TEST_F(RevealTest, CarouselAndAnimationsOffJumpButStartTheLink) {
    for (auto* setting : {&scene.settings->animations, &scene.settings->carouselMode}) {
        SCOPED_TRACE(setting == &scene.settings->animations ? "animations off" : "carousel");
        if (setting == &scene.settings->animations) {
            scene.settings->animations = false;
        } else {
            // Animations go back on for the second round, so the jump there comes from the
            // carousel alone.
            scene.settings->animations = true;
            scene.settings->carouselMode = true;
        }
        scene.advance(0.2);
        ASSERT_TRUE(scene.settle());
        // The focus swaps between the two ends, to d in the first round and back to a in the
        // second, so each reveal has a distance to cover.
        strip->focusedIndex = strip->focusedIndex == 3 ? 0 : 3;
        wm().revealFocusedColumn(*state, true, false);
        EXPECT_EQ(strip->scroll.value, strip->scroll.target);
        EXPECT_EQ(strip->scroll.velocity, 0);
        EXPECT_TRUE(linkRuns());
        ASSERT_TRUE(scene.settle());
        EXPECT_TRUE(scene.holdsTarget(strip->focusedIndex == 3 ? d : a));
    }
}

TEST_F(RevealTest, AnUnmanagedOrFullScreenDisplayIsLeftAlone) {
    strip->focusedIndex = 3;
    // The spring is copied by value, so the comparisons cover its whole state before the calls and
    // not just the target.
    const Spring before = strip->scroll;
    state->space.isFullscreen = true;
    wm().revealFocusedColumn(*state, true, true);
    EXPECT_EQ(strip->scroll, before);
    // Full screen is cleared before the display becomes unmanaged, so each condition has to stop
    // the reveal by itself.
    state->space.isFullscreen = false;
    state->isManaged = false;
    wm().revealFocusedColumn(*state, true, true);
    EXPECT_EQ(strip->scroll, before);
    EXPECT_FALSE(linkRuns());
}

}  // namespace
}  // namespace sliverine::test
