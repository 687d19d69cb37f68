// The dock's index of running applications and the automation confirmation's layout comparison.

#include <gtest/gtest.h>

#include "platform/appkit/RunningApplication.hpp"
#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"
#include "window_manager/layout/Lookups.hpp"

namespace sliverine::test {
namespace {

// Tests two free functions that work on the tables handed to them. The first reduces a list of
// running applications to one per bundle, with a preferred process deciding between instances. The
// second compares two tables of window placements, but only for the listed windows, and also wants
// a scroll entry for the scopes it is given. The cases start from a matching pair of tables and
// change one input at a time.
TEST(RunningAppsByBundleID, FrontmostInstanceRepresentsItsBundleElseTheFirstListed) {
    WindowManagerScene scene;
    const auto first = testsupport::launchApp(scene.desktop, "Editor");
    const auto second = testsupport::launchApp(scene.desktop, "Editor");
    const auto other = testsupport::launchApp(scene.desktop, "Viewer");
    const auto app = [](platform::sim::Pid pid) { return platform::RunningApplication::withProcessIdentifier(pid); };
    const std::vector<std::pair<std::string, platform::RunningApplicationRef>> listed{
        {"org.example.Editor", app(first)}, {"org.example.Viewer", app(other)}, {"org.example.Editor", app(second)}};

    struct Case {
        std::optional<std::int32_t> preferred;
        platform::sim::Pid editor;
    };
    // The preferred process wins although it is listed later; with none, the first listed stands
    // for the bundle. In the last case the preferred process belongs to the Viewer, so it says
    // nothing about the Editor, which falls back to its first instance.
    for (const auto& [preferred, editor] : {Case{second, second}, Case{std::nullopt, first}, Case{other, first}}) {
        const auto table = runningAppsByBundleID(listed, preferred);
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table.at("org.example.Editor")->processIdentifier(), editor);
        EXPECT_EQ(table.at("org.example.Viewer")->processIdentifier(), other);
    }
}

using Member = WindowManager::AutomationLayout::Member;

// The column content is the same for each member built here, so two of them differ just in index
// and scope unless a test changes more.
Member member(std::int64_t index, DisplayStripKey scope = {"D1", 1, std::nullopt}) {
    Member m;
    m.scope = std::move(scope);
    m.index = index;
    m.column.windows = {7};
    m.column.proportion = 0.5;
    return m;
}

TEST(AutomationLayoutsEqual, ComparesScopesAndListedWindowsOnly) {
    const DisplayStripKey scope{"D1", 1, std::nullopt};
    const std::map<DisplayStripKey, double, DisplayStripKeyOrder> scroll{{scope, 12}};
    const std::set<DisplayStripKey, DisplayStripKeyOrder> scopes{scope};
    // Window 9 is there to be ignored: it is not among the listed windows in any call below.
    const std::map<WindowManager::WindowID, Member> current{{7, member(2)}, {9, member(0)}};

    EXPECT_TRUE(automationLayoutsEqual({}, {}, {}, {}, {})) << "nothing to compare";
    EXPECT_TRUE(automationLayoutsEqual(current, scroll, scopes, {7}, {{7, member(2)}}));
    EXPECT_TRUE(automationLayoutsEqual(current, scroll, scopes, {8}, {})) << "missing from both";
    EXPECT_TRUE(automationLayoutsEqual(current, scroll, scopes, {7}, {{7, member(2)}, {9, member(5)}}))
        << "windows not listed are not compared";

    // Indices count from zero, so 2 is the third column and 1 the second.
    EXPECT_FALSE(automationLayoutsEqual(current, scroll, scopes, {7}, {{7, member(1)}})) << "column 3 against 2";
    EXPECT_FALSE(automationLayoutsEqual(current, scroll, scopes, {7}, {})) << "present in one table only";
    EXPECT_FALSE(automationLayoutsEqual({}, scroll, scopes, {7}, {{7, member(2)}}));
    EXPECT_FALSE(automationLayoutsEqual(current, scroll, scopes, {7}, {{7, member(2, {"D1", 1, 2})}}))
        << "another workspace";
    // Scope and index still match; the proportion alone differs, so the column has to be compared
    // too.
    auto wider = member(2);
    wider.column.proportion = 0.75;
    EXPECT_FALSE(automationLayoutsEqual(current, scroll, scopes, {7}, {{7, wider}}));

    EXPECT_FALSE(automationLayoutsEqual(current, {}, scopes, {7}, {{7, member(2)}})) << "scope without scroll entry";
    // The first scope still matches, but the second has no scroll entry, and one such scope is
    // enough to make the layouts unequal.
    const std::set<DisplayStripKey, DisplayStripKeyOrder> twoScopes{scope, {"D2", 1, std::nullopt}};
    EXPECT_FALSE(automationLayoutsEqual(current, scroll, twoScopes, {7}, {{7, member(2)}}));
}

}  // namespace
}  // namespace sliverine::test
