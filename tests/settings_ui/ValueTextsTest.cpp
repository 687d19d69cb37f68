/*
 * Checks how the settings tabs turn values into text: multipliers, milliseconds, points,
 * percentages, width labels and the names of languages. The formatting functions are called
 * directly and compared with literal strings. They take no language argument but follow the one
 * set for the process, so tests without a LanguageScope count on English.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/Localization.hpp"
#include "settings_ui/AppearanceTab.hpp"
#include "settings_ui/ValueTexts.hpp"

using namespace sliverine;

namespace {

// Sets a language for a scope. The destructor goes back to English, not to the language that was
// set before.
struct LanguageScope {
    explicit LanguageScope(const char* code) { platform::setLanguage(std::string(code)); }
    ~LanguageScope() { platform::setLanguage(std::string("en")); }
};

}  // namespace

TEST(ValueTexts, ExamplesOfTheSlidersAndWidthLabels) {
    struct Case {
        std::string text, expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {
             // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A width of 0.996 rounds
             // to 100 percent and so reads as full.
             Case{multiplierValueText(2), "2.0×"},
             Case{multiplierValueText(1.8), "1.8×"},
             Case{millisecondsValueText(0.05), "50 ms"},
             Case{millisecondsValueText(0.15), "150 ms"},
             Case{pointsValueText(2.5), "3 pt"},
             Case{pointsValueText(-2.5), "-3 pt"},
             Case{pointsValueText(8), "8 pt"},
             Case{percentValueText(0.35), "35%"},
             Case{widthLabel(1.0 / 3.0), "⅓ (33%)"},
             Case{widthLabel(0.996), "Full width"},
             Case{widthLabel(0.45), "45%"},
             Case{widthLabel(0.2551), "26%"},
             Case{widthLabel(0.5), "½ (50%)"},
             Case{widthLabel(0.42), "42%"},
             // Non-finite values are never turned into whole numbers.
             Case{pointsValueText(inf), "∞ pt"},
             Case{pointsValueText(std::nan("")), "NaN pt"},
         }) {
        EXPECT_EQ(c.text, c.expected);
    }
    // Beyond the range of whole numbers the value stays a text of the locale.
    EXPECT_TRUE(millisecondsValueText(1e300).ends_with(" ms"));
}

TEST(ValueTexts, NumbersFollowTheInterfaceLanguage) {
    LanguageScope german("de");
    EXPECT_EQ(multiplierValueText(1.8), "1,8×");
    EXPECT_EQ(percentValueText(0.35), "35\u00A0%") << "a no-break space";
    EXPECT_EQ(widthLabel(0.5), "½ (50\u00A0%)");
    // Replaces German while that scope is still alive; the latest call decides.
    LanguageScope turkish("tr");
    EXPECT_EQ(percentValueText(0.35), "%35");
}

TEST(ValueTexts, LanguageNamesInThemselves) {
    EXPECT_EQ(languageDisplayName("de"), "Deutsch");
    EXPECT_EQ(languageDisplayName("fr"), "Français");
    EXPECT_EQ(languageDisplayName("en"), "English");
    EXPECT_EQ(languageDisplayName("ja"), "日本語");
    EXPECT_EQ(languageDisplayName("tr"), "Türkçe");
}
