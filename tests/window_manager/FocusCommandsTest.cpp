// Commands that end in a focus request: the pointer follows the focus (mouse-follows-focus) only
// for the navigation commands from a hot key, the notched wheel steps the focus one
// column per notch at most every 0.12 s, and focus sent to a hung application holds nothing up.

#include <gtest/gtest.h>

#include "support/WindowLetters.hpp"
#include "window_manager/CommandScene.hpp"

namespace sliverine::test {
namespace {

TEST(FocusCommands, OnlyNavigationFromAHotKeyAsksThePointerToFollow) {
    struct Case {
        Action action;
        bool hotKey;
        bool follows;
    };
    for (const auto& [action, hotKey, follows] :
         {Case{Action::focusLeft, true, true}, Case{Action::focusLeft, false, false}, Case{Action::moveLeft, true, false},
          Case{Action::focusColumn1, true, true}}) {
        CommandScene s;
        s.scene.settings->mouseFollowsFocus = true;
        s.scene.setStrip("[a] [b*] [c]");
        s.focus(b);
        ASSERT_TRUE(s.scene.settle());
        const platform::Point rest{720, 10};  // on the menu bar, inside no window
        s.scene.world.input().movePointer(rest);
        s.scene.advance(0.1);
        if (hotKey) {
            s.scene.press(action);
        } else {
            s.wm().performAction(action, {}, true);
        }
        ASSERT_TRUE(s.scene.settle());
        EXPECT_EQ(s.scene.world.input().pointerLocation() != rest, follows) << rawValue(action) << " hot key " << hotKey;
        EXPECT_FALSE(s.wm().isKeyboardNavigation);
    }
}

TEST(FocusCommands, TheNotchedWheelStepsAtMostEveryTwelfthOfASecond) {
    CommandScene s(1, "abc");
    s.scene.settings->modifierScroll = true;
    s.scene.setStrip("[a] [b] [c*]");
    ASSERT_TRUE(s.scene.settle());
    s.scene.world.input().movePointer({700, 400});
    const auto notch = [&](double delta) { s.scene.modifierScroll(delta, platform::ScrollPhase::none, false); };
    notch(1);
    s.scene.advance(0.04);
    notch(1);
    s.scene.advance(0.04);
    notch(1);
    EXPECT_EQ(s.printed(), "[a] [b*] [c]") << "three notches within 0.1 s step once";
    s.scene.advance(0.13);
    notch(1);
    EXPECT_EQ(s.printed(), "[a*] [b] [c]");
    s.scene.advance(0.13);
    notch(-1);
    EXPECT_EQ(s.printed(), "[a] [b*] [c]") << "a negative delta focuses right";
}

TEST(FocusCommands, FocusSentToAHungApplicationHoldsUpNoLaterCommand) {
    CommandScene s(1, "ab");
    const auto hung = s.scene.openLetters("Beta", "c");
    s.scene.setStrip("[a] [b*] [c]");
    s.focus(b);
    ASSERT_TRUE(s.scene.settle());
    s.scene.desktop.updateApplicationBehaviour(hung, [](auto& behaviour) { behaviour.hangs = true; });
    s.scene.press(Action::focusRight);
    EXPECT_EQ(s.printed(), "[a] [b] [c*]");
    s.scene.press(Action::focusFirst);
    EXPECT_EQ(s.printed(), "[a*] [b] [c]");
    s.scene.advance(3);
    EXPECT_EQ(s.scene.desktop.frontmost(), s.pid);
}

}  // namespace
}  // namespace sliverine::test
