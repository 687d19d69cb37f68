// New windows on the simulated desktop: where they enter the strip with and without app rules,
// and how the strip follows windows that close, minimize, go full screen, change Space, and
// applications that launch, quit or hang.

#include <gtest/gtest.h>

#include "platform/runtime/Runtime.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Drives a window manager on a simulated 1440 by 900 display and compares its strip, printed as
// text, with the expected order. A test sets any rules, gaps or widths first, because the first
// admission already depends on them, then opens windows and starts the manager past its startup.
// After that it changes the desktop, settles and reads the strip again. Desktop, settings and
// manager are all reached through the one scene. In the printed strip, square brackets hold a
// column, angle brackets a tabbed one, a bar separates members and a star marks the focused
// window.
class AdmissionTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    platform::sim::DisplayID display = 0;
    AdmissionTest() { display = testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900}); }
    WindowManager& wm() { return *scene.manager; }
    // Without a display ID this reads the scene's default state. The state itself must exist,
    // since it is dereferenced unchecked; a state without a strip prints as "(none)", which makes
    // a failed comparison readable instead of a crash.
    std::string strip(std::optional<std::string> displayID = std::nullopt) {
        auto s = scene.state(std::move(displayID))->currentStrip();
        return s ? printStrip(*s) : "(none)";
    }
    // Creates the manager on demand, because the settings are written before startPastStartup in
    // these tests. The list replaces the previous rules as a whole, so a test passes all its rules
    // in one call.
    void rules(std::vector<AppRule> list) {
        if (!scene.manager) scene.makeManager();
        scene.settings->appRules.set(std::move(list));
    }
    static AppRule rule(const std::string& app, AppRule::Position position,
                        AppRule::Grouping grouping = AppRule::Grouping::separate) {
        auto r = AppRule::tiling("org.example." + app);
        r.position = position;
        r.grouping = grouping;
        return r;
    }
    /// Lets applications finish launching and the desktop finish its transitions, then settles.
    void settleAfterEvents() {
        scene.advance(2);
        // A fatal assertion in a helper returns from the helper alone: the calling test goes on,
        // and its later strip comparisons then run against an unsettled desktop.
        ASSERT_TRUE(scene.settle());
    }
    /// Every window of the current strip shows exactly where the layout put it.
    void expectLaidOut() {
        for (auto id : scene.state()->currentStrip()->allWindows()) {
            // A window without an entry in tabTargets counts as shown. Hidden tabs are checked by
            // their minimized state instead, as they have no visible place to hold.
            const auto tab = wm().tabTargets.find(id);
            if (tab != wm().tabTargets.end() && tab->second.hidden) {
                EXPECT_TRUE(scene.desktop.window(id)->minimized) << "inactive tab " << windowName(id);
            } else {
                EXPECT_TRUE(scene.holdsTarget(id)) << windowName(id);
            }
        }
    }
};

// At startup b (left edge 100) comes before a (left edge 500), although a was opened first. Once
// the strip exists, the left edge no longer decides: c goes right behind the focused b, not to the
// end.
TEST_F(AdmissionTest, WindowsWithoutRulesEnterByLeftEdgeThenAfterTheFocusedColumn) {
    scene.openLetters("Alpha", "a", {500, 100, 600, 400});
    scene.openLetters("Beta", "b", {100, 100, 600, 400});
    scene.startPastStartup();
    settleAfterEvents();
    EXPECT_EQ(strip(), "[b*] [a]");
    expectLaidOut();

    scene.openLetters("Alpha", "c");
    settleAfterEvents();
    EXPECT_EQ(strip(), "[b*] [c] [a]");
    expectLaidOut();
}

// The rules outweigh the frames here: b opens at 300 and ends last, while e and f open at 100,
// like a, yet share one tabbed column right after the focused a. Focus stays on a throughout, so
// afterFocus has a fixed reference.
TEST_F(AdmissionTest, RulesPlaceAtStartOrEndAndGatherStacksAndTabs) {
    rules({rule("Starter", AppRule::Position::start), rule("Ender", AppRule::Position::end),
           rule("Tabs", AppRule::Position::afterFocus, AppRule::Grouping::tabbed)});
    scene.openLetters("Plain", "a", {100, 100, 600, 400});
    scene.startPastStartup();
    settleAfterEvents();
    ASSERT_EQ(strip(), "[a*]");

    scene.openLetters("Ender", "b", {300, 100, 600, 400});
    scene.openLetters("Starter", "c", {200, 100, 600, 400});
    scene.openLetters("Starter", "d", {100, 100, 600, 400});
    scene.openLetters("Tabs", "ef", {100, 100, 600, 400});
    settleAfterEvents();
    EXPECT_EQ(strip(), "[d] [c] [a*] <e|f> [b]");
    expectLaidOut();
    // The mark records that a window has had its rule's placement. Window a is left out because no
    // rule names its application.
    for (auto id : {b, c, d, e, f}) EXPECT_TRUE(wm().windowRuleDecisions.at(id).hasPlaced) << windowName(id);
}

TEST_F(AdmissionTest, AStackShareSetsTheHeightAndAWindowJoinsOnlyWhileItFits) {
    auto stack = rule("Stacker", AppRule::Position::afterFocus, AppRule::Grouping::stack);
    stack.stackShare = 0.3;
    rules({stack});
    // With both gaps at zero, a share is a plain fraction of the visible height, so the expected
    // value needs no gap correction.
    scene.settings->innerGap.set(0);
    scene.settings->outerGap.set(0);
    scene.openLetters("Stacker", "a");
    scene.startPastStartup();
    settleAfterEvents();
    const double usable = scene.state()->info.visibleFrame.height();
    EXPECT_DOUBLE_EQ(scene.state()->currentStrip()->preferredHeights.at(a), usable * 0.3);

    scene.openLetters("Stacker", "b");
    settleAfterEvents();
    EXPECT_EQ(strip(), "[a*|b]");

    // A learned minimum that leaves no room for a third window gives it a group column of its own.
    scene.state()->currentStrip()->minHeights[a] = usable - 150;
    // Three shares of 0.3 add up to 0.9 and would fit by themselves. With a needing all but 150
    // points, b and c would have to split those 150, so c is turned away from the stack.
    scene.openLetters("Stacker", "c");
    settleAfterEvents();
    EXPECT_EQ(strip(), "[a*|b] [c]");
    // The new column carries the rule's group although it holds a single window, which tells it
    // apart from an ordinary column.
    EXPECT_TRUE(scene.state()->currentStrip()->columns[1]->appRuleGroup.has_value());
}

TEST_F(AdmissionTest, WidthZeroKeepsTheWindowsOwnWidth) {
    // Visible width 1440 less two outer gaps of 230: one segment of 980 points, inner gap 20.
    if (!scene.manager) scene.makeManager();
    scene.settings->newWindowWidth.set(0);
    scene.settings->outerGap.set(230);
    scene.settings->innerGap.set(20);
    scene.openLetters("Alpha", "a", {300, 100, 600, 400});
    scene.startPastStartup();
    settleAfterEvents();
    // A proportion counts one inner gap with both the window and the segment: (600 + 20) / (980 +
    // 20) = 0.62.
    EXPECT_EQ(strip(), "[a*]@0.62");

    // The stored 0 is read as such at the next start: a new window keeps its own width there too.
    scene.stopAndWait();
    // The second manager starts only after the first has fully stopped, so the 0 checked below
    // comes from storage and not from the earlier settings.
    scene.makeManager();
    EXPECT_EQ(scene.settings->newWindowWidth.get(), 0);
    EXPECT_FALSE(scene.db->hasValue("newWindowWidth.unreadable"));
    scene.startPastStartup();
    settleAfterEvents();
    scene.openLetters("Beta", "b", {300, 100, 400, 400});
    settleAfterEvents();
    // Window a keeps its 0.62 across the restart, and b gets (400 + 20) / (980 + 20) = 0.42.
    EXPECT_EQ(strip(), "[a*]@0.62 [b]@0.42");
}

// The start rule first puts b before a, although its left edge is 400 against 100. A placement by
// rule is good for one admission; after minimizing, b returns like a window without a rule.
TEST_F(AdmissionTest, ClosedMinimizedAndFullScreenWindowsLeaveAndComeBackWithoutTheirRule) {
    rules({rule("Starter", AppRule::Position::start)});
    scene.openLetters("Alpha", "a", {100, 100, 600, 400});
    scene.openLetters("Starter", "b", {400, 100, 600, 400});
    scene.openLetters("Alpha", "c", {700, 100, 600, 400});
    scene.startPastStartup();
    settleAfterEvents();
    ASSERT_EQ(strip(), "[b] [a*] [c]");

    scene.desktop.setMinimized(b, true);
    settleAfterEvents();
    EXPECT_EQ(strip(), "[a*] [c]");
    EXPECT_TRUE(scene.desktop.window(b)->minimized) << "a window the user minimized stays minimized";

    scene.desktop.setMinimized(b, false);
    settleAfterEvents();
    EXPECT_EQ(strip(), "[a*] [b] [c]") << "back after the focused column, its rule's start spent";
    expectLaidOut();

    // A display showing a full-screen Space is not tiled; its other Space keeps its strip, and the
    // window comes back to its own column.
    const auto normal = scene.state()->space.id;
    scene.desktop.setFullScreen(c, true);
    settleAfterEvents();
    EXPECT_NE(scene.state()->space.id, normal);
    EXPECT_TRUE(scene.state()->space.isFullscreen);
    scene.desktop.setFullScreen(c, false);
    settleAfterEvents();
    EXPECT_EQ(strip(), "[a*] [b] [c]");
    expectLaidOut();

    scene.desktop.closeWindow(a);
    settleAfterEvents();
    // Closing the focused column hands the focus to the column that moves into its index, here b.
    EXPECT_EQ(strip(), "[b*] [c]");
    expectLaidOut();
}

TEST_F(AdmissionTest, EachSpaceKeepsItsOwnStrip) {
    scene.openLetters("Alpha", "ab");
    scene.startPastStartup();
    settleAfterEvents();
    // The strip is captured rather than spelled out, since the test is about getting back the same
    // order and focus, whatever they were.
    const auto first = strip();
    const auto firstSpace = scene.state()->space.id;
    const auto second = scene.desktop.addSpace(display).value();
    scene.desktop.switchSpace(display, second);
    settleAfterEvents();
    scene.openLetters("Beta", "c");
    settleAfterEvents();
    EXPECT_EQ(strip(), "[c*]");

    scene.desktop.switchSpace(display, firstSpace);
    settleAfterEvents();
    EXPECT_EQ(strip(), first);
    expectLaidOut();
}

// Window b and c belong to one process, so quitting it must take out two columns at once and leave
// the other application's column and focus alone.
TEST_F(AdmissionTest, ApplicationsThatLaunchAreAdmittedAndThoseThatQuitLeave) {
    scene.openLetters("Alpha", "a");
    scene.startPastStartup();
    settleAfterEvents();
    const auto beta = scene.openLetters("Beta", "bc", {600, 100, 600, 400});
    settleAfterEvents();
    EXPECT_EQ(strip(), "[a*] [b] [c]");
    scene.desktop.quit(beta);
    settleAfterEvents();
    EXPECT_EQ(strip(), "[a*]");
    expectLaidOut();
}

TEST_F(AdmissionTest, AHungApplicationChangesNothingWhileAnotherIsAdmittedOnTime) {
    scene.openLetters("Alpha", "a", {100, 100, 600, 400});
    const auto frozen = scene.openLetters("Frozen", "b", {400, 100, 600, 400});
    scene.startPastStartup();
    settleAfterEvents();
    ASSERT_EQ(strip(), "[a*] [b]");
    const auto frozenFrame = scene.frame(b);

    scene.desktop.updateApplicationBehaviour(frozen, [](auto& behaviour) { behaviour.hangs = true; });
    const double t0 = platform::mediaTime();
    scene.openLetters("Alpha", "c");
    // Refreshing the hung application puts it in line together with the new window, so c's
    // admission really has to cope with a process that does not answer.
    wm().scheduleRefresh(frozen);
    // The batch waits at most half a second for the hung application.
    for (int i = 0; i < 100 && !scene.state()->currentStrip()->columnIndex(c); ++i) scene.advance(0.01);
    // Time is advanced in steps of 0.01 and the loop ends as soon as c has a column, so the
    // measured delay is the admission's own, to within one step. The loop's limit of 1 second lies
    // above the 0.6 allowed here, so a late admission fails this check.
    EXPECT_LE(platform::mediaTime() - t0, 0.08 + 0.5 + 0.02);
    EXPECT_EQ(strip(), "[a*] [c] [b]");
    scene.advance(3);
    EXPECT_EQ(strip(), "[a*] [c] [b]") << "the failed reads dropped nothing";
    // A read that fails must not be taken for a closed window: b stays known as well as in the
    // strip.
    EXPECT_TRUE(wm().windows.contains(b));
    EXPECT_EQ(scene.frame(b), frozenFrame);
}

TEST_F(AdmissionTest, ATabbedRuleGathersOneGroupPerDisplayAndSpace) {
    testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
    rules({rule("Tabs", AppRule::Position::afterFocus, AppRule::Grouping::tabbed)});
    // One strip per display is needed here; c opens at 1600, beyond the second display's left edge
    // of 1440, and so belongs to another strip than a and b.
    scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    scene.openLetters("Tabs", "ab", {100, 100, 600, 400});
    scene.openLetters("Tabs", "c", {1600, 100, 600, 400});
    scene.startPastStartup();
    settleAfterEvents();
    const auto ids = scene.displayIDs();
    EXPECT_EQ(strip(ids[0]), "<a*|b>");
    EXPECT_EQ(strip(ids[1]), "<c*>");
    const auto group = scene.state(ids[1])->currentStrip()->columns.front()->appRuleGroup;
    ASSERT_TRUE(group);
    // The group's scope is the strip's own key, which is why one rule for one application yields
    // two separate groups.
    EXPECT_EQ(group->scope, scene.state(ids[1])->currentKey());
}

TEST_F(AdmissionTest, FloatingWindowsNeverEnterOnScreenOrNot) {
    rules({AppRule::floatingRule("org.example.Floater")});
    scene.openLetters("Plain", "a");
    scene.openLetters("Floater", "b");
    scene.openLetters("Plain", "c");
    scene.startPastStartup();
    settleAfterEvents();
    EXPECT_EQ(strip(), "[a*] [c]");

    // No rule names c's application, so its float comes from the manual decision alone. That
    // covers the second way a window can be kept out, beside b's rule.
    wm().windowRuleDecisions.at(c).manual = AppRule::Disposition::floating;
    const std::set<WindowID> everything{a, b, c};
    for (const bool offScreen : {false, true}) {
        EXPECT_TRUE(wm().ruleAllowsTiling(*wm().windows.at(a), everything, offScreen));
        EXPECT_FALSE(wm().ruleAllowsTiling(*wm().windows.at(b), everything, offScreen)) << "the rule floats it";
        EXPECT_FALSE(wm().ruleAllowsTiling(*wm().windows.at(c), everything, offScreen)) << "floated by hand";
    }
    // Changing the decision does not touch the strip by itself; the refresh evaluates c again and
    // takes it out.
    wm().scheduleRefresh();
    settleAfterEvents();
    EXPECT_EQ(strip(), "[a*]");
}

TEST_F(AdmissionTest, ApplyingRulesAgainPlacesAWindowByItsRuleOnceMore) {
    rules({rule("Starter", AppRule::Position::start)});
    scene.openLetters("Plain", "a", {100, 100, 600, 400});
    scene.openLetters("Starter", "b", {400, 100, 600, 400});
    scene.startPastStartup();
    settleAfterEvents();
    ASSERT_EQ(strip(), "[b] [a*]");
    // Puts b behind a by hand, so that a return to the start can be told from doing nothing. Its
    // rule was already used at the first admission, and readmitting has to apply it regardless.
    auto& s = *scene.setStrip("[a*] [b]");

    const auto geometry = wm().stripGeometry(*scene.state());
    // Each entry needs the window's frame in canvas coordinates and the key of the strip that
    // frame falls in. The last known frame is dereferenced, so the window must have been read
    // before; the settling above sees to that.
    std::vector<WindowManager::RuleAdmission> again{
        {wm().windows.at(b), geometry.canvas.canvasRect(*wm().windows.at(b)->lastKnownFrame),
         wm().stripKeyForFrame(*scene.state(), *wm().windows.at(b)->lastKnownFrame)}};
    wm().readmitWindows(again, s, *scene.state(), geometry.metrics, b);
    EXPECT_EQ(strip(), "[b*] [a]") << "back at the start, and focused as asked";
}

}  // namespace
}  // namespace sliverine::test
