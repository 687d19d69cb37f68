// Where the system lets a window be, and the displays' menu bars, notches and Dock that decide
// the usable part of each screen.

#include <gtest/gtest.h>

#include "platform/appkit/Screen.hpp"
#include "platform/ax/AXElement.hpp"
#include "platform/ax/AXObserver.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "platform/windowserver/WindowList.hpp"
#include "strip/OffscreenParking.hpp"
#include "support/SimDesktop.hpp"

namespace platform {
namespace {

using sim::WindowNumber;

// Checks how a requested window position is corrected against displays and menu bars, and how menu
// bars, a notch and the Dock reduce each display's visible frame. Most placement cases go through
// placed(), which moves a fresh window by Accessibility and returns the frame read back, so a
// correction shows as a difference between the two. Desktop frames have their origin at the top
// left with y growing downwards, while the screens answer in bottom-left coordinates.
class WindowPlacementTest : public ::testing::Test {
protected:
    sim::World world;
    sim::Desktop& desktop = world.desktop();
    sim::DisplayID main = testsupport::addDisplay(desktop, {0, 0, 1440, 900});
    sim::Pid app = testsupport::launchApp(desktop, "Alpha");

    // No frame unless both attributes can be read and are of the expected kind.
    static std::optional<Rect> frameOf(const AXElement& e) {
        std::optional<Value> p;
        std::optional<Value> s;
        if (e.copyAttributeValue("AXPosition", p) != AXError::success || !p || !p->point()) return std::nullopt;
        if (e.copyAttributeValue("AXSize", s) != AXError::success || !s || !s->size()) return std::nullopt;
        return Rect{*p->point(), *s->size()};
    }
    /// Opens a window and moves it through Accessibility; answers the frame read back.
    Rect placed(Rect frame) {
        // The window opens at a fixed spot already in its final size, so the write below is a pure
        // move. Each call leaves its window open.
        const WindowNumber w = testsupport::openWindow(desktop, app, {200, 100, frame.width(), frame.height()});
        auto e = testsupport::windowElement(app, w).value();
        EXPECT_EQ(e.setAttributeValue("AXPosition", frame.origin), AXError::success);
        return frameOf(e).value();
    }
};

TEST_F(WindowPlacementTest, AWindowKeepsOnePointOnADisplayAndItsTopBelowTheMenuBar) {
    struct Case {
        const char* name;
        Point asked;
        Point readBack;
    };
    // For a window of 800 by 600 on a display of 1440 by 900, one point must stay on the display:
    // x runs from 1 - 800 = -799 to 1440 - 1 = 1439, and y ends at 900 - 1 = 899. At the top the
    // menu bar sets the limit of 24. The last case sits exactly on two limits and is kept.
    const Case cases[] = {
        {"inside", {300, 200}, {300, 200}},
        {"far to the left", {-5000, 200}, {-799, 200}},
        {"far to the right", {9000, 200}, {1439, 200}},
        {"far below", {300, 5000}, {300, 899}},
        {"beyond a corner", {-5000, 5000}, {-799, 899}},
        {"top edge in the menu bar", {300, 10}, {300, 24}},
        {"top edge above the display", {300, -400}, {300, 24}},
        {"one point left on the display", {-799, 899}, {-799, 899}},
    };
    for (const auto& c : cases) EXPECT_EQ(placed({c.asked, {800, 600}}).origin, c.readBack) << c.name;
}

TEST_F(WindowPlacementTest, ACorrectedMoveSucceedsAndAnnouncesWhereTheWindowWent) {
    const WindowNumber w = testsupport::openWindow(desktop, app, {200, 100, 800, 600});
    auto e = testsupport::windowElement(app, w).value();
    std::shared_ptr<AXObserver> observer;
    int moved = 0;
    ASSERT_EQ(AXObserver::create(app, [&](const AXElement&, const std::string&, const std::shared_ptr<void>&) { ++moved; }, observer),
              AXError::success);
    auto context = std::make_shared<int>(0);
    observer->addNotification(e, "AXWindowMoved", context);
    observer->addToMainRunLoop();
    // A corrected move is still a success; y -50 becomes 24, and since the window stood at 100
    // that is a real move to announce.
    EXPECT_EQ(e.setAttributeValue("AXPosition", Point{200, -50}), AXError::success);
    world.runUntilIdle();
    EXPECT_EQ(frameOf(e)->origin, (Point{200, 24}));
    EXPECT_EQ(moved, 1);
    // Asking again for the same forbidden place changes nothing and announces nothing.
    EXPECT_EQ(e.setAttributeValue("AXPosition", Point{200, -50}), AXError::success);
    world.runUntilIdle();
    // The corrected place equals the current one, so the count stays at one.
    EXPECT_EQ(moved, 1);

    // A person's drag meets the same rule; so does a size that would take it off every display.
    desktop.moveWindow(w, {-3000, 300});
    EXPECT_EQ(desktop.window(w)->frame.origin, (Point{-799, 300}));
    desktop.resizeWindow(w, {400, 300});
    // At x -799 a width of 400 would end at -399, left of the display. The window is pushed right
    // to 1 - 400 = -399, which keeps one point visible.
    EXPECT_EQ(desktop.window(w)->frame, (Rect{-399, 300, 400, 300}));
}

TEST_F(WindowPlacementTest, AWindowMayCrossIntoADisplayAboveButNotIntoAMenuBarWithNothingAbove) {
    // The upper display covers x 200 to 2120 and ends at y 0, where the lower one begins.
    testsupport::addDisplay(desktop, {200, -1080, 1920, 1080});  // above, from x 200 on
    EXPECT_EQ(placed({{600, 10}, {400, 300}}).origin, (Point{600, 10}));    // below the upper display
    EXPECT_EQ(placed({{600, -500}, {400, 300}}).origin, (Point{600, -500}));  // on the upper display
    // The upper menu bar takes 24 points from -1080, so the highest top edge there is -1056.
    EXPECT_EQ(placed({{600, -1075}, {400, 300}}).origin, (Point{600, -1056}));  // its own menu bar
    // Left of x 200 nothing lies above the lower display's menu bar.
    EXPECT_EQ(placed({{0, 10}, {150, 300}}).origin, (Point{0, 24}));
}

TEST_F(WindowPlacementTest, ParkedFramesBesideADisplayReadBackUnchanged) {
    // The display has neighbours to the right and above, so every kind of parking candidate occurs.
    testsupport::addDisplay(desktop, {1440, -200, 1920, 1080});
    testsupport::addDisplay(desktop, {0, -1080, 1440, 1080});
    const Rect display{0, 0, 1440, 900};
    // The same two neighbours as added above, in the form the parking functions take.
    const std::vector<Rect> others{{1440, -200, 1920, 1080}, {0, -1080, 1440, 1080}};
    for (const Rect window : {Rect{100, 200, 800, 600}, Rect{700, 80, 600, 700}, Rect{0, 24, 1440, 876}}) {
        // One point stays on the display on either side: for the 800 wide window leftX is -799 and
        // rightX 1439.
        const double leftX = display.minX() - window.width() + 1;
        const double rightX = display.maxX() - 1;
        const double midX = display.midX() - window.width() / 2;
        // Beside the display at the window's own height, at the two lower corners, and centred
        // below and above. The last one puts the window's top on the upper display, below that
        // display's menu bar, so it is not corrected.
        const Point candidates[] = {{leftX, window.minY()},        {rightX, window.minY()},
                                    {leftX, display.maxY() - 1},   {rightX, display.maxY() - 1},
                                    {midX, display.maxY() - 1},    {midX, display.minY() - window.height() + 1}};
        for (const Point p : candidates) {
            EXPECT_EQ(placed({p, window.size}).origin, p) << window.width() << " at " << p.x << ", " << p.y;
        }
        // The frame the strip code chooses must survive the move unchanged; a correction by the
        // system could bring the window back into view.
        const Rect parked = sliverine::offscreenParkingFrame(window, display, others);
        EXPECT_EQ(placed(parked), parked);
        EXPECT_TRUE(sliverine::isHiddenFromDisplays(placed(parked), display, others));
    }
}

TEST_F(WindowPlacementTest, MenuBarsNotchesAndTheDockShapeTheVisibleFrames) {
    sim::DisplaySpec built;
    built.name = "Built-in";
    built.frame = {-1512, 0, 1512, 982};
    built.notch = true;
    const sim::DisplayID notched = desktop.addDisplay(built).value();

    auto screens = Screen::screens();
    ASSERT_EQ(screens.size(), 2u);
    // Screens speak bottom-left coordinates: the visible frame ends below the menu bar.
    EXPECT_EQ(screens[0].visibleFrame, (Rect{0, 0, 1440, 900 - sim::kMenuBarHeight}));
    EXPECT_EQ(screens[0].safeAreaInsets, EdgeInsets{});
    // The desktop's own record keeps top-left coordinates, so here the bar moves y to 37 as well.
    EXPECT_EQ(desktop.display(notched)->visibleFrame, (Rect{-1512, 37, 1512, 982 - 37}));
    EXPECT_EQ(screens[1].safeAreaInsets.top, sim::kNotchDepth);
    EXPECT_EQ(sim::kNotchedMenuBarHeight, 37);
    // The menu bar of the notched display is as tall in the window list.
    auto list = copyWindowInfo(kWindowListOptionOnScreenOnly, kNullWindowID);
    std::vector<double> barHeights;
    for (const auto& row : *list->array())
        if (row.member(kWindowLayerKey)->integerValue() == 24) barHeights.push_back(rectFromDictionary(*row.member(kWindowBoundsKey))->height());
    // Sorted so that the check does not depend on the order of the two displays' bars in the list.
    std::sort(barHeights.begin(), barHeights.end());
    EXPECT_EQ(barHeights, (std::vector<double>{24, 37}));

    struct Case {
        const char* name;
        sim::DockSpec dock;
        Rect mainVisible;
    };
    // A bottom Dock of 70 leaves 900 - 24 - 70 = 806; with no display named it lands on the main
    // one. A left Dock of 60 moves x to 60 and leaves 1380. A hidden Dock still takes 4 points:
    // 1436 wide at the right, 872 high at the bottom. On the other display it leaves the main
    // frame whole.
    const Case cases[] = {
        {"bottom", {std::nullopt, sim::DockEdge::bottom, 70, false}, {0, 24, 1440, 806}},
        {"left", {main, sim::DockEdge::left, 60, false}, {60, 24, 1380, 876}},
        {"right, hidden", {main, sim::DockEdge::right, 60, true}, {0, 24, 1436, 876}},
        {"bottom, hidden", {main, sim::DockEdge::bottom, 70, true}, {0, 24, 1440, 872}},
        {"on the other display", {notched, sim::DockEdge::bottom, 70, false}, {0, 24, 1440, 876}},
    };
    for (const auto& c : cases) {
        desktop.setDock(c.dock);
        EXPECT_EQ(desktop.display(main)->visibleFrame, c.mainVisible) << c.name;
        // Flipping about the main display's height of 900 turns the expected frame into screen
        // coordinates: y 24 with height 806 becomes y 70.
        EXPECT_EQ(Screen::screens()[0].visibleFrame, c.mainVisible.flipped(900)) << c.name;
    }
    // The last case left the Dock on the notched display, which this line relies on.
    EXPECT_EQ(desktop.display(notched)->visibleFrame, (Rect{-1512, 37, 1512, 982 - 37 - 70}));
    desktop.setDock(std::nullopt);
    EXPECT_EQ(desktop.display(notched)->visibleFrame, (Rect{-1512, 37, 1512, 982 - 37}));
}

}  // namespace
}  // namespace platform
