/*
 * Checks the small records around a strip: the key of display, space and optional workspace, the
 * cleaned reserved edges, and a display's labels and fit score. Expected values are written out
 * literally, and the key's text and JSON forms are also run back through their readers. The tests
 * share no state except the interface language, which the label test changes and hands back at its
 * end.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/foundation/Localization.hpp"
#include "strip/DisplayInfo.hpp"
#include "strip/DisplayStripKey.hpp"
#include "strip/ReservedEdges.hpp"

namespace sliverine {
namespace {

using platform::Rect;

TEST(DisplayStripKey, StorageTextRoundTrips) {
    EXPECT_EQ((DisplayStripKey{"A", 5, std::nullopt}.storageKey()), "A/5");
    EXPECT_EQ((DisplayStripKey{"A", 5, 3}.storageKey()), "A/5/3");
    EXPECT_EQ((DisplayStripKey{"A", -2, std::nullopt}.storageKey()), "A/-2");
    // 4611686018427387905 is 2^62 + 1, which a detour through double would turn into
    // 4611686018427387904. The int64 minimum has no positive counterpart, so reading the digits
    // first and negating afterwards would overflow.
    for (const DisplayStripKey& key : {DisplayStripKey{"A", 5, std::nullopt}, DisplayStripKey{"A", 5, 9},
                                       DisplayStripKey{"span:A+B", 4611686018427387905LL, 2},
                                       DisplayStripKey{"A", std::numeric_limits<std::int64_t>::min(), std::nullopt}}) {
        EXPECT_EQ(DisplayStripKey::fromStorageKey(key.storageKey()), key) << key.storageKey();
    }
}

TEST(DisplayStripKey, StorageTextParsing) {
    struct Case {
        const char* text;
        std::optional<DisplayStripKey> key;
    };
    // A written workspace runs from 2 to 9: 1 is refused, being the scope spelled without a
    // workspace, and 10, 0 and -3 are out of range. A number takes one sign, so "+7" reads as 7
    // but "+-5" fails, and twenty nines fail instead of wrapping round.
    const Case cases[] = {
        {"A", std::nullopt},          {"A/", std::nullopt},         {"/5", std::nullopt},
        {"A/x", std::nullopt},        {"A//5", std::nullopt},       {"A/5/", std::nullopt},
        {"A/5/1", std::nullopt},      {"A/5/10", std::nullopt},     {"A/5/0", std::nullopt},
        {"A/5/-3", std::nullopt},     {"A/5/3/1", std::nullopt},    {"A/5x", std::nullopt},
        {"A/ 5", std::nullopt},       {"A/+-5", std::nullopt},      {"A/-", std::nullopt},
        {"A/99999999999999999999", std::nullopt},
        {"A/-2", DisplayStripKey{"A", -2, std::nullopt}},
        {"A/+7", DisplayStripKey{"A", 7, std::nullopt}},
        {"A/5/9", DisplayStripKey{"A", 5, 9}},
        {"A/5/+2", DisplayStripKey{"A", 5, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayStripKey::fromStorageKey(c.text), c.key) << c.text;
}

TEST(DisplayStripKey, WorkspacePresenceMatters) {
    const DisplayStripKey plain{"A", 5, std::nullopt};
    const DisplayStripKey first{"A", 5, 1};
    EXPECT_NE(plain, first);
    // In memory workspace 1 is not folded into "none" as the JSON reader does it, so equality has
    // to keep these three apart.
    std::unordered_set<DisplayStripKey> keys{plain, first, DisplayStripKey{"A", 5, 2}};
    EXPECT_EQ(keys.size(), 3u);
}

TEST(DisplayStripKey, Json) {
    const DisplayStripKey key{"A", 4611686018427387905LL, 3};
    EXPECT_EQ(platform::dumpJson(platform::toJson(key)),
              R"({"displayID":"A","spaceID":4611686018427387905,"workspace":3})");
    EXPECT_EQ(platform::fromJson<DisplayStripKey>(platform::toJson(key)), key);
    EXPECT_EQ(platform::dumpJson(platform::toJson(DisplayStripKey{"A", 5, std::nullopt})),
              R"({"displayID":"A","spaceID":5})");

    // The parse result is dereferenced at once, so the text must be well-formed JSON; nullopt then
    // means that the record was refused.
    auto read = [](const char* text) {
        return platform::fromJson<DisplayStripKey>(*platform::parseJson(text));
    };
    // Workspace 1 is the scope without a workspace.
    EXPECT_EQ(read(R"({"displayID":"A","spaceID":5,"workspace":1})"), (DisplayStripKey{"A", 5, std::nullopt}));
    EXPECT_EQ(read(R"({"displayID":"A","spaceID":5,"workspace":null})"), (DisplayStripKey{"A", 5, std::nullopt}));
    EXPECT_EQ(read(R"({"displayID":"A"})"), std::nullopt);
    // Values are not converted to fit: 5.5 is not cut to 5, nor is the number 7 taken as a
    // display's text.
    EXPECT_EQ(read(R"({"displayID":"A","spaceID":5.5})"), std::nullopt);
    EXPECT_EQ(read(R"({"displayID":7,"spaceID":5})"), std::nullopt);
}

TEST(ReservedEdges, Sanitising) {
    // Edges are rounded to whole numbers, halves upwards here, and held between 0 and 400: 12.5
    // gives 13, 1000 gives 400.
    EXPECT_EQ(sanitizedReservedEdges(-3.4, 0.5, 12.5, 1000), (ReservedEdges{0, 1, 13, 400}));
    const double inf = std::numeric_limits<double>::infinity();
    // Plus infinity gives 0 as well, where a mere clamp would give 400.
    EXPECT_EQ(sanitizedReservedEdges(std::nan(""), inf, -inf, -0.5), (ReservedEdges{0, 0, 0, 0}));
    // Since -0.0 == 0.0, comparing values cannot reveal a negative zero; the sign bit can.
    EXPECT_FALSE(std::signbit(sanitizedReservedEdges(-0.5, 0, 0, 0).top)) << "no negative zero";
    EXPECT_EQ(sanitizedReservedEdges(400.4, 399.5, 0, 0), (ReservedEdges{400, 400, 0, 0}));
}

TEST(ReservedEdges, JsonNeedsAllFourEdges) {
    const ReservedEdges edges{1, 2, 3, 4};
    EXPECT_EQ(platform::fromJson<ReservedEdges>(platform::toJson(edges)), edges);
    EXPECT_EQ(platform::fromJson<ReservedEdges>(*platform::parseJson(R"({"top":1,"bottom":2,"left":3})")), std::nullopt);
}

DisplayInfo builtIn() {
    return DisplayInfo{"UUID-1", 1, "Built-in", Rect(0, 0, 1512, 982), Rect(0, 33, 1512, 949), true};
}

TEST(DisplayInfo, Labels) {
    platform::setLanguage("en");
    const DisplayInfo main = builtIn();
    EXPECT_EQ(main.sizeText(), "1512 \u00D7 982");
    EXPECT_EQ(main.fullLabel(), "Built-in, Main display, 1512 \u00D7 982");
    EXPECT_EQ(main.shortLabel(), "Main display \u00B7 1512 \u00D7 982");

    DisplayInfo other = main;
    other.isPrimary = false;
    other.name = "Studio";
    other.frame = Rect(1512, 0, 2560.9, 1439.5);
    // Sizes are cut, not rounded: 2560.9 by 1439.5 would otherwise read 2561 by 1440.
    EXPECT_EQ(other.sizeText(), "2560 \u00D7 1439");
    EXPECT_EQ(other.fullLabel(), "Studio, 2560 \u00D7 1439");
    EXPECT_EQ(other.shortLabel(), "2560 \u00D7 1439");

    // Title and caption name the main display in the same language.
    platform::setLanguage("de");
    EXPECT_EQ(main.fullLabel(), "Built-in, Hauptbildschirm, 1512 \u00D7 982");
    EXPECT_EQ(main.shortLabel(), "Hauptbildschirm \u00B7 1512 \u00D7 982");
    // The language outlives the test, so leaving "de" set would change labels in tests that run
    // later.
    platform::setLanguage(std::nullopt);
}

TEST(DisplayInfo, FitScore) {
    // The score is a pair of overlap area and negated squared distance, so a larger pair is a
    // better fit and distance matters when overlaps are equal. In the second case the centre is at
    // x = 1650, 138 past the right edge at 1512.
    const DisplayInfo d = builtIn();
    // Inside: its whole area, no distance.
    EXPECT_EQ(d.fitScore(Rect(100, 100, 200, 50)), std::make_pair(10000.0, 0.0));
    // Beside, touching nothing: no overlap, minus the squared distance of its centre.
    EXPECT_EQ(d.fitScore(Rect(1600, 100, 100, 100)), std::make_pair(0.0, -(138.0 * 138.0)));
    // Diagonal: both distances count; the visible frame plays no part.
    EXPECT_EQ(d.fitScore(Rect(-30, -30, 20, 20)), std::make_pair(0.0, -(20.0 * 20.0 + 20.0 * 20.0)));
    // Partly on: the overlap, centre inside.
    EXPECT_EQ(d.fitScore(Rect(1412, 0, 200, 100)), std::make_pair(10000.0, 0.0));
}

}  // namespace
}  // namespace sliverine
