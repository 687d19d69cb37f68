/*
 * Tests the text notation that other strip tests build their strips from, and the checker that
 * judges whether a strip is well formed. Text goes through the parser into a strip and back
 * through the printer, which uses one fixed spelling, so comparisons are made between printed
 * forms. The parser refuses bad syntax but accepts strips that break the model's rules, and the
 * checker's tests rely on that to build broken strips.
 */
#include <gtest/gtest.h>

#include "support/StripInvariants.hpp"
#include "support/StripNotation.hpp"
#include "strip/StripText.hpp"

namespace sliverine {
namespace {

using test::checkStripInvariants;
using test::makeStrip;
using test::parseStrip;
using test::printStrip;

TEST(StripNotation, ReadsColumnsStacksTabsFocusAndPins) {
    // Letters stand for windows 1 to 26 and plain numbers for themselves. A star marks the focused
    // column and its active window, a caret the active window of a tabbed column without focus.
    // Braces give a pin's scope; g!L has none and gets the test scope.
    auto strip = makeStrip("[a b*] [c|d]@0.3 <e|f^> 27!R{X/4/2} g!L");
    ASSERT_EQ(strip->columns.size(), 5u);
    EXPECT_EQ(strip->focusedIndex, 0);
    EXPECT_EQ(strip->columns[0]->windows, (std::vector<WindowID>{1, 2}));
    EXPECT_EQ(strip->columns[0]->activeIndex, 1);
    EXPECT_EQ(strip->columns[1]->proportion, 0.3);
    EXPECT_EQ(strip->columns[2]->presentation, ColumnPresentation::tabbed);
    EXPECT_EQ(strip->columns[2]->activeWindow(), 6u);
    EXPECT_EQ(strip->columns[3]->windows, (std::vector<WindowID>{27}));
    EXPECT_EQ(strip->columns[3]->pin, (ColumnPin{EdgeSide::right, DisplayStripKey{"X", 4, 2}}));
    EXPECT_EQ(strip->columns[4]->pin, (ColumnPin{EdgeSide::left, test::testScope()}));
    // Printing settles on one spelling: "a b" becomes "a|b", and the bare 27 and g gain brackets.
    EXPECT_EQ(printStrip(*strip), "[a|b*] [c|d]@0.3 <e|f^> [27]!R{X/4/2} [g]!L");
}

TEST(StripNotation, PrintsWhatItReads) {
    for (const char* text : {"", "[a*]", "[a] [b|c*] <d|e>", "[a]@0.75 <b|c^>* [d]", "[]*", "[a] []"}) {
        auto strip = makeStrip(text);
        auto again = makeStrip(printStrip(*strip));
        // The second printing is compared with the first, not with the input, because the input
        // may use another accepted spelling.
        EXPECT_EQ(printStrip(*again), printStrip(*strip)) << text;
    }
}

TEST(StripNotation, APersonReadsWidthsWithAtMostFourDecimals) {
    // Rounding comes before trailing zeros are dropped, so 0.99999 becomes 1.0000 and then "@1". A
    // proportion of 0.5 is the default and prints nothing.
    const std::vector<std::pair<double, std::string>> cases = {
        {0.3377659574468085, "@0.3378"}, {1.0 / 3.0, "@0.3333"}, {0.75, "@0.75"}, {0.99999, "@1"}, {0.25, "@0.25"}, {0.5, ""}};
    for (const auto& [proportion, suffix] : cases) {
        auto strip = makeStrip("[a*]");
        strip->columns[0]->proportion = proportion;
        EXPECT_EQ(stripText(*strip, test::windowName, test::testScope(), ProportionText::fourDecimals), "[a*]" + suffix) << proportion;
    }
    auto strip = makeStrip("[a*]");
    strip->columns[0]->proportion = 1.0 / 3.0;
    EXPECT_EQ(printStrip(*strip), "[a*]@0.3333333333333333") << "the tests' own notation stays exact";
}

TEST(StripNotation, RefusesMalformedText) {
    for (const char* text : {"[a", "[a] [b*] [c*]", "[A]", "[a||b]", "[a]!X", "[a]!L{nope}", "[a][b]"}) {
        std::string error;
        EXPECT_EQ(parseStrip(text, &error), nullptr) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(StripInvariants, ReportsEveryKindOfBreak) {
    EXPECT_TRUE(checkStripInvariants(*makeStrip("[a|b] [c*] <d|e>")).empty());

    struct Case {
        const char* strip;
        const char* why;
    };
    for (const Case& c : {Case{"[a|b] [b*]", "window twice"}, Case{"[a|a*]", "repeated in a column"},
                          Case{"[a*] []", "empty column"}, Case{"[a]!L [b*]!L", "pin twice"}}) {
        // Each text parses although the strip is invalid, so it is the checker that has to object.
        EXPECT_FALSE(checkStripInvariants(*makeStrip(c.strip)).empty()) << c.why;
    }

    auto strip = makeStrip("[a|b*] [c]");
    // With two columns the last valid index is 1. The exact count of one shows that a single fault
    // isn't reported twice.
    strip->focusedIndex = 2;
    EXPECT_EQ(checkStripInvariants(*strip).size(), 1u);
    strip->focusedIndex = 0;
    strip->columns[0]->stackHeightRatios = Column::HeightTable{{1, 0.5}, {2, 0.6}};
    EXPECT_EQ(checkStripInvariants(*strip).size(), 1u) << "shares that do not sum to 1";
    // These shares do sum to 1, but window 3 lives in the second column and window 2 is left
    // without a share.
    strip->columns[0]->stackHeightRatios = Column::HeightTable{{1, 0.5}, {3, 0.5}};
    EXPECT_FALSE(checkStripInvariants(*strip).empty()) << "a share for a window the column lacks";

    auto empty = Strip::make();
    // A strip without columns must keep its focused index at 0.
    empty->focusedIndex = 1;
    EXPECT_FALSE(checkStripInvariants(*empty).empty());
}

}  // namespace
}  // namespace sliverine
