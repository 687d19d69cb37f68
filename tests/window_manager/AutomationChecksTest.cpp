// Whether what an application reports of a window satisfies the placement a command expects.

#include <gtest/gtest.h>

#include "window_manager/workspaces/AutomationChecks.hpp"

namespace sliverine {
namespace {

using P = AutomationPlacement;
using platform::Rect;

TEST(AutomationChecksTest, ReportsMatchTheirPlacementWithinTheTolerances) {
    // Together they cover x from 0 to 3360, so the window parked at x = 3360 starts just past the
    // right edge and shows nothing.
    const std::vector<Rect> displays{{0, 0, 1440, 900}, {1440, 0, 1920, 1080}};
    const Rect target{100, 50, 600, 800};
    struct Case {
        const char* what;
        std::optional<Rect> frame;
        std::optional<bool> minimized;
        // Placement before the command. When its width already equals the target's 600, a reported
        // 604 passes, though it fails without this knowledge. An unchanged width does not help the
        // height: 804 for 800 still fails.
        std::optional<P> before;
        P expected;
        bool matches;
    };
    // Neighbouring rows bracket each limit: a size may be 2 points larger but not 4, a position 3
    // points off but not 4. A parked window may show more than 8 points in one direction but not
    // in both. At x = -591 it shows 600 - 591 = 9 across; y = 891 adds 900 - 891 = 9 down and
    // fails, while y = 892 leaves 8 and passes. An unreadable minimized flag is accepted for a
    // visible window but not for a hidden tab.
    const std::vector<Case> cases{
        {"exactly there", target, false, std::nullopt, P::visible(target), true},
        {"2 points larger", Rect{100, 50, 602, 802}, false, std::nullopt, P::visible(target), true},
        {"4 points wider", Rect{100, 50, 604, 800}, false, std::nullopt, P::visible(target), false},
        {"4 points wider, width unchanged", Rect{100, 50, 604, 800}, false, P::visible({0, 50, 600, 800}),
         P::visible(target), true},
        {"4 points taller, width unchanged only", Rect{100, 50, 600, 804}, false, P::visible({0, 50, 600, 700}),
         P::visible(target), false},
        {"3 points off", Rect{103, 47, 600, 800}, false, std::nullopt, P::visible(target), true},
        {"4 points right", Rect{104, 50, 600, 800}, false, std::nullopt, P::visible(target), false},
        {"minimized", target, true, std::nullopt, P::visible(target), false},
        {"unreadable frame", std::nullopt, false, std::nullopt, P::visible(target), false},
        {"unreadable flag counts as shown", target, std::nullopt, std::nullopt, P::visible(target), true},
        {"parked showing 8 points", Rect{-592, 50, 600, 800}, false, std::nullopt, P::parked(), true},
        {"parked showing 9 × 9", Rect{-591, 891, 600, 800}, false, std::nullopt, P::parked(), false},
        {"parked showing 9 wide, 8 tall", Rect{-591, 892, 600, 800}, false, std::nullopt, P::parked(), true},
        {"parked between displays", Rect{3360, 0, 600, 800}, false, std::nullopt, P::parked(), true},
        {"parked but minimized", Rect{-600, 50, 600, 800}, true, std::nullopt, P::parked(), false},
        {"hidden tab minimized", std::nullopt, true, std::nullopt, P::minimized(), true},
        {"hidden tab shown", target, false, std::nullopt, P::minimized(), false},
        {"hidden tab unreadable", target, std::nullopt, std::nullopt, P::minimized(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placementMatches(c.frame, c.minimized, c.before, displays, c.expected), c.matches) << c.what;
}

// Equality is exact, without the tolerances of placementMatches: one point of height makes two
// visible placements differ. Parked and minimized placements are built without a frame.
TEST(AutomationChecksTest, PlacementsCompareFramesOnlyWhenShown) {
    EXPECT_EQ(P::visible({0, 0, 10, 10}), P::visible({0, 0, 10, 10}));
    EXPECT_NE(P::visible({0, 0, 10, 10}), P::visible({0, 0, 10, 11}));
    EXPECT_EQ(P::parked(), P::parked());
    EXPECT_NE(P::parked(), P::minimized());
}

}  // namespace
}  // namespace sliverine
