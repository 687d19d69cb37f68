/*
 * Checks how typed text becomes a whole percentage and when two width fractions count as the same.
 */
#include <gtest/gtest.h>

#include "settings/WidthEditError.hpp"

using namespace sliverine;

TEST(WidthField, ParsesWholePercentages) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> result;
    };
    // Blanks and percent signs around the number are dropped, and up to six characters are read.
    // Limits of the percentage are not applied here: -5 and 123456 both pass the parser.
    const Case cases[] = {
        {"45", 45},
        {"45%", 45},
        {"\uFF14\uFF15", 45},        // full-width digits
        {"\uFF14\uFF15\uFF05", 45},  // and a full-width percent sign
        {"  45 \n", 45},
        {"%45%", 45},
        {"100", 100},
        {"-5", -5},
        {"45.0", 45},
        {"45.5", std::nullopt},
        {"1234567", std::nullopt},
        {"123456", 123456},
        {"", std::nullopt},
        {"  %  ", std::nullopt},
        {"abc", std::nullopt},
        {"45abc", std::nullopt},
        {"\uFF14\uFF15\uFF14\uFF15\uFF14\uFF15", 454545},  // six characters, eighteen bytes
    };
    for (const auto& c : cases) EXPECT_EQ(parseNumberField(c.text), c.result) << c.text;
}

TEST(WidthField, SameWidthIsStrict) {
    // The distance to 1/3 is about 0.0033, below the tolerance of 0.005.
    EXPECT_TRUE(sameWidth(0.33, 1.0 / 3.0));
    EXPECT_TRUE(sameWidth(0.4501, 0.45));
    EXPECT_FALSE(sameWidth(0.45, 0.455));
    EXPECT_FALSE(sameWidth(0.46, 0.453));
    // 0.01 − 0.005 is exactly 0.005 in doubles: a difference of exactly the tolerance is another width.
    EXPECT_FALSE(sameWidth(0.01, 0.005));
    EXPECT_FALSE(sameWidth(0.005, 0.01));
    EXPECT_TRUE(sameWidth(0.01, 0.00501));
    EXPECT_TRUE(containsSameWidth({0.25, 0.5}, 0.504));
    EXPECT_FALSE(containsSameWidth({}, 0.5));
    EXPECT_EQ(message(WidthEditError::outOfRange), "Enter a whole number from 10 to 100.");
    // This error has no text to show, so the result is empty.
    EXPECT_FALSE(message(WidthEditError::notCustom));
}
