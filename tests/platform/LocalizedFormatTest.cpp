#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Locale.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/foundation/LocalizedFormat.hpp"

using namespace platform;

namespace {
struct LanguageTest : ::testing::Test {
    ~LanguageTest() override { setLanguage("en"); }
};
using LocalizedFormatTest = LanguageTest;
using LocaleTest = LanguageTest;
}  // namespace

TEST(FormatWithArguments, FillsInOrderByPositionAndRefusesWhatDoesNotFit) {
    struct Case {
        std::string format;
        std::vector<FormatArgument> arguments;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Running — %@ on %@", {std::string("3 windows"), std::string("1 display")}, "Running — 3 windows on 1 display"},
        {"%2$@ / %1$@", {std::string("a"), std::string("b")}, "b / a"},
        {"%@ (error %lld)", {std::string("⌘K"), -9878LL}, "⌘K (error -9878)"},
        {"%1$lld%% of %2$@", {35LL, std::string("width")}, "35% of width"},
        {"no placeholders", {}, "no placeholders"},
        {"%@ %@ %@ %@ %@ %@ %@ %@ %@ %@ %@", std::vector<FormatArgument>(11, std::string("x")), "x x x x x x x x x x x"},
        // Arguments of the wrong kind, missing, unused or out of range, and unknown placeholders.
        {"%@", {1LL}, std::nullopt},
        {"%lld", {std::string("1")}, std::nullopt},
        {"%@ %@", {std::string("a")}, std::nullopt},
        {"%@", {std::string("a"), std::string("b")}, std::nullopt},
        {"%3$@", {std::string("a")}, std::nullopt},
        {"%0$@", {std::string("a")}, std::nullopt},
        {"%d", {1LL}, std::nullopt},
        {"100%", {}, std::nullopt},
        {"%s", {std::string("a")}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(formatWithArguments(c.format, c.arguments), c.expected) << c.format;
    // An argument's own percent signs and placeholders are not read again.
    EXPECT_EQ(formatWithArguments("%@-%@", {std::string("%@"), std::string("%lld")}), "%@-%lld");
}

TEST_F(LocalizedFormatTest, TranslationsReorderTheirArgumentsAndEnglishIsTheFallback) {
    setLanguage("en");
    EXPECT_EQ(localizedFormat("Running — %@ on %@", "3 windows", "2 displays"), "Running — 3 windows on 2 displays");
    setLanguage("de");
    EXPECT_EQ(localizedFormat("Running — %@ on %@", "3 Fenster", "2 Bildschirmen"), "Läuft — 3 Fenster auf 2 Bildschirmen");
    EXPECT_EQ(localizedFormat("“%@” uses %@. Use it for “%@” instead? “%@” keeps its other shortcuts.", "Fokus links", "⌃⌥H",
                              "Fokus rechts", "Fokus links"),
              "„Fokus links“ verwendet ⌃⌥H. Stattdessen für „Fokus rechts“ verwenden? „Fokus links“ behält seine anderen Kurzbefehle.");
    setLanguage("ja");
    EXPECT_EQ(localizedFormat("Running — %@ on %@", "3個のウインドウ", "2台のディスプレイ"), "実行中 — 2台のディスプレイの3個のウインドウ");
    // No translation: the English format.
    EXPECT_EQ(localizedFormat("%@ was never assigned to “%@”.", "⌘K", "Retile"), "⌘K was never assigned to “Retile”.");
    // Arguments that do not fit the text: the text as written, never a half-filled one.
    EXPECT_EQ(localizedFormat("Running — %@ on %@", 3, 2), "Running — %@ on %@");
}

TEST_F(LocaleTest, NumbersFollowTheCurrentLanguage) {
    struct Case {
        std::string language;
        std::string integer;
        std::string percent;
        std::string fraction;
    };
    const std::vector<Case> cases = {
        {"en", "12,345", "35%", "1.8"},
        {"de", "12.345", "35\u00A0%", "1,8"},  // a no-break space before the sign
        {"fr", "12\u202F345", "35\u00A0%", "1,8"},
        {"ja", "12,345", "35%", "1.8"},
    };
    for (const auto& c : cases) {
        setLanguage(c.language);
        EXPECT_EQ(formatInteger(12345), c.integer) << c.language;
        EXPECT_EQ(formatPercent(0.35), c.percent) << c.language;
        EXPECT_EQ(formatOneFractionDigit(1.8), c.fraction) << c.language;
    }
    setLanguage("en");
    EXPECT_EQ(formatInteger(3), "3");
    EXPECT_EQ(formatInteger(-7), "-7");
    EXPECT_EQ(formatOneFractionDigit(2), "2.0");
    EXPECT_EQ(formatOneFractionDigit(0.25), "0.2") << "half to even, like the system's formatter";
    EXPECT_EQ(formatPercent(0.95), "95%");
    EXPECT_EQ(formatPercent(1), "100%");
    EXPECT_EQ(formatPercent(0.004), "0%");
}

TEST_F(LocaleTest, LanguagesNameThemselves) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"en", "English"}, {"tr", "Türkçe"},  {"es", "Español"}, {"pt", "Português"},       {"fr", "Français"},
        {"de", "Deutsch"}, {"it", "Italiano"}, {"ja", "日本語"},  {"zh-Hans", "中文（简体）"}, {"ko", "한국어"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(languageNameInItself(code), name) << code;
    EXPECT_EQ(languageNameInItself(""), std::nullopt);
    EXPECT_EQ(languageNameInItself("qqq"), std::nullopt);
}

TEST_F(LocaleTest, ComparisonAndCaseInsensitiveContainment) {
    setLanguage("en");
    EXPECT_LT(localizedStandardCompare("Window 2", "Window 10"), 0) << "numbers by value";
    EXPECT_LT(localizedStandardCompare("apple", "Banana"), 0);
    EXPECT_LT(localizedStandardCompare("Éclair", "Zebra"), 0);
    EXPECT_GT(localizedStandardCompare("zebra", "Apple"), 0);
    EXPECT_EQ(localizedStandardCompare("Notes", "Notes"), 0);

    EXPECT_TRUE(localizedCaseInsensitiveContains("Notes — Shopping LIST", "list"));
    EXPECT_TRUE(localizedCaseInsensitiveContains("ÉTÉ à Paris", "été"));
    EXPECT_FALSE(localizedCaseInsensitiveContains("Notes", "Mail"));
    EXPECT_FALSE(localizedCaseInsensitiveContains("Notes", ""));
    EXPECT_FALSE(localizedCaseInsensitiveContains("", "a"));
    // Turkish lower-cases the dotted capital I to a plain i, English keeps the dot apart.
    setLanguage("tr");
    EXPECT_TRUE(localizedCaseInsensitiveContains("İSTANBUL", "istanbul"));
    setLanguage("en");
    EXPECT_FALSE(localizedCaseInsensitiveContains("ISTANBUL", "ıstanbul"));
}
