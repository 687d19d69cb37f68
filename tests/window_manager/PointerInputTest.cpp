// The left button and pointer motion on the simulated desktop: which window a press takes, a drag
// keeping its window out of the layout until the drop is settled, presses on the program's own
// panels, and the strip edges under the pointer.

#include <gtest/gtest.h>

#include "platform/runtime/Runtime.hpp"
#include "platform/sim/InputDevices.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"
#include "system/QuartzRect.hpp"

namespace sliverine::test {
namespace {

using Frames = std::vector<std::pair<WindowID, platform::Rect>>;

// pressedWindowAt is called directly with made-up frames, so no desktop is needed. The two usual
// frames leave a gap of 8 pt: left covers x 0 to 100 and right starts at 108. With no preference,
// a window that contains the point wins; failing that, the nearest one less than 10 pt away does.
TEST(PressedWindowAt, TheWindowAPressBelongsTo) {
    const platform::Rect left{0, 0, 100, 100};
    const platform::Rect right{108, 0, 100, 100};
    struct Case {
        const char* what;
        platform::Point point;
        // 0 means that the event names no window and the point decides. A named window that is a
        // candidate wins even when another one contains the point; a named window that is no
        // candidate gives an empty result, not the window under the point.
        WindowID eventWindow;
        Frames candidates;
        // A preferred window within reach beats one that contains the point. At x 103 A reaches to
        // 105 and contains it, yet B, 5 pt away, is taken once it is preferred.
        std::set<WindowID> preferred;
        std::optional<WindowID> expected;
    };
    // A max edge lies outside its rectangle. At x 100 the frame from 0 to 100 does not contain the
    // point, so the later one starting at 100 gets it; grown by 10 pt, the first ends just short
    // of 110. At x 104 both frames are 4 pt away, and the order of the candidates decides, not the
    // ids.
    const Case cases[] = {
        {"3 pt outside", {103, 50}, 0, {{a, left}}, {}, a},
        {"11 pt outside", {111, 50}, 0, {{a, left}}, {}, std::nullopt},
        {"10 pt outside, the grown max edge", {110, 50}, 0, {{a, left}}, {}, std::nullopt},
        {"on a max edge: containment before the earlier", {100, 50}, 0, {{a, left}, {b, {100, 0, 100, 100}}}, {}, b},
        {"inside A, B 5 pt away", {103, 50}, 0, {{a, {0, 0, 105, 100}}, {b, right}}, {}, a},
        {"carousel prefers the focused column", {103, 50}, 0, {{a, {0, 0, 105, 100}}, {b, right}}, {b}, b},
        {"A 6 pt, B 3 pt away", {105, 50}, 0, {{a, {0, 0, 99, 100}}, {b, right}}, {}, b},
        {"equal distances: the earlier", {104, 50}, 0, {{b, left}, {a, right}}, {}, b},
        {"the named window", {50, 50}, c, {{a, left}, {c, right}}, {}, c},
        {"a named window outside the strip", {50, 50}, 9, {{a, left}}, {}, std::nullopt},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(WindowManager::pressedWindowAt(k.point, k.eventWindow, k.candidates, k.preferred), k.expected) << k.what;
    }
}

// Drives the manager through simulated input once startup has settled. Three half-width columns do
// not fit on the display together, so focusing c has to scroll the strip, which the drag tests
// use. The helpers run advance(0) after the event, so the manager has handled it before a test
// looks, and no simulated time goes by.
class PointerInputTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    // The application that owns b and c, kept so that a test can block its queue.
    platform::sim::Pid beta = 0;
    PointerInputTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.openLetters("Alpha", "a");
        beta = scene.openLetters("Beta", "bc");
        scene.startPastStartup();
        scene.setStrip("[a*]@0.5 [b]@0.5 [c]@0.5");
        EXPECT_TRUE(scene.settle());
    }
    WindowManager& wm() { return *scene.manager; }
    void moveTo(platform::Point to) {
        scene.world.input().movePointer(to);
        scene.advance(0);
    }
    void pressButton() {
        scene.world.input().mouseDown();
        scene.advance(0);
    }
    void releaseButton() {
        scene.world.input().mouseUp();
        scene.advance(0);
    }
    // Read from the manager's layout at the moment of the call; at() throws for a window the
    // layout does not hold.
    platform::Point inside(WindowID id) { return wm().layoutFrames.at(id).center(); }
};

TEST_F(PointerInputTest, ADragStartsBeyondFourPointsAndHoldsItsWindowUntilTheDropIsSettled) {
    const auto press = inside(b);
    moveTo(press);
    pressButton();
    EXPECT_TRUE(wm().mouseDown);
    EXPECT_EQ(wm().pressWindow, b);
    moveTo({press.x + 4, press.y});
    EXPECT_FALSE(wm().mouseDragging) << "4 pt is still a click";
    // The distance counts both directions together: the root of 4 squared plus 0.9 squared is
    // about 4.1, though neither part alone exceeds 4.
    moveTo({press.x + 4, press.y + 0.9});
    EXPECT_TRUE(wm().mouseDragging) << "more than 4 pt away";
    EXPECT_EQ(wm().heldForDrag, std::set<WindowID>{b});

    // The strip moves on while the window is held: the layout leaves it alone.
    const auto held = scene.frame(b);
    // Columns count from 0, so this focuses c. Bringing c into view would shift b too if the drag
    // did not hold it.
    wm().focusColumn(2, scene.state());
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.frame(b), held);

    releaseButton();
    EXPECT_FALSE(wm().mouseDown);
    EXPECT_TRUE(wm().draggedWindows.empty());
    // draggedWindows empties at once, while heldForDrag lasts until the settle. The checks at 0.11
    // s and 0.13 s after the release enclose the 0.12 s delay.
    scene.advance(0.11);
    EXPECT_EQ(wm().heldForDrag, std::set<WindowID>{b}) << "settled only 0.12 s after the release";
    scene.advance(0.02);
    EXPECT_TRUE(wm().heldForDrag.empty()) << "the settle received the dragged window";
}

TEST_F(PointerInputTest, ADragDropsTheWindowsQueuedMove) {
    // Beta is busy: the strip's next frame for b waits on its queue when the drag begins.
    wm().mover->runOnAppQueue(beta, [] { platform::chargeCurrentQueue(0.5); });
    wm().focusColumn(2, scene.state());
    scene.advance(0.1);
    const auto before = scene.frame(b);
    // Taken after the focus change, because the press is matched against the layout, which may
    // have moved on while b itself could not.
    const auto press = inside(b);
    moveTo(press);
    pressButton();
    moveTo({press.x + 30, press.y});
    ASSERT_TRUE(wm().heldForDrag.contains(b));
    // The queue is free again after 0.5 s, well within this second. A move still waiting there
    // would run then and shift b during the drag.
    scene.advance(1.0);
    EXPECT_EQ(scene.frame(b), before) << "the queued move was dropped";
}

TEST_F(PointerInputTest, ADragThatHeldNoWindowRefreshesEveryApplication) {
    // On the menu bar, above every window.
    const platform::Point empty{700, 4};
    // The point must miss the three windows even with the 10 pt reach around them, or the press
    // would hold one and the rest would test another case.
    ASSERT_FALSE(WindowManager::pressedWindowAt(empty, 0, {{a, wm().layoutFrames.at(a)}, {b, wm().layoutFrames.at(b)},
                                                           {c, wm().layoutFrames.at(c)}},
                                                {}));
    moveTo(empty);
    pressButton();
    moveTo({empty.x + 50, empty.y});
    ASSERT_TRUE(wm().mouseDragging);
    EXPECT_TRUE(wm().heldForDrag.empty());
    releaseButton();
    // This drag names no window to look at again, so the release marks a full refresh as pending
    // and the link has to be running for the next pass to come.
    EXPECT_TRUE(wm().refreshAllPending);
    EXPECT_TRUE(wm().animator->link);
}

TEST_F(PointerInputTest, PressesOnTheProgramsOwnPanelsAreIgnored) {
    const auto press = inside(b);
    auto& overlays = dynamic_cast<RecordedOverlays&>(*scene.state()->overlays);
    struct Case {
        const char* what;
        std::function<void()> show;
        std::function<void()> hide;
    };
    // Both panels are 10 pt squares centred on a point that would otherwise press b. A case
    // removes its panel again, so the second cannot pass on account of the first.
    const Case cases[] = {
        {"dock", [&] { scene.dock().frames = {{press.x - 5, press.y - 5, 10, 10}}; }, [&] { scene.dock().frames.clear(); }},
        {"shown minimap", [&] { overlays.panelFrames = {quartzRect(platform::Rect{press.x - 5, press.y - 5, 10, 10})}; },
         [&] { overlays.panelFrames.clear(); }},
    };
    for (const auto& k : cases) {
        k.show();
        moveTo(press);
        pressButton();
        EXPECT_FALSE(wm().mouseDown) << k.what;
        EXPECT_FALSE(wm().pressWindow) << k.what;
        // 40 pt is far beyond the drag threshold, but without a recorded press there is nothing to
        // drag.
        moveTo({press.x + 40, press.y});
        EXPECT_FALSE(wm().mouseDragging) << k.what;
        EXPECT_TRUE(wm().heldForDrag.empty()) << k.what;
        releaseButton();
        k.hide();
    }
}

TEST_F(PointerInputTest, TheStripEdgesUnderThePointer) {
    const auto& display = scene.state()->info;
    const double y = display.visibleFrame.midY();
    struct Case {
        platform::Point point;
        std::optional<EdgeSide> edge;
    };
    // The display spans x 0 to 1440. The left edge holds at 0.5 pt outside and 2 pt inside; the
    // right edge runs from 1437 to 1440.5, so 1436.9 and 1440.6 miss it. Vertically the visible
    // frame counts, its maxY included.
    const Case cases[] = {
        {{display.frame.minX() - 0.5, y}, EdgeSide::left},
        {{display.frame.minX() - 0.6, y}, std::nullopt},
        {{display.frame.minX() + 2, y}, EdgeSide::left},
        {{display.frame.minX() + 2, display.visibleFrame.maxY()}, EdgeSide::left},
        {{display.frame.minX() + 2, display.visibleFrame.maxY() + 0.5}, std::nullopt},
        {{display.frame.maxX() - 3, y}, EdgeSide::right},
        {{display.frame.maxX() - 3.1, y}, std::nullopt},
        {{display.frame.maxX() + 0.5, y}, EdgeSide::right},
        {{display.frame.maxX() + 0.6, y}, std::nullopt},
    };
    auto& overlays = dynamic_cast<RecordedOverlays&>(*scene.state()->overlays);
    for (const auto& k : cases) {
        wm().handlePointerMoved(k.point, 0);
        EXPECT_EQ(scene.state()->pointerEdge, k.edge) << k.point.x << ", " << k.point.y;
    }
    // The overlays hear only of changes.
    const auto told = overlays.edgeHovers.size();
    // The last case left the pointer on no edge, so the first move enters the right edge and is
    // recorded; the second stays on it and adds nothing.
    wm().handlePointerMoved({display.frame.maxX() - 1, y}, 0);
    wm().handlePointerMoved({display.frame.maxX() - 2, y}, 0);
    EXPECT_EQ(overlays.edgeHovers.size(), told + 1);
    EXPECT_EQ(overlays.edgeHovers.back(), EdgeSide::right);
    EXPECT_EQ(scene.dock().lastRevealPoint, (platform::Point{display.frame.maxX() - 2, y})) << "every move reaches the dock";
}

}  // namespace
}  // namespace sliverine::test
