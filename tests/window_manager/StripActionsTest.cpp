// The strip commands' edge cases beyond the command table: crossing to the neighbouring display at
// a strip's end, commands that change nothing, the width round trips, the guards, and the
// overlays' clicks and drags.

#include <gtest/gtest.h>

#include "support/WindowLetters.hpp"
#include "window_manager/CommandScene.hpp"

namespace sliverine::test {
namespace {

/// Runs one command on the first display as the dispatcher would, crossing edges by the setting.
void run(CommandScene& s, Action action) { s.wm().performAction(action, {}, true); }

// The display whose frame starts at the origin runs the command, and the other holds [c] [d*]. A
// crossing therefore shows as the star moving from d to c there, while the first strip prints the
// same as before in every case.
TEST(StripActions, FocusAtAStripEndCrossesOnlyWithTheSettingAndVerticalOverlap) {
    struct Case {
        std::string strip;
        Action action;
        bool setting;
        platform::Rect second;
        bool crosses;
    };
    const platform::Rect beside{1440, 0, 1440, 900}, above{0, -900, 1440, 900};
    // The display above covers y from -900 to 0 and the first one 0 to 900, so they touch but
    // share no height, and focusRight stays. In the last case the neighbour begins at x 1440, so
    // focusLeft from the empty strip finds nothing, while focusRight crosses even without a column
    // to leave.
    for (const auto& [notation, action, setting, second, crosses] :
         {Case{"[a] [b*]", Action::focusRight, true, beside, true}, Case{"[a] [b*]", Action::focusRight, false, beside, false},
          Case{"[a] [b*]", Action::focusRight, true, above, false}, Case{"", Action::focusRight, true, beside, true},
          Case{"", Action::focusLeft, true, beside, false}}) {
        WindowManagerScene scene;
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        testsupport::addDisplay(scene.desktop, second);
        scene.openLetters("Alpha", "abcd");
        scene.makeManager();
        scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        scene.startPastStartup();
        std::string here, there;
        // The two displays are told apart by their origin, so the test does not depend on the
        // order in which the IDs are listed.
        for (const auto& id : scene.displayIDs()) (scene.state(id)->info.frame.origin == platform::Point{0, 0} ? here : there) = id;
        const auto first = scene.state(here);
        scene.setStrip(notation, here);
        // The star is on d but c is the window remembered for that display, so landing on c can be
        // told from leaving the strip untouched.
        scene.setStrip("[c] [d*]", there)->lastFocusedWindows[there] = c;
        ASSERT_TRUE(scene.settle());
        // Waiting 1.5 seconds lets a save left over from the setup run out. Otherwise the saveWork
        // check below could see that one instead of the command's own.
        scene.advance(1.5);
        auto& overlays = dynamic_cast<RecordedOverlays&>(*first->overlays);
        const auto pulses = overlays.minimapPulses;

        scene.manager->performStripAction(action, first, setting);
        const std::string label = notation + " " + std::string(rawValue(action));
        EXPECT_EQ(printStrip(*first->currentStrip()), notation) << label;
        EXPECT_EQ(printStrip(*scene.state(there)->currentStrip()), crosses ? "[c*] [d]" : "[c] [d*]") << label;
        // With the setting off, the command at the strip's end still pulses once. With it on, the
        // count stays the same even in the two cases that find no display to cross to.
        EXPECT_EQ(overlays.minimapPulses, pulses + (setting ? 0 : 1)) << label << ": a crossing does not pulse this display";
        // With the setting on and no neighbour, no save is scheduled. With it off, one is pending
        // although the strip prints the same.
        EXPECT_EQ(scene.manager->saveWork != nullptr, crosses || !setting) << label;
        ASSERT_TRUE(scene.settle());
    }
}

// Each case gives a command nothing to work on: an end column without a neighbour to stack into, a
// pinned column for the three width commands, a plain stack for the tab command, and a stack with
// no heights set by hand for equalizing.
TEST(StripActions, CommandsThatChangeNothingWriteAndSaveNothing) {
    struct Case {
        Action action;
        std::string strip;
        bool pinFocused;
    };
    for (const auto& [action, strip, pinFocused] :
         {Case{Action::stackIntoLeft, "[a*] [b] [c]", false}, Case{Action::stackIntoRight, "[a] [b] [c*]", false},
          Case{Action::widen, "[a] [b*] [c]", true}, Case{Action::cycleWidth, "[a] [b*] [c]", true},
          Case{Action::fullWidth, "[a] [b*] [c]", true}, Case{Action::previousTab, "[a*|b] [c]", false},
          Case{Action::equalizeStackHeights, "[a*|b] [c]", false}}) {
        CommandScene s(1, "abc");
        s.scene.setStrip(strip);
        // The pin goes in before the strip settles, so the frame writes it causes are finished
        // before they are counted.
        if (pinFocused) s.strip()->columns[1]->pin = ColumnPin{EdgeSide::left, s.state()->currentKey()};
        ASSERT_TRUE(s.scene.settle());
        s.scene.advance(1.5);
        // This must hold before the key press, or a save still waiting from the setup would be
        // blamed on the command.
        ASSERT_FALSE(s.wm().saveWork);
        const auto before = s.printed();
        const auto writes = s.scene.writes().size();
        s.scene.press(action);
        ASSERT_TRUE(s.scene.settle());
        EXPECT_EQ(s.printed(), before) << rawValue(action);
        EXPECT_EQ(s.scene.writes().size(), writes) << rawValue(action);
        EXPECT_FALSE(s.wm().saveWork) << rawValue(action);
    }
}

// The commands act on the focused column, so the focus is set on b before b is pinned. The three
// moves then run one after another on the same strip, and b must still be alone at index 1 after
// them.
TEST(StripActions, MoveLeftAtTheFirstScrollingColumnStaysAndAPinnedColumnDoesNotMove) {
    CommandScene s;
    s.scene.setStrip("[a*] [b] [c]");
    run(s, Action::moveLeft);
    EXPECT_EQ(s.printed(), "[a*] [b] [c]");
    s.strip()->focusedIndex = 1;
    s.strip()->columns[1]->pin = ColumnPin{EdgeSide::left, s.state()->currentKey()};
    for (const auto action : {Action::moveLeft, Action::moveRight, Action::moveToLast}) run(s, action);
    EXPECT_EQ(s.strip()->columns[1]->windows, std::vector<WindowID>{b});
}

TEST(StripActions, FullWidthRoundTripAndItsRestoreWidths) {
    CommandScene s;
    s.scene.setStrip("[a*] [b]");
    // This is a handle on the column itself, not a copy, so the checks below see what each command
    // changed and the loop can set the width directly.
    const auto column = s.strip()->columns[0];
    run(s, Action::fullWidth);
    EXPECT_EQ(column->proportion, 1.0);
    EXPECT_EQ(column->proportionBeforeFullWidth, 0.5);
    run(s, Action::fullWidth);
    EXPECT_EQ(column->proportion, 0.5);
    // The remembered width is used once and then cleared. The loop below relies on that, since it
    // tests what happens when nothing is remembered.
    EXPECT_FALSE(column->proportionBeforeFullWidth);

    struct Case {
        double newWindowWidth;
        double restored;
    };
    // A column at 1.0 with no remembered width falls back to the setting: 0.4 gives 0.4. Zero and
    // negative settings name no width, so both give 0.5.
    for (const auto& [newWindowWidth, restored] : {Case{0.4, 0.4}, Case{0, 0.5}, Case{-1, 0.5}}) {
        s.scene.settings->newWindowWidth = newWindowWidth;
        column->proportion = 1.0;
        run(s, Action::fullWidth);
        EXPECT_EQ(column->proportion, restored) << newWindowWidth;
    }

    // The loop left the column at 0.5, so a carousel command that touched the proportion would
    // show up as another value here.
    s.scene.settings->carouselMode = true;
    auto& overlays = s.overlays();
    // The earlier full width commands may have added indicators too, so only the increase is
    // checked.
    const auto shown = overlays.widthHUDs.size();
    run(s, Action::fullWidth);
    EXPECT_TRUE(column->fillsCarouselWidth);
    EXPECT_EQ(column->proportion, 0.5) << "the carousel only flips the flag";
    EXPECT_EQ(overlays.widthHUDs.size(), shown + 1);
}

TEST(StripActions, WidthIndicatorShowsTheNewWidthInPoints) {
    CommandScene s;
    s.scene.setStrip("[a*] [b]");
    run(s, Action::widen);
    // This is a reference to the live list, so the size check at the end also sees indicators
    // added after this point.
    const auto& shown = s.overlays().widthHUDs;
    ASSERT_EQ(shown.size(), 1u);
    // One widen step adds 0.05 to the starting 0.5.
    EXPECT_DOUBLE_EQ(shown[0].fraction, 0.55);
    EXPECT_EQ(shown[0].visibleFrame, s.state()->info.visibleFrame);
    ASSERT_TRUE(s.scene.settle());
    // The indicator was recorded before the strip settled, yet it carries the size the window ends
    // up with, so it shows the target and not a size from the middle of the animation.
    EXPECT_EQ(shown[0].width, s.scene.frame(a).width());
    EXPECT_EQ(shown[0].height, s.scene.frame(a).height());

    s.strip()->columns[0]->pin = ColumnPin{EdgeSide::left, s.state()->currentKey()};
    s.wm().announceColumnWidth(*s.state());
    EXPECT_EQ(shown.size(), 1u) << "a pinned column is not part of the scrolling strip";
}

// Each guard flag is set alone and cleared again before the next one, so a command that is stopped
// can be blamed on one guard.
TEST(StripActions, GuardsStopBeforeAnything) {
    CommandScene s;
    s.scene.setStrip("[a*|b] [c]");
    ASSERT_TRUE(s.scene.settle());
    auto& overlays = s.overlays();

    s.wm().mouseDragging = true;
    run(s, Action::toggleColumnTabs);
    EXPECT_EQ(s.printed(), "[a*|b] [c]") << "no tabs while the mouse drags";
    s.wm().mouseDragging = false;

    s.wm().interactiveScroll = true;
    run(s, Action::pinColumnLeft);
    EXPECT_FALSE(s.strip()->columns[0]->pin) << "no pin while a swipe scrolls";
    s.wm().interactiveScroll = false;

    s.wm().workspaceTransition = transitionOf(s.state()->currentKey());
    const auto pulses = overlays.minimapPulses;
    const auto generation = s.wm().actionGeneration;
    // Without the transition the stack would move past c. The unchanged generation shows that the
    // command was turned away before it counted as an action.
    s.wm().performStripAction(Action::moveRight, s.state(), false);
    EXPECT_EQ(s.printed(), "[a*|b] [c]");
    EXPECT_EQ(overlays.minimapPulses, pulses) << "not even the minimap pulses";
    EXPECT_EQ(s.wm().actionGeneration, generation);
}

TEST(OverlayCallbacks, ArrowsMinimapAndTabs) {
    CommandScene s(1, "abcd");
    s.scene.setStrip("[a] [b*] <c|d>");
    ASSERT_TRUE(s.scene.settle());
    auto& overlays = *s.state()->overlays;

    // A minimap drag puts a's column after the tabs and focuses it.
    overlays.onMinimapReorder(a, MinimapDropTarget{c, true});
    EXPECT_EQ(s.strip()->columns.back()->windows, std::vector<WindowID>{a});
    overlays.onMinimapReorder(a, MinimapDropTarget{a, false});
    EXPECT_EQ(s.strip()->columns.back()->windows, std::vector<WindowID>{a}) << "onto itself nothing moves";

    // A tab click shows that tab and focuses its column.
    overlays.onTabClick(d);
    EXPECT_EQ(s.printed(), "[b] <c|d*> [a]");

    // A minimap click makes the window the active one of its column.
    overlays.onMinimapClick(c);
    // The tab column is at index 1 because a's column was dragged to the end. Index 0 in it is c,
    // where the tab click had left d active.
    EXPECT_EQ(s.strip()->columns[1]->activeIndex, 0);

    // An arrow steps the focus without crossing displays.
    s.strip()->focusedIndex = 0;
    const auto generation = s.wm().actionGeneration;
    overlays.onArrowClick(EdgeSide::left);
    EXPECT_EQ(s.wm().actionGeneration, generation + 1);
    ASSERT_TRUE(s.scene.settle());
    EXPECT_EQ(s.windowsOffTarget(), std::vector<WindowID>{});
}

}  // namespace
}  // namespace sliverine::test
