#include <gtest/gtest.h>

#include "support/StripFixtures.hpp"
#include "strip/Strip.hpp"
#include "strip/StripCanvasMapping.hpp"

namespace sliverine {
namespace {

using platform::Rect;
using platform::Size;

using test::stripWith;

using test::metrics;

// Segment width 1000 and usable height 800; columns of 0.5 are 496 wide.
const LayoutMetrics kCarousel = metrics(Rect(0, 0, 1016, 816), 8, 8);

TEST(CarouselSizes, FromTheTwoFractions) {
    auto strip = stripWith({0.5, 0.5});
    EXPECT_EQ(strip->carouselSizes(kCarousel, 0.6, 0.7), (CarouselSizes{600, 336, 560}));
    EXPECT_EQ(strip->carouselSizes(kCarousel, 0.05, 0.05), (CarouselSizes{120, 500, 100}));
    EXPECT_EQ(strip->carouselSizes(kCarousel, 1.5, 1.5).centerWidth, 1000);
    EXPECT_EQ(strip->carouselSizes(metrics(Rect(0, 0, 1016, 96), 8, 8), 0.6, 0.7).sideHeight, 80);
    EXPECT_EQ(stripWith({0.5})->carouselSizes(kCarousel, 0.6, 0.7), (CarouselSizes{1000, 0, 0}));
}

TEST(CarouselFrames, CentreNeighboursAndParked) {
    auto strip = stripWith({0.5, 0.5, 0.5, 0.5, 0.5});
    strip->focusedIndex = 2;
    EXPECT_EQ(strip->carouselFrames(kCarousel, 0.6, 0.7, {}),
              (std::vector<WindowFrame>{
                  {1, Rect(-596, 8, 496, 800)},   // parked left of the area
                  {2, Rect(8, 128, 336, 560)},    // left neighbour at the margin
                  {3, Rect(208, 8, 600, 800)},    // centred
                  {4, Rect(672, 128, 336, 560)},  // right neighbour at the right margin
                  {5, Rect(1116, 8, 496, 800)},   // parked right of the area
              }));

    // The first column focused: no left neighbour.
    strip->focusedIndex = 0;
    const auto first = strip->carouselFrames(kCarousel, 0.6, 0.7, {});
    EXPECT_EQ(first[1], (WindowFrame{2, Rect(672, 128, 336, 560)}));
    EXPECT_EQ(first[2].frame.minX(), 1116);

    // A single column takes the whole segment.
    EXPECT_EQ(stripWith({0.5})->carouselFrames(kCarousel, 0.6, 0.7, {}),
              (std::vector<WindowFrame>{{1, Rect(8, 8, 1000, 800)}}));
    // No focused column: the ordinary layout at scroll 0.
    strip->focusedIndex = 9;
    EXPECT_EQ(strip->carouselFrames(kCarousel, 0.6, 0.7, {}), strip->windowFrames(kCarousel, true, 0));
}

TEST(CarouselFrames, StacksTabsAndRealSizes) {
    auto strip = stripWith({0.5, 0.5, 0.5});
    strip->focusedIndex = 0;
    // A stacked neighbour shows only its active window at the side; the other one is parked.
    strip->columns[1]->appendWindow(7, std::nullopt, true);
    // A window that stays larger than asked is placed by its real size.
    const std::map<WindowID, Size> known = {{1, {800, 800}}, {7, {400, 700}}};
    EXPECT_EQ(strip->carouselFrames(kCarousel, 0.6, 0.7, known),
              (std::vector<WindowFrame>{
                  {1, Rect(108, 8, 600, 800)},
                  {2, Rect(1116, 8, 496, 396)},
                  {7, Rect(608, 58, 336, 560)},
                  {3, Rect(1116, 8, 496, 800)},
              }));

    // A focused tabbed column shows its active tab below the tab bar.
    strip->columns[0]->appendWindow(9, std::nullopt, true);
    strip->columns[0]->presentation = ColumnPresentation::tabbed;
    EXPECT_EQ(strip->carouselFrames(kCarousel, 0.6, 0.7, {})[0], (WindowFrame{9, Rect(208, 36, 600, 772)}));

    // A single window shorter than the column is centred vertically, on a whole point.
    auto single = stripWith({0.5, 0.5});
    single->preferredHeights[1] = 401;
    EXPECT_EQ(single->carouselFrames(kCarousel, 0.6, 0.7, {})[0], (WindowFrame{1, Rect(208, 208, 600, 401)}));
}

TEST(VisibleColumnWidths, ViewportOverlapAndNeighbours) {
    const LayoutMetrics one = metrics(Rect(0, 0, 1000, 800), 8, 8);  // columns at 8, 504, 1000
    auto strip = stripWith({0.5, 0.5, 0.5});
    EXPECT_EQ(strip->visibleColumnWidths(one, 252), (std::vector<double>{244, 488, 252}));
    EXPECT_EQ(strip->visibleColumnWidths(one, 0), (std::vector<double>{488, 488, 0}));
    EXPECT_EQ(stripWith({})->visibleColumnWidths(one, 0), std::vector<double>{});

    // A column reaching onto a neighbouring display by any amount counts as not visible.
    LayoutMetrics withNeighbour = one;
    withNeighbour.displayFrame = Rect(0, 0, 1000, 800);
    withNeighbour.otherDisplayFrames = {Rect(1000, 0, 1000, 800)};
    EXPECT_EQ(strip->visibleColumnWidths(one, 100), (std::vector<double>{396, 488, 100}));
    EXPECT_EQ(strip->visibleColumnWidths(withNeighbour, 100), (std::vector<double>{396, 488, 0}));
    // The offset spring of a settling column moves its window for this test (not its width).
    strip->columns[2]->offset.value = -400;
    EXPECT_EQ(strip->visibleColumnWidths(withNeighbour, 100)[2], 100);
}

TEST(VisibleColumnWidths, ParkedByTheActiveWindowsOwnFrame) {
    // The display is half as high as the area: a stack whose shown window hangs below it counts
    // as parked, and so does a column whose window is parked in another column as well.
    LayoutMetrics m = metrics(Rect(0, 0, 1000, 800), 8, 8);
    m.displayFrame = Rect(0, 0, 1000, 400);
    m.otherDisplayFrames = {Rect(1000, 0, 1000, 800)};
    Strip strip;
    strip.columns = {Column::make({1, 2}, 0.5), Column::make({3, 4}, 0.5), Column::make({5}, 0.5),
                     Column::make({5}, 0.5)};
    strip.columns[0]->activeIndex = 1;
    EXPECT_EQ(strip.visibleColumnWidths(m, 0), (std::vector<double>{0, 488, 0, 0}));
    EXPECT_EQ(strip.visibleColumnWidths(m, 496), (std::vector<double>{0, 488, 0, 0}));
    strip.columns[3]->windows = {6};
    EXPECT_EQ(strip.visibleColumnWidths(m, 496), (std::vector<double>{0, 488, 488, 0}));
}

TEST(VisibleColumnWidths, OnACanvasInCanvasPoints) {
    // The right display is half the size of a slice: its widths are converted back.
    DisplayInfo l;
    l.id = "L";
    l.frame = l.visibleFrame = Rect(0, 0, 1000, 800);
    DisplayInfo r;
    r.id = "R";
    r.frame = r.visibleFrame = Rect(1000, 0, 500, 400);
    LayoutMetrics m = metrics(Rect(0, 0, 2000, 800), 0, 0, 2);
    m.pinnedCanvas = makeStripCanvas({l, r}, std::nullopt, 0);
    auto strip = stripWith({0.5, 0.5, 0.5, 0.5});  // 500 wide at 0, 500, 1000, 1500
    EXPECT_EQ(strip->visibleColumnWidths(m, 250), (std::vector<double>{250, 500, 250, 500}));
    // Columns beyond either edge of the canvas show nothing; a column across an edge shows
    // the part that lands on the display.
    EXPECT_EQ(strip->visibleColumnWidths(m, 1250), (std::vector<double>{0, 0, 250, 500}));
    EXPECT_EQ(strip->visibleColumnWidths(m, -1600), (std::vector<double>{400, 0, 0, 0}));

    // A pinned column's band hides what slides under it.
    m.pinBarriers = {Rect(1300, 0, 100, 400)};
    EXPECT_EQ(strip->visibleColumnWidths(m, 250), (std::vector<double>{250, 500, 250, 0}));

    // A display without a visible width shows nothing and divides by nothing.
    r.visibleFrame = Rect(1000, 0, 0, 400);
    m.pinnedCanvas = makeStripCanvas({l, r}, std::nullopt, 0);
    m.pinBarriers.clear();
    for (double w : strip->visibleColumnWidths(m, 250)) EXPECT_TRUE(std::isfinite(w));
    EXPECT_EQ(strip->visibleColumnWidths(m, 250)[3], 0);
}

}  // namespace
}  // namespace sliverine
