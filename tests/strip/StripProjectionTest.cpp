#include <gtest/gtest.h>

#include "support/StripFixtures.hpp"
#include "strip/StripProjection.hpp"

namespace sliverine {
namespace {

using platform::Rect;

using test::display;

// A 1512-point display with every edge on a whole point, showing Space 8.
const DisplayInfo kDisplay = display("D", Rect(0, 0, 1512, 982), Rect(0, 25, 1512, 957));
const DisplayStripKey kScope{"D", 8, std::nullopt};
const std::map<std::string, DisplayStripKey> kScopes = {{"D", kScope}};

/// One column per window, proportion 0.5.
StripRef stripOf(std::vector<WindowID> windows) {
    auto strip = Strip::make();
    for (WindowID w : windows) strip->columns.push_back(Column::make({w}, 0.5));
    return strip;
}

void pin(const StripRef& strip, std::size_t column, EdgeSide side, DisplayStripKey scope = kScope) {
    strip->columns[column]->pin = ColumnPin{side, std::move(scope)};
}

TEST(StripProjection, WithoutPinsTheStripItself) {
    const DisplayInfo other = display("A", Rect(-1000, 0, 1000, 800), Rect(-1000, 0, 1000, 800));
    auto strip = stripOf({1, 2, 3});
    const StripProjection p = makeProjection(strip, {kDisplay, other}, kScopes, {}, 8, 8);
    EXPECT_EQ(p.scrolling, strip);
    EXPECT_TRUE(p.pinned.empty());
    EXPECT_EQ(p.indices, (std::vector<std::int64_t>{0, 1, 2}));
    ASSERT_EQ(p.viewports.size(), 2u);
    EXPECT_EQ(p.viewports[0].id, "D");  // as passed in, not sorted
    EXPECT_FALSE(p.focusedPin.has_value());
}

TEST(StripProjection, OnePinSharesColumnsAndNarrowsTheViewport) {
    auto strip = stripOf({1, 2, 3});
    pin(strip, 0, EdgeSide::left);
    strip->scroll = Spring{40, 60, 5};
    strip->preferredHeights[2] = 300;
    strip->displayFocus = Strip::DisplayFocus{2, "D", true};
    const StripProjection p = makeProjection(strip, {kDisplay}, kScopes, {}, 8, 8);

    // usable 1496, one pin costs 16; widest 120, third 498: total 982, preferred 744 fits whole.
    ASSERT_EQ(p.pinned.size(), 1u);
    EXPECT_EQ(p.pinned[0].index, 0);
    EXPECT_EQ(p.pinned[0].side, EdgeSide::left);
    EXPECT_EQ(p.pinned[0].display, kDisplay);
    EXPECT_EQ(p.pinned[0].bounds, Rect(8, 25, 744, 957));
    ASSERT_EQ(p.viewports.size(), 1u);
    EXPECT_EQ(p.viewports[0].visibleFrame, Rect(760, 25, 752, 957));
    EXPECT_EQ(p.viewports[0].frame, kDisplay.frame);

    EXPECT_EQ(p.indices, (std::vector<std::int64_t>{1, 2}));
    ASSERT_NE(p.scrolling, strip);
    ASSERT_EQ(p.scrolling->columns.size(), 2u);
    EXPECT_EQ(p.scrolling->columns[0], strip->columns[1]);  // the same objects, not copies
    EXPECT_EQ(p.scrolling->columns[1], strip->columns[2]);
    EXPECT_EQ(p.scrolling->scroll, strip->scroll);
    EXPECT_EQ(p.scrolling->preferredHeights, strip->preferredHeights);
    EXPECT_EQ(p.scrolling->displayFocus, strip->displayFocus);
    EXPECT_FALSE(p.scrolling->pendingRestore.has_value());

    // The focused column is pinned: focus goes to the next scrolling column to the right.
    ASSERT_TRUE(p.focusedPin.has_value());
    EXPECT_EQ(p.focusedPin->index, 0);
    EXPECT_EQ(p.scrolling->focusedIndex, 0);
}

TEST(StripProjection, AWholeShareOfTheRoomIsNotLostToRounding) {
    // usable 271, widest 120, one pin costs 16: budget and total 135. The pin prefers 142, 22 above
    // its minimum of 120, and gets the whole room of 15: 135 points, not 134.
    const DisplayInfo narrow = display("D", Rect(0, 0, 287, 800), Rect(0, 25, 287, 775));
    auto strip = stripOf({1, 2});
    strip->columns[0]->proportion = 0.5376;
    pin(strip, 0, EdgeSide::left);
    const StripProjection p = makeProjection(strip, {narrow}, kScopes, {}, 8, 8);
    ASSERT_EQ(p.pinned.size(), 1u);
    EXPECT_EQ(p.pinned[0].bounds, Rect(8, 25, 135, 775));
}

TEST(StripProjection, ScrollingFocusFollowsTheSourceFocus) {
    auto strip = stripOf({1, 2, 3, 4});
    pin(strip, 2, EdgeSide::right);

    strip->focusedIndex = 3;
    EXPECT_EQ(makeProjection(strip, {kDisplay}, kScopes, {}, 8, 8).scrolling->focusedIndex, 2);

    // Focus on the pin: the column the last scroll focused, else the next to the right, else the last.
    strip->focusedIndex = 2;
    strip->lastScrollingColumn = strip->columns[0];
    EXPECT_EQ(makeProjection(strip, {kDisplay}, kScopes, {}, 8, 8).scrolling->focusedIndex, 0);
    strip->lastScrollingColumn.reset();
    EXPECT_EQ(makeProjection(strip, {kDisplay}, kScopes, {}, 8, 8).scrolling->focusedIndex, 2);
    pin(strip, 3, EdgeSide::left);
    EXPECT_EQ(makeProjection(strip, {kDisplay}, kScopes, {}, 8, 8).scrolling->focusedIndex, 1);
}

TEST(StripProjection, PinOfAnotherScopeScrollsAndCountsTowardTheReserve) {
    auto strip = stripOf({1, 2, 3});
    pin(strip, 0, EdgeSide::left, DisplayStripKey{"D", 7, std::nullopt});
    const StripProjection elsewhere = makeProjection(strip, {kDisplay}, kScopes, {{1, 700}}, 8, 8);
    EXPECT_TRUE(elsewhere.pinned.empty());
    EXPECT_EQ(elsewhere.scrolling, strip);
    EXPECT_EQ(elsewhere.viewports, std::vector<DisplayInfo>{kDisplay});

    // A full-width right pin is cut to what the 700-point column needs left: 1496 - 700 - 16.
    strip->columns[2]->proportion = 1.0;
    pin(strip, 2, EdgeSide::right);
    const StripProjection p = makeProjection(strip, {kDisplay}, kScopes, {{1, 700}}, 8, 8);
    ASSERT_EQ(p.pinned.size(), 1u);
    EXPECT_EQ(p.pinned[0].bounds, Rect(724, 25, 780, 957));
    EXPECT_EQ(p.viewports[0].visibleFrame, Rect(0, 25, 716, 957));
    // Without that column's minimum the pin could take 1496 - 498 - 16.
    EXPECT_EQ(makeProjection(strip, {kDisplay}, kScopes, {}, 8, 8).pinned[0].bounds.width(), 982);
    // A display with no entry in the scope table gets nothing pinned.
    EXPECT_TRUE(makeProjection(strip, {kDisplay}, {}, {}, 8, 8).pinned.empty());
}

TEST(StripProjection, TwoPinsThatDoNotFitTogether) {
    struct Case {
        double reserve;  // learned minimum of the scrolling column (0: none)
        double left;
        double right;
        std::vector<EdgeSide> kept;
    };
    const Case cases[] = {
        {0, 600, 700, {EdgeSide::left, EdgeSide::right}},
        {0, 700, 700, {EdgeSide::left}},
        {700, 800, 120, {EdgeSide::right}},
        {0, 900, 600, {}},
    };
    for (const Case& c : cases) {
        auto strip = stripOf({1, 2, 3});
        pin(strip, 0, EdgeSide::left);
        pin(strip, 2, EdgeSide::right);
        std::map<WindowID, double> minimums = {{1, c.left}, {3, c.right}};
        if (c.reserve > 0) minimums[2] = c.reserve;
        const StripProjection p = makeProjection(strip, {kDisplay}, kScopes, minimums, 8, 8);
        std::vector<EdgeSide> kept;
        for (const PinnedColumn& pc : p.pinned) kept.push_back(pc.side);
        EXPECT_EQ(kept, c.kept) << c.reserve << " " << c.left << " " << c.right;
        // A dropped pin's column scrolls with the others.
        EXPECT_EQ(p.indices.size() + p.pinned.size(), 3u);
    }
}

TEST(StripProjection, PinnedMinimumWidthRoundsUp) {
    const auto column = Column::make({1, 2}, 0.5);
    EXPECT_EQ(pinnedMinimumWidth(*column, {}), 120);
    EXPECT_EQ(pinnedMinimumWidth(*column, {{1, 90}}), 120);
    EXPECT_EQ(pinnedMinimumWidth(*column, {{1, 300.2}, {2, 250}}), 301);
}

TEST(StripProjection, PinnedWindowFramesScaleIntoTheBounds) {
    LayoutMetrics m;
    m.area = Rect(0, 0, 1000, 1000);
    m.outerGap = 6.5;
    m.innerGap = 10;
    auto strip = stripOf({1, 2});
    const PinnedColumn pc{0, EdgeSide::left, kDisplay, Rect(20, 0, 300, 500)};

    // One window: its top is rounded to 7 before the half scale, so it lands on 4.
    EXPECT_EQ(pc.windowFrames(*strip, m), (std::vector<WindowFrame>{{1, Rect(20, 4, 300, 494)}}));
    // A stack keeps 6.5 and lands on 3; 488 + 10 further down.
    strip->columns[0]->appendWindow(2, std::nullopt, false);
    EXPECT_EQ(pc.windowFrames(*strip, m),
              (std::vector<WindowFrame>{{1, Rect(20, 3, 300, 244)}, {2, Rect(20, 252, 300, 244)}}));
    // Tabs: only the active window, under the tab bar.
    strip->columns[0]->presentation = ColumnPresentation::tabbed;
    strip->columns[0]->activeIndex = 1;
    EXPECT_EQ(pc.windowFrames(*strip, m), (std::vector<WindowFrame>{{2, Rect(20, 17, 300, 480)}}));

    // An area without height is not scaled by: the frames stay finite.
    m.area = Rect(0, 0, 1000, 0);
    for (const WindowFrame& f : pc.windowFrames(*strip, m)) EXPECT_TRUE(f.frame.isFinite());
    // A column index outside the strip gives nothing.
    EXPECT_TRUE((PinnedColumn{5, EdgeSide::left, kDisplay, Rect(0, 0, 10, 10)}.windowFrames(*strip, m).empty()));
}

TEST(StripProjection, OrderAndWindowsShownAroundPins) {
    auto strip = stripOf({1, 2, 3, 4});
    pin(strip, 1, EdgeSide::right);
    pin(strip, 2, EdgeSide::left);
    StripProjection p = makeProjection(strip, {kDisplay}, kScopes, {}, 8, 8);
    EXPECT_EQ(p.visualColumnOrder(), (std::vector<std::int64_t>{2, 0, 3, 1}));

    // Only the left pin: windows sliding under it are not shown even while still on the display.
    strip->columns[1]->pin.reset();
    p = makeProjection(strip, {kDisplay}, kScopes, {}, 8, 8);
    ASSERT_EQ(p.pinned.size(), 1u);
    LayoutMetrics m;
    m.area = p.viewports[0].visibleFrame;  // 760…1512
    m.innerGap = 8;
    m.outerGap = 8;
    p.scrolling->scroll.target = 200;  // column 0 at 568, column 1 at 940
    const StripCanvas canvas = makeStripCanvas({kDisplay}, std::nullopt, 0);
    EXPECT_EQ(p.spanFrames("D", canvas, m), (std::set<WindowID>{2, 4}));
    EXPECT_EQ(p.scrolling->windowsShown("D", canvas, m), (std::set<WindowID>{1, 2, 4}));
    EXPECT_TRUE(p.spanFrames("elsewhere", canvas, m).empty());
}

}  // namespace
}  // namespace sliverine
