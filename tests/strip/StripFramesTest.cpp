/*
 * Checks the arithmetic that turns an area, its gaps and the columns' proportions into window
 * frames. The metrics give a segment width and a usable height; column widths and positions follow
 * from the first, stack heights from the second, and windowFrames joins them, adds the area's
 * origin and subtracts the scroll. Results are mostly compared exactly, because rounding is part
 * of what is tested: a change in where a value is rounded shows up as a difference of a point. The
 * last tests cover the share tables and remembered heights that feed the stack heights.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "strip/Strip.hpp"
#include "support/StripNotation.hpp"

namespace sliverine {
namespace {

using platform::Rect;
using test::makeStrip;

/// An area that does not start at the origin, so that every frame shows where it adds the area's
/// edges.
LayoutMetrics metrics(double width, double height, double outer, double inner, std::int64_t segments = 1) {
    // An outer gap comes off at both sides: 1000 × 800 with outer 8 leaves 984 × 784 to use.
    LayoutMetrics m;
    m.area = Rect(100, 30, width, height);
    m.outerGap = outer;
    m.innerGap = inner;
    m.segments = segments;
    return m;
}

TEST(ColumnWidths, ProportionsOfOneSegment) {
    const LayoutMetrics m = metrics(1000, 800, 8, 8);
    EXPECT_EQ(m.segmentWidth(), 984);
    // A proportion is taken of the segment plus one inner gap, and the gap is then taken off
    // again: (984 + 8) × 0.5 − 8 = 488. That is what makes two halves and the gap between them add
    // up to the full segment.
    auto strip = makeStrip("[a]@0.5 [b]@0.5 [c]@1");
    const auto widths = strip->columnWidths(m);
    EXPECT_EQ(widths, (std::vector<double>{488, 488, 984}));
    EXPECT_EQ(widths[0] + 8 + widths[1], 984) << "two halves and their gap fill a segment";
    // Positions count from the area's left edge and leave out its x of 100. They start after the
    // outer gap and grow by width plus inner gap: 8, then 8 + 488 + 8 = 504.
    EXPECT_EQ(strip->columnPositions(m), (std::vector<double>{8, 504, 1000}));
    EXPECT_EQ(strip->contentWidth(m), 8 + 488 + 8 + 488 + 8 + 984 + 8);
    EXPECT_TRUE(Strip().columnPositions(m).empty());
    EXPECT_EQ(Strip().contentWidth(m), 0);
}

TEST(ColumnWidths, MinimumsAndLimits) {
    struct Case {
        const char* why;
        LayoutMetrics m;
        double proportion;
        std::optional<double> learned;
        double width;
    };
    // The limits apply in order: the proportion, then the larger of 120 and the learned minimum,
    // then the segment as the upper bound. The bound comes last, so a segment of 100 − 16 = 84
    // gives 84 and not 120. With three segments, (986.67 + 10) × 0.1 − 10 is about 89.7, which is
    // raised to 120.
    const Case cases[] = {
        {"three segments, the 120-point minimum", metrics(3000, 800, 10, 10, 3), 0.1, std::nullopt, 120},
        {"a learned minimum widens the column", metrics(1000, 800, 8, 8), 0.5, 700, 700},
        {"a learned minimum is cut to the segment", metrics(1000, 800, 8, 8), 0.5, 1200, 984},
        {"a segment narrower than 120", metrics(100, 800, 8, 8), 0.5, std::nullopt, 84},
        {"no width left gives 1", metrics(17, 800, 8, 8), 1.0, std::nullopt, 1},
        {"a proportion that is not a number", metrics(1000, 800, 8, 8), std::nan(""), std::nullopt, 120},
        {"a huge proportion", metrics(1000, 800, 8, 8), 1e300, std::nullopt, 984},
    };
    for (const Case& c : cases) {
        Strip strip;
        // The learned minimum belongs to window 2, the second of the stack, so the column has to
        // look at more than its first or active window.
        strip.columns.push_back(Column::make({1, 2}, c.proportion));
        LayoutMetrics m = c.m;
        if (c.learned) m.minimumWidths[2] = *c.learned;
        EXPECT_EQ(strip.columnWidths(m), std::vector<double>{c.width}) << c.why;
    }
    EXPECT_NEAR(metrics(3000, 800, 10, 10, 3).segmentWidth(), 2960.0 / 3, 1e-9);
    EXPECT_EQ(metrics(3000, 800, 10, 10, 0).segmentWidth(), 2980) << "below two segments counts as one";
}

TEST(Rounding, HalfAwayFromZeroBitForBit) {
    const double big = 4503599627370496.0;  // 2^52: from here on every double is whole
    // The values sit where shortcuts fail. Adding 0.5 to 0.49999999999999994 already gives 1, so
    // taking the floor of the sum would round it up; at 2^52 + 1 the sum itself is rounded to 2^52
    // + 2.
    const double values[] = {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                             0.5000000000000001, 1e-300, -1e-300, 123.4999, 123.5, -123.5, big / 2 + 0.5,
                             big / 2 - 0.5, big - 1, big + 1, 2 * big + 2, 1e300, -1e300,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min()};
    for (const double v : values) {
        // The bits are compared because 0.0 == -0.0 is true: a lost sign on a small negative value
        // would pass an ordinary comparison.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(platform::roundToPoint(v)), std::bit_cast<std::uint64_t>(std::round(v)))
            << v;
    }
    // Tested apart from the table, since not-a-number values can differ in their bits.
    EXPECT_TRUE(std::isnan(platform::roundToPoint(std::nan(""))));
}

TEST(ColumnWidths, LearnedWidthsAmongManyColumns) {
    // Only the widest learned width decides which columns look theirs up; one that is not a
    // number is passed over.
    const LayoutMetrics base = metrics(1000, 800, 8, 8);
    LayoutMetrics m = base;
    // The stack [a|b] still gets 300 from b although a's entry is not a number. Column c has no
    // entry and stays at 120. The last column's own width is 992 × 0.9 − 8 = 884.8, rounded to
    // 885, and f's 100 lies below it.
    m.minimumWidths = {{1, std::nan("")}, {2, 300}, {4, 700}, {6, 100}};
    auto strip = makeStrip("[a|b]@0.1 [c]@0.1 [d]@0.1 [e|f]@0.9");
    EXPECT_EQ(strip->columnWidths(m), (std::vector<double>{300, 120, 700, 885}));
    m.minimumWidths = {{1, std::nan("")}};
    EXPECT_EQ(strip->columnWidths(m), (std::vector<double>{120, 120, 120, 885}));
}

TEST(StackHeights, EqualStackAndItsFrames) {
    const LayoutMetrics m = metrics(1000, 1000, 10, 10);
    auto strip = makeStrip("[a|b|c*]");
    // Two outer and two inner gaps leave 960, or 320 each. The first window starts at 30 + 10 =
    // 40, and each next one lies 320 + 10 lower.
    EXPECT_EQ(strip->stackHeights(*strip->columns[0], m), (std::vector<double>{320, 320, 320}));
    const auto frames = strip->windowFrames(m, false, 0);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], (WindowFrame{1, Rect(110, 40, 485, 320)}));
    EXPECT_EQ(frames[1].frame.origin.y, 30 + 340);
    EXPECT_EQ(frames[2].frame.origin.y, 30 + 670);
}

TEST(StackHeights, SharesMinimumsAndOverfullStacks) {
    // Shares 0.8 and 0.2 on an available height of 400: the second window is held at its minimum.
    auto strip = makeStrip("[a|b*]");
    // By share the windows would get 320 and 80. The second is raised to 100, and the first has to
    // pay for it with 20 points, so that the sum stays 400.
    strip->columns[0]->stackHeightRatios = Column::HeightTable{{1, 0.8}, {2, 0.2}};
    EXPECT_EQ(strip->stackHeights(*strip->columns[0], metrics(1000, 430, 10, 10)), (std::vector<double>{300, 100}));

    // Three windows needing 300 on 241.5: everyone gets the same part of its minimum, unrounded.
    auto three = makeStrip("[a|b|c*]");
    EXPECT_EQ(three->stackHeights(*three->columns[0], metrics(1000, 281.5, 10, 10)),
              (std::vector<double>{80.5, 80.5, 80.5}));
    EXPECT_EQ(distributeStackHeights({1, 1, 1}, {100, 100, 100}, 240), (std::vector<double>{80, 80, 80}));
}

// Guards against a column taking over the heights computed for the one before it.
TEST(StackHeights, NeighbouringStacksKeepTheirOwnHeights) {
    // Stacks alike in size but not in minimums or shares, and alike ones after a different one:
    // each column's frames have the heights its stack alone gives.
    const LayoutMetrics m = metrics(1000, 630, 10, 10);
    auto strip = makeStrip("[a|b] [c|d] [e|f] [g|h] [i|j|k] [l|m]");
    // Six hundred points are shared by two windows: c is held at 400, which leaves 200 for d. The
    // pair [g|h] after the unequal stacks must be back at 300 each, and three windows get 590 / 3,
    // rounded down to 196.
    strip->minHeights[3] = 400;
    strip->columns[2]->stackHeightRatios = Column::HeightTable{{5, 0.75}, {6, 0.25}};
    const auto frames = strip->windowFrames(m, false, 0);
    std::vector<double> expected;
    for (const auto& column : strip->columns) {
        for (double h : strip->stackHeights(*column, m)) expected.push_back(h);
    }
    std::vector<double> heights;
    for (const WindowFrame& f : frames) heights.push_back(f.frame.height());
    EXPECT_EQ(heights, expected);
    // The comparison above would also pass if both ways were wrong in the same manner, so the
    // numbers are given as well.
    EXPECT_EQ(heights, (std::vector<double>{300, 300, 400, 200, 450, 150, 300, 300, 196, 196, 196, 300, 300}));
}

TEST(StackHeights, Distribution) {
    // No windows give no heights instead of a division by a zero sum. Further down, weights 1 and
    // 3 on 200 would give 50 and 150; the first is held at 100 and the second keeps exactly its
    // minimum. When the minimums need 400 of 200, weights no longer count and each window gets
    // half its minimum.
    EXPECT_TRUE(distributeStackHeights({}, {}, 500).empty());
    // Violators leave in rounds: 150 is below the first minimum, then 175 below the second.
    EXPECT_EQ(distributeStackHeights({1, 1, 2}, {200, 180, 10}, 600), (std::vector<double>{200, 180, 220}));
    // Minimums that exactly fill the height.
    EXPECT_EQ(distributeStackHeights({1, 3}, {100, 100}, 200), (std::vector<double>{100, 100}));
    // Unequal overfull minimums keep their ratio.
    EXPECT_EQ(distributeStackHeights({1, 1}, {100, 300}, 200), (std::vector<double>{50, 150}));
}

TEST(StackHeights, SingleWindowPreferredHeight) {
    const LayoutMetrics m = metrics(1000, 820.5, 10, 10);  // usable height 800.5
    struct Case {
        std::optional<double> preferred;
        std::optional<double> learnedMinimum;
        double height;
    };
    // The preferred height is raised to 100 or to a larger learned minimum, cut to the usable
    // height and rounded down: 400.7 gives 400, and no preference gives 800 of the 800.5. A value
    // that is not a number ends at the minimum.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 800}, {50, std::nullopt, 100}, {50, 150, 150},
        {50, 60, 100},                     {400.7, std::nullopt, 400}, {5000, std::nullopt, 800},
        {std::nan(""), std::nullopt, 100},
    };
    for (const Case& c : cases) {
        auto strip = makeStrip("[a*]");
        if (c.preferred) strip->preferredHeights[1] = *c.preferred;
        if (c.learnedMinimum) strip->minHeights[1] = *c.learnedMinimum;
        EXPECT_EQ(strip->stackHeights(*strip->columns[0], m), std::vector<double>{c.height})
            << c.preferred.value_or(-1) << " / " << c.learnedMinimum.value_or(-1);
    }
    EXPECT_TRUE(Strip().stackHeights(Column({}, 0.5), m).empty());
}

TEST(WindowFrames, TabbedColumnShowsItsActiveWindowUnderTheTabBar) {
    auto strip = makeStrip("<a|b^> [c*]");
    auto frames = strip->windowFrames(metrics(1000, 1000, 10, 10), false, 0);
    // Three windows give two frames, because a tab that is not active has none. The assertion
    // stops the test before a missing frame is read.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (WindowFrame{2, Rect(110, 40 + 28, 485, 980 - 28)}));

    // A usable height of 20 leaves a 19-point bar and a 1-point window; 0.5 leaves no bar.
    frames = strip->windowFrames(metrics(1000, 40, 10, 10), false, 0);
    EXPECT_EQ(frames[0].frame, Rect(110, 40 + 19, 485, 1));
    frames = strip->windowFrames(metrics(1000, 20.5, 10, 10), false, 0);
    EXPECT_EQ(frames[0].frame, Rect(110, 40, 485, 1));
}

TEST(WindowFrames, ScrollOffsetsAndRounding) {
    // Column a is 319 wide, so the stack starts at 8 + 319 + 8 = 335 from the area's edge. The
    // column without windows must not disturb the others.
    auto strip = makeStrip("[a]@0.33 [b|c*] []");
    strip->columns[1]->offset = Spring{-40.5, 0, 300};
    const LayoutMetrics m = metrics(1000, 500, 8, 8);
    // Column widths stay unrounded only through the proportion formula: rnd(992 × 0.33 − 8) = 319.
    const auto plain = strip->windowFrames(m, false, 100.25);
    ASSERT_EQ(plain.size(), 3u) << "the empty column gives no frame";
    EXPECT_EQ(plain[0].frame, Rect(std::round(100 + 8 - 100.25), 38, 319, 484));
    EXPECT_EQ(plain[1].frame.origin.x, std::round(100 + 8 + 319 + 8 - 100.25));
    // The flag adds the spring's shift: −40.5 + 100 + 335 − 100.25 = 294.25, which rounds to 294.
    // The sum is rounded once at the end; rounding its parts separately could be a point off.
    // Column a has a resting spring and does not move.
    const auto moving = strip->windowFrames(m, true, 100.25);
    EXPECT_EQ(moving[0].frame, plain[0].frame);
    EXPECT_EQ(moving[1].frame.origin.x, std::round(-40.5 + 100 + 335 - 100.25));
    EXPECT_EQ(moving[2].frame.origin.y, 38 + 238 + 8);
}

TEST(WindowFrames, DegenerateAreaStaysFinite) {
    auto strip = makeStrip("[a|b*] <c|d> [e]");
    // With outer gaps of 30 on an empty area the usable size is −60, so the limits have to hold
    // for negative sizes too and not just for zero.
    for (const LayoutMetrics& m : {metrics(0, 0, 0, 0), metrics(0, 0, 30, 10), metrics(-50, -20, 8, 8)}) {
        for (const auto& f : strip->windowFrames(m, true, 0)) {
            EXPECT_TRUE(f.frame.isFinite());
            EXPECT_GE(f.frame.size.width, 1);
            EXPECT_GE(f.frame.size.height, 1) << "window " << f.window << " of a stack";
        }
    }
}

TEST(NormalizeStackRatios, SharesOnlyFromCompleteTables) {
    Column c({1, 2, 3}, 0.5);
    // Just the column's own windows count: 100 + 300 + 600 = 1000. Including the foreign window 9
    // would make the shares sum to less than 1.
    c.normalizeStackRatios(Column::HeightTable{{1, 100}, {2, 300}, {3, 600}, {9, 50}});
    EXPECT_EQ(c.stackHeightRatios, (Column::HeightTable{{1, 0.1}, {2, 0.3}, {3, 0.6}}));

    struct Case {
        const char* why;
        std::vector<WindowID> windows;
        std::optional<Column::HeightTable> heights;
    };
    // The negative height needs a check of its own, as −100 + 300 is still a positive sum. An
    // infinite height would give shares that are not numbers, and a repeated window would be
    // counted twice.
    const Case cases[] = {
        {"no table", {1, 2}, std::nullopt},
        {"a window without height", {1, 2, 3}, Column::HeightTable{{1, 100}, {2, 100}}},
        {"a repeated window", {1, 2, 1}, Column::HeightTable{{1, 100}, {2, 100}}},
        {"a zero sum", {1, 2}, Column::HeightTable{{1, 0}, {2, 0}}},
        {"a negative height", {1, 2}, Column::HeightTable{{1, -100}, {2, 300}}},
        {"an infinite height", {1, 2}, Column::HeightTable{{1, INFINITY}, {2, 300}}},
        {"one window", {1}, Column::HeightTable{{1, 100}}},
    };
    for (const Case& k : cases) {
        Column col(k.windows, 0.5);
        // The column starts with a table so that the test shows an unusable one clears the old
        // shares instead of leaving them in place.
        col.stackHeightRatios = Column::HeightTable{{1, 0.5}, {2, 0.5}};
        col.normalizeStackRatios(k.heights);
        EXPECT_FALSE(col.stackHeightRatios) << k.why;
    }
}

TEST(SnappedHeight, ToleranceFollowsTheOuterGap) {
    // The usable height is 1000 in all these cases. Without an outer gap, heights up to 2 points
    // short snap to it; with a gap of 6 it is 12 points, the size of both gaps together. Larger
    // heights are cut to 1000.
    EXPECT_EQ(metrics(1000, 1000, 0, 0).snappedHeight(998), 1000);
    EXPECT_EQ(metrics(1000, 1000, 0, 0).snappedHeight(997.9), 997.9);
    EXPECT_EQ(metrics(1000, 1012, 6, 0).snappedHeight(988), 1000);
    EXPECT_EQ(metrics(1000, 1012, 6, 0).snappedHeight(987.5), 987.5);
    EXPECT_EQ(metrics(1000, 1012, 6, 0).snappedHeight(1500), 1000);
}

TEST(RescalePreferredHeights, FollowsTheUsableHeight) {
    auto strip = makeStrip("[a] [b*]");
    // The usable height goes from 1000 to 800, so 500 becomes 400. The 985 counts as full height
    // first and becomes 800; scaled directly it would be 788 and leave the window slightly short.
    // A negative height ends at 0.
    strip->preferredHeights = {{1, 500}, {2, 985}, {3, -20}};
    SavedStrip pending;
    // Heights waiting in a pending restore are scaled along with the live ones, 250 to 200;
    // otherwise a later restore would bring back heights meant for the old area.
    pending.preferredHeights = std::map<WindowID, double>{{7, 250}};
    strip->pendingRestore = pending;
    strip->rescalePreferredHeights(metrics(1000, 1020, 10, 10), metrics(500, 820, 10, 10));
    EXPECT_EQ(strip->preferredHeights, (std::map<WindowID, double>{{1, 400}, {2, 800}, {3, 0}}));
    EXPECT_EQ(strip->pendingRestore->preferredHeights, (std::map<WindowID, double>{{7, 200}}));

    // The same usable height on another area changes nothing.
    strip->rescalePreferredHeights(metrics(500, 820, 10, 10), metrics(3000, 830, 15, 10));
    EXPECT_EQ(strip->preferredHeights, (std::map<WindowID, double>{{1, 400}, {2, 800}, {3, 0}}));

    // A missing table stays missing and is not replaced by an empty one.
    SavedStrip absent;
    absent.rescalePreferredHeights(metrics(1000, 1020, 10, 10), metrics(500, 820, 10, 10));
    EXPECT_FALSE(absent.preferredHeights);
}

}  // namespace
}  // namespace sliverine
