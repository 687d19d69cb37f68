/*
 * Exercises the values derived from a snapshot of the strip: its signature, the range of its
 * canvas, and the canvas range held during a movement. A signature drops the window labels and
 * rounds positions to half points, so snapshots that differ in less compare equal. The canvas
 * range joins the strip with the current and the target viewport. While the strip moves, each
 * snapshot takes over the held range of the one before and can only widen it, so the snapshots
 * must be passed on in order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include "overlays/StripSnapshot.hpp"

namespace sliverine {
namespace {

WindowLabel label(std::uint32_t id, std::string title) { return WindowLabel{100, std::move(title), "Editor", id}; }

StripSnapshot twoColumns() {
    StripSnapshot s;
    // The second column starts at 610.2, a position off the half points, so that rounding has
    // something to do. The scroll limit follows from the sizes: 1410 - 1200 = 210.
    s.columns = {ColumnInfo{0, 600, 1, 0, {label(1, "a.txt")}, std::nullopt},
                 ColumnInfo{610.2, 800.4, 1, 0, {label(2, "b.txt")}, std::nullopt}};
    s.viewportWidth = 1200;
    s.viewportHeight = 800;
    s.contentWidth = 1410;
    s.maxScroll = 210;
    return s;
}

TEST(StripSnapshotSignature, IgnoresTitlesAndRoundsPositionsToHalfPoints) {
    StripSnapshot a = twoColumns();
    StripSnapshot b = a;
    b.columns[0].windows[0].title = "renamed";
    // Both positions round to the same half point: 610.2 and 610.05 give 610. So do the widths:
    // 800.4 and 800.3 give 800.5.
    b.columns[1].x = 610.05;
    b.columns[1].width = 800.3;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.signature(), b.signature());
    EXPECT_TRUE(a.signature().columns[1].windows.empty());
    EXPECT_EQ(a.signature().columns[1].windowCount, 1) << "the count of windows stays";
}

TEST(StripSnapshotSignature, PositionsOnDifferentHalfPointsDiffer) {
    StripSnapshot a = twoColumns();
    StripSnapshot b = a;
    // The border between two half points is at 10.25: twice 10.24 is 20.48 and rounds to 20, twice
    // 10.26 is 20.52 and rounds to 21.
    a.columns[1].x = 10.24;
    b.columns[1].x = 10.26;
    EXPECT_EQ(a.signature().columns[1].x, 10);
    EXPECT_EQ(b.signature().columns[1].x, 10.5);
    EXPECT_NE(a.signature(), b.signature());

    a.scroll = -0.25;  // half away from zero
    a.targetScroll = 40.75;
    EXPECT_EQ(a.signature().scroll, -0.5);
    EXPECT_EQ(a.signature().targetScroll, 41);
}

// A signature is found equal without writing one exactly when writing one finds it equal.
TEST(StripSnapshotSignature, IsMatchedInPlaceAsAWrittenOneCompares) {
    const StripSnapshot base = twoColumns();
    const StripSnapshot signature = base.signature();
    // Each entry changes one thing in a fresh copy. Some must go unnoticed, such as 610.1, which
    // still rounds to 610, while 610.3 becomes 610.5. A target of 0.2 rounds to 0 but still
    // differs from having no target.
    const std::pair<const char*, std::function<void(StripSnapshot&)>> changes[] = {
        {"nothing", [](StripSnapshot&) {}},
        {"a title", [](StripSnapshot& s) { s.columns[0].windows[0].title = "renamed"; }},
        {"x within the half point", [](StripSnapshot& s) { s.columns[1].x = 610.1; }},
        {"x past the half point", [](StripSnapshot& s) { s.columns[1].x = 610.3; }},
        {"width", [](StripSnapshot& s) { s.columns[1].width = 801; }},
        {"window count", [](StripSnapshot& s) { s.columns[0].windowCount = 2; }},
        {"active row", [](StripSnapshot& s) { s.columns[0].activeIndex = 1; }},
        {"pin", [](StripSnapshot& s) { s.columns[0].pin = EdgeSide::left; }},
        {"a column more", [](StripSnapshot& s) { s.columns.push_back(s.columns.back()); }},
        {"focus", [](StripSnapshot& s) { s.focusedIndex = 1; }},
        {"scroll", [](StripSnapshot& s) { s.scroll = 12.6; }},
        {"viewport", [](StripSnapshot& s) { s.viewportHeight = 700; }},
        {"content width", [](StripSnapshot& s) { s.contentWidth = 1411; }},
        {"bounds", [](StripSnapshot& s) { s.minScroll = -5; }},
        {"target", [](StripSnapshot& s) { s.targetScroll = 0.2; }},
        {"moving", [](StripSnapshot& s) { s.isMoving = true; }},
        {"held canvas", [](StripSnapshot& s) { s.heldCanvas = StripRange{0, 10}; }},
        {"x not a number", [](StripSnapshot& s) { s.columns[0].x = std::nan(""); }},
    };
    for (const auto& [name, change] : changes) {
        StripSnapshot s = base;
        change(s);
        // The expected answer is computed, not listed, so the two ways are held to each other.
        // With a position that is not a number both must say no, even for a snapshot against its
        // own signature.
        EXPECT_EQ(s.hasSignature(signature), s.signature() == signature) << name;
        EXPECT_TRUE(s.hasSignature(s.signature()) == (s.signature() == s.signature())) << name;
    }
    StripSnapshot labelled = signature;
    labelled.columns[0].windows.push_back(label(1, "a.txt"));
    EXPECT_FALSE(base.hasSignature(labelled)) << "a signature has no labels";
}

TEST(StripSnapshotCanvas, CoversTheStripAndBothViewports) {
    StripSnapshot s = twoColumns();
    // The viewport now covers -50 to 1150, the target viewport 400 to 1600 and the strip 0 to
    // 1410. Without the target, the end falls back to that of the strip.
    s.scroll = -50;
    s.targetScroll = 400;
    EXPECT_EQ(s.canvasRange(), (StripRange{-50, 1600}));
    s.targetScroll.reset();
    EXPECT_EQ(s.canvasRange(), (StripRange{-50, 1410}));
    s.heldCanvas = StripRange{-300, 2000};
    EXPECT_EQ(s.canvasRange(), (StripRange{-300, 2000}));
}

TEST(StripSnapshotHeldCanvas, GrowsWhileMovingAndIsDroppedAtRest) {
    StripSnapshot first = twoColumns();
    first.isMoving = true;
    first.scroll = 100;
    const StripSnapshot held1 = first.withHeldCanvas(std::nullopt);
    // No previous snapshot: the viewport joined with the own canvas.
    EXPECT_EQ(held1.heldCanvas, (StripRange{0, 1410}));

    StripSnapshot second = first;
    // The viewport spans -200 to 1000, so only the start of the held range moves; the end stays at
    // 1410.
    second.scroll = -200;  // scrolled past the start: the range grows to the left
    const StripSnapshot held2 = second.withHeldCanvas(held1);
    EXPECT_EQ(held2.heldCanvas, (StripRange{-200, 1410}));

    StripSnapshot third = first;
    third.scroll = 50;  // back inside: the held range does not shrink
    const StripSnapshot held3 = third.withHeldCanvas(held2);
    EXPECT_EQ(held3.heldCanvas, (StripRange{-200, 1410}));

    StripSnapshot rest = third;
    rest.isMoving = false;
    // A range already present in a resting snapshot is discarded too, whatever the previous one
    // held.
    rest.heldCanvas = StripRange{1, 2};
    EXPECT_FALSE(rest.withHeldCanvas(held3).heldCanvas);
}

TEST(StripSnapshotHeldCanvas, APreviousSnapshotWithoutHeldCanvasLendsItsOwnRange) {
    StripSnapshot previous = twoColumns();
    previous.scroll = 900;  // its viewport reaches 2100
    StripSnapshot moving = twoColumns();
    moving.isMoving = true;
    // The previous viewport spans 900 to 900 + 1200 = 2100, and joined with its strip the range is
    // 0 to 2100. The moving snapshot alone would reach no further than 1410.
    EXPECT_EQ(moving.withHeldCanvas(previous).heldCanvas, (StripRange{0, 2100}));
}

}  // namespace
}  // namespace sliverine
