// Display actions on two and three displays: the order of targets with skipping, what a move
// leaves behind, and the guards of the move.

#include <gtest/gtest.h>

#include "support/WindowLetters.hpp"
#include "window_manager/CommandScene.hpp"

namespace sliverine::test {
namespace {

// Checks the commands that take the focus or a window to another display, on simulated desktops of
// one to three displays. The target is searched for from an anchor display, going round at the
// ends and passing over strips that offer no window. A focus command then returns to the window
// remembered for that display, while a move takes the window out of the strips that hold it, adds
// it to the target's strip and renews its records. The strips are settled before a command,
// because a move is refused while the target still waits for its layout.
TEST(DisplayActions, OneDisplayHasNowhereToGo) {
    CommandScene s(1, "ab");
    s.scene.setStrip("[a*] [b]");
    s.focus(a);
    ASSERT_TRUE(s.scene.settle());
    s.wm().performAction(Action::focusNextDisplay, {}, false);
    EXPECT_FALSE(s.wm().performAction(Action::moveToNextDisplay, {}, false));
    EXPECT_EQ(s.printed(), "[a*] [b]");
}

// Displays A, B, C from left to right, each with a strip; a display whose strip offers no window
// is passed over.
TEST(DisplayActions, NextAndPreviousWrapAndSkipDisplaysWithoutAWindow) {
    struct Case {
        std::size_t from;
        DisplayTarget target;
        bool emptyFirstChoice;
        std::size_t expected;
    };
    // Next from B (1) is C (2), and with C empty the search wraps to A (0). Previous from A (0)
    // wraps to C (2), and with C empty it goes on to B (1).
    for (const auto& [from, target, emptyFirstChoice, expected] :
         {Case{1, DisplayTarget::next(), false, 2}, Case{1, DisplayTarget::next(), true, 0},
          Case{0, DisplayTarget::previous(), false, 2}, Case{0, DisplayTarget::previous(), true, 1}}) {
        CommandScene s(3);
        s.scene.setStrip("[a*]", s.displayID(0));
        s.scene.setStrip("[b*]", s.displayID(1));
        s.scene.setStrip("[c*]", s.displayID(2));
        // Display 2 is the first choice in both directions, so emptying this one strip serves
        // every case.
        if (emptyFirstChoice) s.strip(2)->columns.clear();
        const auto anchor = s.displayID(from);
        // All three windows are allowed, so a display can be skipped only because its strip is
        // empty.
        std::set<WindowID> allowed{a, b, c};
        const auto found = s.wm().firstFocusableTargetDisplay(anchor, target, allowed);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->first.id, s.displayID(expected));
    }
}

TEST(DisplayActions, FocusMoveRemembersTheWindowPerDisplay) {
    CommandScene s(2, "abcd");
    s.scene.setStrip("[a*] [b]", s.displayID(0));
    s.scene.setStrip("[c] [d*]", s.displayID(1));
    s.focus(a);
    ASSERT_TRUE(s.scene.settle());
    s.wm().performAction(Action::focusNextDisplay, {}, false);
    EXPECT_EQ(s.printed(1), "[c] [d*]");
    EXPECT_EQ(s.strip(1)->lastFocusedWindows.at(s.displayID(1)), d);

    s.strip(1)->focusedIndex = 0;
    // The strip's own focus is still on a, so ending on b shows that the remembered window wins.
    s.strip(0)->lastFocusedWindows[s.displayID(0)] = b;
    s.scene.world.input().movePointer({2000, 400});
    // With no focused window the pointer at x 2000 makes the second display the start, and next
    // wraps round to the first.
    s.wm().actualFocusedWindow.reset();
    s.wm().performAction(Action::focusNextDisplay, {}, false);
    EXPECT_EQ(s.printed(0), "[a] [b*]") << "back to the window last focused there";
    ASSERT_TRUE(s.scene.settle());
    EXPECT_EQ(s.windowsOffTarget(), std::vector<WindowID>{});
}

TEST(DisplayActions, MoveLeavesNoCopyAndForgetsTheOldRecords) {
    CommandScene s(3, "abcde");
    s.scene.setStrip("[a*] [b]", s.displayID(0));
    s.scene.setStrip("[c*]", s.displayID(1));
    s.scene.setStrip("[d*] [a|e]", s.displayID(2));  // a stale copy
    s.focus(a);
    ASSERT_TRUE(s.scene.settle());
    auto& wm = s.wm();
    // These records describe the window as it stood on its old display, so the move has to drop
    // them.
    wm.verifiedSizes[a] = {700, 800};
    wm.needsRecovery.insert(a);
    wm.parkedTargets.insert(a);

    EXPECT_EQ(wm.performAction(Action::moveToNextDisplay, {}, false), (AutomationTransfer{a, s.displayID(1)}));
    EXPECT_EQ(s.printed(0), "[b*]");
    EXPECT_EQ(s.printed(1), "[c] [a*]");
    // The stale copy of a is taken out of the column it shared, and e keeps that column.
    EXPECT_EQ(s.printed(2), "[d*] [e]");
    EXPECT_FALSE(wm.verifiedSizes.contains(a));
    EXPECT_FALSE(wm.needsRecovery.contains(a));
    EXPECT_FALSE(wm.parkedTargets.contains(a));
    EXPECT_EQ(wm.windowDisplays.at(a), s.displayID(1));
    // The record refers to the strip weakly, so it has to be locked before it can be compared.
    EXPECT_EQ(wm.lastStrips.at(a).strip.lock(), s.strip(1));
    ASSERT_TRUE(s.scene.settle());
    EXPECT_EQ(s.windowsOffTarget(), std::vector<WindowID>{});
    // An intersection equal to the frame itself means that the whole window lies on the second
    // display.
    EXPECT_TRUE(s.scene.frame(a).intersection(s.state(1)->info.frame) == s.scene.frame(a));
}

TEST(DisplayActions, MoveIsRefusedForABackgroundWindowOrAStripWaitingForItsLayout) {
    CommandScene s(2, "abc");
    s.scene.setStrip("[a*] [b]", s.displayID(0));
    s.scene.setStrip("[c*]", s.displayID(1));
    s.focus(a);
    ASSERT_TRUE(s.scene.settle());

    s.strip(1)->pendingRestore = SavedStrip{};
    s.state(1)->hasReconciledCurrentSpace = false;
    EXPECT_FALSE(s.wm().moveToDisplay(DisplayTarget::next())) << "the target waits for its saved layout";
    s.strip(1)->pendingRestore.reset();

    const auto other = testsupport::launchApp(s.scene.desktop, "Other");
    s.scene.desktop.activate(other);
    s.scene.advance(0.3);
    // Activating another application may change the focused window, so a is put back by hand: the
    // manager then names a as focused while its application is in the background.
    s.wm().actualFocusedWindow = a;
    EXPECT_FALSE(s.wm().moveToDisplay(DisplayTarget::next())) << "a's application is not frontmost";
    EXPECT_EQ(s.printed(0), "[a*] [b]");
    EXPECT_EQ(s.printed(1), "[c*]");
}

}  // namespace
}  // namespace sliverine::test
