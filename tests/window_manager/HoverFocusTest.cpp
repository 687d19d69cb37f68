// Focus-follows-mouse on the simulated desktop: resting on a window focuses it after the delay
// without scrolling, moves restart or keep the delay, the program's own warp and every busy state
// keep it quiet, and menus and windows the strip does not show are never focused.

#include <gtest/gtest.h>

#include "platform/appkit/Application.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/InputDevices.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// In seconds. The tests step the simulated clock to just short of this value and then just past
// it.
constexpr double kDelay = 0.25;

// The constructor adds only the display. The manager exists once open() has run, so each test
// calls open() before it touches wm() or on().
class HoverFocusTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    platform::sim::Pid alpha = 0, beta = 0;
    StripRef strip;
    HoverFocusTest() { testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900}); }
    // Puts a in one application and b and c in another, so that a focus change can cross
    // applications. Tests that need tabs pass their own notation.
    void open(std::string_view notation = "[a*]@0.3 [b]@0.3 [c]@0.3") {
        alpha = scene.openLetters("Alpha", "a");
        beta = scene.openLetters("Beta", "bc");
        scene.makeManager();
        scene.settings->focusFollowsMouse = true;
        scene.settings->focusFollowsMouseDelay = kDelay;
        scene.startPastStartup();
        strip = scene.setStrip(notation);
        ASSERT_TRUE(scene.settle());
        // Focus starts on a and is confirmed by the report before the pointer moves, so a later
        // change to b can only come from hovering.
        wm().focusWindow(a, false);
        ASSERT_TRUE(scene.settle());
        ASSERT_EQ(wm().reportedFocusedWindow, a);
    }
    WindowManager& wm() { return *scene.manager; }
    // Reads the frame the layout holds now, so call it again after the strip changes. A hidden tab
    // has no layout frame and at() would throw, which is why the tests aim at the active tab
    // instead.
    platform::Point on(WindowID id, double dx = 0) {
        const auto centre = wm().layoutFrames.at(id).center();
        return {centre.x + dx, centre.y};
    }
    // Advancing by zero delivers the motion without using up any of the delay, so a test can read
    // the candidate at once and count its time from here.
    void move(platform::Point to) {
        scene.world.input().movePointer(to);
        scene.advance(0);
    }
};

TEST_F(HoverFocusTest, RestingOnAWindowFocusesItAfterTheDelayWithoutScrolling) {
    open();
    const double scroll = strip->scroll.target;
    move(on(b));
    EXPECT_EQ(wm().hoverFocus.candidate, b);
    // 0.24 s is still too early. The next 0.02 s bring the total to 0.26 s, just past the delay.
    scene.advance(kDelay - 0.01);
    EXPECT_NE(wm().actualFocusedWindow, b);
    scene.advance(0.02);
    EXPECT_EQ(wm().hoverFocusedWindow, b);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(wm().reportedFocusedWindow, b);
    EXPECT_EQ(printStrip(*strip), "[a]@0.3 [b*]@0.3 [c]@0.3");
    EXPECT_EQ(strip->scroll.target, scroll) << "hover focus never scrolls";

    // Back onto a before the delay: b stays focused.
    move(on(a));
    // 0.1 s over a is too short to focus it. Coming back to b, which already has the focus, must
    // leave neither a candidate nor pending work behind.
    scene.advance(0.1);
    move(on(b));
    scene.advance(kDelay + 0.1);
    EXPECT_EQ(wm().lastFocusRequest->id, b);
    EXPECT_FALSE(wm().hoverFocus.candidate);
    EXPECT_FALSE(wm().hoverWork);
}

TEST_F(HoverFocusTest, MovingWithinAWindowKeepsTheDeadlineAndAnotherRestartsIt) {
    open();
    move(on(b));
    scene.advance(0.15);
    move(on(b, 20));
    // 0.15 + 0.11 = 0.26 s since b was entered, but only 0.11 s since the second move. Had that
    // move restarted the delay, nothing would have been requested yet.
    scene.advance(kDelay - 0.15 + 0.01);
    EXPECT_EQ(wm().lastFocusRequest->id, b) << "the first deadline held";

    move(on(a));
    ASSERT_TRUE(scene.settle());
    // An explicit request makes a the last one recorded, so the check below can tell that neither
    // b nor c was asked for.
    wm().focusWindow(a, false);
    ASSERT_TRUE(scene.settle());
    move(on(b));
    scene.advance(0.15);
    move(on(c));
    // Now 0.26 s have passed since b was entered and 0.11 s since c. The deadline of b must have
    // been dropped, and c needs the further 0.15 s below.
    scene.advance(kDelay - 0.15 + 0.01);
    EXPECT_EQ(wm().lastFocusRequest->id, a) << "c's delay started anew";
    scene.advance(0.15);
    EXPECT_EQ(wm().lastFocusRequest->id, c);
}

TEST_F(HoverFocusTest, MotionFromTheProgramsOwnWarpIsIgnored) {
    open();
    struct Case {
        double after;
        double distance;
        bool ignored;
    };
    // A motion is ignored only when it is both soon after the warp and close to its target. The
    // second case is too late, the third too far.
    const Case cases[] = {{0.2, 1.5, true}, {0.35, 1.5, false}, {0.2, 2.5, false}};
    for (const auto& k : cases) {
        // Drops the candidate an earlier case left, so that has_value() below speaks for this case
        // alone.
        wm().cancelHoverFocus();
        const auto target = on(b);
        wm().hoverFocus.warp = HoverFocus::Warp{target, platform::mediaTime()};
        scene.advance(k.after);
        wm().handlePointerMoved({target.x + k.distance, target.y}, b);
        EXPECT_EQ(wm().hoverFocus.candidate.has_value(), !k.ignored) << k.after << " s, " << k.distance << " pt";
        // An ignored motion keeps the record for further echoes of the same warp, while a real one
        // uses it up.
        EXPECT_EQ(wm().hoverFocus.warp.has_value(), k.ignored);
    }
}

TEST_F(HoverFocusTest, BusyStatesScheduleNothing) {
    open();
    // The cases share one manager, so reset must undo what set did before the next case runs.
    struct Case {
        const char* what;
        std::function<void(WindowManager&)> set;
        std::function<void(WindowManager&)> reset;
    };
    // The animation needs no reset because settle() lets it run out. The id 77 stands for a
    // focused window that is not in the strip.
    const Case cases[] = {
        {"button held", [](auto& m) { m.mouseDown = true; }, [](auto& m) { m.mouseDown = false; }},
        {"drag", [](auto& m) { m.mouseDragging = true; }, [](auto& m) { m.mouseDragging = false; }},
        {"scroll", [](auto& m) { m.interactiveScroll = true; }, [](auto& m) { m.interactiveScroll = false; }},
        {"own menu", [](auto& m) { m.ownMenuBegan(); }, [](auto& m) { m.ownMenuEnded(); }},
        {"animation", [](auto& m) { m.animator->start(); }, [](auto&) {}},
        {"carousel", [](auto& m) { m.settings.carouselMode = true; }, [](auto& m) { m.settings.carouselMode = false; }},
        {"practice", [](auto& m) { m.isPracticing = true; }, [](auto& m) { m.isPracticing = false; }},
        {"program active", [](auto&) { platform::Application::shared().activate(); },
         [this](auto&) { scene.desktop.activate(alpha); }},
        {"floating window focused", [](auto& m) { m.reportedFocusedWindow = 77; }, [](auto& m) { m.reportedFocusedWindow = a; }},
    };
    for (const auto& k : cases) {
        k.set(wm());
        wm().handlePointerMoved(on(b), b);
        EXPECT_FALSE(wm().interactionStatus().allowsHover()) << k.what;
        EXPECT_FALSE(wm().hoverFocus.candidate) << k.what;
        k.reset(wm());
        ASSERT_TRUE(scene.settle()) << k.what;
        // Takes the pointer back to a, so the next case enters b from another window instead of
        // moving within it.
        wm().handlePointerMoved(on(a), a);
    }
    // The same call that scheduled nothing above now does, which shows that the busy states were
    // what held it back.
    wm().handlePointerMoved(on(b), b);
    EXPECT_EQ(wm().hoverFocus.candidate, b) << "quiet again once nothing is busy";
}

TEST_F(HoverFocusTest, AnApplicationsMenuStopsTheFocusAndAStaleRecordIsCleared) {
    open();
    const auto menu = scene.desktop.openMenu(beta, {100, 100, 200, 300});
    ASSERT_TRUE(menu);
    scene.advance(0.1);
    ASSERT_TRUE(wm().openMenus.contains(beta));
    move(on(b));
    scene.advance(kDelay + 0.05);
    EXPECT_NE(wm().lastFocusRequest->id, b) << "the menu is on screen";

    // The menu closes without its application saying so: the next check clears the record.
    scene.desktop.closeMenu(*menu);
    scene.advance(0.1);
    wm().openMenus[beta] = 1;
    // The pointer still rests on the centre of b, so a shift of 10 points is needed to make a
    // motion. The leftover record does not keep b from becoming a candidate.
    move(on(b, 10));
    ASSERT_TRUE(wm().hoverFocus.candidate);
    scene.advance(kDelay + 0.05);
    EXPECT_TRUE(wm().openMenus.empty());
    EXPECT_EQ(wm().lastFocusRequest->id, b);
}

TEST_F(HoverFocusTest, WindowsTheStripDoesNotShowAreNeverCandidates) {
    open("[a*]@0.3 <b^|c>@0.3");
    // An event naming a window outside the strip, over a tiled window's frame.
    wm().handlePointerMoved(on(b), 99);
    EXPECT_FALSE(wm().hoverFocus.candidate);
    // The hidden tab, named or under the pointer: only the active tab is offered.
    wm().handlePointerMoved(on(b), c);
    EXPECT_FALSE(wm().hoverFocus.candidate);
    // With id 0 the event names no window. The candidate is then found from the pointer's position
    // in the layout and marked as unverified.
    wm().handlePointerMoved(on(b, 5), 0);
    EXPECT_EQ(wm().hoverFocus.candidate, b);
    EXPECT_TRUE(wm().hoverFocus.candidateIsUnverified);
    // A parked window: off the display, its frame is not offered.
    wm().cancelHoverFocus();
    // Only the parked mark changes. The layout frame of b still lies under the pointer, so the
    // mark alone must rule it out.
    wm().parkedTargets.insert(b);
    wm().handlePointerMoved(on(b), b);
    EXPECT_FALSE(wm().hoverFocus.candidate);
}

}  // namespace
}  // namespace sliverine::test
