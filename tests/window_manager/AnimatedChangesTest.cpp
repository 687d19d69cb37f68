// Animated strip changes: moved columns start from where they were, nothing slides with animations
// off or in the carousel, pinned columns keep their offsets, and the proportions clamp.

#include <gtest/gtest.h>

#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Changes a three-column strip directly through the manager's animated operations and checks the
// spring offsets they leave on the columns. An offset is the distance between where a column is
// drawn and where the layout puts it, so a change that moves a column sets it to old place minus
// new place and the ticks bring it back to zero. The constructor settles the strip first, which
// gives the tests known places and resting springs to start from.
class AnimatedChangesTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    std::shared_ptr<DisplayState> state;
    StripRef strip;
    AnimatedChangesTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.openLetters("Alpha", "abcd");
        scene.startPastStartup();
        state = scene.state();
        strip = scene.setStrip("[a*] [b] [c]");
        // An EXPECT rather than an ASSERT, since a fatal assertion returns from its function with
        // a form that a constructor does not allow.
        EXPECT_TRUE(scene.settle());
    }
    WindowManager& wm() { return *scene.manager; }
    // Computed afresh from the current columns and without their offsets, so a test takes it once
    // before and once after a change. The projection must be a scrolling one.
    std::vector<double> positions() {
        return wm().stripGeometry(*state).projection.scrolling->columnPositions(wm().stripGeometry(*state).metrics);
    }
};

TEST_F(AnimatedChangesTest, AMovedColumnStartsFromItsOldPlaceAndKeepsItsVelocity) {
    const auto before = positions();
    for (auto& column : strip->columns) column->offset.velocity = 7;
    wm().moveColumnAnimated(*state, *strip, 2);
    ASSERT_EQ(printStrip(*strip), "[b] [c] [a*]");
    const auto after = positions();
    const double width = before[1] - before[0];
    // Column a passes two others to the right, so it starts at a negative offset. Columns b and c
    // each move left by one step and start one step to the right, at +width. The velocity of 7
    // carries over, so a change in mid-flight does not stop the motion.
    const Spring expectA{before[0] - after[2], 0, 7};
    EXPECT_EQ(strip->columns[2]->offset, expectA);
    EXPECT_LT(expectA.value, 0);
    for (std::size_t i : {0u, 1u}) EXPECT_EQ(strip->columns[i]->offset, (Spring{width, 0, 7})) << i;
    ASSERT_TRUE(scene.settle());
    for (const WindowID w : {a, b, c}) EXPECT_TRUE(scene.holdsTarget(w));
}

TEST_F(AnimatedChangesTest, NothingSlidesWithAnimationsOffOrInTheCarousel) {
    for (const bool carousel : {false, true}) {
        // The first pass has animations off and no carousel; the second has animations on, so
        // there the carousel alone must suppress the slide.
        scene.settings->animations = carousel;
        scene.settings->carouselMode = carousel;
        for (auto& column : strip->columns) column->offset = Spring{5, 3, 7};
        // Column a is already at index 0, so the order does not change, yet the leftover springs
        // still have to be cleared.
        wm().moveColumnAnimated(*state, *strip, 0);
        for (const auto& column : strip->columns) EXPECT_EQ(column->offset, Spring{}) << carousel;
    }
}

TEST_F(AnimatedChangesTest, PinnedColumnsKeepTheirOffsets) {
    strip->columns[0]->pin = ColumnPin{EdgeSide::left, state->currentKey()};
    strip->columns[0]->offset = Spring{30, 0, 2};
    strip->focusedIndex = 1;
    // Columns b and c trade places while the pinned a keeps both its offset and its velocity;
    // setting it anew would make it jump at its edge.
    wm().moveColumnAnimated(*state, *strip, 2);
    EXPECT_EQ(strip->columns[0]->offset, (Spring{30, 0, 2}));
    EXPECT_EQ(printStrip(*strip), "[a]!L{" + state->currentKey().storageKey() + "} [c] [b*]");
}

TEST_F(AnimatedChangesTest, AnEmptiedStripFocusesIndexZero) {
    strip->focusedIndex = 2;
    // The callback leaves index 2 pointing past an empty strip. The wrapper brings it back into
    // range, and zero is the value for no columns.
    wm().changeStripAnimated(*state, [&] { strip->columns.clear(); });
    EXPECT_EQ(strip->focusedIndex, 0);
    strip->columns.push_back(Column::make({a}, 0.5));
    strip->columns.push_back(Column::make({b}, 0.5));
    strip->focusedIndex = 1;
    wm().removeWindowAnimated(*state, *strip, b);
    EXPECT_EQ(strip->focusedIndex, 0);
}

TEST_F(AnimatedChangesTest, PoppingOutMovesTheActiveWindowBesideItsColumn) {
    struct Case {
        const char* strip;
        Action action;
        const char* result;
    };
    // The new column takes the old one's proportion, as the 0.3 case shows, and a tabbed column
    // stays tabbed with one member left. A window alone in its column has nothing to leave, so
    // that strip stays as it is.
    for (const Case t : {
             Case{"[a|b*] [c]", Action::popOut, "[a] [b*] [c]"},
             Case{"[a|b*] [c]", Action::popOutLeft, "[b*] [a] [c]"},
             Case{"[a] <b*|c>", Action::popOut, "[a] <c> [b*]"},
             Case{"[a*] [b] [c]", Action::popOut, "[a*] [b] [c]"},
             Case{"[a] [b*|c]@0.3", Action::popOutLeft, "[a] [b*]@0.3 [c]@0.3"},
         }) {
        strip = scene.setStrip(t.strip);
        wm().expelWindowAnimated(*state, *strip, t.action);
        EXPECT_EQ(printStrip(*strip), t.result) << t.strip;
    }
    // Popping out of the first column pushes the next column right: it starts from its old place,
    // while the new column shows at its place at once.
    strip = scene.setStrip("[a*|b] [c]");
    ASSERT_TRUE(scene.settle());
    const auto before = positions();
    wm().expelWindowAnimated(*state, *strip, Action::popOut);
    ASSERT_EQ(printStrip(*strip), "[b] [a*] [c]");
    const auto after = positions();
    EXPECT_EQ(strip->columns[1]->offset, Spring{});
    // Column c goes from index 1 to index 2, hence before[1] - after[2], which is negative because
    // it moved right. The new column has no earlier place to slide from and starts at rest.
    EXPECT_EQ(strip->columns[2]->offset, (Spring{before[1] - after[2], 0, 0}));
    EXPECT_LT(strip->columns[2]->offset.value, 0);
    wm().startAnimatorIfManaged();
    ASSERT_TRUE(scene.settle());
    for (const WindowID w : {a, b, c}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);

    strip->columns.clear();
    // Clearing the columns left the focused index at 1, so the operation must cope with an index
    // that has no column behind it.
    wm().expelWindowAnimated(*state, *strip, Action::popOut);
    EXPECT_TRUE(strip->columns.empty());
}

TEST_F(AnimatedChangesTest, ProportionsClampPerMember) {
    auto& column = *strip->columns[1];
    struct Case {
        bool clamped;
        double asked, result;
    };
    // The clamped setter keeps to 0.1 through 1.0: 1.2 becomes 1.0 and 0.05 becomes 0.1. The other
    // one stores what it is given.
    for (const Case t : {Case{true, 1.2, 1.0}, Case{true, 0.05, 0.1}, Case{false, 0.05, 0.05}, Case{false, 1.2, 1.2}}) {
        if (t.clamped) {
            wm().setColumnProportionAnimated(*state, column, t.asked);
        } else {
            wm().setColumnProportionUnclampedAnimated(*state, column, t.asked);
        }
        EXPECT_DOUBLE_EQ(column.proportion, t.result) << t.clamped << " " << t.asked;
    }
    LayoutMetrics metrics = wm().stripGeometry(*state).metrics;
    metrics.innerGap = 20;
    metrics.area = {0, 0, 980, 800};
    metrics.outerGap = 0;
    column.proportionBeforeFullWidth = 0.5;
    // The width becomes a proportion with the inner gap on both sides: (480 + 20) / (980 + 20) =
    // 0.5. Adopting a width also drops the one remembered from before full width, so it cannot be
    // restored later.
    wm().adoptColumnWidthAnimated(*state, column, metrics, 480);
    EXPECT_DOUBLE_EQ(column.proportion, 0.5);
    EXPECT_FALSE(column.proportionBeforeFullWidth);
}

}  // namespace
}  // namespace sliverine::test
