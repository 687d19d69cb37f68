/*
 * Checks rectangle arithmetic on exact values: which edges count as inside, how null and infinite
 * rectangles combine, and how rounding and origin flips work out. Each test builds its own
 * rectangles, so none depends on another.
 */
#include <gtest/gtest.h>

#include "platform/geometry/Geometry.hpp"

using platform::Point;
using platform::Rect;

TEST(Rect, ContainmentIncludesMinEdgesExcludesMaxEdges) {
    Rect r(10, 20, 100, 50);
    EXPECT_TRUE(r.contains(Point{10, 20}));
    EXPECT_FALSE(r.contains(Point{110, 30}));
    EXPECT_FALSE(r.contains(Point{50, 70}));
    EXPECT_TRUE(r.contains(Point{109.999, 69.999}));
    // No x satisfies 0 <= x < 0, so a zero-width rectangle does not hold even its own origin.
    EXPECT_FALSE(Rect(0, 0, 0, 10).contains(Point{0, 0}));
}

TEST(Rect, TouchingRectanglesDoNotIntersect) {
    Rect a(0, 0, 100, 100);
    EXPECT_TRUE(a.intersection(Rect(100, 0, 50, 50)).isNull());
    EXPECT_TRUE(a.intersection(Rect(100, 100, 50, 50)).isNull());
    EXPECT_FALSE(a.intersects(Rect(100, 0, 50, 50)));
    EXPECT_EQ(a.intersection(Rect(50, 50, 100, 100)), Rect(50, 50, 50, 50));
}

TEST(Rect, StandardizesNegativeSizes) {
    // x runs from 100 - 40 = 60 to 100; minX, maxY and contains must see that without a call to
    // standardized first.
    Rect r(100, 100, -40, -60);
    EXPECT_EQ(r.standardized(), Rect(60, 40, 40, 60));
    EXPECT_EQ(r.minX(), 60);
    EXPECT_EQ(r.maxY(), 100);
    EXPECT_TRUE(r.contains(Point{60, 40}));
}

TEST(Rect, UnionIgnoresNull) {
    Rect a(0, 0, 10, 10);
    EXPECT_EQ(a.unionWith(Rect::null()), a);
    EXPECT_EQ(Rect::null().unionWith(a), a);
    EXPECT_EQ(a.unionWith(Rect(20, -5, 5, 5)), Rect(0, -5, 25, 15));
}

TEST(Rect, InfiniteContainsEverything) {
    EXPECT_TRUE(Rect::infinite().contains(Point{1e300, -1e300}));
    EXPECT_TRUE(Rect::infinite().isInfinite());
    EXPECT_EQ(Rect::infinite().intersection(Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
}

TEST(Rect, IntegralAndRounding) {
    EXPECT_EQ(Rect(0.5, 0.5, 1, 1).integral(), Rect(0, 0, 2, 2));
    // Halves round away from zero, and the size rounds by itself: 10.5 becomes 11, although the
    // rounded edges 1 and 11 are 10 apart.
    EXPECT_EQ(Rect(0.5, -0.5, 10.5, 2.49).rounded(), Rect(1, -1, 11, 2));
    EXPECT_EQ(platform::roundToPoint(-2.5), -3);
}

TEST(Rect, FlipsBetweenOrigins) {
    // A 1440x900 primary display; a 200-tall rectangle 100 points above the bottom edge.
    Rect bottomLeft(10, 100, 300, 200);
    Rect topLeft = bottomLeft.flipped(900);
    // 900 - 100 - 200 = 600, and a second flip undoes the first.
    EXPECT_EQ(topLeft, Rect(10, 600, 300, 200));
    EXPECT_EQ(topLeft.flipped(900), bottomLeft);
    EXPECT_EQ(bottomLeft.flipped(0), Rect(10, -300, 300, 200));
}
