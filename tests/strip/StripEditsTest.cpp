/*
 * Runs edits on a strip or a single column and checks what is left: which windows sit in which
 * columns, what has the focus, and which pins and shares survive. Most tests build a strip from a
 * short text, perform one edit and hand the result to expectStrip, which prints it back as text
 * and checks the invariants. In that text a is window 1, b is window 2 and so on; angle brackets
 * mark a tabbed column, a star the focus and @ a width proportion. State the text does not show,
 * such as remembered heights, springs and share tables, is set and compared directly.
 */
#include <gtest/gtest.h>

#include "strip/Strip.hpp"
#include "support/StripInvariants.hpp"
#include "support/StripNotation.hpp"

namespace sliverine {
namespace {

using platform::Rect;
using test::makeStrip;
using test::printStrip;

/// The strip reads as `expected` and keeps every invariant.
void expectStrip(const Strip& strip, const std::string& expected) {
    // Both checks are non-fatal, so a strip with the wrong text still gets its invariants
    // reported. The text alone would miss broken state that it does not print.
    EXPECT_EQ(printStrip(strip), expected);
    const auto violations = test::checkStripInvariants(strip);
    EXPECT_TRUE(violations.empty()) << test::describeViolations(violations);
}

// The area starts at y 25, so a height calculation that uses the bottom edge instead of the height
// gives a wrong number. The usable height is the height minus two outer gaps: 620 with outer 10
// leaves 600.
LayoutMetrics metricsBelowMenuBar(double width, double height, double outer, double inner) {
    LayoutMetrics m;
    m.area = Rect(0, 25, width, height);
    m.outerGap = outer;
    m.innerGap = inner;
    return m;
}

TEST(ColumnEdits, AppendWindowShares) {
    // Three windows without a table count as equal. The newcomer takes 0.25 and the old ones share
    // the remaining 0.75, which is 0.25 each. Passing false leaves the active window alone.
    Column three({1, 2, 3}, 0.5);
    three.appendWindow(4, 0.25, false);
    ASSERT_TRUE(three.stackHeightRatios);
    for (WindowID w : {1, 2, 3, 4}) EXPECT_NEAR(three.stackHeightRatios->at(w), 0.25, 1e-12) << w;
    EXPECT_EQ(three.activeIndex, 0);

    // A share too small, too large or not a number is dropped without refusing the window: it
    // still joins the stack and becomes active at index 2, and no table is made.
    for (double ignored : {0.05, 0.95, std::nan("")}) {
        Column c({1, 2}, 0.5);
        c.appendWindow(3, ignored, true);
        EXPECT_FALSE(c.stackHeightRatios) << ignored;
        EXPECT_EQ(c.activeIndex, 2);
    }

    Column single({1}, 0.5);
    single.appendWindow(2, std::nullopt, false);
    EXPECT_FALSE(single.stackHeightRatios) << "equal shares";

    // An existing table gives the newcomer an equal part of the old windows' count.
    Column shared({1, 2}, 0.5);
    // The newcomer becomes one of three and so gets 1/3. The old shares shrink by 2/3 to keep the
    // sum at 1: 0.75 becomes 0.5 and 0.25 becomes 0.5/3.
    shared.stackHeightRatios = Column::HeightTable{{1, 0.75}, {2, 0.25}};
    shared.appendWindow(3, std::nullopt, false);
    ASSERT_TRUE(shared.stackHeightRatios);
    EXPECT_NEAR(shared.stackHeightRatios->at(1), 0.5, 1e-12);
    EXPECT_NEAR(shared.stackHeightRatios->at(2), 0.5 / 3, 1e-12);
    EXPECT_NEAR(shared.stackHeightRatios->at(3), 1.0 / 3, 1e-12);
}

TEST(ColumnEdits, RemoveWindowKeepsTheActiveTab) {
    struct Case {
        std::int64_t active;
        WindowID removed;
        std::optional<WindowID> activeAfter;
    };
    // The index has to be corrected after the removal. With c active at index 2, removing a moves
    // c to index 1, so an unchanged index would point past the end. Index -5 reads as tab a; once
    // a is gone, index 0 is b.
    const Case cases[] = {
        {1, 2, 3},   // the active tab gives way to the one that took its place
        {2, 3, 2},   // the last active tab gives way to the new last one
        {0, 3, 1},   // another tab leaves the active one active
        {2, 1, 3},   // ... also when it sat before the active one
        {-5, 1, 2},  // an out-of-range index read as the first tab
    };
    for (const Case& c : cases) {
        Column tabs({1, 2, 3}, 0.5);
        tabs.presentation = ColumnPresentation::tabbed;
        tabs.activeIndex = c.active;
        tabs.removeWindow(c.removed);
        EXPECT_EQ(tabs.activeWindow(), c.activeAfter) << c.active << " " << c.removed;
    }
    Column shared({1, 2, 3}, 0.5);
    // The shares left over are scaled back to a sum of 1: 0.3 / (0.3 + 0.2) = 0.6. A single window
    // has nothing to share, so the second removal drops the table, and an emptied column keeps
    // index 0 as its resting value.
    shared.stackHeightRatios = Column::HeightTable{{1, 0.5}, {2, 0.3}, {3, 0.2}};
    shared.removeWindow(1);
    ASSERT_TRUE(shared.stackHeightRatios);
    EXPECT_NEAR(shared.stackHeightRatios->at(2), 0.6, 1e-12);
    shared.removeWindow(2);
    EXPECT_FALSE(shared.stackHeightRatios);
    shared.removeWindow(3);
    EXPECT_EQ(shared.activeIndex, 0);
}

TEST(StripEdits, InsertColumn) {
    Strip empty;
    // Index 7 is cut to the end of the empty strip, and the first column of a strip takes the
    // focus.
    empty.insertColumn(Column::make({1}, 0.5), 7);
    expectStrip(empty, "[a*]");

    struct Case {
        const char* strip;
        std::int64_t index;
        const char* result;
    };
    // The focus belongs to the column, not to its index: inserting at 1 pushes b from index 1 to 2
    // and focusedIndex has to follow. Indexes outside the strip are cut to its ends. Window 24
    // prints as x.
    const Case cases[] = {
        {"[a] [b*] [c]", 1, "[a] [x] [b*] [c]"},
        {"[a] [b*] [c]", 2, "[a] [b*] [x] [c]"},
        {"[a] [b*] [c]", -3, "[x] [a] [b*] [c]"},
        {"[a] [b*] [c]", 99, "[a] [b*] [c] [x]"},
    };
    for (const Case& c : cases) {
        auto strip = makeStrip(c.strip);
        strip->insertColumn(Column::make({24}, 0.5), c.index);
        expectStrip(*strip, c.result);
    }
}

TEST(StripEdits, RemoveWindow) {
    struct Case {
        const char* strip;
        WindowID window;
        bool removed;
        const char* result;
    };
    // A column that loses its last window disappears. If it had the focus, the focus goes to a
    // remaining neighbour; if it stood left of the focused column, focusedIndex drops by one so
    // that b stays focused.
    const Case cases[] = {
        {"[a] [b] [c*]", 3, true, "[a] [b*]"},
        {"[a] [b*] [c]", 1, true, "[b*] [c]"},
        {"[a] [b*] [c]", 3, true, "[a] [b*]"},
        {"[a|b*] [c]", 2, true, "[a*] [c]"},
        {"[a*]", 1, true, ""},
        {"[a*]", 9, false, "[a*]"},
    };
    for (const Case& c : cases) {
        auto strip = makeStrip(c.strip);
        // The height is written even for window 9, which is not in the strip, so the count below
        // shows that removeWindow leaves the height table alone whether or not it finds the
        // window.
        strip->preferredHeights[c.window] = 300;
        EXPECT_EQ(strip->removeWindow(c.window), c.removed) << c.strip;
        expectStrip(*strip, c.result);
        EXPECT_EQ(strip->preferredHeights.count(c.window), 1u) << "remembered until the next snapshot";
    }
}

TEST(StripEdits, AppendColumnsKeepsEveryWindowAndPinOnce) {
    // The strip already holds windows 1, 2 and 3 and the left pin of the test scope. Incoming
    // columns are taken in order, and what an earlier one brought in counts as present for the
    // later ones.
    auto strip = makeStrip("[a|b*]!L [c]");
    std::vector<ColumnRef> incoming{
        Column::make({2}, 0.5),        // already in the strip: dropped
        Column::make({3, 4}, 0.5),     // loses c, keeps d
        Column::make({5}, 0.5),        // pinned left in the same scope: arrives unpinned
        Column::make({4, 6, 6}, 0.5),  // d came in just before; f once
        Column::make({7}, 0.5),        // pinned right: the first such pin, kept
        Column::make({8}, 0.5),        // a second right pin in the scope: dropped
        strip->columns[1],             // a column of the strip itself is not appended again
    };
    // Column e meets the left pin held by [a|b]. Columns g and h both ask for the right edge, so
    // their order decides: g keeps its pin and h arrives without one. Losing a pin does not lose
    // the window.
    incoming[2]->pin = ColumnPin{EdgeSide::left, test::testScope()};
    incoming[4]->pin = ColumnPin{EdgeSide::right, test::testScope()};
    incoming[5]->pin = ColumnPin{EdgeSide::right, test::testScope()};
    strip->appendColumns(incoming);
    expectStrip(*strip, "[a|b*]!L [c] [d] [e] [f] [g]!R [h]");
}

TEST(StripEdits, MoveColumn) {
    struct Case {
        const char* strip;
        std::int64_t from;
        std::int64_t to;
        const char* result;
    };
    // The target is the index the column has after the move: a moved from 0 to 2 ends up third,
    // behind b and c. A target outside the strip is cut to its ends, while a source outside it
    // changes nothing. The focus stays on d even when another column passes it.
    const Case cases[] = {
        {"[a] [b] [c] [d*] [e]", 0, 10, "[b] [c] [d*] [e] [a]"},
        {"[a] [b] [c] [d*] [e]", 3, 0, "[d*] [a] [b] [c] [e]"},
        {"[a] [b] [c] [d*] [e]", 4, 1, "[a] [e] [b] [c] [d*]"},
        {"[a] [b] [c] [d*] [e]", 0, 2, "[b] [c] [a] [d*] [e]"},
        {"[a] [b] [c] [d*] [e]", 5, 0, "[a] [b] [c] [d*] [e]"},
        {"[a] [b] [c] [d*] [e]", -1, 0, "[a] [b] [c] [d*] [e]"},
        {"[a] [b] [c] [d*] [e]", 2, -4, "[c] [a] [b] [d*] [e]"},
    };
    for (const Case& c : cases) {
        auto strip = makeStrip(c.strip);
        strip->moveColumn(c.from, c.to);
        expectStrip(*strip, c.result);
    }
}

TEST(StripEdits, ConsumeIntoColumn) {
    struct Case {
        const char* strip;
        std::int64_t index;
        bool done;
        const char* result;
    };
    // The active window of the focused column goes to the bottom of the column at the index and
    // stays focused. When b leaves its column empty, that column goes away, so [c|b*] ends up at
    // index 1 although the call named index 2. The focused column's own index and indexes outside
    // the strip are refused.
    const Case cases[] = {
        {"[a] [b*] [c]", 0, true, "[a|b*] [c]"},
        {"[a] [b*] [c]", 2, true, "[a] [c|b*]"},
        {"[a] [b|c*] [d]", 2, true, "[a] [b] [d|c*]"},
        {"[a] [b*] [c]", 1, false, "[a] [b*] [c]"},
        {"[a] [b*] [c]", 3, false, "[a] [b*] [c]"},
        {"[a] [b*] [c]", -1, false, "[a] [b*] [c]"},
    };
    for (const Case& c : cases) {
        auto strip = makeStrip(c.strip);
        EXPECT_EQ(strip->consumeIntoColumn(c.index), c.done) << c.strip << " " << c.index;
        expectStrip(*strip, c.result);
    }
    // Index 0 is a valid target here; the refusal comes from focusedIndex 5 naming no column, so
    // there is no window to take.
    auto unfocused = makeStrip("[a] [b]");
    unfocused->focusedIndex = 5;
    EXPECT_FALSE(unfocused->consumeIntoColumn(0));
}

TEST(StripEdits, ExpelWindow) {
    struct Case {
        const char* strip;
        WindowID window;
        bool after;
        bool done;
        const char* result;
    };
    // The flag picks the side: true puts the new column right of the old one, false left of it.
    // The new column takes over the width proportion, as with @0.7, and the focus stays on the
    // window that had it, whether that one leaves or stays. A window alone in its column has
    // nothing to leave.
    const Case cases[] = {
        {"[a] [b|c*] [d]", 3, true, true, "[a] [b] [c*] [d]"},
        {"[a] [b|c*] [d]", 3, false, true, "[a] [c*] [b] [d]"},
        {"[a] [b|c*] [d]", 2, false, true, "[a] [b] [c*] [d]"},
        {"[a] [b|c*]@0.7 [d]", 2, true, true, "[a] [c*]@0.7 [b]@0.7 [d]"},
        {"[a*] [b|c]", 3, true, true, "[a*] [b] [c]"},
        {"[a*] [b|c]", 1, true, false, "[a*] [b|c]"},
        {"[a*] [b|c]", 9, true, false, "[a*] [b|c]"},
    };
    for (const Case& c : cases) {
        auto strip = makeStrip(c.strip);
        EXPECT_EQ(strip->expelWindow(c.window, c.after), c.done) << c.strip;
        expectStrip(*strip, c.result);
    }
    // The new column starts as a plain, unpinned stack. Copying the pin would leave two columns on
    // the same edge of one scope.
    auto tabs = makeStrip("<a|b*>!L");
    ASSERT_TRUE(tabs->expelWindow(2, true));
    EXPECT_EQ(tabs->columns[1]->presentation, ColumnPresentation::stack);
    EXPECT_FALSE(tabs->columns[1]->pin);
}

TEST(StripEdits, SplitOverfullStacks) {
    // Four windows need 400 and have 320; three need 300 and have 330.
    const LayoutMetrics m = metricsBelowMenuBar(1000, 350 + 20, 10, 10);
    // Windows leave from the bottom until the rest fits: with e gone, three fit and d becomes the
    // active one. The focus goes with e. The tabbed column keeps its five windows, since tabs do
    // not share the height.
    auto strip = makeStrip("[a] [b|c|d|e*] <f|g|h|i|j>");
    EXPECT_TRUE(strip->splitOverfullStacks(m));
    expectStrip(*strip, "[a] [b|c|d^] [e*] <f|g|h|i|j>");
    // A second call finds nothing to split and reports false, so repeating it is harmless.
    EXPECT_FALSE(strip->splitOverfullStacks(m));

    // Several windows split off one stack keep their top-to-bottom order, left to right.
    auto tall = makeStrip("[a|b|c|d|e*]");
    // The learned minimums make a and b need 300 together, and two windows have 340. Adding c
    // would need 400 with 330 available, so c, d and e all leave.
    tall->minHeights = {{1, 150}, {2, 150}};
    EXPECT_TRUE(tall->splitOverfullStacks(m));
    expectStrip(*tall, "[a|b^] [c] [d] [e*]");
}

TEST(StripEdits, TabWindowReadsTheActiveTabAsShown) {
    struct Case {
        const char* strip;
        std::int64_t active;
        std::int64_t delta;
        std::optional<WindowID> window;
    };
    // Steps wrap around both ends: from index 1, -7 gives -6, which is 0 modulo 3, so window 1.
    // The smallest 64-bit value cannot be negated, so the wrap has to work without doing so; it
    // leads from index 1 to index 2. A stack or a lone tab has no other tab to offer.
    const Case cases[] = {
        {"<a|b|c>*", 0, -1, 3},
        {"<a|b|c>*", 0, 1, 2},
        {"<a|b|c>*", 2, 1, 1},
        {"<a|b|c>*", 1, -7, 1},
        {"<a|b|c>*", 1, std::numeric_limits<std::int64_t>::min(), 3},
        {"<a|b|c>*", 7, 1, 2},    // an index past the end reads as the first tab
        {"<a|b|c>*", -1, -1, 3},  // so does a negative one
        {"[a|b|c]*", 0, 1, std::nullopt},
        {"<a>*", 0, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        auto strip = makeStrip(c.strip);
        strip->columns[0]->activeIndex = c.active;
        EXPECT_EQ(strip->tabWindow(c.delta), c.window) << c.strip << " " << c.active << " " << c.delta;
        EXPECT_EQ(strip->columns[0]->activeIndex, c.active) << "only reads";
    }
}

TEST(StripEdits, MoveWindowInStack) {
    struct Case {
        const char* strip;
        std::int64_t active;
        std::int64_t delta;
        bool moved;
        const char* result;
    };
    // Steps stop at the ends here instead of wrapping: from index 1, a step of 10 puts b last.
    // Adding the largest 64-bit value to index 1 would overflow, so the limit has to apply before
    // the sum. The result is false when the window stays in its place.
    const Case cases[] = {
        {"[a|b|c]*", 0, 1, true, "[b|a*|c]"},
        {"[a|b|c]*", 2, -1, true, "[a|c*|b]"},
        {"[a|b|c]*", 0, -1, false, "[a*|b|c]"},
        {"[a|b|c]*", 1, 10, true, "[a|c|b*]"},
        {"[a|b|c]*", 9, 1, true, "[b|a*|c]"},   // past the end reads as the first window
        {"[a|b|c]*", -3, -1, false, "[a*|b|c]"},
        {"[a|b|c]*", 1, std::numeric_limits<std::int64_t>::max(), true, "[a|c|b*]"},
        {"[a|b|c]*", 1, std::numeric_limits<std::int64_t>::min(), true, "[b*|a|c]"},
        {"<a|b>*", 0, 1, true, "<b|a*>"},
        {"[a]*", 0, 1, false, "[a*]"},
    };
    for (const Case& c : cases) {
        auto strip = makeStrip(c.strip);
        strip->columns[0]->activeIndex = c.active;
        EXPECT_EQ(strip->moveWindowInStack(c.delta), c.moved) << c.strip << " " << c.active << " " << c.delta;
        expectStrip(*strip, c.result);
    }
}

TEST(StripEdits, ResizeActiveWindowInStack) {
    const LayoutMetrics m = metricsBelowMenuBar(1000, 620, 10, 10);  // usable 600, available 590 for two windows
    auto strip = makeStrip("[a|b*]");
    // The step is a part of the available height: 0.05 × 590 = 29.5. From 295 each the active
    // window grows to 324.5 and the other shrinks to 265.5, and both are rounded down, which
    // leaves one point of the 590 unused.
    ASSERT_TRUE(strip->resizeActiveWindowInStack(m, 0.05));
    auto heights = strip->stackHeights(*strip->columns[0], m);
    EXPECT_EQ(heights, (std::vector<double>{265, 324})) << "295 + 29.5 for the active window";
    expectStrip(*strip, "[a|b*]");

    // The other window at its minimum: no more room to grow.
    auto full = makeStrip("[a|b*]");
    // The heights are given in points and then turned into shares of their sum, 590. Window a sits
    // exactly at the 100-point minimum, so b cannot grow, but it can still give 29.5 points back.
    full->columns[0]->stackHeightRatios = Column::HeightTable{{1, 100}, {2, 490}};
    full->columns[0]->normalizeStackRatios(full->columns[0]->stackHeightRatios);
    EXPECT_FALSE(full->resizeActiveWindowInStack(m, 0.05));
    EXPECT_TRUE(full->resizeActiveWindowInStack(m, -0.05));

    for (double d : {0.0, std::nan(""), std::numeric_limits<double>::infinity()}) EXPECT_FALSE(makeStrip("[a|b*]")->resizeActiveWindowInStack(m, d)) << d;
    EXPECT_FALSE(makeStrip("<a|b*>")->resizeActiveWindowInStack(m, 0.05));
    EXPECT_FALSE(makeStrip("[a*] [b|c]")->resizeActiveWindowInStack(m, 0.05));
    // Six windows need 600 points, but five gaps leave 550 of the usable 600. With all of them
    // already below their minimum there is no height to shift.
    EXPECT_FALSE(makeStrip("[a|b|c|d|e|f*]")->resizeActiveWindowInStack(m, 0.05)) << "overfull";
}

TEST(StripEdits, ResetStackRatios) {
    auto strip = makeStrip("[a|b*] <c|d>");
    // False means there was nothing to reset: without a table the heights are already equal.
    EXPECT_FALSE(strip->resetStackRatios());
    strip->columns[0]->stackHeightRatios = Column::HeightTable{{1, 0.4}, {2, 0.6}};
    EXPECT_TRUE(strip->resetStackRatios());
    EXPECT_FALSE(strip->columns[0]->stackHeightRatios);
    // The call works on the focused column, so the focus has to move to the tabs before they are
    // tested.
    strip->focusedIndex = 1;
    strip->columns[1]->stackHeightRatios = Column::HeightTable{{3, 0.4}, {4, 0.6}};
    EXPECT_FALSE(strip->resetStackRatios()) << "tabs are not a stack";
}

TEST(StripEdits, PinFocusedColumn) {
    // One scope holds one pin per edge. Pinning d left therefore releases a, while b keeps its
    // left pin because it belongs to another scope, and c keeps the right edge.
    auto strip = makeStrip("[a]!L [b]!L{D/1/2} [c]!R [d*]");
    // A spring still in motion would go on shifting the column after it is pinned, so pinning sets
    // it back to rest.
    strip->columns[3]->offset = Spring{12, 0, 40};
    strip->pinFocusedColumn(EdgeSide::left, test::testScope());
    expectStrip(*strip, "[a] [b]!L{D/1/2} [c]!R [d*]!L");
    EXPECT_EQ(strip->columns[3]->offset, Spring{});

    auto none = makeStrip("[a]!L");
    none->focusedIndex = 3;
    none->pinFocusedColumn(EdgeSide::right, test::testScope());
    EXPECT_EQ(none->columns[0]->pin, (ColumnPin{EdgeSide::left, test::testScope()}));
}

TEST(StripEdits, FocusCandidate) {
    auto strip = makeStrip("[a|b] [c|d*] [e]");
    strip->lastFocusedWindows["D1"] = 5;
    strip->lastFocusedWindows["D2"] = 9;
    struct Case {
        const char* display;
        std::unordered_set<WindowID> allowed;
        std::optional<WindowID> window;
    };
    // The focused column is asked before the column order counts: with 1 and 4 allowed the answer
    // is 4, although a comes first in the strip. Inside a column the active window goes before the
    // others, so b is chosen just when a is not allowed.
    const Case cases[] = {
        {"D1", {1, 4, 5}, 5},  // the display's last focused window
        {"D1", {1, 4}, 4},     // else the focused column's active window
        {"D2", {1, 3}, 3},     // else its first allowed window (9 is gone from the strip)
        {"D2", {1, 2}, 1},     // else the first column with an allowed window
        {"D2", {2}, 2},
        {"D2", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(strip->focusCandidate(c.display, c.allowed), c.window) << c.display;
}

TEST(StripEdits, DropColumnIndex) {
    const LayoutMetrics m = metricsBelowMenuBar(1000, 500, 8, 8);  // columns of 488 at 8 and 504
    // The first column ends at 496 and the second starts at 504, so the border lies at 500. The
    // result names an existing column rather than an insertion point: far to the right it is 1,
    // not 2.
    auto strip = makeStrip("[a] [b*]");
    EXPECT_EQ(strip->dropColumnIndex(m, -50), 0);
    EXPECT_EQ(strip->dropColumnIndex(m, 499.9), 0) << "the left half of the gap";
    EXPECT_EQ(strip->dropColumnIndex(m, 500), 1);
    EXPECT_EQ(strip->dropColumnIndex(m, 5000), 1);
    EXPECT_EQ(Strip().dropColumnIndex(m, 10), 0);
}

TEST(StripEdits, TransferWithinTheStrip) {
    const LayoutMetrics m = metricsBelowMenuBar(1000, 1020, 10, 10);
    // A window alone in a column left of the focused column lands right of it, one index earlier.
    auto strip = makeStrip("[a]@0.7 [b] [c*] [d]");
    // Both values describe the layout before the move and have to be cleared, or the strip would
    // keep acting on an outdated focus and resting place.
    strip->displayFocus = Strip::DisplayFocus{1, "D", true};
    strip->restsWhereReleased = true;
    EXPECT_TRUE(strip->transferWindow(1, *strip, m, m, 0, true));
    expectStrip(*strip, "[b] [c] [a*]@0.7 [d]");
    EXPECT_FALSE(strip->displayFocus);
    EXPECT_FALSE(strip->restsWhereReleased);
    EXPECT_EQ(strip->preferredHeights.at(1), 1000);

    // Out of a stack: the window starts as a plain stack column at the given index.
    auto tabs = makeStrip("<a|b*> [c]");
    EXPECT_TRUE(tabs->transferWindow(2, *tabs, m, m, 2, false));
    expectStrip(*tabs, "<a> [c] [b*]");
    // Index 2 counts the columns before the removal. Taking out <a> shifts it to 1, behind c. A
    // window that was alone moves with its column and stays tabbed, unlike b above.
    auto single = makeStrip("<a*> [c]");
    EXPECT_TRUE(single->transferWindow(1, *single, m, m, 2, false));
    expectStrip(*single, "[c] <a*>");
}

TEST(StripEdits, TransferToAnotherStrip) {
    const LayoutMetrics from = metricsBelowMenuBar(1000, 1020, 10, 10);  // usable 1000
    const LayoutMetrics to = metricsBelowMenuBar(1000, 620, 10, 10);     // usable 600
    auto source = makeStrip("[a|b*]@0.3 [c]");
    // The height keeps its part of the usable height: 500 of 1000 becomes 300 of 600.
    source->preferredHeights[2] = 500;
    source->columns[0]->fillsCarouselWidth = true;
    source->columns[0]->proportionBeforeFullWidth = 0.5;
    auto target = makeStrip("[d*] [e]");
    // A minimum the target learned for this window earlier is forgotten on arrival; it must not
    // hold the window in its new place.
    target->minHeights[2] = 300;

    EXPECT_TRUE(source->transferWindow(2, *target, from, to, 0, true));
    expectStrip(*source, "[a*]@0.3 [c]");
    expectStrip(*target, "[d] [b*]@0.3 [e]");
    const Column& moved = *target->columns[1];
    EXPECT_TRUE(moved.fillsCarouselWidth);
    EXPECT_EQ(moved.proportionBeforeFullWidth, 0.5);
    EXPECT_EQ(target->preferredHeights.at(2), 300);
    EXPECT_EQ(target->minHeights.count(2), 0u);

    auto empty = Strip::make();
    EXPECT_TRUE(source->transferWindow(3, *empty, from, to, 0, true));
    expectStrip(*empty, "[c*]");
    EXPECT_EQ(empty->preferredHeights.at(3), 600) << "no remembered height: the whole usable height";

    // A window missing from the source and one already present in the target are both refused, and
    // neither attempt changes the source.
    EXPECT_FALSE(source->transferWindow(99, *empty, from, to, 0, true));
    auto holder = makeStrip("[a*]");
    EXPECT_FALSE(source->transferWindow(1, *holder, from, to, 0, true)) << "the target already holds it";
    expectStrip(*source, "[a*]@0.3");
}

TEST(NextPresetWidth, CyclesAndWraps) {
    // The presets are deliberately unsorted: the next width is the next larger or smaller value,
    // not the next entry. From 0.9 nothing larger is left, so it wraps to 0.333; from 0.1 backward
    // it wraps to 0.667.
    const std::vector<double> presets{0.667, 0.333, 0.5};
    struct Case {
        double current;
        bool forward;
        double next;
    };
    const Case cases[] = {
        {0.5, true, 0.667},   {0.5, false, 0.333}, {0.667, true, 0.333}, {0.333, false, 0.667},
        {0.498, true, 0.667}, {0.502, false, 0.333},
        {0.4955, true, 0.667},  // within 0.005 of 0.5: the same width
        {0.495, true, 0.5},     // 0.005 away: another width
        {0.9, true, 0.333},   {0.1, false, 0.667},
    };
    for (const Case& c : cases) EXPECT_EQ(nextPresetWidth(presets, c.forward, c.current), c.next) << c.current;
    // Without presets the current width comes back unchanged, and a preset that is not a number is
    // passed over.
    EXPECT_EQ(nextPresetWidth({}, true, 0.42), 0.42);
    EXPECT_EQ(nextPresetWidth({std::nan(""), 0.5}, true, 0.3), 0.5);
}

}  // namespace
}  // namespace sliverine
