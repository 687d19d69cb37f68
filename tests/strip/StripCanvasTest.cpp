#include <gtest/gtest.h>

#include <cmath>

#include "strip/StripCanvasMapping.hpp"

namespace sliverine {
namespace {

using platform::Rect;
using platform::Size;

DisplayInfo display(std::string id, Rect frame, Rect visible) {
    DisplayInfo d;
    d.id = std::move(id);
    d.frame = frame;
    d.visibleFrame = visible;
    return d;
}

// Two 1512-wide displays side by side, listed right first.
const DisplayInfo kLeft = display("L", Rect(0, 0, 1512, 982), Rect(0, 25, 1512, 957));
const DisplayInfo kRight = display("R", Rect(1512, 0, 1512, 982), Rect(1512, 25, 1512, 957));

TEST(StripCanvas, SlicesInDisplayOrderOverlappingBySeam) {
    const StripCanvas canvas = makeStripCanvas({kRight, kLeft}, std::nullopt, 8);
    ASSERT_EQ(canvas.displays.size(), 2u);
    EXPECT_EQ(canvas.displays[0].id, "L");
    EXPECT_EQ(canvas.unit, (Size{1512, 957}));
    EXPECT_EQ(canvas.stride(), 1504);
    EXPECT_EQ(canvas.area, Rect(0, 25, 3016, 957));

    // Across the seam: the slice holding more of it wins; beyond both ends: by the centre.
    EXPECT_EQ(canvas.displayIndexContaining(Rect(1450, 100, 200, 100)), 1);  // 62 on L, 146 on R
    EXPECT_EQ(canvas.displayIndexContaining(Rect(1400, 100, 200, 100)), 0);  // 112 on L, 96 on R
    EXPECT_EQ(canvas.displayIndexContaining(Rect(-900, 100, 200, 100)), 0);
    EXPECT_EQ(canvas.displayIndexContaining(Rect(5000, 100, 200, 100)), 1);

    // A frame on the second slice lands on the right display, shifted by the stride.
    const auto [d, r] = canvas.screenRect(Rect(1600.4, 40, 300, 500));
    EXPECT_EQ(d.id, "R");
    EXPECT_EQ(r, Rect(1608, 40, 300, 500));
    EXPECT_EQ(canvas.canvasRect(Rect(1608, 40, 300, 500)), Rect(1600, 40, 300, 500));
}

TEST(StripCanvas, ScalesToDisplaysOfAnotherSize) {
    // The reference slice is twice the small display's visible size.
    const DisplayInfo small = display("S", Rect(0, 0, 756, 500), Rect(0, 0, 756, 500));
    const DisplayInfo big = display("B", Rect(756, 0, 1512, 1000), Rect(756, 0, 1512, 1000));
    const StripCanvas canvas = makeStripCanvas({small, big}, big, 0);
    EXPECT_EQ(canvas.unit, (Size{1512, 1000}));
    EXPECT_EQ(canvas.area, Rect(0, 0, 3024, 1000));

    const auto [d, r] = canvas.screenRect(Rect(101, 201, 301, 401));
    EXPECT_EQ(d.id, "S");
    EXPECT_EQ(r, Rect(51, 101, 151, 201));  // halves rounded away from zero
    EXPECT_EQ(canvas.canvasRect(Rect(50, 100, 150, 200)), Rect(100, 200, 300, 400));
    EXPECT_EQ(canvas.screenSize("S", Size{301, 401}), (Size{151, 201}));
    EXPECT_EQ(canvas.screenSize("B", Size{301, 401}), (Size{301, 401}));
    EXPECT_EQ(canvas.screenSize("gone", Size{301, 401}), (Size{301, 401}));
    // A screen rectangle on no display maps through the nearest one.
    EXPECT_EQ(makeStripCanvas({small, big}, std::nullopt, 0).canvasRect(Rect(5000, 5000, 10, 10)),
              Rect(2878, 2500, 5, 5));
}

TEST(StripCanvas, SingleDisplayIsTheIdentity) {
    const StripCanvas canvas = makeStripCanvas({kLeft}, std::nullopt, 8);
    EXPECT_EQ(canvas.seamOverlap, 0);
    EXPECT_EQ(canvas.area, kLeft.visibleFrame);
    const Rect fractional(10.25, 40.5, 300.75, 200.5);
    EXPECT_EQ(canvas.screenRect(fractional).second, fractional);
    EXPECT_EQ(canvas.canvasRect(fractional), fractional);
    EXPECT_EQ(canvas.screenSize("L", Size{0.5, 0.5}), (Size{0.5, 0.5}));

    // With another display as reference the slice takes the reference's size and maps scaled.
    const StripCanvas scaled = makeStripCanvas({kLeft}, display("X", Rect(), Rect(0, 0, 3024, 1914)), 0);
    EXPECT_EQ(scaled.unit, (Size{3024, 1914}));
    EXPECT_EQ(scaled.area, Rect(0, 25, 3024, 1914));
    EXPECT_EQ(scaled.screenRect(Rect(100, 125, 200, 200)).second, Rect(50, 75, 100, 100));
}

TEST(StripCanvas, DegenerateSizesNeverGiveNonFiniteFrames) {
    // A display whose visible frame has no width, and a reference slice of no size at all.
    const DisplayInfo flat = display("F", Rect(0, 0, 0, 0), Rect(0, 0, 0, 0));
    const DisplayInfo zero = display("Z", Rect(), Rect());
    for (const StripCanvas& canvas : {makeStripCanvas({flat, kRight}, std::nullopt, 8),
                                      makeStripCanvas({kLeft, kRight}, zero, 8),
                                      makeStripCanvas({kLeft}, zero, 0)}) {
        for (const Rect& r : {Rect(10, 10, 300, 300), Rect(2000, 10, 300, 300), Rect(-5, -5, 0, 0)}) {
            EXPECT_TRUE(canvas.screenRect(r).second.isFinite());
            EXPECT_TRUE(canvas.canvasRect(r).isFinite());
            const Size s = canvas.screenSize("F", Size{100, 100});
            EXPECT_TRUE(std::isfinite(s.width) && std::isfinite(s.height));
        }
    }
    // A canvas without displays maps everything to itself.
    const StripCanvas empty = makeStripCanvas({}, std::nullopt, 8);
    EXPECT_EQ(empty.screenRect(Rect(1, 2, 3, 4)).second, Rect(1, 2, 3, 4));
    EXPECT_EQ(canvasPlacement(empty, Rect(1, 2, 3, 4)).displayIndex, -1);
}

}  // namespace
}  // namespace sliverine
