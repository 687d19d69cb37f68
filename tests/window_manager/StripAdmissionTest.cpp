// The arithmetic of admission: who qualifies, in which order windows are taken, the width, place
// and stack room a new window gets, and the height a window carries between displays.

#include "window_manager/tracking/StripAdmission.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "window_manager/WindowManager.hpp"

namespace sliverine::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

ManagedWindow window(WindowID id, bool tileable, bool fullScreen) {
    return ManagedWindow(id, 1, platform::AXElement{}, platform::AXElement{}, std::nullopt, std::nullopt, std::nullopt,
                         tileable, false, true, fullScreen);
}

TEST(StripAdmission, QualifiesOnlyTileableWindowsOutsideFullScreenOnScreenOrAccepted) {
    struct Case {
        bool tileable, fullScreen, onScreen, accept, expected;
    };
    const Case cases[] = {
        {true, false, true, false, true},   {true, false, false, false, false}, {true, false, false, true, true},
        {false, false, true, true, false},  {true, true, true, true, false},
    };
    for (const auto& c : cases) {
        const auto w = window(7, c.tileable, c.fullScreen);
        const std::set<WindowID> onScreen = c.onScreen ? std::set<WindowID>{7} : std::set<WindowID>{};
        EXPECT_EQ(qualifiesForStrip(w, onScreen, c.accept), c.expected)
            << c.tileable << c.fullScreen << c.onScreen << c.accept;
    }
}

TEST(StripAdmission, UnreadableFramesAreThoseMissingOrNotFinite) {
    EXPECT_EQ(readableFrame(platform::Rect{1, 2, 3, 4}), (platform::Rect{1, 2, 3, 4}));
    EXPECT_FALSE(readableFrame(std::nullopt));
    EXPECT_FALSE(readableFrame(platform::Rect{kNaN, 0, 10, 10}));
    EXPECT_FALSE(readableFrame(platform::Rect{0, 0, kInf, 10}));
    EXPECT_FALSE(readableFrame(platform::Rect{0, -kInf, 10, 10}));
}

TEST(StripAdmission, OrderIsLeftEdgeThenTopEdgeThenIdWithUnreadableFramesLast) {
    struct Entry {
        platform::Rect frame;
        WindowID id;
    };
    std::vector<Entry> entries{{{10, 5, 1, 1}, 4}, {{kNaN, 0, 1, 1}, 9}, {{10, 5, 1, 1}, 3}, {{10, 0, 1, 1}, 2},
                               {{20, 0, 1, 1}, 1}, {{0, kInf, 1, 1}, 8},  {{-5, 90, 1, 1}, 5}};
    const auto precedes = [](const Entry& a, const Entry& b) { return admissionPrecedes(a.frame, a.id, b.frame, b.id); };
    // A strict weak order on every pair, unreadable frames included.
    for (const auto& a : entries) {
        EXPECT_FALSE(precedes(a, a));
        for (const auto& b : entries) EXPECT_FALSE(precedes(a, b) && precedes(b, a));
    }
    std::stable_sort(entries.begin(), entries.end(), precedes);
    std::vector<WindowID> ids;
    for (const auto& e : entries) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<WindowID>{5, 2, 3, 4, 1, 8, 9}));
}

TEST(StripAdmission, ProportionFollowsTheRuleTheSettingOrTheWindowsOwnWidth) {
    // Segment width 980 with an inner gap of 20.
    LayoutMetrics m;
    m.area = {0, 0, 1000, 900};
    m.outerGap = 10;
    m.innerGap = 20;
    struct Case {
        double width, setting;
        bool placedUnderRule;
        std::optional<double> initial;
        double expected;
    };
    const Case cases[] = {
        {600, 0, false, std::nullopt, 0.62},   {20, 0, false, std::nullopt, 0.05},
        {5000, 0, false, std::nullopt, 1.0},   {600, 0.5, false, std::nullopt, 0.5},
        {600, 0.5, true, std::nullopt, 0.62},  {600, 0.5, false, 0.3, 0.3},
        {600, 0, true, 0.8, 0.8},              {kNaN, 0, false, std::nullopt, 0.05},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(admissionProportion(c.width, m, c.setting, c.placedUnderRule, c.initial), c.expected, 1e-12)
            << c.width << " " << c.setting << " " << c.placedUnderRule;
    }
}

/// The strip after admitting `names` in order, each at its position, into `columns` with the
/// focus at `focused`, the way the manager inserts them.
std::string admitInto(std::vector<std::string> columns, std::int64_t focused,
                      const std::vector<std::pair<std::string, AppRule::Position>>& names) {
    const bool wasEmpty = columns.empty();
    AdmissionCounters counters;
    for (const auto& [name, position] : names) {
        auto index = admissionIndex(position, static_cast<std::int64_t>(columns.size()), focused, wasEmpty, counters);
        index = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(columns.size()));
        if (!columns.empty() && focused >= index) ++focused;
        columns.insert(columns.begin() + index, name);
        countAdmission(position, counters);
    }
    std::string out;
    for (const auto& c : columns) out += c;
    return out;
}

TEST(StripAdmission, InsertionPlacesFollowStartEndAndTheFocus) {
    using P = AppRule::Position;
    // Three at the start keep their order; three at the end come after every other new column.
    EXPECT_EQ(admitInto({"x", "y"}, 0, {{"a", P::start}, {"b", P::start}, {"c", P::start}}), "abcxy");
    EXPECT_EQ(admitInto({"x", "y"}, 0, {{"a", P::end}, {"n", P::afterFocus}, {"b", P::end}, {"m", P::afterFocus}}),
              "xnmyab");
    // Into an empty strip, columns without a rule are appended before those placed at the end.
    EXPECT_EQ(admitInto({}, 0, {{"e", P::end}, {"a", P::afterFocus}, {"b", P::afterFocus}}), "abe");
    // After a focused column at index 2.
    EXPECT_EQ(admitInto({"w", "x", "y", "z"}, 2, {{"a", P::afterFocus}, {"b", P::afterFocus}}), "wxyabz");
}

TEST(StripAdmission, AStackTakesAWindowOnlyWhileTheMinimumsFit) {
    LayoutMetrics m;
    m.area = {0, 0, 1000, 920};
    m.outerGap = 10;  // usable height 900
    m.innerGap = 20;
    EXPECT_TRUE(stackTakesWindow({400, 480}, m));        // 880 of 900 − 20
    EXPECT_FALSE(stackTakesWindow({400, 481}, m));
    EXPECT_TRUE(stackTakesWindow({300, 280, 280}, m));   // 860 of 900 − 40
    EXPECT_FALSE(stackTakesWindow({300, 300, 300}, m));
}

TEST(StripAdmission, ACarriedHeightKeepsItsShareOfTheUsableHeight) {
    LayoutMetrics from;
    from.area = {0, 0, 1000, 920};
    from.outerGap = 10;  // usable 900
    LayoutMetrics to;
    to.area = {0, 0, 800, 620};
    to.outerGap = 10;  // usable 600
    EXPECT_DOUBLE_EQ(carriedHeight(450, from, to), 300);
    EXPECT_DOUBLE_EQ(carriedHeight(895, from, to), 600) << "within the snap tolerance: the full height";
    EXPECT_DOUBLE_EQ(carriedHeight(5000, from, to), 600);
    EXPECT_DOUBLE_EQ(carriedHeight(kNaN, from, to), 0);
}

}  // namespace
}  // namespace sliverine::test
