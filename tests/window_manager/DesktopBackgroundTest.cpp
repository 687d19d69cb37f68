// A press on the desktop background brings the desktop's own application, which has no window,
// to the front, so that commands go to the display under the pointer again. The way back from an
// empty workspace of the only managed display while the application in front keeps its key
// window on the display beside it, which the strips leave alone: Alpha's a and b are workspace 1
// of the left display, its e lies on the right one.

#include <gtest/gtest.h>

#include "platform/sim/InputDevices.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

class DesktopBackgroundTest : public ::testing::Test {
protected:
    WindowManagerScene scene;

    DesktopBackgroundTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        testsupport::addDisplay(scene.desktop, {1440, 0, 1920, 1080});
        scene.makeManager();
        scene.settings->managedDisplayIDs = std::vector<std::string>{scene.displayIDs().front()};
        scene.settings->workspacesEnabled = true;
        scene.openLetters("Alpha", "e", {1600, 100, 600, 400});
        scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
        scene.desktop.activate(scene.pid("Alpha"));
        scene.startPastStartup();
        scene.setStrip("[a] [b*]");
        scene.settle();
    }
    WindowManager& wm() { return *scene.manager; }
    void click(platform::Point at) {
        scene.world.input().click(at);
        scene.advance(0.2);
    }
};

TEST_F(DesktopBackgroundTest, AClickOnTheBackgroundLetsTheNextCommandLeaveAnEmptyWorkspace) {
    scene.world.input().movePointer({700, 500});
    scene.press(Action::switchWorkspace2);
    ASSERT_TRUE(scene.settle());
    ASSERT_EQ(scene.state()->activeWorkspace, 2);
    ASSERT_TRUE(scene.minimized(a) && scene.minimized(b));
    ASSERT_EQ(scene.desktop.frontmost(), scene.pid("Alpha"));
    ASSERT_EQ(scene.desktop.application(scene.pid("Alpha"))->focusedWindow, e) << "the key window lies on the display beside";

    scene.press(Action::switchWorkspace1);
    scene.settle();
    ASSERT_EQ(scene.state()->activeWorkspace, 2) << "the command goes to the display beside, which no strip holds";

    click({700, 500});
    EXPECT_EQ(scene.desktop.frontmost(), scene.desktop.desktopProcess());
    EXPECT_EQ(scene.desktop.application(scene.desktop.desktopProcess())->name, "Desktop");
    EXPECT_FALSE(scene.holdsTarget(e)) << "the window beside stays off the strips";

    scene.press(Action::switchWorkspace1);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.state()->activeWorkspace, 1);
    EXPECT_FALSE(scene.minimized(a));
    EXPECT_FALSE(scene.minimized(b));
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "[a] [b*]");
    EXPECT_EQ(scene.desktop.frontmost(), scene.pid("Alpha")) << "the arriving focused window comes to the front";
}

TEST_F(DesktopBackgroundTest, OnlyAPressWhereNoWindowLiesBringsTheDesktopForward) {
    const auto alpha = scene.pid("Alpha");
    ASSERT_EQ(scene.desktop.frontmost(), alpha);
    click({1500, 12});  // the right display's menu bar
    EXPECT_EQ(scene.desktop.frontmost(), alpha);
    click(scene.frame(b).center());
    EXPECT_EQ(scene.desktop.frontmost(), alpha);
    EXPECT_TRUE(scene.desktop.windows(scene.desktop.desktopProcess()).empty());

    click({3000, 1000});  // the right display's background, below e
    EXPECT_EQ(scene.desktop.frontmost(), scene.desktop.desktopProcess());
}

}  // namespace
}  // namespace sliverine::test
