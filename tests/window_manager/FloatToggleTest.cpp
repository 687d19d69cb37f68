// The float toggle on the simulated desktop: the focused window leaves its strip and floats
// centred, its choice is recorded even without an earlier decision, toggling again tiles it, and
// nothing happens where the toggle does not apply.

#include <gtest/gtest.h>

#include "support/WindowLetters.hpp"
#include "window_manager/CommandScene.hpp"
#include "window_manager/tracking/RuleDecisionRecords.hpp"

namespace sliverine::test {
namespace {

TEST(FloatToggle, AStackMemberFloatsCentredWhileTheOthersStay) {
    WindowManagerScene scene;
    testsupport::addDisplay(scene.desktop, {0, 0, 2200, 1400});
    const auto pid = scene.openLetters("Alpha", "abcd");
    scene.startPastStartup();
    scene.setStrip("[a|b*|c] [d]");
    scene.desktop.focusWindow(b);
    scene.desktop.activate(pid);
    ASSERT_TRUE(scene.settle());

    scene.manager->performAction(Action::toggleFloat, {}, false);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "[a|c*] [d]");
    const auto visible = scene.state()->info.visibleFrame;
    const auto floating = scene.frame(b);
    EXPECT_EQ(floating.size, (platform::Size{1200, 900}));
    EXPECT_NEAR(floating.midX(), visible.midX(), 0.5);
    EXPECT_NEAR(floating.midY(), visible.midY(), 0.5);
    EXPECT_EQ(scene.manager->windowRuleDecisions.at(b).manual, AppRule::Disposition::floating);

    // Refreshes leave it floating.
    scene.manager->scheduleRefresh();
    ASSERT_TRUE(scene.settle());
    EXPECT_FALSE(scene.state()->currentStrip()->columnIndex(b));
    EXPECT_EQ(scene.frame(b), floating);
}

// A window without a decision: the choice is recorded as the scan would record it, and stored.
TEST(FloatToggle, WithoutADecisionTheChoiceIsStillRecorded) {
    CommandScene s;
    s.scene.setStrip("[a] [b*]");
    s.focus(b);
    ASSERT_TRUE(s.scene.settle());
    s.wm().windowRuleDecisions.erase(b);

    s.scene.press(Action::toggleFloat);
    ASSERT_TRUE(s.scene.settle());
    s.scene.advance(1.5);
    const auto& decision = s.wm().windowRuleDecisions.at(b);
    EXPECT_EQ(decision.manual, AppRule::Disposition::floating);
    EXPECT_EQ(decision.owner.pid, s.pid);
    EXPECT_EQ(decision.owner.bundleID, std::optional<std::string>("org.example.Alpha"));
    EXPECT_TRUE(decision.owner.launchDate);
    EXPECT_TRUE(decision.hasPlaced);
    s.scene.db->flush();
    const auto stored = s.scene.storedText(std::string(WindowManager::kRuleDecisionsKey));
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->find("float"), std::string::npos);
}

TEST(FloatToggle, ToggleAgainTilesAtTheNextRefresh) {
    CommandScene s;
    s.scene.setStrip("[a] [b*]");
    s.focus(b);
    ASSERT_TRUE(s.scene.settle());
    s.scene.press(Action::toggleFloat);
    ASSERT_TRUE(s.scene.settle());
    ASSERT_FALSE(s.strip()->columnIndex(b));

    s.scene.press(Action::toggleFloat);
    EXPECT_EQ(s.wm().windowRuleDecisions.at(b).manual, AppRule::Disposition::tile);
    EXPECT_TRUE(s.wm().refreshScheduled || !s.wm().dirtyPIDs.empty()) << "the refresh that tiles it is on its way";
}

// Each toggle by key is stored with the next save, and the reconciliations after it follow the
// choice: a save or a reconciliation between two toggles must not keep what it took before.
TEST(FloatToggle, EachToggleIsStoredAndFollowed) {
    CommandScene s;
    s.scene.setStrip("[a] [b*]");
    s.focus(b);
    ASSERT_TRUE(s.scene.settle());
    const auto storedChoice = [&] {
        s.scene.db->flush();
        const auto text = s.scene.storedText(std::string(WindowManager::kRuleDecisionsKey));
        const auto decisions = decodeRuleDecisions(text.value_or("")).decisions;
        const auto found = decisions.find(b);
        return found == decisions.end() ? std::nullopt : found->second.manual;
    };
    for (const auto choice : {AppRule::Disposition::floating, AppRule::Disposition::tile, AppRule::Disposition::floating}) {
        s.scene.press(Action::toggleFloat);
        ASSERT_TRUE(s.scene.settle());
        s.scene.advance(1.5);
        EXPECT_EQ(storedChoice(), choice);
        EXPECT_EQ(s.strip()->columnIndex(b).has_value(), choice == AppRule::Disposition::tile);
    }
}

// Once floated, the window is the person's: neither a stop nor a pause takes it back to the display
// its strip was on, nor pulls it inside a display it sticks out of.
TEST(FloatToggle, AFloatedWindowStaysWhereThePersonPutItAtStopAndPause) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop" : "pause");
        WindowManagerScene scene;
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
        const auto pid = scene.openLetters("Alpha", "abc");
        scene.makeManager();
        scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        scene.startPastStartup();
        scene.setStrip("[a] [b*] [c]");
        scene.desktop.focusWindow(b);
        scene.desktop.activate(pid);
        ASSERT_TRUE(scene.settle());

        scene.manager->performAction(Action::toggleFloat, {}, false);
        ASSERT_TRUE(scene.settle());
        ASSERT_FALSE(scene.state()->currentStrip()->columnIndex(b));
        // Dragged over to the second display, sticking out of its bottom edge.
        scene.dragWindow(b, [&] { scene.desktop.moveWindow(b, {1700, 600}); });
        ASSERT_TRUE(scene.settle());
        const auto placed = scene.frame(b);
        ASSERT_EQ(placed.origin, (platform::Point{1700, 600}));

        if (stop) {
            EXPECT_EQ(scene.stopAndWait(), 1);
        } else {
            scene.settings->enabled = false;
            scene.advance(3);
        }
        EXPECT_EQ(scene.frame(b), placed);
        EXPECT_FALSE(scene.manager->touched.contains(b));
    }
}

TEST(FloatToggle, NothingHappensWhereTheToggleDoesNotApply) {
    const std::vector<std::pair<std::string, std::function<void(CommandScene&)>>> cases{
        {"practising", [](CommandScene& s) { s.wm().isPracticing = true; }},
        {"paused", [](CommandScene& s) { s.scene.settings->enabled = false; }},
        {"without permission", [](CommandScene& s) { s.wm().accessibilityAllowsManagement = false; }},
        {"no focused window",
         [](CommandScene& s) {
             s.scene.desktop.activate(testsupport::launchApp(s.scene.desktop, "MenuBarOnly"));
             s.scene.advance(1.0);
         }},
    };
    for (const auto& [name, arrange] : cases) {
        CommandScene s(1, "ab");
        s.scene.setStrip("[a] [b*]");
        s.focus(b);
        ASSERT_TRUE(s.scene.settle());
        arrange(s);
        s.wm().toggleFloat();
        s.scene.advance(0.5);
        if (s.scene.settings->enabled.get()) {
            EXPECT_EQ(s.printed(), "[a] [b*]") << name;
        }
        EXPECT_FALSE(s.wm().windowRuleDecisions.contains(b) && s.wm().windowRuleDecisions.at(b).manual) << name;
    }

    // A full-screen window that floats is not tiled.
    CommandScene s;
    s.scene.setStrip("[a*]");
    ASSERT_TRUE(s.scene.settle());
    s.wm().windows.at(b)->isFullScreen = true;
    s.wm().applyFloatToggle(b);
    EXPECT_FALSE(s.wm().windowRuleDecisions.contains(b) && s.wm().windowRuleDecisions.at(b).manual);
    EXPECT_FALSE(s.wm().refreshScheduled);
}

}  // namespace
}  // namespace sliverine::test
