// Commands beside applications that hang or refuse their frames: the command completes at once
// on the main queue, the other windows reach their frames, and a refused frame ends with the
// mover's retries and give-up instead of writes on every tick.

#include <gtest/gtest.h>

#include "support/WindowLetters.hpp"
#include "window_manager/CommandScene.hpp"

namespace sliverine::test {
namespace {

TEST(HungApplications, ACommandCompletesAtOnceAndTheOtherWindowsReachTheirFrames) {
    CommandScene s(1, "ab");
    const auto hung = s.scene.openLetters("Beta", "c");
    s.scene.setStrip("[a] [b*] [c]");
    ASSERT_TRUE(s.scene.settle());
    s.scene.desktop.updateApplicationBehaviour(hung, [](auto& behaviour) { behaviour.hangs = true; });

    s.scene.press(Action::moveLeft);
    EXPECT_EQ(s.printed(), "[b*] [a] [c]") << "the strip changed before any application answered";
    s.scene.advance(3);
    EXPECT_TRUE(s.scene.holdsTarget(a));
    EXPECT_TRUE(s.scene.holdsTarget(b));
}

TEST(HungApplications, ARefusedFrameEndsWithTheMoversRetries) {
    platform::sim::WindowBehaviour stubborn;
    stubborn.minSize = platform::Size{1300, 850};
    CommandScene s(1, "ab");
    s.scene.openLetters("Beta", "c", {100, 100, 1300, 850}, stubborn);
    s.scene.setStrip("[a] [b*] [c]");
    s.scene.settle();
    s.scene.press(Action::moveRight);
    s.scene.settle();
    s.scene.advance(5);
    const auto writes = s.scene.writes().size();
    s.scene.advance(5);
    EXPECT_EQ(s.scene.writes().size(), writes) << "no writes once the strip rests and the mover gave up";
    EXPECT_TRUE(s.scene.holdsTarget(a));
    EXPECT_TRUE(s.scene.holdsTarget(b));
    EXPECT_LE(s.scene.writesOf(c, "AXSize"), 8u);
}

}  // namespace
}  // namespace sliverine::test
