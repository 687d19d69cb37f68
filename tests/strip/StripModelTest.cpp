/*
 * Checks the basic rules of columns and strips on small strips written as text: how stored indices
 * that point nowhere are read, what tabs hide, and when two pins or two sets of metrics are equal.
 * A column reads a bad active index as its first window, while a strip reads a bad focused index
 * as no column at all, so callers must not treat the two alike. The longest test compares the
 * window lookup with a plain scan after a chain of edits that build on one another. The title test
 * changes the language and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "platform/foundation/Localization.hpp"
#include "strip/Strip.hpp"
#include "support/StripNotation.hpp"

namespace sliverine {
namespace {

using test::makeStrip;

TEST(Column, NewColumnDefaults) {
    Column c({7, 8}, 0.5);
    EXPECT_EQ(c.presentation, ColumnPresentation::stack);
    EXPECT_FALSE(c.appRuleGroup || c.pin || c.stackHeightRatios || c.proportionBeforeFullWidth);
    EXPECT_EQ(c.activeIndex, 0);
    EXPECT_FALSE(c.fillsCarouselWidth);
    EXPECT_EQ(c.offset, (Spring{0, 0, 0}));
}

TEST(Column, ActiveWindowReadsOutOfRangeAsFirst) {
    Column c({7, 8, 9}, 0.5);
    // The values lie one step outside at both ends (-1 and 3) and far outside. The lowest int64
    // would also expose arithmetic done on the index before its range is tested.
    for (std::int64_t i : std::initializer_list<std::int64_t>{-1, 3, 100, std::numeric_limits<std::int64_t>::min()}) {
        c.activeIndex = i;
        EXPECT_EQ(c.activeWindow(), 7u) << i;
        EXPECT_EQ(c.effectiveActiveIndex(), 0) << i;
    }
    c.activeIndex = 2;
    EXPECT_EQ(c.activeWindow(), 9u);
    EXPECT_EQ(Column({}, 0.5).activeWindow(), std::nullopt);
}

TEST(Column, HiddenTabWindows) {
    Column c({7, 8, 9}, 0.5);
    c.activeIndex = 1;
    EXPECT_TRUE(c.hiddenTabWindows().empty()) << "a stack hides nothing";
    c.presentation = ColumnPresentation::tabbed;
    EXPECT_EQ(c.hiddenTabWindows(), (std::vector<WindowID>{7, 9}));
    // -4 reads as index 0, so window 7 counts as the shown tab and 8 and 9 as hidden. The hidden
    // list has to use the same reading as activeWindow, or a window could be both shown and
    // hidden.
    c.activeIndex = -4;
    EXPECT_EQ(c.hiddenTabWindows(), (std::vector<WindowID>{8, 9}));
    Column single({7}, 0.5);
    single.presentation = ColumnPresentation::tabbed;
    EXPECT_TRUE(single.hiddenTabWindows().empty());
}

TEST(Strip, NewStripAndFocusedColumn) {
    Strip s;
    EXPECT_TRUE(s.columns.empty());
    EXPECT_EQ(s.focusedIndex, 0);
    EXPECT_EQ(s.focusedColumn(), nullptr);
    EXPECT_EQ(s.scroll, Spring{});
    EXPECT_FALSE(s.pendingRestore || s.carouselDisplayID || s.displayFocus || s.restsWhereReleased);
    EXPECT_TRUE(s.lastScrollingColumn.expired());

    auto strip = makeStrip("[a] [b|c*] [d]");
    EXPECT_EQ(strip->focusedColumn(), strip->columns[1]);
    strip->focusedIndex = -1;
    EXPECT_EQ(strip->focusedColumn(), nullptr);
    strip->focusedIndex = 3;
    EXPECT_EQ(strip->focusedColumn(), nullptr);
}

// The column of a window is remembered from one ask to the next; every kind of change to the
// columns, through the strip's own edits or straight to its vectors, shows in the next answer.
TEST(Strip, ColumnIndexFollowsEveryChangeToTheColumns) {
    auto strip = makeStrip("[a] [b|c*] [d] [e]");
    // Asks for windows 1 to 7 after a change and compares with the first column found by scanning.
    // Letters give windows 1 to 5; 6 and 7 join later, so a remembered "not found" must be dropped
    // too. Asking for all of them also fills the memory that the next change has to invalidate.
    const auto expectEveryAnswer = [&](const char* change) {
        for (WindowID w = 1; w <= 7; ++w) {
            std::optional<std::int64_t> scanned;
            for (std::size_t k = 0; k < strip->columns.size() && !scanned; ++k) {
                if (strip->columns[k]->contains(w)) scanned = static_cast<std::int64_t>(k);
            }
            EXPECT_EQ(strip->columnIndex(w), scanned) << "window " << w << " after " << change;
        }
    };
    // The order matters, since each change works on the result of the one before. Removing window
    // 1 leaves [b|c] [d] [e]; the swap gives [e] [d] [b|c], which is why column 2 has two windows
    // to exchange in the next step.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"nothing", [] {}},
        {"a window removed", [&] { strip->removeWindow(1); }},
        {"columns swapped", [&] { std::swap(strip->columns[0], strip->columns[2]); }},
        {"a window moved within its column", [&] { std::swap(strip->columns[2]->windows[0], strip->columns[2]->windows[1]); }},
        {"a window put in another column", [&] { strip->columns[1]->windows.push_back(6); }},
        {"a column inserted first", [&] { strip->columns.insert(strip->columns.begin(), Column::make({7}, 0.5)); }},
        {"a window taken out", [&] { strip->columns.back()->windows.clear(); }},
        {"a column dropped", [&] { strip->columns.erase(strip->columns.begin() + 1); }},
        {"every column dropped", [&] { strip->columns.clear(); }},
    };
    for (const auto& [change, apply] : changes) {
        apply();
        expectEveryAnswer(change);
    }
}

TEST(Strip, ColumnIndexAndMinimumHeights) {
    auto strip = makeStrip("[a] [b|c*] [d]");
    EXPECT_EQ(strip->columnIndex(3), 1);
    EXPECT_EQ(strip->columnIndex(4), 2);
    EXPECT_EQ(strip->columnIndex(99), std::nullopt);
    // Windows without an entry in minHeights count as 100 high, and the answers follow the
    // column's window order.
    EXPECT_EQ(strip->minimumHeights(*strip->columns[1]), (std::vector<double>{100, 100}));
    strip->minHeights[3] = 240;
    EXPECT_EQ(strip->minimumHeights(*strip->columns[1]), (std::vector<double>{100, 240}));
}

TEST(Strip, SavedFocusIsClampedIntoTheColumns) {
    auto strip = makeStrip("[a] [b] [c]");
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // 3 is the first index past the three columns and becomes 2. -max - 1 spells the lowest int64,
    // whose positive counterpart doesn't fit the type.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{1, 1}, {3, 2}, {max, 2}, {-1, 0}, {-max - 1, 0}};
    for (auto [saved, focused] : cases) {
        strip->setFocusedIndexClamped(saved);
        EXPECT_EQ(strip->focusedIndex, focused) << saved;
    }
    Strip empty;
    empty.setFocusedIndexClamped(4);
    EXPECT_EQ(empty.focusedIndex, 0);
}

TEST(Strip, LastScrollingColumnDoesNotKeepARemovedColumn) {
    auto strip = makeStrip("[a] [b*]");
    strip->lastScrollingColumn = strip->columns[0];
    // The column's one window goes, and the column with it. The weak pointer expires only if
    // nothing else still owns the column, so an owning reference left behind would fail the next
    // check.
    ASSERT_TRUE(strip->removeWindow(1));
    EXPECT_TRUE(strip->lastScrollingColumn.expired());
}

TEST(CenterMode, RawTextsAndTitles) {
    EXPECT_EQ(allCases<CenterMode>(), (std::array{CenterMode::never, CenterMode::onOverflow, CenterMode::always}));
    for (CenterMode m : allCases<CenterMode>()) EXPECT_EQ(fromRaw<CenterMode>(rawValue(m)), m);
    EXPECT_EQ(rawValue(CenterMode::onOverflow), "onOverflow");
    // Raw texts match by exact case, and an unknown or empty text gives no value instead of a
    // default.
    EXPECT_EQ(fromRaw<CenterMode>("Always"), std::nullopt);
    EXPECT_EQ(fromRaw<CenterMode>(""), std::nullopt);
    EXPECT_EQ(fromRaw<ColumnPresentation>("tabbed"), ColumnPresentation::tabbed);
    EXPECT_EQ(fromRaw<EdgeSide>("Left"), std::nullopt);

    platform::setLanguage("en");
    EXPECT_EQ(title(CenterMode::never), "Scroll just enough");
    EXPECT_EQ(title(CenterMode::onOverflow), "Center when it doesn't fit");
    EXPECT_EQ(title(CenterMode::always), "Always center");
    platform::setLanguage("fr");
    EXPECT_EQ(title(CenterMode::never), "D\u00E9filer juste assez");
    EXPECT_EQ(title(CenterMode::onOverflow), "Centrer s'il ne tient pas");
    EXPECT_EQ(title(CenterMode::always), "Toujours centrer");
    // The language is set outside this test's own objects, so it is released here; otherwise tests
    // run later in the same process would inherit French.
    platform::setLanguage(std::nullopt);
}

TEST(ColumnPin, WorkspaceAbsentAndOneDiffer) {
    const ColumnPin plain{EdgeSide::left, DisplayStripKey{"A", 5, std::nullopt}};
    const ColumnPin first{EdgeSide::left, DisplayStripKey{"A", 5, 1}};
    EXPECT_NE(plain, first);
    EXPECT_NE(plain, (ColumnPin{EdgeSide::right, plain.scope}));
    EXPECT_EQ(plain, (ColumnPin{EdgeSide::left, DisplayStripKey{"A", 5, std::nullopt}}));
    // Equal pins must hash alike, or a lookup in an unordered container would miss a copy of its
    // key.
    EXPECT_EQ(std::hash<ColumnPin>{}(plain), std::hash<ColumnPin>{}(ColumnPin{plain}));
}

TEST(LayoutMetrics, EqualityComparesRectanglesByEdges) {
    LayoutMetrics a;
    a.area = platform::Rect(0, 0, 100, 50);
    LayoutMetrics b = a;
    // Starting at (100, 50) with negative sizes, this rectangle spans 0 to 100 and 0 to 50, the
    // same edges as a.area.
    b.area = platform::Rect(100, 50, -100, -50);
    EXPECT_EQ(a, b);
    b.displayFrame = a.area;
    EXPECT_NE(a, b);
    // b starts again from a before each check, so a single differing field has to be enough to
    // break equality.
    b = a;
    b.minimumWidths[3] = 200;
    EXPECT_NE(a, b);
    b = a;
    b.pinnedCanvas = StripCanvas{};
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace sliverine
