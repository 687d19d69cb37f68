#include <gtest/gtest.h>

#include <limits>

#include "strip/OffscreenParking.hpp"
#include "support/StripFixtures.hpp"

namespace sliverine {
namespace {

using platform::Rect;

using test::display;

const Rect kDisplayFrame(0, 0, 1512, 982);

TEST(OffscreenParking, ParksOnTheNearerSideWithOnePointLeft) {
    EXPECT_EQ(offscreenParkingFrame(Rect(100, 40, 800, 600), kDisplayFrame, {}), Rect(-799, 40, 800, 600));
    EXPECT_EQ(offscreenParkingFrame(Rect(900, 40, 800, 600), kDisplayFrame, {}), Rect(1511, 40, 800, 600));
}

TEST(OffscreenParking, AvoidsNeighbouringDisplays) {
    // A display directly to the right: the right-hand spot would cover it, the left one wins.
    const std::vector<Rect> right = {Rect(1512, 0, 1920, 1080)};
    EXPECT_EQ(offscreenParkingFrame(Rect(900, 40, 800, 600), kDisplayFrame, right), Rect(-799, 40, 800, 600));

    // Displays on both sides, taller than this one or as tall: the spots beside it and those
    // hanging below it at its edges all cover a neighbour, so the window hangs below the middle
    // of the display, where it covers nothing and counts as hidden.
    for (const double neighbourHeight : {1080.0, 982.0}) {
        const std::vector<Rect> both = {Rect(1512, 0, 1920, neighbourHeight), Rect(-1920, 0, 1920, neighbourHeight)};
        const Rect parked = offscreenParkingFrame(Rect(900, 40, 800, 600), kDisplayFrame, both);
        EXPECT_EQ(parked, Rect(356, 981, 800, 600)) << neighbourHeight;
        EXPECT_TRUE(isHiddenFromDisplays(parked, kDisplayFrame, both)) << neighbourHeight;
    }
    // Shorter neighbours leave the spot below the display's edge free: it is taken first.
    const std::vector<Rect> shorter = {Rect(1512, 0, 1920, 900), Rect(-1920, 0, 1920, 900)};
    EXPECT_EQ(offscreenParkingFrame(Rect(900, 40, 800, 600), kDisplayFrame, shorter), Rect(1511, 981, 800, 600));

    // With nothing to avoid the first spot is taken without scoring.
    EXPECT_EQ(offscreenParkingFrame(Rect(100, 40, 800, 600), kDisplayFrame, {}).origin.x, -799);
}

TEST(OffscreenParking, SpotsAreScoredByAllTheyCover) {
    // The left spot misses the first rectangle but covers two others; a band under the display
    // covers both spots below it and the one straight below, a band over it the one straight
    // above. The right spot covers least in total.
    const std::vector<Rect> others = {Rect(2000, 40, 100, 100), Rect(-700, 40, 100, 100), Rect(-500, 40, 100, 100),
                                      Rect(-2000, 983, 5000, 1000), Rect(-2000, -1000, 5000, 999)};
    EXPECT_EQ(offscreenParkingFrame(Rect(900, 40, 800, 600), kDisplayFrame, others), Rect(1511, 40, 800, 600));
}

TEST(OffscreenParking, OverlappingDisplayAddsSpotsAboveAndBelow) {
    // A mirrored display covering this one and everything beside it except straight above.
    const std::vector<Rect> others = {Rect(-2000, 0, 5512, 3000)};
    const Rect parked = offscreenParkingFrame(Rect(100, 40, 800, 600), kDisplayFrame, others);
    EXPECT_EQ(parked, Rect(356, -599, 800, 600));
}

TEST(OffscreenParking, HiddenTestAllowsAnEightPointSliver) {
    EXPECT_TRUE(isHiddenFromDisplays(Rect(-792, 0, 800, 500), kDisplayFrame, {}));
    EXPECT_FALSE(isHiddenFromDisplays(Rect(-791, 0, 800, 9), kDisplayFrame, {}));
    EXPECT_TRUE(isHiddenFromDisplays(Rect(-791, 0, 800, 8), kDisplayFrame, {}));
    // A parked frame that touches another display is visible there.
    EXPECT_FALSE(isHiddenFromDisplays(Rect(1511, 0, 800, 500), kDisplayFrame, {Rect(1512, 0, 1920, 1080)}));
    EXPECT_TRUE(isHiddenFromDisplays(offscreenParkingFrame(Rect(10, 10, 300, 300), kDisplayFrame, {}), kDisplayFrame, {}));
}

TEST(OffscreenParking, BestDisplayByOverlapThenDistanceThenOrder) {
    const std::vector<DisplayInfo> displays = {display("A", Rect(0, 0, 1000, 800)),
                                               display("B", Rect(1000, 0, 1000, 800))};
    EXPECT_EQ(bestDisplay(displays, Rect(900, 100, 300, 300))->id, "B");
    EXPECT_EQ(bestDisplay(displays, Rect(700, 100, 350, 300))->id, "A");
    // Below both, nearer to B's frame.
    EXPECT_EQ(bestDisplay(displays, Rect(1100, 900, 100, 100))->id, "B");
    // Centred under the shared edge: equal distance, the earlier display wins.
    EXPECT_EQ(bestDisplay(displays, Rect(950, 900, 100, 100))->id, "A");
    // Between two displays that it touches neither of.
    const std::vector<DisplayInfo> apart = {display("L", Rect(0, 0, 1000, 800)), display("R", Rect(1400, 0, 1000, 800))};
    EXPECT_EQ(bestDisplay(apart, Rect(1250, 100, 100, 100))->id, "R");

    EXPECT_FALSE(bestDisplay(displays, Rect::null()).has_value());
    EXPECT_FALSE(bestDisplay(displays, Rect::infinite()).has_value());
    EXPECT_FALSE(bestDisplay({}, Rect(0, 0, 10, 10)).has_value());
    // Any coordinate that is not a finite number: no display, not the first one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Rect& r : {Rect(nan, 100, 300, 300), Rect(900, 100, 300, nan), Rect(900, 100, inf, 300), Rect(900, -inf, 300, 300)})
        EXPECT_FALSE(bestDisplay(displays, r).has_value()) << r.origin.x << " " << r.origin.y << " " << r.size.width << " " << r.size.height;
}

}  // namespace
}  // namespace sliverine
