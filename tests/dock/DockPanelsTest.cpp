// The dock's panels and icon strip without a window manager: hand-made presentations, the pointer
// and the keyboard of the simulated desktop.
#include <gtest/gtest.h>

#include "dock/DockFixture.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/input/Event.hpp"

namespace sliverine {
namespace {

using platform::Point;
using platform::Rect;
using Placement = WideloomDockSettings::Placement;

// Each test builds presentations from item helpers, hands them to the dock through show, moves the
// simulated pointer or presses keys, then reads back panel frames, slider state and the events
// list. An event string names the action and the display, then the item's title and window, as in
// "activate 1: w1 1". The events list gathers entries from show as well, so tests clear it or look
// only at its last entry.
class DockPanelsTest : public testsupport::DockDesktop {};

TEST_F(DockPanelsTest, PanelsAreSizedForTheirIconsAndCentredAboveTheBottom) {
    struct Case {
        const char* name;
        std::vector<DockItem> items;
        Rect area;
        Rect frame;  // global, top-left origin
    };
    auto withFavourites = std::vector<DockItem>{favorite("a"), favorite("b"), windowItem(1, "w")};
    auto onlyFavourites = std::vector<DockItem>{favorite("a"), favorite("b"), favorite("c")};
    // An icon slot is 45 pt and the panel adds 12, so three icons give 3 * 45 + 12 = 147, and a
    // window after favourites adds 8 for 155. The panel keeps 7 pt from the area's sides and
    // bottom, so forty icons are cut to 1000 - 14 = 986. Halves round away from zero: (388 - 147)
    // / 2 = 120.5 becomes 121, and -30 + 26.5 = -3.5 becomes -4.
    const std::vector<Case> cases{
        {"three windows", windowItems(3), Rect(0, 25, 1440, 875), Rect(647, 900 - 7 - 52, 147, 52)},
        {"favourites, then a window", withFavourites, Rect(0, 25, 1440, 875), Rect(643, 841, 155, 52)},
        {"only favourites", onlyFavourites, Rect(0, 25, 1440, 875), Rect(647, 841, 147, 52)},
        {"forty in 1000 pt", windowItems(40), Rect(0, 25, 1000, 800), Rect(7, 825 - 7 - 52, 986, 52)},
        {"half up", windowItems(3), Rect(0, 25, 388, 500), Rect(121, 466, 147, 52)},
        {"half below zero", windowItems(3), Rect(-30, 25, 200, 500), Rect(-4, 466, 147, 52)},
    };
    for (const auto& c : cases) {
        show(presentation(c.items, c.area));
        EXPECT_EQ(panelFrame(), c.frame) << c.name;
        EXPECT_EQ(dock->visibleFrames(), std::vector<Rect>{c.frame}) << c.name;
        EXPECT_EQ(slider().frame(), Rect(0, 0, c.frame.width(), 52)) << c.name;
        EXPECT_TRUE(surface().panel->isVisible()) << c.name;
    }
    EXPECT_EQ(surface().panel->title(), "Wideloom Dock");
    EXPECT_TRUE(surface().panel->canBecomeKeyWindow());
    EXPECT_EQ(surface().panel->level(), platform::WindowLevel::floating);
}

TEST_F(DockPanelsTest, AnAreaTooSmallHasNoPanelAndLosesTheOneItHad) {
    // The first area is too narrow and the second too low, so each dimension is shown to be enough
    // on its own to remove the panel.
    for (const Rect small : {Rect(0, 25, 89, 500), Rect(0, 25, 500, 131)}) {
        show(presentation(windowItems(2)));
        // Held by the test, because the surface is gone after the next show and the panel must
        // still be asked whether it was hidden.
        const auto panel = surface().panel;
        ASSERT_TRUE(panel->isVisible());
        events.clear();
        show(presentation(windowItems(2), small));
        EXPECT_TRUE(dock->surfaces().empty());
        EXPECT_FALSE(panel->isVisible());
        // Exactly one visibility event is expected, so whoever listens hears of the loss once.
        EXPECT_EQ(events, std::vector<std::string>{"visibility"});
        EXPECT_TRUE(dock->visibleFrames().empty());
    }
    show(presentation(windowItems(2)));
    dock->update({}, Placement::reserved, tint);
    EXPECT_TRUE(dock->surfaces().empty()) << "no presentations with the reserved placement remove every panel";
}

TEST_F(DockPanelsTest, RevealShowsAtTheBottomBandAndHidesOnceThePointerLeaves) {
    // The pointer starts far from the bottom edge, so the reveal placement has no reason to show
    // the panel at once.
    move(Point{10, 400});
    show(presentation(windowItems(3)), Placement::reveal);
    const auto panel = surface().panel;
    EXPECT_FALSE(panel->targetVisible());
    const Rect frame = panelFrame();
    // Moving the simulated pointer is followed by an explicit updateReveal, and runUntilIdle lets
    // queued work finish without advancing the clock to the hide delay.
    const auto at = [&](Point p) {
        move(p);
        dock->updateReveal(p);
        world.runUntilIdle();
    };
    // The band is measured from the area's bottom at 900, not from the panel, whose lower edge is
    // at 893. 5 pt above the edge counts as inside, 5.5 does not.
    at(Point{frame.midX(), 900 - 5.5});
    EXPECT_FALSE(panel->targetVisible()) << "5.5 pt above the edge is outside the band";
    at(Point{frame.maxX() + 1, 900});
    EXPECT_FALSE(panel->targetVisible()) << "beside the panel";
    at(Point{frame.midX(), 900 - 5});
    EXPECT_TRUE(panel->targetVisible());

    // Once shown, the panel stays while the pointer is within its frame grown by 7 pt. The frame
    // starts at y 841, so 821 is outside and begins the hide, while 835 is inside again.
    at(Point{frame.midX(), frame.minY() - 20});  // left the grown frame
    world.advance(0.3);
    at(Point{frame.midX(), frame.minY() - 6});  // back within 7 pt above
    // 0.3 + 0.5 seconds is well past the hide delay, so a hide still pending from the first
    // departure would have fired by now.
    world.advance(0.5);
    EXPECT_TRUE(panel->targetVisible()) << "coming back cancels the hide";
    at(Point{frame.midX(), 300});
    // The two steps bracket the delay: still up after 0.34 s, gone after 0.36 s.
    world.advance(0.34);
    EXPECT_TRUE(panel->targetVisible());
    world.advance(0.02);
    EXPECT_FALSE(panel->targetVisible());

    // A drag keeps it up however far the pointer goes; so does the window menu.
    at(Point{frame.midX(), 900});
    move(iconCentre(0));
    press();
    at(Point{700, 100});
    world.advance(1);
    EXPECT_TRUE(panel->targetVisible()) << "dragging";
    release();
    world.advance(0.4);
    EXPECT_FALSE(panel->targetVisible()) << "the release hands it back to the pointer";

    auto items = windowItems(1);
    // A second window makes the click open the window menu instead of activating the window
    // directly.
    items[0].windows.push_back(DockWindow{WindowLabel{100, "second", "Editor", 2}, std::nullopt, true});
    show(presentation(items), Placement::reveal);
    // The frame of the three-icon panel still serves here, since a panel with one icon is centred
    // on the same x.
    at(Point{frame.midX(), 900});
    clickAt(iconCentre(0));
    ASSERT_TRUE(slider().isMenuOpen());
    at(Point{700, 100});
    world.advance(1);
    EXPECT_TRUE(panel->targetVisible()) << "in the window menu";
    // Cancelling the menu must start the hide by itself: the pointer is already away and no
    // further updateReveal follows.
    platform::Menu::openMenu()->cancel();
    world.runUntilIdle();
    EXPECT_FALSE(slider().isMenuOpen());
    world.advance(0.4);
    EXPECT_FALSE(panel->targetVisible());

    // The keyboard in the dock keeps it up too.
    platform::Application::shared().activate();
    at(Point{frame.midX(), 900});
    ASSERT_TRUE(dock->focusForKeyboard(Point{frame.midX(), 900}));
    at(Point{700, 100});
    world.advance(1);
    EXPECT_TRUE(panel->targetVisible()) << "the key window";
    world.input().pressKey(53);
    world.runUntilIdle();
    EXPECT_FALSE(panel->isKeyWindow());
    // With the key window given up, the next pointer update outside the frame starts the usual
    // delay.
    at(Point{700, 120});
    world.advance(0.4);
    EXPECT_FALSE(panel->targetVisible());

    show(presentation({}), Placement::reveal);
    EXPECT_FALSE(panel->targetVisible()) << "no icons, no panel";
}

TEST_F(DockPanelsTest, ClicksChooseAndPressesThatLeaveDoNothing) {
    auto items = windowItems(3);
    // The second icon gets another window with an empty title and id 9, used below for the menu.
    // The first icon keeps one window, so clicking it activates without a menu.
    items[1].windows.push_back(DockWindow{WindowLabel{100, "", "Editor", 9}, std::nullopt, true});
    show(presentation(items));
    events.clear();
    const Point first = iconCentre(0);
    move(first);
    press();
    move(Point{first.x + 3, first.y});
    release();
    EXPECT_EQ(events, std::vector<std::string>{"activate 1: w1 1"}) << "a click that moved under 4 pt";

    events.clear();
    move(first);
    press();
    move(Point{first.x, 300});
    release();
    EXPECT_TRUE(events.empty()) << "a press that ends outside the row";

    // Two windows: the menu, the empty title shown as the application, the focused one checked.
    items[1].title = "two";
    DockPresentation p = presentation(items);
    p.focused = 9;
    show(p);
    clickAt(iconCentre(1));
    const auto menu = platform::Menu::openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->itemTitles(), (std::vector<std::string>{"w2", "Editor"}));
    EXPECT_EQ(menu->items()[1]->state(), platform::MenuItem::State::on);
    // The tag holds the window id, which is how the choice gets back to the window even when its
    // shown title is only the application's name.
    EXPECT_EQ(menu->items()[1]->tag(), 9);
    ASSERT_TRUE(menu->choose("Editor"));
    world.runUntilIdle();
    EXPECT_EQ(events.back(), "activate 1: two 9");
    EXPECT_FALSE(slider().isMenuOpen());
    EXPECT_EQ(slider().windowMenu(), nullptr);
}

TEST_F(DockPanelsTest, DraggingAWindowIconReordersAndOtherDragsScrollTheRow) {
    auto items = windowItems(4);
    // This last item is the pinned one, which must neither lift nor reorder.
    items[3] = windowItem(4, "pinned", false);
    show(presentation(items));
    events.clear();
    const Point second = iconCentre(1);
    move(second);
    press();
    // 10 pt is past the 4 pt that still count as a click, so the press becomes a drag and the icon
    // is lifted.
    move(Point{second.x + 10, second.y});
    EXPECT_EQ(slider().buttons()[1]->alphaValue(), DockSliderView::kLiftedAlpha);
    // The pointer ends 5 pt to the right of the third icon's centre, so window 2 is dropped after
    // window 3.
    move(Point{iconCentre(2).x + 5, second.y});
    release();
    EXPECT_EQ(events, std::vector<std::string>{"reorder 1: 2 after 3"});
    EXPECT_EQ(slider().buttons()[1]->alphaValue(), 1);

    events.clear();
    // The earlier point still hits window 2: a reorder is only reported, and the icons keep their
    // places until a new presentation arrives.
    move(second);
    press();
    move(Point{second.x + 6, second.y});
    release();
    EXPECT_EQ(events, std::vector<std::string>{"reorder 1: 2 after 2"}) << "dropped on itself names itself";

    events.clear();
    const Point pinned = iconCentre(3);
    move(pinned);
    press();
    move(Point{pinned.x - 60, pinned.y});
    EXPECT_EQ(slider().buttons()[3]->alphaValue(), 1) << "a pinned column's icon is not lifted";
    release();
    // A drag from the pinned icon ends with no reorder and no activation either.
    EXPECT_TRUE(events.empty());
}

TEST_F(DockPanelsTest, TenIconsIn300PointsPageAndScroll) {
    // The panel is 314 - 14 = 300 wide, and ten icons need 450. Each side gives 28 pt to a paging
    // button, which leaves 300 - 56 = 244 for the scroller.
    show(presentation(windowItems(10), Rect(0, 25, 314, 500)));
    events.clear();
    DockSliderView& s = slider();
    ASSERT_EQ(s.frame().width(), 300);
    EXPECT_FALSE(s.previousButton()->isHidden());
    EXPECT_FALSE(s.nextButton()->isHidden());
    EXPECT_EQ(s.scroller()->frame(), Rect(28, 3, 244, 46));
    EXPECT_EQ(s.row()->frame().width(), 450);
    EXPECT_EQ(s.previousButton()->frame(), Rect(2, 0, 22, 52));
    EXPECT_EQ(s.nextButton()->frame(), Rect(276, 0, 22, 52));
    EXPECT_EQ(s.nextButton()->toolTip(), "Next Dock icons");
    EXPECT_EQ(s.previousButton()->accessibilityLabel(), "Previous Dock icons");
    // Icon i starts at 45 * i + 2 in the row and is 41 wide, leaving 4 pt between neighbours.
    EXPECT_EQ(s.buttons()[2]->frame(), Rect(92, 4, 41, 38));

    // The visible part ends at 244. Icon 6 starts at 272, in the first slot wholly beyond it, and
    // stays drawn, while icon 9 at 407 is hidden.
    EXPECT_TRUE(s.buttons()[9]->isHidden()) << "an icon scrolled out of view is not drawn";
    EXPECT_FALSE(s.buttons()[6]->isHidden()) << "one slot beyond the visible part is";
    s.nextButton()->performClick();
    // A page is 0.8 of the visible width, 195.2, so some icons stay in sight. A second page would
    // reach 390.4 and is held at 206, and paging back from there gives 10.8.
    EXPECT_DOUBLE_EQ(s.rowOffset(), 0.8 * 244);
    s.nextButton()->performClick();
    EXPECT_DOUBLE_EQ(s.rowOffset(), 450 - 244) << "never beyond the row's end";
    EXPECT_FALSE(s.buttons()[9]->isHidden());
    EXPECT_TRUE(s.buttons()[0]->isHidden());
    s.previousButton()->performClick();
    EXPECT_DOUBLE_EQ(s.rowOffset(), 450 - 244 - 0.8 * 244);

    // Back to a known offset, with the pointer over an icon so that the wheel events reach the
    // row.
    s.scrollRow(0);
    move(iconCentre(1));
    world.input().scroll({0, -3, false});
    world.runUntilIdle();
    EXPECT_EQ(s.rowOffset(), 0) << "a vertical wheel leaves the row";
    // With false the amount counts in lines and one line is a whole 45 pt slot; with true it is
    // taken as points. A negative x raises the offset, so -1 line gives 45 and then +10 points
    // gives 35.
    world.input().scroll({-1, 0, false});
    world.runUntilIdle();
    EXPECT_EQ(s.rowOffset(), 45) << "one line";
    world.input().scroll({10, 0, true});
    world.runUntilIdle();
    EXPECT_EQ(s.rowOffset(), 35);
    EXPECT_TRUE(events.empty());

    // A new context starts the row afresh; the same context keeps it.
    show(presentation(windowItems(10), Rect(0, 25, 314, 500)));
    EXPECT_EQ(s.rowOffset(), 35);
    DockPresentation other = presentation(windowItems(10), Rect(0, 25, 314, 500));
    // Only the workspace differs, which is enough to make it another context although the items
    // and the area are the same.
    other.context.workspace = 2;
    show(other);
    EXPECT_EQ(s.rowOffset(), 0);
}

TEST_F(DockPanelsTest, LinkedScrollingFollowsTheStripAndHandsScrollsOn) {
    // A row 200 pt wider than its visible part: 10 icons (450) in 250 visible.
    DockPresentation p = presentation(windowItems(10), Rect(0, 25, 320, 500));
    // The position is a share of the scrollable distance: 0.5 of the 200 pt gives the offset 100.
    p.linkedPosition = 0.5;
    show(p);
    events.clear();
    ASSERT_EQ(slider().row()->frame().width() - slider().scroller()->contentView()->bounds().width(), 200);
    EXPECT_EQ(slider().rowOffset(), 100);
    move(iconCentre(2));
    world.input().scroll({-5, 0, true});
    world.runUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"scroll 1"});
    EXPECT_EQ(slider().rowOffset(), 100) << "linked: the strip scrolls, not the row";
}

TEST_F(DockPanelsTest, TheCurrentEntryIsSelectedAndMarkedInTheTint) {
    auto items = windowItems(2);
    items.push_back(favorite("org.example.Mail", 300));
    DockPresentation p = presentation(items);
    p.focused = 2;
    // The focused window and the frontmost application select independently, so icons 1 and 2 are
    // selected together.
    p.frontPID = 300;
    show(p);
    const auto& b = slider().buttons();
    EXPECT_FALSE(b[0]->selected);
    EXPECT_TRUE(b[1]->selected && b[1]->marked && b[1]->isAccessibilitySelected());
    EXPECT_TRUE(b[2]->selected) << "an application entry is current while it is frontmost";
    EXPECT_TRUE(b[2]->favorite);
    EXPECT_EQ(b[1]->tint, tint);
    EXPECT_EQ(b[1]->image()->size(), (platform::Size{30, 30}));
    EXPECT_EQ(b[1]->toolTip(), "w2");
    // A copy of the pointer, so the comparison after the next show is with the same button object
    // and not with whatever the list then holds.
    const auto kept = b[0];
    p.focused = 1;
    p.items.push_back(windowItem(7, "new"));
    show(p);
    EXPECT_EQ(slider().buttons()[0], kept) << "buttons are reused by identity";
    EXPECT_TRUE(kept->selected);
    EXPECT_FALSE(slider().buttons()[1]->isAccessibilitySelected());
}

TEST_F(DockPanelsTest, TheKeyboardNavigatesTheIcons) {
    platform::Application::shared().activate();
    DockPresentation p = presentation(windowItems(3));
    p.focused = 2;
    show(p);
    ASSERT_TRUE(dock->focusForKeyboard(area.center()));
    EXPECT_TRUE(surface().panel->isKeyWindow());
    EXPECT_EQ(slider().keyboardIndex(), 1u) << "the marked icon first";
    const auto notes = platform::Application::shared().accessibilityNotifications();
    ASSERT_FALSE(notes.empty());
    // Assistive clients are told of the icon the navigation starts on, not of the panel. The
    // notification holds its element weakly, hence the lock.
    EXPECT_EQ(notes.back().first.lock(), slider().buttons()[1]);
    EXPECT_EQ(notes.back().second, std::string(platform::kAccessibilityFocusedUIElementChangedNotification));

    const auto key = [&](std::uint16_t code) {
        world.input().pressKey(code);
        world.runUntilIdle();
    };
    // From index 1 the first press reaches the last icon, 2, and the other two must neither wrap
    // round nor leave the row.
    key(124);
    key(124);
    key(124);
    EXPECT_EQ(slider().keyboardIndex(), 2u) << "Right arrow stays on the last";
    // During navigation the mark follows the keyboard icon, away from the focused window's icon at
    // index 1.
    EXPECT_TRUE(slider().buttons()[2]->marked);
    EXPECT_FALSE(slider().buttons()[0]->marked);
    key(36);
    EXPECT_EQ(events.back(), "activate 1: w3 3");
    for (int i = 0; i < 4; ++i) key(123);
    EXPECT_EQ(slider().keyboardIndex(), 0u) << "Left arrow stays on the first";
    key(49);
    EXPECT_EQ(events.back(), "activate 1: w1 1");
    key(124);
    key(76);
    EXPECT_EQ(events.back(), "activate 1: w2 2") << "the keypad's Enter acts as Return";
    key(123);

    // Removing the keyboard icon's entry keeps the place, or takes the last icon.
    key(124);
    // The navigation stands on index 2 when that last item is removed, so it must fall back to
    // index 1.
    key(124);
    p.items.pop_back();
    show(p);
    EXPECT_EQ(slider().keyboardIndex(), 1u);

    key(53);
    EXPECT_FALSE(slider().keyboardIndex());
    EXPECT_FALSE(surface().panel->isKeyWindow());
    // Window 2 is still the focused one in the presentation, as the activations above were only
    // reported as events.
    EXPECT_TRUE(slider().buttons()[1]->marked) << "the focused window's icon keeps its mark";
    EXPECT_FALSE(slider().buttons()[0]->marked);
}

TEST_F(DockPanelsTest, KeyboardFocusGoesToTheDockUnderThePointerElseTheFirstById) {
    EXPECT_FALSE(dock->focusForKeyboard(Point{10, 10})) << "no panels";
    DockPresentation a = presentation(windowItems(2));
    DockPresentation b = presentation({});
    // Display "0" sorts before "1" but has no icons, so taking the first by id without looking at
    // its icons would fail here.
    b.context.displayID = "0";
    dock->update({{"1", a}, {"0", b}}, Placement::reveal, tint);
    world.runUntilIdle();
    EXPECT_FALSE(surface().panel->targetVisible());
    EXPECT_TRUE(dock->focusForKeyboard(Point{-500, -500})) << "display 0 has no icons, 1 has";
    EXPECT_TRUE(surface().panel->targetVisible()) << "a hidden panel shows";
    EXPECT_TRUE(surface().panel->isKeyWindow());
    // No focused window was set in this presentation, so navigation starts at the first icon.
    EXPECT_EQ(slider().keyboardIndex(), 0u);
    surface().panel->resignKeyWindow();
    world.runUntilIdle();
    EXPECT_FALSE(slider().keyboardIndex()) << "losing key status ends the navigation";
}

}  // namespace
}  // namespace sliverine
