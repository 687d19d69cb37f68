// The rules of the command entry: the guards, what a dropped command still does, the minimap
// request, which hot keys stay registered, and what the move commands hand back to automation.

#include <gtest/gtest.h>

#include <tuple>

#include "support/WindowLetters.hpp"
#include "window_manager/CommandScene.hpp"

namespace sliverine::test {
namespace {

// Sends commands through performAction on small simulated desktops and checks the answer as well
// as what the command leaves in the manager: the action generation, the pointer-follow request,
// the workspace transition and the minimap request. A typical test writes a strip in letters, with
// a star on the focused window, settles the desktop so that nothing is pending, gives the command
// and prints the strip again. The last argument of performAction tells a menu command (true) from
// a hot key (false), and several rules depend on it. The fixture has one display with windows a, b
// and c; tests that need two displays build their own scene.
class DispatcherTest : public ::testing::Test {
protected:
    CommandScene s{1, "abc"};
    WindowManager& wm() { return s.wm(); }
    // Plants the request directly in the manager, so that a test can tell whether a later command
    // cleared it or left it alone.
    void armPointerFollow() { wm().pointerFollow.request = KeyboardPointerFollow::Request{a, {5, 5}, 1e9}; }
    /// Workspaces on, mouse-follows-focus on, [a] [b*] [c] settled on workspace 1.
    void settleWithWorkspaces() {
        s.scene.settings->workspacesEnabled = true;
        s.scene.settings->mouseFollowsFocus = true;
        // The first settle lets the changed settings take effect before the strip is written by
        // hand, and the second brings the windows to that strip. A failed ASSERT in this helper
        // returns from the helper only, so the calling test still goes on.
        ASSERT_TRUE(s.scene.settle());
        s.scene.setStrip("[a] [b*] [c]");
        ASSERT_TRUE(s.scene.settle());
    }
};

TEST_F(DispatcherTest, WithoutPermissionOrWhilePractisingNothingHappens) {
    // With workspaces on, the switch command below would have something to do, so its refusal
    // comes from the guards.
    s.scene.settings->workspacesEnabled = true;
    ASSERT_TRUE(s.scene.settle());
    s.scene.setStrip("[a] [b*] [c]");
    ASSERT_TRUE(s.scene.settle());
    for (const bool practising : {false, true}) {
        // One loop variable sets both flags, so each pass closes exactly one guard: first
        // permission is missing with practice off, then permission is granted with practice on.
        wm().accessibilityAllowsManagement = practising;
        wm().isPracticing = practising;
        armPointerFollow();
        const auto generation = wm().actionGeneration;
        EXPECT_FALSE(wm().performAction(Action::moveLeft, {}, true));
        EXPECT_FALSE(wm().performAction(Action::switchWorkspace2, {}, true));
        EXPECT_EQ(wm().actionGeneration, generation);
        EXPECT_TRUE(wm().pointerFollow.request) << "not even the pointer-follow request is touched";
        EXPECT_FALSE(wm().workspaceTransition);
        EXPECT_EQ(s.printed(), "[a] [b*] [c]");
    }
}

TEST_F(DispatcherTest, DuringASwitchOnlyPauseGetsThrough) {
    settleWithWorkspaces();
    // A hot key's switch keeps the pointer's place; the hides answer on a later turn.
    wm().performAction(Action::switchWorkspace2, {}, false);
    // Kept so that the checks below can tell this transition from a replacement. The test never
    // advances the desktop from here on, so the hides stay unanswered and the switch stays in
    // progress.
    const auto running = wm().workspaceTransition;
    ASSERT_TRUE(running);
    EXPECT_EQ(running->destination, 2);
    EXPECT_TRUE(running->pointerOrigin);
    // Both pending items are planted because a dropped command treats them differently: it ends
    // the pointer-follow request but leaves the hover candidate.
    wm().hoverFocus.candidate = c;
    armPointerFollow();
    const auto generation = wm().actionGeneration;

    EXPECT_FALSE(wm().performAction(Action::moveLeft, {}, false));
    EXPECT_FALSE(wm().pointerFollow.request) << "a dropped command still ends the pointer-follow request";
    EXPECT_EQ(wm().actionGeneration, generation);
    EXPECT_TRUE(wm().hoverFocus.candidate) << "the hover focus stays pending";
    EXPECT_EQ(s.printed(), "[a] [b*] [c]");

    // One switch comes from a hot key and one from the menu, since neither entry may restart the
    // transition.
    wm().performAction(Action::nextWorkspace, {}, false);
    wm().performAction(Action::switchWorkspace3, {}, true);
    EXPECT_EQ(wm().workspaceTransition, running) << "a second switch does not replace the running one";
    EXPECT_EQ(running->destination, 2);

    wm().performAction(Action::togglePause, {}, false);
    EXPECT_FALSE(s.scene.settings->enabled.get());
    // The generation was read before the three dropped commands, so a rise of exactly one shows
    // that pause alone was counted.
    EXPECT_EQ(wm().actionGeneration, generation + 1);
    EXPECT_FALSE(wm().hoverFocus.candidate);
}

TEST_F(DispatcherTest, OnlyAHotKeySwitchKeepsThePointerOrigin) {
    settleWithWorkspaces();
    for (const auto& [action, menu, origin] : {std::tuple{Action::switchWorkspace2, true, false},
                                               std::tuple{Action::nextWorkspace, false, true}}) {
        wm().performAction(action, {}, menu);
        ASSERT_TRUE(wm().workspaceTransition) << rawValue(action);
        EXPECT_EQ(wm().workspaceTransition->pointerOrigin.has_value(), origin) << rawValue(action);
        // The transition has to end before the next pass, or that pass's switch would be dropped
        // as a command given during a running one.
        wm().abortWorkspaceTransition(false);
    }
}

TEST_F(DispatcherTest, KeyboardNavigationNeverOutlivesTheCommand) {
    s.scene.setStrip("[a] [b*] [c]");
    ASSERT_TRUE(s.scene.settle());
    // With a single display focusNextDisplay has no target, so the flag must also be cleared when
    // a command ends without doing anything.
    for (const auto action : {Action::focusLeft, Action::moveLeft, Action::focusNextDisplay, Action::widen}) {
        wm().performAction(action, {}, false);
        EXPECT_FALSE(wm().isKeyboardNavigation) << rawValue(action);
    }
}

TEST_F(DispatcherTest, MinimapRequestKeepsHeldModifiersOrShowsForAWhile) {
    s.scene.setStrip("[a*] [b]");
    ASSERT_TRUE(s.scene.settle());
    const KeyCombo controlOption{46, KeyCombo::controlMask | KeyCombo::optionMask};
    s.scene.settings->assignBinding(controlOption, Action::showMinimap);
    s.scene.press(Action::showMinimap);
    auto& overlays = s.overlays();
    ASSERT_TRUE(overlays.request);
    // The binding is written with the mask constants, while the request keeps the matching flag
    // constants.
    EXPECT_EQ(overlays.request->modifiers, KeyCombo::controlFlag | KeyCombo::optionFlag);
    // The simulated clock does not move between the key press and this line, so the deadline can
    // be compared with the current time plus half a second.
    EXPECT_DOUBLE_EQ(overlays.request->deadline, platform::mediaTime() + 0.5);
    const auto timer = overlays.requestTimer;
    ASSERT_TRUE(timer);

    // The same key combination is passed again, but the menu argument wins: no modifiers are
    // recorded and the deadline becomes 1.5 seconds from now.
    wm().performAction(Action::showMinimap, controlOption, true);
    EXPECT_EQ(overlays.request->modifiers, 0u) << "the menu holds no keys";
    EXPECT_DOUBLE_EQ(overlays.request->deadline, platform::mediaTime() + 1.5);
    EXPECT_EQ(overlays.requestTimer, timer) << "the running poll is kept";

    // 1.6 seconds is just past the 1.5 second deadline, which leaves the poll time to notice it
    // and stop its own timer.
    s.scene.advance(1.6);
    EXPECT_FALSE(overlays.request) << "the poll ends the request after its deadline";
    EXPECT_FALSE(overlays.requestTimer);
}

TEST_F(DispatcherTest, MoveCommandsAnswerWhatTheyMovedOthersNothing) {
    EXPECT_FALSE(wm().performAction(Action::moveToNextDisplay, {}, true)) << "one display: nowhere to go";
    EXPECT_FALSE(wm().performAction(Action::focusLeft, {}, true));
}

TEST(BindingStaysRegistered, WithoutATargetOnlyRetilePauseAndCarousel) {
    for (const auto action : allCases<Action>()) {
        // The loop walks every Action, so one added later is checked too: it must lose its keys
        // without a target unless it joins this list.
        const bool always = action == Action::retile || action == Action::togglePause || action == Action::toggleCarousel;
        EXPECT_EQ(bindingStaysRegistered(action, false), always) << rawValue(action);
        EXPECT_TRUE(bindingStaysRegistered(action, true));
    }
}

TEST(RegisteredHotKeys, PointerOnAnUnmanagedDisplayKeepsOnlyTheThree) {
    CommandScene s(2);
    s.scene.settings->managedDisplayIDs = std::vector<std::string>{s.displayID(0)};
    s.scene.world.input().movePointer({2000, 400});
    s.scene.advance(0.5);
    // A focused window would decide the target display before the pointer does, so it is cleared
    // to let the pointer's place count.
    s.wm().actualFocusedWindow.reset();
    s.wm().registerHotKeys();
    std::set<Action> kept;
    for (const auto& [action, combos] : s.wm().registeredBindings) {
        // An action can have an entry with no key combinations, and such an entry does not count
        // as registered.
        if (!combos.empty()) kept.insert(action);
    }
    EXPECT_EQ(kept, (std::set<Action>{Action::retile, Action::togglePause, Action::toggleCarousel}));
}

TEST(MoveToDisplayResult, EachMoveCommandAnswersTheWindowAndItsNewDisplay) {
    // With two displays, next and previous both lead from the first to the second, and the
    // selected display is set to the second as well, so all three commands share one expected
    // answer.
    for (const auto action : {Action::moveToNextDisplay, Action::moveToPreviousDisplay, Action::moveToSelectedDisplay}) {
        CommandScene s(2, "abc");
        s.scene.setStrip("[a*] [b]", s.displayID(0));
        s.scene.setStrip("[c*]", s.displayID(1));
        s.scene.settings->windowTransferDisplayID = s.displayID(1);
        s.focus(a);
        ASSERT_TRUE(s.scene.settle());
        const auto generation = s.wm().actionGeneration;
        EXPECT_EQ(s.wm().performAction(action, {}, true), (AutomationTransfer{a, s.displayID(1)})) << rawValue(action);
        EXPECT_EQ(s.wm().actionGeneration, generation + 1);
    }
    CommandScene s(2, "ab");
    s.scene.setStrip("[a*] [b]", s.displayID(0));
    s.focus(a);
    s.scene.settings->windowTransferDisplayID = std::string{};
    EXPECT_FALSE(s.wm().performAction(Action::moveToSelectedDisplay, {}, true)) << "no display has the empty id";
    EXPECT_EQ(s.printed(0), "[a*] [b]");
}

}  // namespace
}  // namespace sliverine::test
