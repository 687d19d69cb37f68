#include <gtest/gtest.h>

#include "settings/AppRule.hpp"
#include "settings/WindowRuleDecision.hpp"

using namespace sliverine;
using Disposition = AppRule::Disposition;

namespace {

AppRule rule(std::string id, Disposition d = Disposition::tile) {
    AppRule r = AppRule::tiling(std::move(id));
    r.disposition = d;
    return r;
}

}  // namespace

TEST(AppRule, JsonFormAndRoundTrip) {
    AppRule r = rule("org.example.editor");
    EXPECT_EQ(platform::dumpJson(platform::toJson(r)),
              R"({"bundleID":"org.example.editor","disposition":"tile","grouping":"separate","position":"afterFocus"})");
    r.disposition = Disposition::floating;
    r.initialWidth = 0.4;
    r.grouping = AppRule::Grouping::tabbed;
    r.stackShare = 1.0 / 3.0;
    r.position = AppRule::Position::end;
    const auto text = platform::dumpJson(platform::toJson(r));
    EXPECT_NE(text.find(R"("disposition":"float")"), std::string::npos);
    EXPECT_EQ(platform::fromJson<AppRule>(*platform::parseJson(text)), r);

    auto noShare = platform::fromJson<AppRule>(*platform::parseJson(
        R"({"bundleID":"a","disposition":"tile","grouping":"stack","position":"start","initialWidth":null})"));
    ASSERT_TRUE(noShare);
    EXPECT_FALSE(noShare->stackShare);
    EXPECT_FALSE(noShare->initialWidth);
    for (const char* bad : {R"({"bundleID":"a","disposition":"tile","grouping":"stack"})",
                            R"({"bundleID":"a","disposition":"Tile","grouping":"stack","position":"start"})",
                            R"({"bundleID":"a","disposition":"tile","grouping":"stack","position":"start","stackShare":"x"})",
                            R"({"disposition":"tile","grouping":"stack","position":"start"})"})
        EXPECT_FALSE(platform::fromJson<AppRule>(*platform::parseJson(bad))) << bad;
}

TEST(AppRule, TitlesAndPlacementOptions) {
    EXPECT_EQ(title(Disposition::floating), "Keep floating");
    EXPECT_EQ(title(AppRule::Grouping::tabbed), "Tabbed column");
    EXPECT_EQ(title(AppRule::Position::afterFocus), "After focused column");
    AppRule r = rule("a");
    EXPECT_FALSE(r.hasPlacementOptions());
    r.stackShare = 0.5;
    EXPECT_FALSE(r.hasPlacementOptions());
    r.position = AppRule::Position::start;
    EXPECT_TRUE(r.hasPlacementOptions());
}

TEST(AppRule, SanitisingARuleList) {
    AppRule spaced = rule(" org.example.a \n", Disposition::floating);
    AppRule plain = rule("org.example.a");
    AppRule inner = rule("org.example b");
    AppRule empty = rule(" \t");
    AppRule widths = rule("org.example.w");
    widths.initialWidth = 0.05;
    widths.stackShare = 0.95;
    AppRule wide = rule("org.example.x");
    wide.initialWidth = 1.2;
    wide.stackShare = 0.9;
    AppRule edges = rule("org.example.y");
    edges.initialWidth = 0.1;
    edges.stackShare = 0.1;

    const auto out = sanitizedRules({spaced, plain, inner, empty, widths, wide, edges});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].bundleID, "org.example.a");
    EXPECT_EQ(out[0].disposition, Disposition::floating);
    EXPECT_FALSE(out[1].initialWidth);
    EXPECT_FALSE(out[1].stackShare);
    EXPECT_FALSE(out[2].initialWidth);
    EXPECT_EQ(out[2].stackShare, 0.9);
    EXPECT_EQ(out[3].initialWidth, 0.1);
    EXPECT_EQ(out[3].stackShare, 0.1);
}

TEST(WindowRuleDecision, JsonRoundTripKeepsTheLaunchDate) {
    WindowRuleDecision d;
    d.owner = {4242, std::string("org.example.a"), platform::Date{757382400.123456789}};
    d.rule = rule("org.example.a");
    d.rule->initialWidth = 2.0 / 3.0;
    d.manual = Disposition::floating;
    d.hasPlaced = true;
    const auto back = platform::fromJson<WindowRuleDecision>(*platform::parseJson(platform::dumpJson(platform::toJson(d))));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d);
    EXPECT_EQ(back->owner.launchDate, d.owner.launchDate);

    WindowRuleDecision bare;
    bare.owner.pid = -1;
    EXPECT_EQ(platform::dumpJson(platform::toJson(bare)), R"({"hasPlaced":false,"owner":{"pid":-1}})");
    EXPECT_EQ(platform::fromJson<WindowRuleDecision>(platform::toJson(bare)), bare);
    for (const char* bad : {R"({"owner":{"pid":1}})", R"({"hasPlaced":true})", R"({"owner":{},"hasPlaced":true})",
                            R"({"owner":{"pid":2147483648},"hasPlaced":true})",
                            R"({"owner":{"pid":1},"hasPlaced":true,"manual":"sink"})"})
        EXPECT_FALSE(platform::fromJson<WindowRuleDecision>(*platform::parseJson(bad))) << bad;
}

TEST(WindowRuleDecision, UpdateRule) {
    AppRule shareOnly = rule("a");
    shareOnly.stackShare = 0.5;
    AppRule atEnd = rule("a");
    atEnd.position = AppRule::Position::end;
    AppRule floating = rule("a", Disposition::floating);

    struct Case {
        const char* name;
        std::optional<AppRule> oldRule;
        std::optional<Disposition> manual;
        std::optional<AppRule> newRule;
        bool report;
        bool result;
        bool hasPlacedAfter;  // starting from true
    };
    const Case cases[] = {
        {"floated by hand reports nothing", atEnd, Disposition::floating, atEnd, true, false, true},
        {"new placement options", shareOnly, std::nullopt, atEnd, true, true, true},
        {"old placement options", atEnd, std::nullopt, shareOnly, true, true, true},
        {"no options at all", shareOnly, std::nullopt, shareOnly, true, false, true},
        {"new rule floats", atEnd, std::nullopt, floating, true, false, true},
        {"tiled again is placed again", std::nullopt, std::nullopt, std::nullopt, false, false, false},
        {"floated by hand keeps its mark", std::nullopt, Disposition::floating, atEnd, false, false, true},
        {"floating rule keeps its mark", std::nullopt, std::nullopt, floating, false, false, true},
        {"tiled by hand over a floating rule", std::nullopt, Disposition::tile, floating, false, false, false},
    };
    for (const auto& c : cases) {
        WindowRuleDecision d;
        d.rule = c.oldRule;
        d.manual = c.manual;
        d.hasPlaced = true;
        EXPECT_EQ(d.updateRule(c.newRule, c.report), c.result) << c.name;
        EXPECT_EQ(d.rule, c.newRule) << c.name;
        EXPECT_EQ(d.hasPlaced, c.hasPlacedAfter) << c.name;
    }

    WindowRuleDecision d;
    d.rule = floating;
    EXPECT_EQ(d.effectiveDisposition(), Disposition::floating);
    EXPECT_FALSE(d.placementRule());
    d.rule = atEnd;
    EXPECT_EQ(d.placementRule(), atEnd);
    d.manual = Disposition::floating;
    EXPECT_FALSE(d.placementRule());
    EXPECT_EQ(d.effectiveDisposition(), Disposition::floating);
}
