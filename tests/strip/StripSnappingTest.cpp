#include <gtest/gtest.h>

#include "support/StripFixtures.hpp"
#include "strip/Strip.hpp"

namespace sliverine {
namespace {

using platform::Rect;

using test::metrics;
using test::stripWith;

// Five columns of 488 at 8, 504, 1000, 1496, 1992; bounds 0…1488; centred at -248, 248, 744, 1240, 1736.
using test::kOne;
const std::vector<double> kFive(5, 0.5);

TEST(SnapScroll, EdgesUnderNever) {
    auto strip = stripWith(kFive);
    // A fling far past the end stops at the bound; focus moves to the fully visible column
    // nearest to the one focused before.
    EXPECT_EQ(strip->snapScroll(kOne, CenterMode::never, 10000), (ScrollStop{1488, 3}));
    strip->focusedIndex = 4;
    EXPECT_EQ(strip->snapScroll(kOne, CenterMode::never, 10000), (ScrollStop{1488, 4}));
    // Between two stops the nearer one; onOverflow stops the same way.
    strip->focusedIndex = 0;
    EXPECT_EQ(strip->snapScroll(kOne, CenterMode::onOverflow, 300), (ScrollStop{496, 1}));
    EXPECT_EQ(strip->edgeSnapScroll(kOne, 200), 0);
    EXPECT_EQ(stripWith({})->snapScroll(kOne, CenterMode::never, 300), (ScrollStop{0, std::nullopt}));
}

TEST(SnapScroll, EdgesOfSegmentsOnASpanningStrip) {
    // Four columns of 590 on two segments of 1010 (bounds -400…800): the stop that puts column 1
    // at the left margin of segment 1 is the nearest, and the refinement keeps it.
    const LayoutMetrics two = metrics(Rect(0, 0, 2010, 800), 10, 10, 2);
    auto strip = stripWith({0.6, 0.6, 0.6, 0.6});
    EXPECT_EQ(strip->snapScroll(two, CenterMode::never, -390), (ScrollStop{-400, 0}));
}

TEST(SnapScroll, CentresUnderAlways) {
    auto strip = stripWith(kFive);
    // Halfway between the centring scrolls of columns 1 and 2: the left one wins.
    EXPECT_EQ(strip->snapScroll(kOne, CenterMode::always, 496), (ScrollStop{248, 1}));
    EXPECT_EQ(strip->snapScroll(kOne, CenterMode::always, 500), (ScrollStop{744, 2}));
    EXPECT_EQ(strip->snapScroll(kOne, CenterMode::always, -9000), (ScrollStop{-248, 0}));
    // A single column is centred whatever the target.
    EXPECT_EQ(stripWith({0.5})->snapScroll(kOne, CenterMode::always, 9999), (ScrollStop{-248, 0}));
    EXPECT_EQ(stripWith({})->snapScroll(kOne, CenterMode::always, 300), (ScrollStop{0, std::nullopt}));
}

TEST(ColumnShown, FullyVisibleThenMostVisible) {
    auto strip = stripWith(kFive);
    strip->focusedIndex = 2;
    // At 252 columns 1 (whole) and 0 and 2 (in part) show; the focused one is not whole.
    EXPECT_EQ(strip->columnShown(kOne, 252), 1);
    // Within one point of its width counts as whole.
    EXPECT_EQ(strip->columnShown(kOne, 497), 2);
    // Nothing whole: the most visible, the first on a tie.
    auto wide = stripWith({1.0, 1.0, 1.0});
    EXPECT_EQ(wide->columnShown(kOne, 500), 1);
    EXPECT_EQ(wide->columnShown(kOne, 496), 0);
    EXPECT_EQ(stripWith({})->columnShown(kOne, 0), std::nullopt);
}

TEST(ColumnForScroll, RestsWhereReleased) {
    auto strip = stripWith(kFive);
    EXPECT_EQ(strip->columnForScroll(kOne, CenterMode::never, 252), (ScrollStop{252, 1}));
    // Clamped into the bounds first.
    EXPECT_EQ(strip->columnForScroll(kOne, CenterMode::never, 5000), (ScrollStop{1488, 3}));
    // `always`: the column whose centre is nearest a segment centre of the view (900 at 400).
    EXPECT_EQ(strip->columnForScroll(kOne, CenterMode::always, 400), (ScrollStop{400, 1}));
    EXPECT_EQ(stripWith({})->columnForScroll(kOne, CenterMode::always, 400), (ScrollStop{0, std::nullopt}));

    // A display frame that shows none of the strip: nothing is visible, column 0 is chosen and
    // brought into view by the centring mode.
    LayoutMetrics away = kOne;
    away.displayFrame = Rect(5000, 0, 1000, 800);
    away.otherDisplayFrames = {Rect(6000, 0, 1000, 800)};
    EXPECT_EQ(strip->columnForScroll(away, CenterMode::never, 100), (ScrollStop{0, 0}));
}

}  // namespace
}  // namespace sliverine
