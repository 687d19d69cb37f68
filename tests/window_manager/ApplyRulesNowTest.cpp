// "Apply rules now" on the simulated desktop: two displays, the strip on the first holds windows
// of Alpha (a, b) and Beta (c). Each row edits the app rules, applies them and reads the strip,
// the decisions and the frames the applications report once the desktop is quiet.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

AppRule widthRule(const std::string& bundleID, double width) {
    auto rule = AppRule::tiling(bundleID);
    rule.initialWidth = width;
    return rule;
}

AppRule stackRule(const std::string& bundleID) {
    auto rule = AppRule::tiling(bundleID);
    rule.grouping = AppRule::Grouping::stack;
    return rule;
}

// Each row gets its own scene, so no rule, flag or window order carries over. Expectations that
// hold only for some rows are chosen by the row's text or by where window a ended up.
TEST(ApplyRulesNowTest, RulesApplyAgainToTheShownWindowsOrTheManagerRefuses) {
    const std::string alpha = "org.example.Alpha";
    const std::string gamma = "org.example.Gamma";
    struct Row {
        const char* name;
        /// The strip of the first display before the rules change.
        std::string before;
        std::vector<AppRule> rules;
        // Empty means the manager refused. That differs from 0, where it ran but counted no
        // window.
        std::optional<std::int64_t> count;
        std::string after;
        /// Rules in force when the windows open, and a floating window e of Gamma with them.
        std::vector<AppRule> startRules = {};
        // Runs after the new rules are set and just before they are applied; an empty function is
        // skipped.
        std::function<void(WindowManagerScene&)> prepare = {};
        // Used only when startRules is not empty. The default lies on the first display; the row
        // with x = 4000 puts e beyond both, since the second ends at 1440 + 1920 = 3360.
        platform::Rect floatingFrame = {200, 200, 500, 300};
    };
    // Refusal rows use the same 0.75 width rule that moves c to the front in an accepted row, so
    // an unchanged strip shows that nothing was applied. The empty braces fill startRules, which
    // comes before `prepare`.
    const auto refusal = [&](const char* name, std::function<void(WindowManagerScene&)> prepare) {
        return Row{name, "[a] [b*] [c]", {widthRule(alpha, 0.75)}, std::nullopt, "[a] [b*] [c]", {}, std::move(prepare)};
    };
    const Row rows[] = {
        {"no window has a rule, before or now", "[a] [b*] [c]", {}, 0, "[a] [b*] [c]"},
        {"a rule without width, grouping or position counts and moves nothing", "[a] [b*] [c]",
         {AppRule::tiling(alpha)}, 2, "[a] [b*] [c]"},
        {"a width-only rule admits the windows again at that width", "[a] [b*] [c]", {widthRule(alpha, 0.75)}, 2,
         "[c] [a]@0.75 [b*]@0.75"},
        {"a stacking rule gathers the application's windows", "[a] [b*] [c]", {stackRule(alpha)}, 2, "[c] [a|b*]"},
        {"a pinned column keeps its window, which still counts", "[a]!L{KEY} [b*] [c]", {widthRule(alpha, 0.75)}, 2,
         "[a]!L{KEY} [c] [b*]@0.75"},
        {"a tiled window whose rule now floats leaves the strip by the reconciliation", "[a] [b*] [c]",
         {AppRule::floatingRule(alpha)}, 2, "[c*]"},
        {"a floating window whose rule now tiles is admitted", "[a] [b*] [c]", {AppRule::tiling(gamma)}, 1,
         "[a] [b*] [e] [c]", {AppRule::floatingRule(gamma)}},
        {"a floating window on no display is not taken by the nearest one", "[a] [b*] [c]", {AppRule::tiling(gamma)}, 0,
         "[a] [b*] [c]", {AppRule::floatingRule(gamma)}, {}, {4000, 200, 500, 300}},
        {"a minimized inactive tab counts as present", "<a|b*> [c]", {AppRule::tiling(alpha)}, 2, "<a|b*> [c]"},
        refusal("paused", [](auto& s) { s.settings->enabled = false; }),
        refusal("start-up not finished", [](auto& s) { s.manager->startupDone = false; }),
        refusal("tutorial practice", [](auto& s) { s.manager->isPracticing = true; }),
        refusal("a window dragged", [](auto& s) { s.manager->mouseDown = s.manager->mouseDragging = true; }),
        refusal("a window held for a drag", [](auto& s) { s.manager->heldForDrag = {a}; }),
        refusal("an interactive scroll", [](auto& s) { s.manager->interactiveScroll = true; }),
        refusal("the other display's Space not reconciled yet", [](auto& s) {
            // The windows open on the first display, yet the second display's state alone must
            // stop the whole call.
            s.state(s.displayIDs().at(1))->hasReconciledCurrentSpace = false;
        }),
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WindowManagerScene scene;
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        testsupport::addDisplay(scene.desktop, {1440, 0, 1920, 1080});
        scene.makeManager();
        scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        scene.settings->appRules = row.startRules;
        scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
        scene.openLetters("Beta", "c", {300, 150, 600, 400});
        if (!row.startRules.empty()) scene.openLetters("Gamma", "e", row.floatingFrame);
        scene.startPastStartup();
        ASSERT_TRUE(scene.settle());
        const auto state = scene.state();
        const auto key = "{" + state->currentKey().storageKey() + "}";
        // The storage key is known only once the scene runs, so rows write {KEY}. The first
        // occurrence is replaced, 5 being the length of that placeholder; `key` brings its own
        // braces, and text without the placeholder comes back unchanged.
        const auto withKey = [&](std::string text) {
            if (const auto at = text.find("{KEY}"); at != std::string::npos) text.replace(at, 5, key);
            return text;
        };
        const auto strip = scene.setStrip(withKey(row.before));
        ASSERT_TRUE(scene.settle());
        const auto framesBefore = std::vector{scene.frame(a), scene.frame(b)};
        // In the row "<a|b*> [c]" the star marks b as the active tab, so a is the minimized one.
        // Checking that before the call gives the same check at the end its meaning.
        const bool tabbed = row.before.starts_with("<");
        if (tabbed) { ASSERT_TRUE(scene.minimized(a)) << "the inactive tab is minimized"; }

        scene.settings->appRules = row.rules;
        if (row.prepare) row.prepare(scene);
        auto& wm = *scene.manager;
        EXPECT_EQ(wm.applyRulesNow(), row.count);
        // What caused a refusal is cleared before settling, so the strip comparison below would
        // also catch a refused request that was merely put off.
        wm.mouseDown = wm.mouseDragging = wm.interactiveScroll = wm.isPracticing = false;
        wm.heldForDrag.clear();
        wm.startupDone = true;
        scene.settings->enabled = true;
        ASSERT_TRUE(scene.settle());

        EXPECT_EQ(printStrip(*state->currentStrip()), withKey(row.after));
        const auto applied = row.count.value_or(0) > 0;
        // Refused and zero-count rows must leave a's decision without a rule. Otherwise it must
        // match what the settings now answer for Alpha, also in the row with count 1, whose rules
        // name only Gamma.
        EXPECT_EQ(wm.windowRuleDecisions.at(a).rule, applied ? scene.settings->rule(alpha) : std::nullopt);
        WindowID stray = 0;
        EXPECT_TRUE(scene.holdsStrip(*state->currentStrip(), &stray)) << windowName(stray);
        if (!state->currentStrip()->columnIndex(a)) {
            // Floating now: left where it was.
            EXPECT_EQ(scene.frame(a), framesBefore[0]);
            EXPECT_EQ(scene.frame(b), framesBefore[1]);
        }
        // Picks the width-only and the pinned row. The expected width is read from a's own column,
        // because in the pinned row a keeps its column and only b is admitted at 0.75.
        if (row.after.find("@0.75") != std::string::npos) {
            const auto metrics = wm.makeLayoutMetrics(wm.layoutMetricsFor(*state));
            const auto widths = state->currentStrip()->columnWidths(metrics);
            const auto index = static_cast<std::size_t>(*state->currentStrip()->columnIndex(a));
            EXPECT_EQ(scene.frame(a).width(), widths.at(index));
            EXPECT_GT(widths.at(index), scene.frame(c).width());
        }
        if (tabbed) { EXPECT_TRUE(scene.minimized(a)) << "and stays so"; }
        // Several rows change the strip's content, so equality here means the same strip object
        // was edited in place, not replaced.
        EXPECT_EQ(strip, state->currentStrip());
    }
}

}  // namespace
}  // namespace sliverine::test
