#include <gtest/gtest.h>

#include "support/StripFixtures.hpp"
#include "strip/Strip.hpp"
#include "strip/StripCanvasMapping.hpp"

namespace sliverine {
namespace {

using platform::Rect;

using test::stripWith;

using test::metrics;

// One 1000-point display, gaps of 8: five columns of 488 at strip x 8, 504, 1000, 1496, 1992.
using test::kOne;
// Two segments of a 2010-point canvas, gaps of 10: spans of 1010 at 0 and 1000; four columns of
// 590 at 10, 610, 1210, 1810.
const LayoutMetrics kTwo = metrics(Rect(0, 0, 2010, 800), 10, 10, 2);

TEST(ScrollBounds, SegmentsOfASpanningStrip) {
    const LayoutMetrics m = metrics(Rect(0, 0, 810, 600), 10, 10, 2);
    EXPECT_EQ(m.segmentOrigin(0), 0);
    EXPECT_EQ(m.segmentOrigin(1), 400);
    EXPECT_EQ(m.segmentCenters(), (std::vector<double>{205, 605}));
    EXPECT_EQ(stripWith({1.0})->segmentCenteringScroll(0, 1, m), -400);
    EXPECT_EQ(stripWith({1.0})->segmentCenteringScroll(0, 7, m), -400);  // segment clamped
    EXPECT_EQ(kOne.segmentCenters(), (std::vector<double>{500}));
    // Half a point too wide still fits, at a single scroll.
    EXPECT_EQ(kOne.scrollRangesInSpans({{0, 1000}}, 8, 984.5), (std::vector<ScrollRange>{{0.5, 0.5}}));
    EXPECT_TRUE(kOne.scrollRangesInSpans({{0, 1000}}, 8, 985).empty());
}

TEST(ScrollBounds, TableOfLayouts) {
    LayoutMetrics neighbours = kOne;
    neighbours.displayFrame = Rect(0, 0, 1000, 800);
    neighbours.otherDisplayFrames = {Rect(1000, 0, 1000, 800), Rect(-1000, 0, 1000, 800)};
    LayoutMetrics rightOnly = neighbours;
    rightOnly.otherDisplayFrames = {Rect(1000, 0, 1000, 800)};
    LayoutMetrics above = neighbours;  // a display above does not let the strip move sideways
    above.otherDisplayFrames = {Rect(0, -800, 1000, 800)};

    struct Case {
        const char* name;
        std::vector<double> proportions;
        LayoutMetrics m;
        CenterMode mode;
        ScrollRange expected;
    };
    const std::vector<double> five(5, 0.5);
    const Case cases[] = {
        {"empty", {}, kOne, CenterMode::never, {0, 0}},
        {"empty always", {}, kOne, CenterMode::always, {0, 0}},
        {"empty spanning", {}, kTwo, CenterMode::always, {0, 0}},
        {"narrow never", {0.25, 0.25}, kOne, CenterMode::never, {0, 0}},
        {"narrow onOverflow", {0.25, 0.25}, kOne, CenterMode::onOverflow, {0, 0}},
        {"narrow always", {0.25, 0.25}, kOne, CenterMode::always, {-372, 0}},
        {"wide", five, kOne, CenterMode::never, {0, 1488}},
        {"wide always", five, kOne, CenterMode::always, {-248, 1736}},
        {"right neighbour", five, rightOnly, CenterMode::never, {-496, 1488}},
        {"both neighbours", five, neighbours, CenterMode::never, {-496, 1984}},
        {"display above", five, above, CenterMode::never, {0, 1488}},
        {"spanning", {0.6, 0.6, 0.6, 0.6}, kTwo, CenterMode::never, {-400, 800}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stripWith(c.proportions)->scrollBounds(c.m, c.mode), c.expected) << c.name;
    }
}

TEST(ScrollBounds, FollowEveryInputFromOneAskToTheNext) {
    // Bounds asked again for the same widths and metrics are remembered; asked right after the
    // base layout, each changed input must still give its own bounds.
    LayoutMetrics base = kOne;
    base.displayFrame = Rect(0, 0, 1000, 800);
    base.otherDisplayFrames = {Rect(1000, 0, 1000, 800)};
    const std::vector<double> five(5, 0.5);
    struct Case {
        const char* name;
        std::vector<double> proportions;
        LayoutMetrics m;
        CenterMode mode = CenterMode::never;
    };
    std::vector<Case> cases;
    const auto add = [&](const char* name, auto change) {
        Case c{name, five, base};
        change(c);
        cases.push_back(c);
    };
    add("mode", [](Case& c) { c.mode = CenterMode::always; });
    add("one width", [](Case& c) { c.proportions[4] = 0.75; });
    add("inner gap", [](Case& c) { c.m.innerGap = 20; });
    add("outer gap", [](Case& c) { c.m.outerGap = 20; });
    add("area width", [](Case& c) { c.m.area.size.width = 900; });
    add("area below the neighbour", [](Case& c) { c.m.area.origin.y = 900; });
    add("display frame", [](Case& c) { c.m.displayFrame = Rect(-1000, 0, 1000, 800); });
    add("no display frame", [](Case& c) { c.m.displayFrame.reset(); });
    add("neighbour", [](Case& c) { c.m.otherDisplayFrames = {Rect(-1000, 0, 1000, 800)}; });
    add("segments", [](Case& c) { c.m.segments = 2; });
    const ScrollRange before = stripWith(five)->scrollBounds(base, CenterMode::never);
    for (const Case& c : cases) {
        // Asked after something else altogether, nothing remembered can answer.
        (void)stripWith({0.3})->scrollBounds(kTwo, CenterMode::always);
        const ScrollRange own = stripWith(c.proportions)->scrollBounds(c.m, c.mode);
        ASSERT_NE(own, before) << c.name << " changes nothing";
        EXPECT_EQ(stripWith(five)->scrollBounds(base, CenterMode::never), before) << c.name;
        EXPECT_EQ(stripWith(c.proportions)->scrollBounds(c.m, c.mode), own) << c.name;
    }
}

TEST(ScrollBounds, EveryColumnOfASpanningStripIsReachable) {
    // Three segments: the first- and last-span rules give -697…0, where column 2 shows whole on
    // no segment; the bounds widen by the third of a point that reaches it.
    const LayoutMetrics m = metrics(Rect(0, 0, 3000, 800), 5, 0, 3);
    auto strip = stripWith({0.7, 0.6, 0.7, 0.3});
    const ScrollRange bounds = strip->scrollBounds(m, CenterMode::never);
    EXPECT_NEAR(bounds.lo, -697.333, 0.001);
    EXPECT_EQ(bounds.hi, 0);
    const auto widths = strip->columnWidths(m);
    const auto positions = strip->columnPositions(m, widths);
    for (std::size_t k = 0; k < widths.size(); ++k) {
        bool reachable = false;
        for (const ScrollRange& r : m.scrollRangesShowing(positions[k], widths[k])) {
            reachable = reachable || (r.lo <= bounds.hi && r.hi >= bounds.lo);
        }
        EXPECT_TRUE(reachable) << "column " << k;
    }
}

TEST(CenteringScroll, ModesOnOneDisplay) {
    auto strip = stripWith(std::vector<double>(5, 0.5));
    // Column 2 lies at 1000…1488: shown whole for scrolls 496…992, centred at 744.
    struct Case {
        CenterMode mode;
        double current;
        double expected;
    };
    const Case cases[] = {
        {CenterMode::never, 0, 496},          // the least movement
        {CenterMode::never, 1200, 992},
        {CenterMode::never, 700, 700},        // already shown
        {CenterMode::onOverflow, 992.3, 992.3},  // shown within half a point
        {CenterMode::onOverflow, 993, 744},
        {CenterMode::onOverflow, 0, 744},
        {CenterMode::always, 0, 744},
        {CenterMode::always, 744, 744},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strip->centeringScroll(2, kOne, c.mode, c.current), c.expected)
            << rawValue(c.mode) << " from " << c.current;
    }
    // A column that is already centred keeps the wider centring bounds even under `never`.
    EXPECT_EQ(strip->centeringScroll(0, kOne, CenterMode::never, -248), -248);
    EXPECT_EQ(strip->centeringScroll(0, kOne, CenterMode::never, -200), 0);
    // Not a column: the current scroll clamped into the bounds.
    EXPECT_EQ(strip->centeringScroll(9, kOne, CenterMode::never, 5000), 1488);
    EXPECT_EQ(stripWith({})->centeringScroll(0, kOne, CenterMode::always, 123), 0);
}

TEST(CenteringScroll, SpanningStripCentresThenClosesTheSeam) {
    auto strip = stripWith({0.6, 0.6, 0.6, 0.6});
    // Column 2 (1210…1800) centres at 1000 on segment 0 (outside the bounds) and at 0 on segment
    // 1. At 0 the seam leaves 200 points blank between columns 1 and 2; 200 still shows column 2
    // whole on segment 1 and leaves no blank, so the refinement moves there.
    EXPECT_EQ(strip->centeringScroll(2, kTwo, CenterMode::always, 900), 200);
    // Two columns: column 1 centres at -600 on segment 1; -400 shows both columns whole, one per
    // segment, and beats it on visible width.
    EXPECT_EQ(stripWith({0.6, 0.6})->centeringScroll(1, kTwo, CenterMode::always, -100), -400);
}

TEST(RefineScroll, PrefersNoBlankBesideANeighbouringDisplay) {
    LayoutMetrics m = kOne;
    m.displayFrame = Rect(0, 0, 1000, 800);
    auto strip = stripWith({0.5, 0.5, 0.5});
    // Without neighbours nothing is refined.
    EXPECT_EQ(strip->refineScrollForDisplays(1, m, 248, CenterMode::never), 248);
    // With a display on the right, 248 leaves 248 points blank while column 2 spills over: the
    // left-aligned stop at 0 shows columns 0 and 1 whole and ties with 496 on distance.
    m.otherDisplayFrames = {Rect(1000, 0, 1000, 800)};
    EXPECT_EQ(strip->refineScrollForDisplays(1, m, 248, CenterMode::never), 0);
    EXPECT_EQ(strip->refineScrollForDisplays(7, m, 248, CenterMode::never), 248);
    // A display only above: nothing to refine.
    m.otherDisplayFrames = {Rect(0, -800, 1000, 800)};
    EXPECT_EQ(strip->refineScrollForDisplays(1, m, 248, CenterMode::never), 248);
}

TEST(DisplayFocusScroll, ShowsTheColumnOnTheRequestedDisplay) {
    DisplayInfo a;
    a.id = "A";
    DisplayInfo b;
    b.id = "B";
    auto strip = stripWith({0.6, 0.6, 0.6, 0.6});
    strip->focusedIndex = 2;

    EXPECT_FALSE(strip->displayFocusScroll({a, b}, kTwo).has_value());

    strip->displayFocus = Strip::DisplayFocus{3, "B", true};
    EXPECT_EQ(strip->displayFocusScroll({a, b}, kTwo), 0.0);
    ASSERT_TRUE(strip->displayFocus.has_value());  // stays pending

    // Scroll just far enough on segment 1 (−200…200), from the current target.
    strip->displayFocus->center = false;
    for (const auto& [target, expected] : {std::pair{0.0, 0.0}, {500.0, 200.0}, {-500.0, -200.0}}) {
        strip->scroll.target = target;
        EXPECT_EQ(strip->displayFocusScroll({a, b}, kTwo), expected);
    }

    // The display is not among the strip's displays: dropped.
    EXPECT_FALSE(strip->displayFocusScroll({a}, kTwo).has_value());
    EXPECT_FALSE(strip->displayFocus.has_value());
    // The focused column no longer holds the window: dropped.
    strip->displayFocus = Strip::DisplayFocus{1, "B", true};
    EXPECT_FALSE(strip->displayFocusScroll({a, b}, kTwo).has_value());
    EXPECT_FALSE(strip->displayFocus.has_value());
}

TEST(ScrollQuality, GapAndVisibleWidth) {
    auto strip = stripWith({0.5, 0.5, 0.5});
    const auto widths = strip->columnWidths(kOne);
    const auto positions = strip->columnPositions(kOne, widths);
    const std::vector<double> heights(3, 784);

    // Alone on a display: nothing but the shown width between the margins.
    EXPECT_EQ(strip->scrollQuality(kOne, positions, widths, heights, 0), (ScrollQuality{0, 976}));
    EXPECT_EQ(strip->scrollQuality(kOne, positions, widths, heights, 5000), (ScrollQuality{0, 0}));
    EXPECT_EQ(stripWith({})->scrollQuality(kOne, {}, {}, {}, 0), (ScrollQuality{0, 0}));

    // A neighbour on the left: column 0 reaches onto it while column 1 starts at 200, so the
    // margin left blank counts: 200 - 8.
    LayoutMetrics m = kOne;
    m.displayFrame = Rect(0, 0, 1000, 800);
    m.otherDisplayFrames = {Rect(-1000, 0, 1000, 800)};
    EXPECT_EQ(strip->scrollQuality(m, positions, widths, heights, 304), (ScrollQuality{192, 784}));
    // A column that shows only one point of the display does not count.
    EXPECT_EQ(strip->scrollQuality(m, positions, widths, heights, 1495).visible, 0);
}

TEST(ScrollQuality, ColumnsAtBothEndsOfTheSegments) {
    // Two segments of 1000 without gaps; five columns of 500 at strip x 0, 500, 1000, 1500, 2000.
    const LayoutMetrics m = metrics(Rect(0, 0, 2000, 800), 0, 0, 2);
    auto strip = stripWith(std::vector<double>(5, 0.5));
    const auto widths = strip->columnWidths(m);
    const auto positions = strip->columnPositions(m, widths);
    const std::vector<double> heights(5, 800);
    struct Case {
        double scroll;
        ScrollQuality expected;
    };
    for (const auto& c : std::vector<Case>{
             // Columns 0 and 4 each show half, cut by the first segment's start and the last one's
             // end; column 2 crosses the seam and counts on segment 0, leaving 250 blank on segment 1.
             {250, {250, 1750}},
             // Column 0 shows mostly on segment 0 and crosses the seam; column 2 ends at the last
             // segment's end; column 3 starts there and shows nowhere.
             {-600, {100, 1300}},
             // Only column 4 reaches the first segment.
             {2400, {0, 100}},
         }) {
        EXPECT_EQ(strip->scrollQuality(m, positions, widths, heights, c.scroll), c.expected) << c.scroll;
    }
}

TEST(ScrollQuality, PinBarriersOnACanvas) {
    DisplayInfo l;
    l.id = "L";
    l.frame = l.visibleFrame = Rect(0, 0, 1000, 800);
    DisplayInfo r;
    r.id = "R";
    r.frame = r.visibleFrame = Rect(1000, 0, 1000, 800);
    LayoutMetrics m = metrics(Rect(0, 0, 2000, 800), 0, 0, 2);
    m.pinnedCanvas = makeStripCanvas({l, r}, std::nullopt, 0);
    auto strip = stripWith({0.5, 0.5, 0.5, 0.5});
    const auto widths = strip->columnWidths(m);
    const auto positions = strip->columnPositions(m, widths);
    const std::vector<double> heights(4, 800);
    EXPECT_EQ(strip->scrollQuality(m, positions, widths, heights, 0), (ScrollQuality{0, 2000}));
    // A pinned column's band on the right display hides column 2 and leaves a gap in its place.
    m.pinBarriers = {Rect(1000, 0, 300, 800)};
    EXPECT_EQ(strip->scrollQuality(m, positions, widths, heights, 0), (ScrollQuality{500, 1500}));
}

}  // namespace
}  // namespace sliverine
