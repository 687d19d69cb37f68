// The simulated desktop's model: displays, Spaces, applications, windows and the window list.

#include <gtest/gtest.h>

#include "platform/runtime/VirtualEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"

namespace platform::sim {
namespace {

// Every test starts with its own world, and the helpers unwrap the desktop's results with value()
// so that the tests can work with plain ids.
class DesktopTest : public ::testing::Test {
protected:
    World world;
    // Refers into world, so it has to be declared after it: members are initialised in declaration
    // order.
    Desktop& desktop = world.desktop();

    DisplayID addDisplay(Rect frame, std::vector<SpaceSpec> spaces = {}) {
        DisplaySpec d;
        d.frame = frame;
        d.spaces = std::move(spaces);
        return desktop.addDisplay(d).value();
    }
    Pid launch(std::string name) {
        ApplicationSpec a;
        a.name = name;
        a.bundleIdentifier = "org.example." + name;
        return desktop.launch(a).value();
    }
    WindowNumber open(Pid pid, Rect frame) {
        WindowSpec w;
        w.frame = frame;
        return desktop.openWindow(pid, w).value();
    }
    // Keeps the order of the window list, which the tests compare as front to back. The layer
    // check is made here because the query's two flags do not select by layer.
    std::vector<WindowNumber> onScreenApplicationWindows() {
        WindowListQuery q;
        q.onScreenOnly = true;
        q.excludeDesktopElements = true;
        std::vector<WindowNumber> out;
        for (const auto& r : desktop.windowList(q))
            if (r.layer == 0) out.push_back(r.number);
        return out;
    }
    // Names come in posting order and pile up from the start of the test, setup included, until
    // clearPostedNotifications is called.
    std::vector<std::string> postedNames() {
        std::vector<std::string> out;
        for (const auto& n : desktop.postedNotifications()) out.push_back(n.name);
        return out;
    }
};

TEST_F(DesktopTest, WindowsAreListedFrontToBackAndFollowTheirSpaceAndApplication) {
    const DisplayID d = addDisplay({0, 0, 1440, 900}, {{1, false}, {2, false}});
    const Pid a = launch("Alpha");
    const Pid b = launch("Beta");
    const WindowNumber a1 = open(a, {10, 40, 600, 400});
    const WindowNumber b1 = open(b, {100, 80, 600, 400});
    // Beta's window was opened last, so it starts in front.
    EXPECT_EQ(onScreenApplicationWindows(), (std::vector<WindowNumber>{b1, a1}));

    // Activating Alpha brings its window forward, although a1 was opened before b1.
    desktop.activate(a);
    EXPECT_EQ(desktop.frontmost(), a);
    EXPECT_EQ(onScreenApplicationWindows(), (std::vector<WindowNumber>{a1, b1}));

    // Both windows were opened on Space 1, so showing Space 2 empties the list. Going back to 1
    // first means that b1's absence in the next check comes from hide alone.
    desktop.switchSpace(d, 2);
    EXPECT_TRUE(onScreenApplicationWindows().empty());
    desktop.switchSpace(d, 1);
    desktop.hide(b);
    EXPECT_EQ(onScreenApplicationWindows(), (std::vector<WindowNumber>{a1}));
    desktop.setMinimized(a1, true);
    EXPECT_TRUE(onScreenApplicationWindows().empty());

    // Off-screen windows are still in the full list and in the one-window query.
    WindowListQuery one;
    // onScreenOnly keeps its default here; the row for hidden b1 still comes back, with onScreen
    // false.
    one.only = b1;
    ASSERT_EQ(desktop.windowList(one).size(), 1u);
    EXPECT_FALSE(desktop.windowList(one)[0].onScreen);
}

TEST_F(DesktopTest, OwnWindowsAreListedUnderTheProgramsProcessInTheirOrder) {
    addDisplay({0, 0, 1440, 900});
    const Pid a = launch("Alpha");
    const WindowNumber a1 = open(a, {10, 40, 600, 400});
    // The frame is a1's grown by 2 on each side: 10 - 2 = 8, 40 - 2 = 38, 600 + 4 = 604 and 400 +
    // 4 = 404.
    const WindowNumber border = desktop.addOwnWindow({Rect{8, 38, 604, 404}, 0, 1.0, true, std::nullopt});
    const WindowNumber hud = desktop.addOwnWindow({Rect{0, 0, 100, 100}, 3, 0.5, true, std::nullopt});
    // Ordering one of the program's windows relative to another application's window is what puts
    // border right behind a1 in the expected list.
    ASSERT_TRUE(desktop.orderOwnWindow(border, WindowOrdering::below, a1));

    WindowListQuery q;
    q.onScreenOnly = true;
    q.excludeDesktopElements = true;
    std::vector<WindowNumber> order;
    for (const auto& r : desktop.windowList(q)) {
        if (r.pid == desktop.ownProcess()) {
            EXPECT_TRUE(r.number == border || r.number == hud);
        }
        // Rows above layer 3 are left out, so the expected list needs to name just the three
        // windows made here.
        if (r.layer <= 3) order.push_back(r.number);
    }
    EXPECT_EQ(order, (std::vector<WindowNumber>{hud, a1, border}));

    // An update passes the whole description again; only the fourth value differs, and turning it
    // false takes hud out of the on-screen list.
    desktop.updateOwnWindow(hud, {Rect{0, 0, 100, 100}, 3, 0.5, false, std::nullopt});
    desktop.removeOwnWindow(border);
    order.clear();
    for (const auto& r : desktop.windowList(q))
        if (r.layer <= 3) order.push_back(r.number);
    EXPECT_EQ(order, (std::vector<WindowNumber>{a1}));
}

TEST_F(DesktopTest, DisplayAndSpaceChangesPostTheirNotifications) {
    const DisplayID main = addDisplay({0, 0, 1440, 900});
    const DisplayID side = addDisplay({1440, 0, 1920, 1080});
    const SpaceID extra = desktop.addSpace(side).value();
    desktop.switchSpace(side, extra);
    desktop.switchSpace(side, extra);  // already shown: nothing posted
    desktop.setVisibleFrame(side, {1440, 25, 1920, 1000});
    desktop.setPrimaryDisplay(side);
    EXPECT_EQ(desktop.displays().front().id, side);
    // The primary display sits at the origin, so making side primary shifts both frames by -1440:
    // side goes from x 1440 to 0 and main from 0 to -1440.
    EXPECT_EQ(desktop.displays().front().frame, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(desktop.display(main)->frame, (Rect{-1440, 0, 1440, 900}));
    desktop.removeDisplay(main);
    // In order: two displays added, one Space switch, the visible frame, the new primary and the
    // removal. Neither addSpace nor the repeated switch leaves an entry.
    EXPECT_EQ(postedNames(), (std::vector<std::string>{
                                 std::string(kDidChangeScreenParameters), std::string(kDidChangeScreenParameters),
                                 std::string(kActiveSpaceDidChange), std::string(kDidChangeScreenParameters),
                                 std::string(kDidChangeScreenParameters), std::string(kDidChangeScreenParameters)}));
}

TEST_F(DesktopTest, WindowsOfARemovedDisplayMoveToThePrimaryDisplay) {
    const DisplayID main = addDisplay({0, 0, 1440, 900});
    const DisplayID side = addDisplay({1440, 0, 1920, 1080});
    const Pid a = launch("Alpha");
    // x = 1600 lies within side's range of 1440 to 3360, so the window opens on side's current
    // Space.
    const WindowNumber w = open(a, {1600, 100, 800, 600});
    EXPECT_EQ(desktop.window(w)->space, desktop.display(side)->currentSpace);
    desktop.removeDisplay(side);
    EXPECT_EQ(desktop.window(w)->space, desktop.display(main)->currentSpace);
    // Its old frame began at x = 1600, beyond main's right edge at 1440, so the window must have
    // been moved as well as given a new Space.
    EXPECT_TRUE(desktop.window(w)->frame.intersects(desktop.display(main)->frame));
    EXPECT_TRUE(desktop.window(w)->onScreen);
}

TEST_F(DesktopTest, FullScreenMakesAndRemovesASpace) {
    const DisplayID d = addDisplay({0, 0, 1440, 900});
    const SpaceID ordinary = desktop.display(d)->currentSpace;
    const Pid a = launch("Alpha");
    const WindowNumber w = open(a, {100, 100, 800, 600});
    ASSERT_TRUE(desktop.setFullScreen(w, true));
    // The full-screen change is checked only after simulated time has moved on, both on entering
    // and on leaving.
    world.advance(1);
    const auto shown = desktop.display(d).value();
    ASSERT_EQ(shown.spaces.size(), 2u);
    // The new Space comes after the ordinary one, which stays in the display's list and is shown
    // again on leaving.
    EXPECT_TRUE(shown.spaces[1].fullScreen);
    EXPECT_EQ(shown.currentSpace, shown.spaces[1].id);
    EXPECT_EQ(desktop.window(w)->frame, (Rect{0, 0, 1440, 900}));
    ASSERT_TRUE(desktop.setFullScreen(w, false));
    world.advance(1);
    EXPECT_EQ(desktop.display(d)->spaces.size(), 1u);
    EXPECT_EQ(desktop.display(d)->currentSpace, ordinary);
    // Leaving full screen restores the earlier frame, so the desktop has to remember it while the
    // window fills the display.
    EXPECT_EQ(desktop.window(w)->frame, (Rect{100, 100, 800, 600}));
}

TEST_F(DesktopTest, ApplicationsComeAndGoWithTheirNotifications) {
    addDisplay({0, 0, 1440, 900});
    const Pid a = launch("Alpha");
    const Pid b = launch("Beta");
    open(a, {10, 40, 600, 400});
    open(b, {10, 40, 600, 400});
    desktop.activate(b);
    // Drops what launching and activating posted, so the list below holds only the effects of
    // quit.
    desktop.clearPostedNotifications();
    desktop.quit(b);  // the frontmost quits: the application behind it becomes frontmost
    EXPECT_EQ(desktop.frontmost(), a);
    // A process that has quit can still be looked up by pid, although applications() no longer
    // lists it.
    EXPECT_TRUE(desktop.application(b)->terminated);
    EXPECT_TRUE(desktop.windows(b).empty());
    // Alpha's activation is posted before Beta's termination; the comparison fixes that order.
    EXPECT_EQ(postedNames(), (std::vector<std::string>{std::string(kDidActivateApplication),
                                                        std::string(kDidTerminateApplication)}));
    const auto apps = desktop.applications();
    ASSERT_EQ(apps.size(), 3u);  // the program itself, the desktop's own application and Alpha
    EXPECT_EQ(apps[0].pid, desktop.ownProcess());
    EXPECT_EQ(apps[1].pid, desktop.desktopProcess());
    EXPECT_EQ(apps[2].pid, a);
}

}  // namespace
}  // namespace platform::sim
