// The dock with the real window manager on the simulated desktop: what each display's dock lists,
// what choosing, dragging and scrolling do to the strips and the applications, the reserved
// space, and the stored settings.
#include <gtest/gtest.h>

#include <algorithm>

#include "dock/DockFixture.hpp"
#include "overlays/OverlayRefresh.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/input/Event.hpp"
#include "platform/sim/InputDevices.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine {
namespace {

using platform::Point;
using platform::Rect;
using test::WindowManagerScene;
using Placement = WideloomDockSettings::Placement;

// Runs the real dock and window manager together on a simulated desktop. A test sets up strips or
// applications, sends pointer and scroll input at positions computed from the icons, lets the
// simulated time pass, and then reads the result from the strips, the windows and the dock's own
// rows. One group of fixtures has management on, with a strip per display; the other has it off,
// so the dock lists favourites, running applications or the desktop's windows. Settings are stored
// before the manager starts, and after a change the tests let time pass before they look, because
// much of the work is done later.
std::vector<std::uint32_t> firstWindows(const DockSliderView& slider) {
    std::vector<std::uint32_t> ids;
    // An entry without windows, such as a favourite that is not running, gives 0, so positions in
    // the result still match the icons.
    for (const auto& item : slider.items()) ids.push_back(item.windows.empty() ? 0 : item.windows.front().label.id);
    return ids;
}

std::vector<std::string> titles(const DockSliderView& slider) {
    std::vector<std::string> out;
    for (const auto& item : slider.items()) out.push_back(item.title);
    return out;
}

// ---- management on: two 1440 × 900 displays, Alpha's windows a to d on the first, Beta's e on the
// second, a strip per display.
class DockStripTest : public ::testing::Test {
protected:
    static constexpr double kHeight = 900;
    WindowManagerScene scene;
    std::string first;
    std::string second;

    // Order matters: the displays and windows exist before the manager starts, the real dock and
    // overlays are chosen before the manager is made, and the settings are complete before startup
    // runs. A derived fixture changes the dock's settings through `configure`, which runs before
    // they are stored.
    explicit DockStripTest(std::function<void(WideloomDockSettings&)> configure = {}) {
        ::testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        ::testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
        // The windows are numbered in the order of their letters, a to d as 1 to 4 and e as 5; the
        // tests below use these numbers.
        scene.openLetters("Alpha", "abcd", {100, 100, 600, 400});
        scene.openLetters("Beta", "e", {1640, 100, 600, 400});
        scene.useRealDock();
        scene.useRealOverlays();
        scene.makeManager();
        scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        WideloomDockSettings dock;
        dock.enabled = true;
        if (configure) configure(dock);
        scene.settings->wideloomDock = dock;
        scene.startPastStartup();
        first = scene.displayIDs()[0];
        second = scene.displayIDs()[1];
    }
    WideloomDock& dock() { return scene.wideloomDock(); }
    WideloomDock::Surface& surface(const std::string& display) { return *dock().surfaces().at(display); }
    // The height is that of the first screen even for the second display's dock, because global
    // coordinates are flipped about the first screen.
    Point icon(const std::string& display, std::size_t i) { return testsupport::dockIconCentre(surface(display), i, kHeight); }
    void move(Point p) {
        scene.world.input().movePointer(p);
        scene.world.runUntilIdle();
    }
    void clickIcon(const std::string& display, std::size_t i) {
        scene.world.input().click(icon(display, i));
        scene.world.runUntilIdle();
    }
    // Reads the focus that the strip records, which is empty when the strip has no focused column.
    // What the desktop really focused is in the manager's actualFocusedWindow, so tests check that
    // separately.
    std::optional<WindowID> focusedWindow(const std::string& display) {
        const auto column = scene.state(display)->currentStrip()->focusedColumn();
        return column ? column->activeWindow() : std::nullopt;
    }
};

TEST_F(DockStripTest, EachManagedDisplayListsItsStripAndAClickFocusesTheWindow) {
    // b is pinned to the left and c and d share a column with d focused. The dock puts the pin
    // first, hence b, a, c, d, or 2, 1, 3, 4, and the selected icon is number 3.
    const StripRef strip = scene.setStrip("a b!L [c|d*]", first);
    scene.setStrip("e*", second);
    ASSERT_TRUE(scene.settle());
    DockSliderView& left = surface(first).slider();
    EXPECT_EQ(firstWindows(left), (std::vector<std::uint32_t>{2, 1, 3, 4})) << "the left pin first";
    EXPECT_FALSE(left.items()[0].windows[0].reorderable);
    EXPECT_TRUE(left.items()[1].windows[0].reorderable);
    EXPECT_EQ(titles(left)[1], "Alpha  \u2014  a");
    EXPECT_TRUE(left.buttons()[3]->selected) << "the focused column's active window";
    EXPECT_EQ(firstWindows(surface(second).slider()), std::vector<std::uint32_t>{5});
    EXPECT_EQ(scene.manager->dockVisibleWindows.at(first), (std::vector<WindowID>{2, 1, 3, 4}));

    // Icon 1 is window a, since the pinned b has taken place 0.
    clickIcon(first, 1);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(focusedWindow(first), 1u);
    EXPECT_EQ(scene.manager->actualFocusedWindow, 1u);
    WindowID stray = 0;
    EXPECT_TRUE(scene.holdsStrip(*strip, &stray)) << "window " << stray << " is not at its target";
    EXPECT_TRUE(surface(first).slider().buttons()[1]->selected);

    clickIcon(first, 2);  // c, the inactive window of a stack
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(focusedWindow(first), 3u);
}

TEST_F(DockStripTest, DraggingAnIconMovesItsColumn) {
    const StripRef strip = scene.setStrip("a* b [c|d]", first);
    ASSERT_TRUE(scene.settle());
    // Both points are taken before the button goes down, while the icons are still in their
    // places. Icon 2 is c, which shares a column with d.
    const Point from = icon(first, 2);
    const Point to = icon(first, 0);
    auto& input = scene.world.input();
    move(from);
    input.mouseDown();
    scene.world.runUntilIdle();
    move(Point{from.x - 20, from.y});
    // The pointer ends 5 to the left of the centre of a's icon, so the drop counts as before a.
    move(Point{to.x - 5, to.y});
    input.mouseUp();
    scene.world.runUntilIdle();
    ASSERT_TRUE(scene.settle());
    // The column moves as a whole, so d comes along although its own icon was not dragged, and the
    // focus passes from a to c.
    EXPECT_EQ(test::printStrip(*strip), "[c*|d] [a] [b]");
    EXPECT_EQ(firstWindows(surface(first).slider()), (std::vector<std::uint32_t>{3, 4, 1, 2}));
}

TEST_F(DockStripTest, ChoosingAWindowWhileAWorkspaceSwitchRunsDoesNothing) {
    scene.setStrip("a* b c", first);
    ASSERT_TRUE(scene.settle());
    // The switch is put in place by hand, so it lasts until the test removes it. The same click is
    // then repeated and works, which shows that the first one was refused and had not simply
    // missed the icon.
    scene.manager->workspaceTransition = test::transitionOf(scene.state(first)->currentKey());
    clickIcon(first, 2);
    // A fixed time passes here, so a focus change that was merely delayed would be noticed.
    scene.advance(0.5);
    EXPECT_EQ(focusedWindow(first), 1u);
    scene.manager->workspaceTransition.reset();
    clickIcon(first, 2);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(focusedWindow(first), 3u);
}

// The same desktop with the dock grouped by application, which turns the four windows of Alpha
// into one icon.
class DockGroupedTest : public DockStripTest {
protected:
    DockGroupedTest() : DockStripTest([](WideloomDockSettings& d) { d.groupByApp = true; }) {}
};

TEST_F(DockGroupedTest, TheWindowMenuOfAnApplicationFocusesTheChosenWindow) {
    scene.setStrip("a* b [c|d]", first);
    ASSERT_TRUE(scene.settle());
    ASSERT_EQ(titles(surface(first).slider()), std::vector<std::string>{"Alpha"});
    clickIcon(first, 0);
    // An entry with several windows opens a menu on a click and leaves the choice to it, so the
    // focus does not change until an item is chosen.
    const auto menu = platform::Menu::openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->itemTitles(), (std::vector<std::string>{"a", "b", "c", "d"}));
    // The first item carries the mark because a is the focused window.
    EXPECT_EQ(menu->items()[0]->state(), platform::MenuItem::State::on);
    ASSERT_TRUE(menu->choose("d"));
    scene.world.runUntilIdle();
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(focusedWindow(first), 4u);
    EXPECT_EQ(scene.manager->actualFocusedWindow, 4u);
}

class DockLinkedTest : public DockStripTest {
protected:
    // Linked scrolling ties the icon row to the strip: scrolling over the dock moves the strip,
    // and the row follows the strip's position.
    DockLinkedTest() : DockStripTest([](WideloomDockSettings& d) { d.scrolling = WideloomDockSettings::Scrolling::linked; }) {}
    // Sends one horizontal scroll event without momentum and runs the world idle, so its effect
    // can be read at once. `continuous` tells a trackpad from the notches of a wheel.
    void scroll(double dx, std::int64_t phase, bool continuous = true, std::optional<std::uint64_t> flags = 0) {
        scene.world.input().scroll({dx, 0, continuous, phase, platform::MomentumPhase::none, flags});
        scene.world.runUntilIdle();
    }
};

TEST_F(DockLinkedTest, ATrackpadScrollOverTheDockScrollsItsStripAndSettlesWhenItEnds) {
    const StripRef strip = scene.setStrip("a* b c d", first);
    scene.setStrip("e*", second);
    ASSERT_TRUE(scene.settle());
    ASSERT_TRUE(surface(first).slider().linkedPosition());
    EXPECT_EQ(*surface(second).slider().linkedPosition(), 0) << "a strip that fits its display";
    const double position = *surface(first).slider().linkedPosition();
    const double before = strip->scroll.value;
    move(icon(first, 1));
    scroll(-40, platform::ScrollPhase::began);
    // The two events move by 80 together and the strip has to advance by more than 60, so it
    // follows the distance of the fingers and does not step by a column. Leftward movement, which
    // is negative, increases the scroll value.
    scroll(-40, platform::ScrollPhase::changed);
    EXPECT_EQ(scene.manager->dockWheelDisplayID, first);
    EXPECT_TRUE(scene.manager->interactiveScroll);
    EXPECT_GT(strip->scroll.value, before + 60) << "the strip follows the fingers";
    // The strip has moved already, but its icon row is read after a short time has passed.
    scene.advance(0.02);
    EXPECT_GT(*surface(first).slider().linkedPosition(), position) << "the icon row follows the strip";

    // Over the other display's dock: the first gesture ends, a new one starts there.
    move(icon(second, 0));
    // No end was sent for the gesture on the first display, so this start has to take the gesture
    // over.
    scroll(-10, platform::ScrollPhase::began);
    EXPECT_EQ(scene.manager->dockWheelDisplayID, second);
    // The end carries no distance; it closes the gesture, and the display and the interactive
    // state are both cleared.
    scroll(0, platform::ScrollPhase::ended);
    EXPECT_FALSE(scene.manager->dockWheelDisplayID);
    EXPECT_FALSE(scene.manager->interactiveScroll);
    ASSERT_TRUE(scene.settle());
}

TEST_F(DockLinkedTest, ANewWorkspaceOnTheDisplayEndsTheGestureWithoutSettling) {
    const StripRef strip = scene.setStrip("a* b c d", first);
    ASSERT_TRUE(scene.settle());
    move(icon(first, 1));
    scroll(-40, platform::ScrollPhase::began);
    scroll(-40, platform::ScrollPhase::changed);
    ASSERT_EQ(scene.manager->dockWheelDisplayID, first);
    const double held = strip->scroll.value;
    // The workspace is changed directly in the state, with no transition, and refreshDock() has to
    // notice that the strip under the gesture is no longer the current one.
    scene.state(first)->activeWorkspace = 2;
    scene.manager->refreshDock();
    EXPECT_FALSE(scene.manager->dockWheelDisplayID);
    EXPECT_FALSE(scene.manager->interactiveScroll);
    // Exact equality is meant: settling would move the strip on to a resting place, even though it
    // is now out of sight.
    EXPECT_EQ(strip->scroll.value, held) << "stopped where it was, not settled";
}

TEST_F(DockLinkedTest, WheelNotchesStepOnceInEachTwelfthOfASecond) {
    scene.setStrip("a* b c d", first);
    ASSERT_TRUE(scene.settle());
    move(icon(first, 0));
    scroll(-1, platform::ScrollPhase::none, false);
    // A twelfth of a second is about 0.083 s. The second notch comes after 0.05 s and is dropped,
    // so the focus goes from a to b and not on to c; the third comes at least 0.15 s later and
    // steps again.
    scene.advance(0.05);
    scroll(-1, platform::ScrollPhase::none, false);
    ASSERT_TRUE(scene.settle(5));
    EXPECT_EQ(focusedWindow(first), 2u) << "two notches 0.05 s apart step once";
    scene.advance(0.15);
    scroll(-1, platform::ScrollPhase::none, false);
    ASSERT_TRUE(scene.settle(5));
    EXPECT_EQ(focusedWindow(first), 3u);
}

TEST_F(DockLinkedTest, AControlOptionScrollOverAShownDockReachesTheDock) {
    scene.setStrip("a* b c d", first);
    ASSERT_TRUE(scene.settle());
    // The event taps leave scrolls over these frames alone, so the list has to match the panels
    // that are really shown.
    ASSERT_EQ(scene.manager->eventTaps->excludedScrollFrames(), dock().visibleFrames());
    move(icon(first, 0));
    // Moving the pointer was itself delivered somewhere, so the list is emptied to let the last
    // delivery be the scroll's.
    scene.world.input().clearDeliveries();
    scroll(-30, platform::ScrollPhase::began, true, platform::ModifierFlag::control | platform::ModifierFlag::option);
    const auto deliveries = scene.world.input().deliveries();
    ASSERT_FALSE(deliveries.empty());
    EXPECT_EQ(deliveries.back().to, platform::sim::InputDevices::Delivery::To::ownPanel);
    EXPECT_EQ(scene.manager->dockWheelDisplayID, first) << "the dock's linked scrolling took it";
}

// ---- reserved space --------------------------------------------------------------------------------

TEST_F(DockStripTest, TheReservedPlacementKeepsWindowsAboveThePanelAndTheOthersGiveTheRoomBack) {
    const StripRef strip = scene.setStrip("a* b", first);
    ASSERT_TRUE(scene.settle());
    const Rect visible = scene.manager->dockAreas.at(first);
    // Computed anew at each call, because the placement changes several times below.
    const auto area = [&] { return scene.manager->stripGeometry(*scene.state(first)).metrics.area; };
    // The 66 is the panel's height of 52 with 7 below and 7 above it. If the usable area ends at
    // 900, the panel ends at 893 and the strip's area at 834.
    EXPECT_EQ(area().maxY(), visible.maxY() - 66) << "the strip's area";
    const Rect panel = dock().visibleFrames().at(0);
    EXPECT_EQ(panel.maxY(), visible.maxY() - 7);
    for (const WindowID w : {1u, 2u}) {
        EXPECT_LE(scene.frame(w).maxY(), visible.maxY() - 66) << w;
        EXPECT_FALSE(scene.frame(w).intersects(panel)) << w;
    }

    // One local copy serves the rest of the test: each step changes its placement and assigns the
    // whole value again, which is what makes the manager see a change.
    auto settings = scene.settings->wideloomDock.get();
    settings.placement = Placement::floating;
    scene.settings->wideloomDock = settings;
    // 0.03 s is still inside the 60 ms wait; the further 0.05 s makes 0.08 s and passes it.
    scene.advance(0.03);
    EXPECT_EQ(area().maxY(), visible.maxY() - 66) << "before the 60 ms debounce";
    scene.advance(0.05);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(area().maxY(), visible.maxY()) << "floating gives the height back";
    // A floating dock covers part of the strips' room, so the minimap still keeps 66 clear
    // although the windows no longer do.
    EXPECT_EQ(minimapAreas(*scene.manager, *scene.state(first)).at(first).height(), visible.height() - 66);
    EXPECT_FALSE(dock().visibleFrames().empty());

    settings.placement = Placement::reveal;
    scene.settings->wideloomDock = settings;
    scene.advance(0.1);
    // The pointer is taken away from the bottom edge first, as a revealed dock would stay visible
    // under it.
    move(Point{700, 400});
    ASSERT_TRUE(scene.settle());
    EXPECT_TRUE(dock().visibleFrames().empty()) << "hidden until the pointer reaches the bottom";
    // The panel has to show right after the move, with no time passing, whereas hiding it again is
    // given 0.4 s.
    move(Point{720, 899});
    EXPECT_EQ(dock().visibleFrames().size(), 1u);
    move(Point{720, 400});
    scene.advance(0.4);
    EXPECT_TRUE(dock().visibleFrames().empty());

    settings.placement = Placement::reserved;
    scene.settings->wideloomDock = settings;
    ASSERT_TRUE(scene.settle());
    ASSERT_FALSE(dock().visibleFrames().empty());
    // The panel is held here because stopping empties the dock's surfaces, and the test still has
    // to ask whether it left the screen.
    const auto panelWindow = surface(first).panel;
    EXPECT_EQ(scene.stopAndWait(), 1);
    EXPECT_TRUE(dock().surfaces().empty());
    EXPECT_FALSE(panelWindow->isVisible());
    // With the panels gone the taps must not go on sparing the places where they stood.
    EXPECT_TRUE(scene.manager->eventTaps->excludedScrollFrames().empty());
    (void)strip;
}

TEST_F(DockStripTest, AConfiguredBottomEdgeMovesTheDockAndTheReservationUp) {
    scene.setStrip("a* b", first);
    ASSERT_TRUE(scene.settle());
    const Rect before = scene.manager->dockAreas.at(first);
    // The second value is the bottom edge. It comes off the dock's area first and the dock's own
    // 66 comes off the rest, so the strip ends 40 + 66 = 106 above the former edge, and both
    // amounts stay in force together.
    scene.settings->reservedEdges = ReservedEdges{0, 40, 0, 0};
    scene.advance(0.2);
    ASSERT_TRUE(scene.settle());
    const Rect area = scene.manager->dockAreas.at(first);
    EXPECT_EQ(area.maxY(), before.maxY() - 40);
    EXPECT_EQ(scene.manager->stripGeometry(*scene.state(first)).metrics.area.maxY(), area.maxY() - 66);
    EXPECT_EQ(testsupport::dockIconCentre(surface(first), 0, kHeight).y, area.maxY() - 7 - 26);
    EXPECT_LE(scene.frame(1).maxY(), area.maxY() - 66);
}

// ---- management off: the desktop of the dock scene ---------------------------------------------------

class DockDesktopTest : public ::testing::Test {
protected:
    static constexpr double kHeight = 900;
    // The named scene brings its own applications and windows, among them Editor, Mail and
    // Terminal on two displays.
    WindowManagerScene scene{"dock"};

    // Call this first in a test: it turns management off, applies the test's choices to the dock's
    // settings and stores them before startup. Until then there is no manager and no dock to ask.
    void start(std::function<void(WideloomDockSettings&)> configure) {
        scene.useRealDock();
        scene.makeManager();
        scene.settings->enabled = false;
        WideloomDockSettings dock;
        dock.enabled = true;
        configure(dock);
        scene.settings->wideloomDock = dock;
        scene.startPastStartup();
        ASSERT_TRUE(scene.settle());
    }
    WideloomDock& dock() { return scene.wideloomDock(); }
    // Displays are given by position here, 0 or 1, and translated to the identifiers that key the
    // dock's surfaces.
    DockSliderView& slider(std::size_t display) { return dock().surfaces().at(scene.displayIDs().at(display))->slider(); }
    void clickIcon(std::size_t display, std::size_t i) {
        scene.world.input().click(testsupport::dockIconCentre(*dock().surfaces().at(scene.displayIDs().at(display)), i, kHeight));
        scene.world.runUntilIdle();
    }
    // Gives nothing when no application of that name is running; one that has ended is passed
    // over, so an old process is not reported.
    std::optional<platform::sim::Pid> running(const std::string& name) const {
        for (const auto& a : scene.desktop.applications()) {
            if (a.name == name && !a.terminated) return a.pid;
        }
        return std::nullopt;
    }
};

TEST_F(DockDesktopTest, RunningApplicationsFollowTheFavouritesOncePerIdentifier) {
    start([](WideloomDockSettings& d) {
        d.source = WideloomDockSettings::Source::runningApps;
        d.showFavorites = true;
        // The list holds a repeat and an identifier that belongs to no application. Three
        // favourites are shown from the four stored, and the stored list keeps the repeat.
        d.favorites = {"org.example.Calendar", "org.example.Mail", "org.example.Unknown", "org.example.Calendar"};
    });
    // A second copy of the editor, frontmost.
    platform::sim::ApplicationSpec copy;
    copy.name = "Editor";
    copy.bundleIdentifier = "org.example.Editor";
    const auto second = *scene.desktop.launch(copy);
    scene.desktop.activate(second);
    scene.advance(0.5);
    scene.manager->refreshDock();
    // Running applications do not belong to a display, so both docks must list the same entries.
    for (std::size_t display : {0u, 1u}) {
        const DockSliderView& s = slider(display);
        // Mail is running but is already there as a favourite, so it is not listed again, and the
        // two copies of Editor share one entry. Without an application to ask, the unknown
        // favourite is titled with its identifier.
        EXPECT_EQ(titles(s), (std::vector<std::string>{"Calendar", "Mail", "org.example.Unknown", "Editor", "Terminal"}))
            << "a repeated favourite shows once";
        EXPECT_EQ(s.items()[0].pid, std::nullopt);
        EXPECT_EQ(s.items()[1].pid, scene.pid("Mail"));
        EXPECT_EQ(s.items()[3].pid, second) << "the frontmost copy";
        // Terminal's entry is identified by its process, the fallback for an application without a
        // bundle identifier.
        EXPECT_EQ(s.items()[4].id, DockItem::ID(DockItem::Process{scene.pid("Terminal")}));
        EXPECT_EQ(s.buttons()[2]->image()->name(), "app");
        EXPECT_EQ(s.buttons()[0]->image()->name(), "Calendar") << "the bundle's icon";
    }
    EXPECT_EQ(scene.settings->wideloomDock.get().favorites.size(), 4u) << "the stored list stays as it is";

    // Counting the applications before and after the click shows that nothing was launched for the
    // unknown identifier.
    const auto apps = platform::Workspace::runningApplications().size();
    clickIcon(0, 2);
    scene.advance(1);
    EXPECT_EQ(platform::Workspace::runningApplications().size(), apps) << "an unknown identifier does nothing";
}

TEST_F(DockDesktopTest, TheDesktopListsEachDisplaysWindowsById) {
    start([](WideloomDockSettings& d) { d.source = WideloomDockSettings::Source::desktop; });
    const auto editor = scene.windowsOf("Editor");
    const auto terminal = scene.windowsOf("Terminal");
    const auto mail = scene.windowsOf("Mail");
    // The expected lists are sorted here because the desktop's own order of windows may differ
    // from the order of their identifiers.
    std::vector<std::uint32_t> left(editor.begin(), editor.end());
    std::sort(left.begin(), left.end());
    std::vector<std::uint32_t> right{terminal[0], mail[0]};
    std::sort(right.begin(), right.end());
    EXPECT_EQ(firstWindows(slider(0)), left);
    EXPECT_EQ(firstWindows(slider(1)), right);
    // Without a strip there is no order that dragging could change.
    EXPECT_FALSE(slider(0).items()[0].windows[0].reorderable);
    EXPECT_EQ(titles(slider(0))[0], "Editor  \u2014  main.cpp");
}

TEST_F(DockDesktopTest, AFavouriteLaunchesThenActivatesThenFocusesItsLatestWindow) {
    start([](WideloomDockSettings& d) {
        d.showFavorites = true;
        d.favorites = {"org.example.Calendar"};
    });
    ASSERT_EQ(titles(slider(0))[0], "Calendar");
    clickIcon(0, 0);
    scene.advance(1);
    const auto calendar = running("Calendar");
    ASSERT_TRUE(calendar) << "the click launched it";
    // Another application is brought forward first, so that the next click has something to
    // change.
    scene.desktop.activate(scene.pid("Editor"));
    scene.advance(0.5);
    clickIcon(0, 0);
    scene.advance(0.5);
    EXPECT_EQ(scene.desktop.frontmost(), calendar) << "the next click activates it";

    platform::sim::WindowSpec w;
    w.frame = {100, 100, 500, 400};
    w.title = "Week";
    const auto week = *scene.desktop.openWindow(*calendar, w);
    w.title = "Month";
    const auto month = *scene.desktop.openWindow(*calendar, w);
    // Week is focused, then Month, then Week again, with a second between. Month was opened last,
    // so choosing by order of opening would pick the wrong window; the time of the last focus
    // picks Week.
    scene.desktop.focusWindow(week);
    scene.advance(1);
    scene.desktop.focusWindow(month);
    scene.advance(1);
    scene.desktop.focusWindow(week);
    scene.advance(1);
    scene.desktop.activate(scene.pid("Editor"));
    scene.advance(1);
    // The choice rests on these remembered times, so the test makes sure that one was recorded
    // before it relies on it.
    ASSERT_TRUE(scene.manager->dockFocusTimes.contains(week));
    // Focusing may have caused writes already; clearing them makes the counts below belong to the
    // click alone.
    scene.desktop.clearAXWrites();
    // The favourite's place is searched for because the dock lists windows too.
    const auto index = static_cast<std::size_t>(std::find_if(slider(0).items().begin(), slider(0).items().end(),
                                                             [](const DockItem& i) { return i.isFavorite(); }) -
                                                slider(0).items().begin());
    clickIcon(0, index);
    scene.advance(1);
    EXPECT_EQ(scene.writesOf(week, "AXMain"), 1u) << "its most recently focused window";
    EXPECT_EQ(scene.writesOf(month, "AXMain"), 0u);
    EXPECT_EQ(scene.desktop.frontmost(), calendar);
}

TEST_F(DockDesktopTest, AHungApplicationsWindowGivesWayToTheNextChoice) {
    start([](WideloomDockSettings& d) { d.source = WideloomDockSettings::Source::desktop; });
    const auto editor = scene.pid("Editor");
    const auto editorWindow = slider(0).items()[0].windows[0].label.id;
    const auto mailWindow = scene.windowsOf("Mail")[0];
    scene.desktop.updateApplicationBehaviour(editor, [](auto& b) { b.hangs = true; });
    scene.desktop.clearAXWrites();
    // The entries are copied before any choice is made, so both calls use the same values even if
    // the dock rebuilds its rows in between.
    const DockItem editorItem = slider(0).items()[0];
    const DockItem mailItem = slider(1).items()[1];
    ASSERT_EQ(editorItem.windows[0].label.id, editorWindow);
    ASSERT_EQ(mailItem.windows[0].label.id, mailWindow);
    // Both choices are made before the hung application's queue takes up the first: the raise
    // waits there, and finds a newer choice when its turn comes.
    const double chosen = platform::mediaTime();
    scene.manager->activateDockItem(scene.displayIDs()[0], editorItem, editorWindow);
    // The simulated clock must not have moved: waiting for the hung application here would hold up
    // the whole program.
    EXPECT_EQ(platform::mediaTime(), chosen) << "choosing returns at once";
    scene.manager->activateDockItem(scene.displayIDs()[1], mailItem, mailWindow);
    scene.advance(0.5);
    EXPECT_EQ(scene.writesOf(mailWindow, "AXMain"), 1u) << "the next choice is not held up";
    // The application stays hung for 10 s and then answers for another 10 s, which gives the raise
    // left in its queue its turn. By then Mail is the newer choice, so the raise has to drop out
    // without writing, and Mail stays in front.
    scene.advance(10);
    scene.desktop.updateApplicationBehaviour(editor, [](auto& b) { b.hangs = false; });
    scene.advance(10);
    for (const auto& write : scene.writes()) EXPECT_NE(write.pid, editor) << write.attribute << " was written to the hung application";
    EXPECT_EQ(scene.desktop.frontmost(), scene.pid("Mail"));
}

// ---- stored settings --------------------------------------------------------------------------------

TEST_F(DockDesktopTest, FavouritesComeBackAfterARestartAndABrokenRecordIsKeptAside) {
    start([](WideloomDockSettings& d) {
        d.showFavorites = true;
        d.favorites = {"org.example.Notes", "org.example.Calendar"};
    });
    scene.stopAndWait();
    scene.makeManager();
    // Checked before startup, so the values come from the store at the moment the manager is made.
    EXPECT_EQ(scene.settings->wideloomDock.get().favorites, (std::vector<std::string>{"org.example.Notes", "org.example.Calendar"}));
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(titles(slider(0))[0], "Notes");
    EXPECT_EQ(titles(slider(0))[1], "Calendar");

    // One bad part is enough to refuse a record: an unknown placement, a number among the
    // favourites, or text that is not JSON at all. The first two hold readable values such as
    // "enabled":true, yet the settings come back as the defaults and nothing is taken over piece
    // by piece.
    const std::vector<std::string> broken{
        R"({"enabled":true,"source":"desktop","placement":"sideways","scrolling":"browse","groupByApp":false,"showFavorites":true,"favorites":[]})",
        R"({"enabled":true,"source":"desktop","placement":"reserved","scrolling":"browse","groupByApp":false,"showFavorites":true,"favorites":["a",3]})",
        "not JSON",
    };
    for (const auto& text : broken) {
        scene.stopAndWait();
        // The copy kept from the previous round is removed, so the check below proves that this
        // round's text was set aside.
        scene.db->remove("wideloomDock.v1.unreadable");
        // The text is written between stopping the old manager and making the new one, which reads
        // it.
        scene.storeText("wideloomDock.v1", text);
        scene.makeManager();
        EXPECT_EQ(scene.settings->wideloomDock.get(), WideloomDockSettings{}) << text;
        EXPECT_EQ(scene.storedText("wideloomDock.v1.unreadable"), text);
        auto changed = scene.settings->wideloomDock.get();
        changed.enabled = true;
        // This stores a good record in place of the broken one. The manager made next has to load
        // it, and must leave the text kept aside as it was.
        scene.settings->wideloomDock = changed;
        scene.makeManager();
        EXPECT_TRUE(scene.settings->wideloomDock.get().enabled);
        EXPECT_EQ(scene.storedText("wideloomDock.v1.unreadable"), text) << "untouched by the change and the restart";
    }
}

}  // namespace
}  // namespace sliverine
