/*
 * Pins down the small value types behind the settings: the exact texts they are stored as, which
 * inputs are refused, and which colours reach the screen. Conversions are checked in both
 * directions, because a stored text must lead back to an equal value. Parsing answers with an
 * empty optional on bad input, so a refusal is tested as a false result. The drawing test runs
 * inside a simulated world, changes the system accent and appearance there, and compares the
 * indicator's colours with what the application's look gives at that moment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/appkit/Application.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppAppearance.hpp"
#include "settings/DisplayStripLayout.hpp"
#include "settings/FocusIndicatorStyle.hpp"
#include "settings/IndicatorColor.hpp"
#include "settings/SwipeRelease.hpp"
#include "settings/TutorialState.hpp"
#include "settings/WideloomDockSettings.hpp"

using namespace sliverine;

// Matching is by exact text: a different capital, a leading space or an unknown word gives an
// empty optional instead of a nearest case.
TEST(ValueTypes, RawTextsAreExact) {
    EXPECT_EQ(fromRaw<DisplayStripLayout>("perDisplay"), DisplayStripLayout::perDisplay);
    EXPECT_FALSE(fromRaw<DisplayStripLayout>("PerDisplay"));
    EXPECT_EQ(fromRaw<SwipeRelease>("free"), SwipeRelease::free);
    EXPECT_EQ(fromRaw<FocusIndicatorStyle>("halo"), FocusIndicatorStyle::halo);
    EXPECT_EQ(fromRaw<AppAppearance>("dark"), AppAppearance::dark);
    EXPECT_EQ(fromRaw<TutorialState>("notOffered"), TutorialState::notOffered);
    EXPECT_FALSE(fromRaw<TutorialState>("done"));
    EXPECT_FALSE(fromRaw<AppAppearance>(" dark"));
    // The palette's case order matters here: graphite has to stay last.
    EXPECT_EQ(allCases<IndicatorColor::Palette>().back(), IndicatorColor::Palette::graphite);
}

TEST(IndicatorColor, TextForms) {
    struct Case {
        IndicatorColor color;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each component is limited to 0...1, scaled to 255 and rounded. So 0.5 gives 127.5, which
    // becomes 128 or 80 in hex, while 1.2 ends as FF and -0.3 as 00.
    const Case cases[] = {
        {IndicatorColor::accent(), "accent"},
        {IndicatorColor::palette(IndicatorColor::Palette::graphite), "graphite"},
        {IndicatorColor::custom(1, 0.5, 0), "#FF8000"},
        {IndicatorColor::custom(1.2, -0.3, 0.5), "#FF0080"},
        {IndicatorColor::custom(0, 1, 128.0 / 255), "#00FF80"},
        // Components that are no finite number read as 0.
        {IndicatorColor::custom(nan, inf, -inf), "#000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.color.rawValue(), c.text);
}

TEST(IndicatorColor, ParsingAndEquality) {
    auto c = IndicatorColor::parse("#00ff80");
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->customValue());
    EXPECT_EQ(c->customValue()->red, 0);
    EXPECT_EQ(c->customValue()->green, 1);
    // Exact comparison works because both sides are the same division: hex 80 is 128, and 128 /
    // 255 is computed alike in parser and test.
    EXPECT_EQ(c->customValue()->blue, 128.0 / 255);
    EXPECT_EQ(c->rawValue(), "#00FF80");

    EXPECT_EQ(IndicatorColor::parse("accent"), IndicatorColor::accent());
    EXPECT_EQ(IndicatorColor::parse("pink"), IndicatorColor::palette(IndicatorColor::Palette::pink));
    // A sign is read as the integer reader reads it; the bytes come from two's complement.
    EXPECT_EQ(IndicatorColor::parse("#+00010")->rawValue(), "#000010");
    // Minus one has all its low 24 bits set, so the three bytes taken from it are FF, FF and FF.
    EXPECT_EQ(IndicatorColor::parse("#-00001")->rawValue(), "#FFFFFF");
    // Refused in turn for length, a non-hex digit, an unknown word, a missing hash sign, a doubled
    // sign, emptiness, a 0x prefix, a capital letter or an inner space. Several have six
    // characters after the hash sign, so a length check alone would let them through.
    for (const char* bad : {"#12345", "#12345G", "Blue", "1234567", "#1234567", "#+-1234", "#--1234", "", "#0x1234",
                            "Accent", "# 12345"})
        EXPECT_FALSE(IndicatorColor::parse(bad)) << bad;

    // Custom colours are equal when their bytes are: 0.5 and 0.501 scale to 127.5 and 127.755,
    // both rounding to 128, but 0.51 scales to 130.05 and becomes 130.
    EXPECT_EQ(IndicatorColor::custom(0.5, 0.5, 0.5), IndicatorColor::custom(0.501, 0.5, 0.5));
    EXPECT_FALSE(IndicatorColor::custom(0.5, 0.5, 0.5) == IndicatorColor::custom(0.51, 0.5, 0.5));
    // Equal colours must hash alike, or an unordered container would hold both as separate keys.
    EXPECT_EQ(std::hash<IndicatorColor>()(IndicatorColor::custom(0.5, 0.5, 0.5)),
              std::hash<IndicatorColor>()(IndicatorColor::custom(0.501, 0.5, 0.5)));
}

TEST(IndicatorColor, DrawColorsFollowThePersonsAccentAndAppearance) {
    platform::sim::World world;
    auto& app = platform::Application::shared();
    // Reads the look anew at each call, so an accent or appearance set in between shows up in the
    // next result.
    const auto shown = [&](platform::SystemColor which) {
        const platform::Color c = app.look().color(which);
        return RGBAColor{c.red, c.green, c.blue, c.alpha};
    };
    // Drawing uses the components as given. Rounded to a byte, 0.1 would come back as 26 / 255.
    EXPECT_EQ(IndicatorColor::custom(0.1, 0.2, 0.3).nsColor(), (RGBAColor{0.1, 0.2, 0.3, 1}));
    EXPECT_EQ(IndicatorColor::accent().nsColor(), shown(platform::SystemColor::accent));

    app.setSystemAccentColor(platform::Color::rgb(0.9, 0.1, 0.4));
    EXPECT_EQ(IndicatorColor::accent().nsColor(), (RGBAColor{0.9, 0.1, 0.4, 1}));

    // Taken before the switch to dark, so that the later comparison shows the palette colour
    // following the appearance.
    const RGBAColor lightGreen = IndicatorColor::palette(IndicatorColor::Palette::green).nsColor();
    EXPECT_EQ(lightGreen, shown(platform::SystemColor::green));
    app.setSystemAppearance(platform::Appearance::dark);
    EXPECT_NE(IndicatorColor::palette(IndicatorColor::Palette::green).nsColor(), lightGreen);
    EXPECT_EQ(IndicatorColor::palette(IndicatorColor::Palette::green).nsColor(), shown(platform::SystemColor::green));
    EXPECT_EQ(systemColor(IndicatorColor::Palette::graphite), shown(platform::SystemColor::graphite));
    EXPECT_EQ(displayName(IndicatorColor::Palette::graphite), "Graphite");
    EXPECT_EQ(IndicatorColor::customFrom({0.2, 0.4, 0.6, 0.5}).customValue()->green, 0.4);
    // The stored component itself is already 0, so the not-a-number value is replaced on creation
    // and not just when the text is written.
    EXPECT_EQ(IndicatorColor::customFrom({std::nan(""), 1, 1, 1}).customValue()->green, 0);
}

TEST(WideloomDockSettings, JsonForm) {
    const WideloomDockSettings defaults;
    // Compared as parsed values, so the spacing of the literal does not count.
    EXPECT_EQ(platform::toJson(defaults),
              *platform::parseJson(R"({"enabled":false,"source":"desktop","placement":"reserved","scrolling":"browse",
                                       "groupByApp":false,"showFavorites":false,"favorites":[]})"));

    WideloomDockSettings s;
    s.enabled = true;
    s.source = WideloomDockSettings::Source::runningApps;
    s.placement = WideloomDockSettings::Placement::reveal;
    s.scrolling = WideloomDockSettings::Scrolling::linked;
    s.groupByApp = true;
    // Deliberately out of alphabetical order: the round trip has to keep the sequence of the
    // favorites.
    s.favorites = {"org.example.b", "org.example.a"};
    EXPECT_EQ(platform::fromJson<WideloomDockSettings>(*platform::parseJson(platform::dumpJson(platform::toJson(s)))), s);

    // An unknown key is ignored, and the known fields still load.
    auto withExtra = *platform::parseJson(R"({"enabled":true,"source":"desktop","placement":"floating",
        "scrolling":"browse","groupByApp":false,"showFavorites":true,"favorites":["x"],"extra":1})");
    ASSERT_TRUE(platform::fromJson<WideloomDockSettings>(withExtra));
    EXPECT_EQ(platform::fromJson<WideloomDockSettings>(withExtra)->placement, WideloomDockSettings::Placement::floating);

    // Each text is valid JSON with one field wrong: an unknown placement, missing favorites, a
    // number for a flag, a number among the identifiers, and null for a flag. One such field
    // refuses the whole record; no default fills the gap.
    for (const char* bad : {
             R"({"enabled":false,"source":"desktop","placement":"docked","scrolling":"browse","groupByApp":false,"showFavorites":false,"favorites":[]})",
             R"({"enabled":false,"source":"desktop","placement":"reserved","scrolling":"browse","groupByApp":false,"showFavorites":false})",
             R"({"enabled":0,"source":"desktop","placement":"reserved","scrolling":"browse","groupByApp":false,"showFavorites":false,"favorites":[]})",
             R"({"enabled":false,"source":"desktop","placement":"reserved","scrolling":"browse","groupByApp":false,"showFavorites":false,"favorites":[1]})",
             R"({"enabled":null,"source":"desktop","placement":"reserved","scrolling":"browse","groupByApp":false,"showFavorites":false,"favorites":[]})",
         })
        EXPECT_FALSE(platform::fromJson<WideloomDockSettings>(*platform::parseJson(bad))) << bad;
}
