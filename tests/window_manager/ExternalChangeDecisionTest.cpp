// The arithmetic of frames changed outside the window manager: the 3-point comparison, the
// outcome of an external move or resize and of a drop, the remembered height and how it carries
// to another strip, and the count of re-assertions.

#include <gtest/gtest.h>

#include <limits>

#include "window_manager/tracking/ExternalChangeDecision.hpp"
#include "window_manager/tracking/StripAdmission.hpp"

namespace sliverine {
namespace {

using platform::Rect;

// These tests call the decision functions with plain values, without a manager or desktop. A
// window's actual frame is first compared with the one it was given, which yields a FrameChange;
// that and the ColumnFacts of its column then decide what becomes of an external change or a drop.
// Separate functions work out the height to remember, its value on another strip and the new
// re-assertion count. The decision tables build their inputs by hand, so an error in the
// comparison cannot hide one in the decisions. This constant is the frame that the comparison
// table measures against.
const Rect given{100, 50, 600, 800};

TEST(ExternalChangeDecisionTest, FramesCompareWithThreePointsOfTolerance) {
    struct Case {
        const char* name;
        Rect actual;
        FrameChange expected;
    };
    // The flags stand for moved, size changed, width changed, and still in place without having
    // shrunk. A width of 597 against 600 is within the 3 points and leaves the last flag true; 596
    // is 4 off, so it counts as a changed width and clears that flag.
    const Case cases[] = {
        {"2 off in x, 3 narrower", {102, 50, 597, 800}, {false, false, false, true}},
        {"moved by 4", {104, 50, 600, 800}, {true, false, false, false}},
        {"moved up by 4", {100, 46, 600, 800}, {true, false, false, false}},
        {"200 wider", {100, 50, 800, 800}, {false, true, true, true}},
        {"4 narrower", {100, 50, 596, 800}, {false, true, true, false}},
        {"300 shorter", {100, 50, 600, 500}, {false, true, false, false}},
        {"taller and moved", {90, 50, 600, 900}, {true, true, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(compareFrames(c.actual, given), c.expected) << c.name;
}

TEST(ExternalChangeDecisionTest, ExternalChangesHandOffAdoptOrReassert) {
    const FrameChange none{false, false, false, true};
    const FrameChange moved{true, false, false, false};
    const FrameChange wider{false, true, true, true};
    const FrameChange shorter{false, true, false, false};
    const FrameChange movedAway{true, true, false, false};
    // The other facts are copies of this one with a few fields changed, so two rows with the same
    // change show what those fields do to the outcome.
    ColumnFacts plain;
    plain.alone = true;
    plain.atFocusedIndex = plain.focusedScrolling = true;
    ColumnFacts shared = plain;
    shared.alone = false;
    ColumnFacts side = plain;
    side.carousel = true;
    side.focusedScrolling = side.atFocusedIndex = false;
    ColumnFacts centre = plain;
    centre.carousel = true;
    ColumnFacts elsewhere = plain;
    elsewhere.onOtherDisplay = true;
    ColumnFacts pinnedElsewhere = elsewhere;
    pinnedElsewhere.pinned = true;
    using O = ExternalOutcome;
    struct Case {
        const char* name;
        FrameChange change;
        ColumnFacts column;
        ExternalDecision expected;
    };
    // The two booleans after the outcome allow the new width and the new height to be taken over.
    // A plain scrolling column may take both, a shared column takes no height, and a carousel
    // takes no width. The same movedAway change is handed off for an ordinary column but
    // re-asserted for a pinned one, so the pin outranks the other display.
    const Case cases[] = {
        {"within tolerance", none, plain, {O::nothing, false, false}},
        {"moved within its display", moved, plain, {O::reassert, false, true}},
        {"widened", wider, plain, {O::reassert, true, true}},
        {"lone window made shorter", shorter, plain, {O::reassert, false, true}},
        {"stack or tab window made shorter", shorter, shared, {O::reassert, false, false}},
        {"carousel side column grew in place", wider, side, {O::nothing, false, false}},
        {"carousel side column moved", moved, side, {O::reassert, false, false}},
        {"carousel side column shrank", shorter, side, {O::reassert, false, false}},
        {"carousel centre grew", wider, centre, {O::reassert, false, true}},
        {"moved onto another strip's display", movedAway, elsewhere, {O::handOff, false, false}},
        {"pinned moved onto another display", movedAway, pinnedElsewhere, {O::reassert, false, false}},
        {"pinned widened", wider, pinnedElsewhere, {O::reassert, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(decideExternalChange(c.change, c.column), c.expected) << c.name;
}

TEST(ExternalChangeDecisionTest, DropsReorderAdoptOrPutBack) {
    const FrameChange still{false, false, false, true};
    const FrameChange moved{true, false, false, false};
    // Pulling the left edge moves the origin as well as the width, so both flags are set. The
    // width must win, or every such resize would reorder the strip.
    const FrameChange widenedLeft{true, true, true, true};
    const FrameChange shorter{false, true, false, false};
    ColumnFacts lone;
    lone.alone = lone.atFocusedIndex = true;
    ColumnFacts stack = lone;
    stack.alone = false;
    ColumnFacts carouselSide = lone;
    carouselSide.carousel = true;
    carouselSide.atFocusedIndex = false;
    ColumnFacts carouselCentre = lone;
    carouselCentre.carousel = true;
    ColumnFacts pinned = lone;
    // Both facts are set on purpose: the expected release, not a hand-off, shows that the pin is
    // considered before the display.
    pinned.pinned = pinned.onOtherDisplay = true;
    ColumnFacts away = lone;
    away.onOtherDisplay = true;
    using O = DropOutcome;
    struct Case {
        const char* name;
        FrameChange change;
        ColumnFacts column;
        DropDecision expected;
    };
    // The boolean after the outcome allows the height to be taken over. It stays true even for a
    // 2-point drag of a lone window and is false for stacks, carousel side columns, pinned columns
    // and hand-offs.
    const Case cases[] = {
        {"dragged 2 points", still, lone, {O::putBack, true}},
        {"moved", moved, lone, {O::reorder, true}},
        {"resized by an edge that also moved", widenedLeft, lone, {O::adoptWidth, true}},
        {"stack window made shorter", shorter, stack, {O::putBack, false}},
        {"carousel side column moved", moved, carouselSide, {O::putBack, false}},
        {"carousel centre column made shorter", shorter, carouselCentre, {O::putBack, true}},
        {"pinned column anywhere", moved, pinned, {O::release, false}},
        {"onto another display", moved, away, {O::handOff, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(decideDrop(c.change, c.column), c.expected) << c.name;
}

TEST(ExternalChangeDecisionTest, RememberedHeightsStayWithinTheColumnAndSnapToItsFullHeight) {
    LayoutMetrics metrics;
    metrics.area = {0, 0, 1440, 900};
    // The gap is taken off at both ends: 900 - 2 * 10 = 880.
    metrics.outerGap = 10;  // full column height 880, snapping within 20 points
    struct Case {
        double actual;
        double given;
        std::optional<double> expected;
    };
    // 50 is raised to the minimum of 100, 2000 is cut to 880, and 865 lies within 20 points of 880
    // and snaps to it. 870 also snaps to 880, which is what the window was given already, so there
    // is nothing to remember. 582 is within 3 points of 580 and ignored, while 584 is kept.
    const Case cases[] = {
        {580, 880, 580},           {50, 880, 100},          {2000, 580, 880}, {865, 580, 880},
        {870, 880, std::nullopt},  {582, 580, std::nullopt}, {584, 580, 584},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(adoptedPreferredHeight(metrics, c.actual, c.given), c.expected) << c.actual << " from " << c.given;
    }
}

TEST(ExternalChangeDecisionTest, CarriedHeightsKeepTheirShareOfTheColumn) {
    LayoutMetrics from;
    from.area = {0, 0, 1440, 900};
    from.outerGap = 10;  // full 880
    LayoutMetrics to;
    to.area = {1440, 0, 1920, 1200};
    to.outerGap = 20;  // full 1160
    LayoutMetrics flat = to;
    // 30 - 2 * 20 is negative, so the height is counted as 1 to keep the result finite and
    // positive.
    flat.area = {0, 0, 800, 30};  // no usable height: counts as 1
    struct Case {
        const char* name;
        // A reference to one of the metrics above, which must therefore outlive the table.
        const LayoutMetrics& target;
        double height;
        double expected;
    };
    // 440 of 880 is half, so it becomes 580 of 1160. 870 would scale to 1146.8 but is close enough
    // to the full 880 to become the full 1160. On the flat area the half share stays 0.5 and does
    // not snap to 1.
    const Case cases[] = {
        {"half", to, 440, 580},
        {"near full snaps to full", to, 870, 1160},
        {"beyond full", to, 5000, 1160},
        {"not a number", to, std::numeric_limits<double>::quiet_NaN(), 0},
        {"negative", to, -50, 0},
        {"onto no usable height", flat, 440, 0.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(carriedHeight(c.height, from, c.target), c.expected) << c.name;
}

TEST(ExternalChangeDecisionTest, OnlyAnAdoptionTheLayoutReproducesStartsTheCountAgain) {
    struct Case {
        const char* name;
        bool moved;
        bool adopted;
        platform::Size laidOut;
        std::int64_t expected;
    };
    const platform::Size actual{700, 500};
    // The count starts at 2, so a row gives either 0 or 3. Laid out at 697 by 503 against an
    // actual 700 by 500, both sides are 3 points off and still match; 720 is 20 off and counts as
    // another try. A move counts even if the size was adopted exactly.
    const Case cases[] = {
        {"adopted exactly", false, true, {700, 500}, 0},
        {"adopted within 3 points", false, true, {697, 503}, 0},
        {"width clamped by the strip", false, true, {720, 500}, 3},
        {"height not taken", false, true, {700, 880}, 3},
        {"moved while resized", true, true, {700, 500}, 3},
        {"nothing adopted", false, false, {700, 500}, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(reassertionsAfter(2, c.moved, c.adopted, c.laidOut, actual), c.expected) << c.name;
}

}  // namespace
}  // namespace sliverine
