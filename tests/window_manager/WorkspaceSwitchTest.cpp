// Switching workspaces on the simulated desktop: workspace 1 holds [a b*] [c] of one application,
// workspace 2 holds [d*] of another. A switch minimizes the leaving windows, shows and focuses
// the arriving ones and stores the selection; one that cannot hide its windows brings them back.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "platform/input/Pointer.hpp"
#include "platform/sim/InputDevices.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"
#include "strip/SavedStrip.hpp"
#include "window_manager/workspaces/WorkspaceBook.hpp"

namespace sliverine::test {
namespace {

/// The application comes to the front with `window` focused, and the manager has heard of it.
void focusInFront(WindowManagerScene& scene, const std::string& application, WindowID window) {
    // The application comes forward before its window is focused, and the 0.2 s lets the news
    // travel. Without that wait a following send command could still act on the window focused
    // earlier.
    scene.desktop.activate(scene.pid(application));
    scene.desktop.focusWindow(window);
    scene.advance(0.2);
}

/// A saved strip of one column per window.
SavedStrip savedColumns(std::initializer_list<WindowID> ids) {
    SavedStrip saved;
    // The ids are not checked against open windows, so a test can save a window that has closed,
    // such as 99.
    for (const WindowID id : ids) {
        SavedColumn column;
        column.windows = {id};
        column.proportion = 0.5;
        saved.columns.push_back(column);
    }
    return saved;
}

// Fixture with one display and two applications: Alpha owns a, b and c, Delta owns d. Since the
// workspaces belong to different applications, a switch has to change the front application as
// well as the focused window.
class WorkspaceSwitchTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    platform::sim::DisplayID display = 0;
    std::vector<AutomationResult> results;

    WorkspaceSwitchTest() {
        display = testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.makeManager();
        scene.settings->workspacesEnabled = true;
        scene.openLetters("Alpha", "abc", {100, 100, 600, 400});
        scene.openLetters("Delta", "d", {700, 100, 600, 400});
        scene.startPastStartup();
        // Only the strips are set here; the windows follow later. Tests therefore call settle()
        // before they act, inside an ASSERT, which a constructor cannot use.
        scene.setStrip("[d*]", std::nullopt, 2);
        scene.setStrip("[a b*] [c]");
    }
    WindowManager& wm() { return *scene.manager; }
    // Builds the key under which the book keeps its selection: display id, slash, Space id,
    // without a workspace number.
    std::string spaceText() const {
        const auto state = scene.state();
        return state->info.id + "/" + std::to_string(state->space.id);
    }
    // Decodes the text that was really stored instead of asking the manager's memory. The result
    // is empty both when no book is stored and when it has no entry for this Space, so a test that
    // cares about the difference must look at the stored text too.
    std::optional<std::int64_t> storedSelection() const {
        const auto stored = scene.storedText("workspaces.v1");
        if (!stored) return std::nullopt;
        const auto book = WorkspaceBook::decode(*stored).book;
        const auto entry = book.selected.find(spaceText());
        return entry == book.selected.end() ? std::nullopt : std::optional(entry->second);
    }
    /// Runs a workspace command as automation does; its result lands in `results`.
    void automation(Action action) {
        // The value() call insists on a workspace command, so any other action fails here. Each
        // answer is appended, which lets tests notice a second answer as well as a wrong one.
        const auto command = workspaceCommand(action).value();
        wm().switchWorkspaceForAutomation(command.number, command.kind, nullptr, std::nullopt,
                                          [this](AutomationResult result) { results.push_back(result); });
    }
    // The latency counts for every call made to the window, so an operation of several calls takes
    // a multiple of it. Passing 0 makes the window quick again for later calls.
    void slowDown(WindowID id, double seconds) {
        scene.desktop.updateWindowBehaviour(id, [seconds](auto& b) { b.latency = seconds; });
    }
};

TEST_F(WorkspaceSwitchTest, SwitchingHidesTheLeavingWindowsAndShowsTheArrivingOnes) {
    ASSERT_TRUE(scene.settle());
    ASSERT_TRUE(scene.minimized(d)) << "workspace 2 is not shown";
    ASSERT_EQ(printStrip(*scene.state()->currentStrip()), "[a|b*] [c]");

    scene.press(Action::switchWorkspace2);
    ASSERT_TRUE(scene.settle());
    for (const auto w : {a, b, c}) EXPECT_TRUE(scene.minimized(w)) << windowName(w);
    EXPECT_FALSE(scene.minimized(d));
    EXPECT_TRUE(scene.holdsTarget(d));
    EXPECT_EQ(scene.state()->activeWorkspace, 2);
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "[d*]");
    // The front application and its focused window are checked separately, because an application
    // can have d focused while another one still receives the keys.
    EXPECT_EQ(scene.desktop.frontmost(), scene.pid("Delta"));
    EXPECT_EQ(scene.desktop.application(scene.pid("Delta"))->focusedWindow, d);
    EXPECT_EQ(storedSelection(), 2);
    EXPECT_FALSE(wm().workspaceError);

    scene.press(Action::switchWorkspace1);
    ASSERT_TRUE(scene.settle());
    for (const auto w : {a, b, c}) {
        EXPECT_FALSE(scene.minimized(w)) << windowName(w);
        EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
    }
    EXPECT_TRUE(scene.minimized(d));
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "[a|b*] [c]");
    EXPECT_EQ(scene.desktop.application(scene.pid("Alpha"))->focusedWindow, b);
    // A missing entry stands for workspace 1. The check after it shows that the book itself is
    // still stored, so the entry is absent because it was removed and not because nothing was
    // written.
    EXPECT_FALSE(storedSelection()) << "workspace 1 is never written down";
    EXPECT_TRUE(scene.storedText("workspaces.v1"));
}

TEST_F(WorkspaceSwitchTest, CommandsThatNameNoOtherWorkspaceChangeNothing) {
    struct Row {
        const char* name;
        std::int64_t count;
        bool enabled;
        Action action;
        std::int64_t shown;
        AutomationResult result;
        /// The count as a hand-edited stored book gives it until the settings apply.
        std::optional<std::int64_t> bookCount = std::nullopt;
    };
    // With 4 workspaces, previous from 1 gives 4 and next from 4 gives 1. A count of 0 or -3
    // leaves nothing to wrap around, so those rows expect no change, also when a workspace is
    // named by number.
    const Row rows[] = {
        {"previous from 1 wraps to the last", 4, true, Action::previousWorkspace, 4, AutomationResult::completed},
        {"next on 4 of 4 wraps to 1", 4, true, Action::nextWorkspace, 1, AutomationResult::completed},
        {"a number beyond the count", 4, true, Action::switchWorkspace5, 1, AutomationResult::noChange},
        {"the workspace already shown", 4, true, Action::switchWorkspace1, 1, AutomationResult::noChange},
        {"one workspace only", 1, true, Action::nextWorkspace, 1, AutomationResult::noChange},
        {"workspaces off", 4, false, Action::switchWorkspace2, 1, AutomationResult::noChange},
        {"a stored count of 0", 4, true, Action::nextWorkspace, 1, AutomationResult::noChange, 0},
        {"a stored count of -3", 4, true, Action::previousWorkspace, 1, AutomationResult::noChange, -3},
        {"a stored count of -3, by number", 4, true, Action::switchWorkspace2, 1, AutomationResult::noChange, -3},
    };
    ASSERT_TRUE(scene.settle());
    for (const auto& row : rows) {
        scene.settings->workspaceCount = row.count;
        scene.settings->workspacesEnabled = row.enabled;
        ASSERT_TRUE(scene.settle()) << row.name;
        // Only the row "next on 4 of 4" has to begin on workspace 4. The row with a stored count
        // of 0 also uses next with a count of 4, and the bookCount test keeps it out of this
        // preparation.
        if (row.action == Action::nextWorkspace && row.count == 4 && !row.bookCount) {
            automation(Action::switchWorkspace4);
            ASSERT_TRUE(scene.settle()) << row.name;
        }
        // Written after the settle, so that applying the row's settings cannot replace it before
        // the command runs. The true count is put back once the command has finished.
        if (row.bookCount) wm().workspaceCount = *row.bookCount;
        // Drops the answer of the preparing switch, since the row expects exactly one result.
        results.clear();
        automation(row.action);
        ASSERT_TRUE(scene.settle()) << row.name;
        wm().workspaceCount = row.count;
        EXPECT_EQ(scene.state()->activeWorkspace, row.shown) << row.name;
        EXPECT_EQ(results, std::vector<AutomationResult>{row.result}) << row.name;
        // Every row assumes that it starts on workspace 1, so a row that ended elsewhere goes back
        // first.
        if (scene.state()->activeWorkspace != 1) {
            automation(Action::switchWorkspace1);
            ASSERT_TRUE(scene.settle()) << row.name;
        }
    }
}

TEST_F(WorkspaceSwitchTest, ARefusedMinimizeBringsTheWorkspaceBackAndSaysSo) {
    ASSERT_TRUE(scene.settle());
    // Only c refuses. The hides of a and b can succeed, so ending the switch means showing again
    // what was already minimized, not merely stopping.
    scene.desktop.updateWindowBehaviour(c, [](auto& b) { b.failingWrites["AXMinimized"] = platform::AXError::cannotComplete; });
    const auto changes = scene.stateChanges.size();
    automation(Action::switchWorkspace2);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::unconfirmed});
    EXPECT_FALSE(wm().workspaceTransition);
    EXPECT_EQ(scene.state()->activeWorkspace, 1);
    EXPECT_FALSE(storedSelection());
    EXPECT_EQ(wm().workspaceError, "Sliverine could not confirm the workspace change.");
    // The message must also reach whoever listens for state changes; setting the field alone would
    // not be enough.
    EXPECT_GT(scene.stateChanges.size(), changes);
    for (const auto w : {a, b, c}) {
        EXPECT_FALSE(scene.minimized(w)) << windowName(w);
        EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
    }
    EXPECT_TRUE(scene.minimized(d));
    EXPECT_EQ(scene.desktop.application(scene.pid("Alpha"))->focusedWindow, b);

    // The next switch that starts clears the message.
    scene.desktop.updateWindowBehaviour(c, [](auto& b) { b.failingWrites.clear(); });
    automation(Action::switchWorkspace2);
    ASSERT_TRUE(scene.settle());
    EXPECT_FALSE(wm().workspaceError);
    EXPECT_EQ(scene.state()->activeWorkspace, 2);
}

TEST_F(WorkspaceSwitchTest, AHungApplicationEndsTheSwitchAfterTwoSecondsAndItsLateReportIsIgnored) {
    ASSERT_TRUE(scene.settle());
    // Three calls of 0.9 s each: the minimize reports after 2.7 s.
    slowDown(c, 0.9);
    automation(Action::switchWorkspace2);
    // The switch waits 2 s at most: at 1.95 s it is still open, at 2.05 s it has ended. The
    // minimize of c reports only at 2.7 s, when there is no switch left for it to confirm.
    scene.advance(1.95);
    EXPECT_TRUE(wm().workspaceTransition) << "still waiting";
    EXPECT_TRUE(results.empty());
    scene.advance(0.1);
    EXPECT_FALSE(wm().workspaceTransition);
    EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::unconfirmed});
    // Makes later calls quick, so that bringing the windows back can finish. The settle also lets
    // the late report arrive before the results are counted again.
    slowDown(c, 0);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(results.size(), 1u) << "the late minimize report does not count";
    EXPECT_EQ(scene.state()->activeWorkspace, 1);
    for (const auto w : {a, b, c}) EXPECT_FALSE(scene.minimized(w)) << windowName(w);
    EXPECT_TRUE(wm().workspaceError);
}

TEST_F(WorkspaceSwitchTest, PausingOrLeavingTheSpaceEndsTheSwitch) {
    // The pause comes first because the round with the Space change leaves the display on another
    // Space, where workspace 1 of the first Space can no longer be checked.
    for (const bool pause : {true, false}) {
        ASSERT_TRUE(scene.settle());
        results.clear();
        slowDown(c, 1.0);
        automation(Action::switchWorkspace2);
        scene.advance(0.3);
        ASSERT_TRUE(wm().workspaceTransition);
        if (pause) {
            scene.press(Action::togglePause);
        } else {
            const auto other = scene.desktop.addSpace(display).value();
            scene.desktop.switchSpace(display, other);
        }
        // Together with the first wait this makes 0.6 s, less than one call to c and well below
        // the 2 s limit. Only the interruption can have ended the switch by now.
        scene.advance(0.3);
        EXPECT_FALSE(wm().workspaceTransition) << (pause ? "pause" : "Space change");
        EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::unconfirmed});
        slowDown(c, 0);
        if (pause) {
            scene.press(Action::togglePause);
            ASSERT_TRUE(scene.settle());
            EXPECT_EQ(scene.state()->activeWorkspace, 1);
            for (const auto w : {a, b, c}) EXPECT_FALSE(scene.minimized(w)) << windowName(w);
        }
    }
}

TEST_F(WorkspaceSwitchTest, ALeavingWindowThatClosesOrQuitsStillLetsTheSwitchCommit) {
    // The order matters: the first round closes c and ends on workspace 2, and the second starts
    // there and returns to 1 while d is leaving.
    for (const bool quit : {false, true}) {
        ASSERT_TRUE(scene.settle());
        results.clear();
        if (!quit) {
            slowDown(c, 0.6);
            automation(Action::switchWorkspace2);
            // After 0.2 s the first 0.6 s call to the window is still running, so the window
            // disappears in the middle of its hide. A window that no longer exists counts as gone
            // from the screen and must not hold the switch back.
            scene.advance(0.2);
            scene.desktop.closeWindow(c);
        } else {
            // Back to 1 while d's application quits during its hide.
            slowDown(d, 0.6);
            automation(Action::switchWorkspace1);
            scene.advance(0.2);
            ASSERT_TRUE(wm().workspaceTransition);
            scene.desktop.quit(scene.pid("Delta"));
        }
        ASSERT_TRUE(scene.settle()) << (quit ? "quit" : "close");
        EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::completed}) << (quit ? "quit" : "close");
        EXPECT_EQ(scene.state()->activeWorkspace, quit ? 1 : 2);
        EXPECT_FALSE(wm().workspaceError);
    }
}

TEST_F(WorkspaceSwitchTest, APointerThatMovesAwayDuringTheSwitchStaysWhereItIs) {
    scene.settings->mouseFollowsFocus = true;
    for (const double nudge : {1.0, 3.0}) {
        ASSERT_TRUE(scene.settle());
        // The second round goes the opposite way, so both possible leaving windows are slowed.
        // That keeps the switch open long enough to move the pointer during it.
        slowDown(c, 0.5);
        slowDown(d, 0.5);
        // Below every window, so the focused one is never already under the pointer.
        scene.world.input().movePointer({300, 898});
        scene.advance(0.1);
        const auto pressed = scene.state()->activeWorkspace == 1 ? Action::switchWorkspace2 : Action::switchWorkspace1;
        scene.press(pressed);
        ASSERT_TRUE(wm().workspaceTransition);
        scene.world.input().movePointer({300 + nudge, 898});
        scene.advance(0.1);
        ASSERT_TRUE(wm().workspaceTransition);
        // A movement of 1 point keeps the remembered origin, one of 3 points drops it. Without an
        // origin the switch no longer moves the pointer to the focused window, because the person
        // is using it.
        EXPECT_EQ(wm().workspaceTransition->pointerOrigin.has_value(), nudge < 2);
        slowDown(c, 0);
        slowDown(d, 0);
        ASSERT_TRUE(scene.settle());
        const auto focused = scene.state()->currentStrip()->focusedColumn()->activeWindow().value();
        // The pointer counts as moved by the manager when it is no longer where the test last put
        // it.
        const bool warped = scene.world.input().pointerLocation() != platform::Point{300 + nudge, 898};
        EXPECT_EQ(warped, nudge < 2) << "nudged by " << nudge << ", focus on " << windowName(focused);
    }
}

/// Runs the main queue until the running switch has committed or ended.
void untilCommitted(WindowManagerScene& scene) {
    // Steps of 10 ms stop close to the moment of the commit, so the waits that follow can be
    // measured from it. The 300 steps cover 3 s, more than the 2 s a switch may take. Running out
    // of steps is not reported, so tests check workspaceTransition themselves where it matters.
    for (int i = 0; i < 300 && scene.manager->workspaceTransition; ++i) scene.advance(0.01);
}

TEST_F(WorkspaceSwitchTest, AnEmptyWorkspaceConfirmsAtOnce) {
    ASSERT_TRUE(scene.settle());
    // Workspace 3 is empty, but a, b and c still have to leave for it. Only the following step,
    // from 3 to 4, has no window on either side.
    automation(Action::switchWorkspace3);
    ASSERT_TRUE(scene.settle());
    ASSERT_EQ(results, std::vector<AutomationResult>{AutomationResult::completed});
    // Nothing leaves and nothing arrives: the switch commits and confirms in the same call.
    automation(Action::switchWorkspace4);
    // No time passes between the command and this check, so an answer that waited for a later turn
    // of the queue would be missing here.
    EXPECT_EQ(results, (std::vector<AutomationResult>{AutomationResult::completed, AutomationResult::completed}));
    EXPECT_EQ(scene.state()->activeWorkspace, 4);
}

TEST_F(WorkspaceSwitchTest, AWindowThatStaysMinimizedIsUnconfirmedAfterTheDeadlineButTheSwitchStays) {
    ASSERT_TRUE(scene.settle());
    // The same refusal as for a leaving window, but d is the arriving one and fails to be shown.
    // By then the switch has committed, so it is reported and not undone.
    scene.desktop.updateWindowBehaviour(d, [](auto& b) { b.failingWrites["AXMinimized"] = platform::AXError::cannotComplete; });
    automation(Action::switchWorkspace2);
    untilCommitted(scene);
    ASSERT_FALSE(wm().workspaceTransition);
    // Measured from the commit, the answer is still open after 1.6 s and given by 1.75 s, so the
    // deadline of the confirmation lies between the two.
    scene.advance(1.6);
    EXPECT_TRUE(results.empty()) << "still trying";
    scene.advance(0.15);
    EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::unconfirmed});
    EXPECT_EQ(wm().workspaceError, "Sliverine could not confirm the workspace change.");
    EXPECT_EQ(scene.state()->activeWorkspace, 2) << "the switch is not undone";
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(WorkspaceSwitchTest, ACommandAPauseOrASpaceChangeDuringTheConfirmationEndsIt) {
    const auto home = scene.desktop.display(display)->currentSpace;
    const auto other = scene.desktop.addSpace(display).value();
    for (const std::string interruption : {"command", "pause", "Space change"}) {
        SCOPED_TRACE(interruption);
        ASSERT_TRUE(scene.settle());
        results.clear();
        // The first reading waits behind d's move; it comes well before the deadline.
        slowDown(d, 0.05);
        // A switch that has committed is kept when its confirmation is interrupted, so each round
        // may start on either workspace and goes to the other.
        automation(scene.state()->activeWorkspace == 1 ? Action::switchWorkspace2 : Action::switchWorkspace1);
        untilCommitted(scene);
        ASSERT_FALSE(wm().workspaceTransition);
        ASSERT_TRUE(results.empty());
        if (interruption == "pause") {
            scene.settings->enabled = false;
        } else if (interruption == "command") {
            // Moving the focus is a command of its own: from then on the window the switch wanted
            // focused need not be the right one, so the wait ends.
            wm().performAction(Action::focusLeft, {}, true);
        } else {
            scene.desktop.switchSpace(display, other);
        }
        // After 1.0 s a confirmation would normally still be waiting, so an answer at this point
        // comes from the interruption and not from the deadline.
        scene.advance(1.0);
        EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::unconfirmed});
        slowDown(d, 0);
        // Undoes all three kinds of interruption whichever one ran, so the next round starts
        // enabled and on the first Space.
        scene.settings->enabled = true;
        scene.desktop.switchSpace(display, home);
    }
}

TEST_F(WorkspaceSwitchTest, ADestinationWindowClosingDuringTheConfirmationStillLetsItComplete) {
    ASSERT_TRUE(scene.settle());
    // Slow enough that the first reading comes after the close.
    slowDown(d, 0.05);
    automation(Action::switchWorkspace2);
    untilCommitted(scene);
    ASSERT_FALSE(wm().workspaceTransition);
    ASSERT_TRUE(results.empty());
    // The confirmation was waiting for d to be shown and focused. Once d is gone there is nothing
    // left to wait for, and the answer is completed instead of running into the deadline.
    scene.desktop.closeWindow(d);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::completed}) << "d was the focus it waited for";
    EXPECT_FALSE(wm().workspaceError);
}

TEST_F(WorkspaceSwitchTest, AFocusedWindowWhoseApplicationStaysBehindIsUnconfirmed) {
    ASSERT_TRUE(scene.settle());
    // Alpha has to be in front beforehand; otherwise the refused request for Delta would make no
    // difference.
    scene.desktop.activate(scene.pid("Alpha"));
    // Delta cannot be brought to the front: d shows, but Alpha keeps the keyboard.
    scene.desktop.updateApplicationBehaviour(scene.pid("Delta"), [](auto& b) {
        b.failingWrites["AXFrontmost"] = platform::AXError::cannotComplete;
    });
    automation(Action::switchWorkspace2);
    untilCommitted(scene);
    scene.advance(1.6);
    EXPECT_TRUE(results.empty());
    // The window itself has arrived, so what keeps the confirmation open is the application behind
    // it. A check of window states alone would wrongly report success.
    EXPECT_FALSE(scene.minimized(d));
    scene.advance(0.15);
    EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::unconfirmed});
    EXPECT_EQ(scene.desktop.frontmost(), scene.pid("Alpha"));
    EXPECT_EQ(scene.state()->activeWorkspace, 2);
}

TEST_F(WorkspaceSwitchTest, APassThatConfirmsAfterTheDeadlineDoesNotAnswerAgain) {
    ASSERT_TRUE(scene.settle());
    // Every call to d takes 0.4 s: the first reading of d comes back after the deadline, and by
    // then d is shown and in front.
    slowDown(d, 0.4);
    automation(Action::switchWorkspace2);
    untilCommitted(scene);
    // The deadline has passed and answered before the slow reading of d comes back. That reading
    // would now find everything in order, yet the command must not be answered twice.
    scene.advance(1.75);
    EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::unconfirmed});
    slowDown(d, 0);
    ASSERT_TRUE(scene.settle());
    EXPECT_FALSE(scene.minimized(d));
    EXPECT_EQ(scene.desktop.application(scene.pid("Delta"))->focusedWindow, d);
    EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::unconfirmed}) << "answered once";
}

TEST_F(WorkspaceSwitchTest, HiddenTabsStayMinimizedAcrossSwitchesAndBelongToTheShownWorkspace) {
    // Angle brackets make a tabbed column: only b shows and a is minimized as the inactive tab.
    // Here a minimized window does not mean that its workspace is hidden.
    scene.setStrip("<a|b*> [c]");
    ASSERT_TRUE(scene.settle());
    ASSERT_TRUE(scene.minimized(a));
    const auto one = scene.state()->currentKey();
    // Counted before the switches, so that the equal number afterwards proves a was left alone
    // both ways, and not shown for a moment and minimized again.
    const auto minimizeWrites = scene.writesOf(a, "AXMinimized");
    automation(Action::switchWorkspace2);
    ASSERT_TRUE(scene.settle());
    automation(Action::switchWorkspace1);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(results, (std::vector<AutomationResult>{AutomationResult::completed, AutomationResult::completed}));
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "<a|b*> [c]");
    EXPECT_TRUE(scene.minimized(a)) << "the inactive tab stays minimized";
    EXPECT_EQ(scene.writesOf(a, "AXMinimized"), minimizeWrites) << "and is never shown in between";
    ASSERT_TRUE(wm().tabTargets.contains(a));
    EXPECT_TRUE(wm().tabTargets.at(a).hidden);
    // The tab entry must name workspace 1 as its owner again.
    EXPECT_EQ(wm().tabTargets.at(a).owner, one);
    for (const auto w : {b, c}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
}

TEST_F(WorkspaceSwitchTest, ASentWindowWaitsMinimizedAndArrivesAfterTheFocusedColumn) {
    ASSERT_TRUE(scene.settle());
    // A send acts on the window that really has the focus, which the check after this confirms.
    // The strip's own mark on b would not be enough.
    focusInFront(scene, "Alpha", b);
    ASSERT_EQ(wm().actualFocusedWindow, b);
    automation(Action::sendToWorkspace2);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::completed});
    EXPECT_EQ(scene.state()->activeWorkspace, 1) << "the display keeps its workspace";
    EXPECT_TRUE(scene.minimized(b));
    // The focus moves to a, which shared the column with b, and not to the next column.
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "[a*] [c]");
    EXPECT_EQ(scene.desktop.application(scene.pid("Alpha"))->focusedWindow, a);

    automation(Action::switchWorkspace2);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "[d*] [b]") << "d keeps the focus";
    EXPECT_FALSE(scene.minimized(b));
    EXPECT_TRUE(scene.holdsTarget(b));
}

TEST_F(WorkspaceSwitchTest, SendingIntoAWorkspaceNotYetShownTakesOnlyItsOwnSavedWindows) {
    ASSERT_TRUE(scene.settle());
    // Workspace 3 was never shown: its saved form still names c, now shown on workspace 1, and
    // a window that no longer exists.
    auto key = scene.state()->currentKey();
    key.workspace = 3;
    // Neither window may be taken from this list: c is shown on workspace 1 and 99 does not exist.
    // Restoring the list unfiltered would pull c off the screen.
    const auto saved = savedColumns({c, WindowID{99}});
    wm().stripFor(key, *scene.state())->pendingRestore = saved;
    focusInFront(scene, "Alpha", b);
    automation(Action::sendToWorkspace3);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::completed});
    EXPECT_EQ(printStrip(*wm().stripFor(key, *scene.state())), "[b*]");
    EXPECT_FALSE(scene.minimized(c)) << "c stays where it is shown";
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "[a*] [c]");
}

TEST_F(WorkspaceSwitchTest, UnminimizingAHiddenWindowShowsItsWorkspaceAndFocusesIt) {
    ASSERT_TRUE(scene.settle());
    scene.press(Action::switchWorkspace2);
    ASSERT_TRUE(scene.settle());
    ASSERT_TRUE(scene.minimized(c));
    // The person brings c back from the Dock.
    scene.desktop.setMinimized(c, false);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.state()->activeWorkspace, 1);
    EXPECT_TRUE(scene.minimized(d));
    for (const auto w : {a, b, c}) EXPECT_FALSE(scene.minimized(w)) << windowName(w);
    // The star moves from b to c, while b keeps the mark within its own column. The switch thus
    // focuses the window that was brought back and not the one focused when the workspace was
    // left.
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "[a|b^] [c*]");
    EXPECT_EQ(scene.desktop.frontmost(), scene.pid("Alpha"));
    EXPECT_EQ(scene.desktop.application(scene.pid("Alpha"))->focusedWindow, c);
}

TEST_F(WorkspaceSwitchTest, TurningWorkspacesOffBringsEveryHiddenWindowBack) {
    ASSERT_TRUE(scene.settle());
    scene.press(Action::switchWorkspace2);
    ASSERT_TRUE(scene.settle());
    ASSERT_TRUE(scene.minimized(a));
    scene.settings->workspacesEnabled = false;
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.state()->activeWorkspace, 1);
    const auto strip = scene.state()->currentStrip();
    for (const auto w : {a, b, c, d}) {
        EXPECT_FALSE(scene.minimized(w)) << windowName(w);
        EXPECT_TRUE(strip->columnIndex(w)) << windowName(w);
        EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
    }
    EXPECT_TRUE(wm().workspaceHidden.empty());
    EXPECT_TRUE(wm().workspaces.windows.empty());
}

// Workspace 2 shows [d*] while workspace 1's [a b] [c] is hidden: whichever way the workspaces
// fold into one, the hidden windows come back in front of d, where the folded strip puts them,
// and the strip never holds them in another order on the way.
TEST_F(WorkspaceSwitchTest, FoldingIntoOneWorkspaceBringsTheHiddenWindowsBackInTheFoldedOrder) {
    struct Row {
        const char* name;
        std::function<void(AppSettings&)> change;
        const char* folded;
    };
    // The results differ in one mark: lowering the count keeps b marked within its column, turning
    // workspaces off does not. The order of the windows is the same both ways.
    const Row rows[] = {
        {"workspaces turned off", [](AppSettings& s) { s.workspacesEnabled = false; }, "[a|b] [c] [d*]"},
        {"the count lowered to 1", [](AppSettings& s) { s.workspaceCount = 1; }, "[a|b^] [c] [d*]"},
    };
    const std::vector<WindowID> folded{a, b, c, d};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row folded everything into one strip, so workspaces are turned on again and
        // both strips rebuilt before each row.
        scene.settings->workspacesEnabled = true;
        scene.settings->workspaceCount = 4;
        ASSERT_TRUE(scene.settle());
        scene.setStrip("[d*]", std::nullopt, 2);
        scene.setStrip("[a b*] [c]");
        ASSERT_TRUE(scene.settle());
        scene.press(Action::switchWorkspace2);
        ASSERT_TRUE(scene.settle());
        ASSERT_TRUE(scene.minimized(a));
        ASSERT_EQ(printStrip(*scene.state()->currentStrip()), "[d*]");

        row.change(*scene.settings);
        for (int step = 0; step < 300; ++step) {
            scene.advance(0.01);
            // Keeps the folded order but only the windows the strip holds at this moment, then
            // compares the two. Holding {c, d} passes, while {d, a} fails because the filter gives
            // {a, d}. Windows may return one by one, but none may stand in the wrong place even
            // for 10 ms.
            const auto held = scene.state()->currentStrip()->allWindows();
            std::vector<WindowID> inFoldedOrder;
            std::copy_if(folded.begin(), folded.end(), std::back_inserter(inFoldedOrder),
                         [&](WindowID w) { return std::find(held.begin(), held.end(), w) != held.end(); });
            ASSERT_EQ(held, inFoldedOrder) << "after " << (step + 1) * 10 << " ms: " << printStrip(*scene.state()->currentStrip());
        }
        ASSERT_TRUE(scene.settle());
        EXPECT_EQ(printStrip(*scene.state()->currentStrip()), row.folded);
        for (const auto w : folded) {
            EXPECT_FALSE(scene.minimized(w)) << windowName(w);
            EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
        }
        EXPECT_LT(scene.frame(c).minX(), scene.frame(d).minX()) << "on screen too, c stands left of d";
    }
}

TEST_F(WorkspaceSwitchTest, LoweringTheCountWhileALostWorkspaceShowsFoldsItIntoTheLastOneLeft) {
    ASSERT_TRUE(scene.settle());
    scene.desktop.activate(scene.pid("Alpha"));
    // Leaves a on workspace 1, c on 3 and b on 4, with d on 2. Each window is focused before its
    // send because the command takes the focused one.
    for (const auto& [w, action] : {std::pair{c, Action::sendToWorkspace3}, std::pair{b, Action::sendToWorkspace4}}) {
        scene.desktop.focusWindow(w);
        scene.advance(0.2);
        automation(action);
        ASSERT_TRUE(scene.settle());
    }
    automation(Action::switchWorkspace4);
    ASSERT_TRUE(scene.settle());
    ASSERT_EQ(printStrip(*scene.state()->currentStrip()), "[b*]");

    scene.settings->workspaceCount = 2;
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.state()->activeWorkspace, 2);
    // Workspace 2 keeps d in front, then receives c from 3 and b from 4. The numbers of the
    // workspaces decide the order, not which one was on screen.
    EXPECT_EQ(scene.state()->currentStrip()->allWindows(), (std::vector<WindowID>{d, c, b})) << "3's, then 4's after 2's";
    for (const auto w : {b, c, d}) EXPECT_FALSE(scene.minimized(w)) << windowName(w);
    EXPECT_TRUE(scene.minimized(a));
    EXPECT_EQ(storedSelection(), 2);
}

TEST_F(WorkspaceSwitchTest, ANewManagerKeepsAHiddenWorkspaceHiddenUntilItIsShown) {
    ASSERT_TRUE(scene.settle());
    ASSERT_TRUE(scene.minimized(d));
    EXPECT_EQ(scene.stopAndWait(), 1);
    // The new manager knows about d only from what was stored. It must see that d is minimized
    // because it belongs to workspace 2, neither showing it nor adding it to the current strip.
    scene.makeManager();
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    EXPECT_TRUE(scene.minimized(d)) << "still a member of workspace 2";
    for (const auto w : {a, b, c}) EXPECT_FALSE(scene.minimized(w)) << windowName(w);
    EXPECT_FALSE(scene.state()->currentStrip()->columnIndex(d));

    scene.press(Action::switchWorkspace2);
    ASSERT_TRUE(scene.settle());
    EXPECT_FALSE(scene.minimized(d));
    EXPECT_TRUE(scene.holdsTarget(d));
    for (const auto w : {a, b, c}) EXPECT_TRUE(scene.minimized(w)) << windowName(w);
}

/// Two displays side by side, each with a strip of its own and workspaces on.
class TwoDisplayWorkspaces : public ::testing::Test {
protected:
    WindowManagerScene scene;
    std::vector<AutomationResult> results;

    TwoDisplayWorkspaces() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        // This display begins at x = 1440, exactly where the first one ends. A window pushed out
        // past the right edge of the first would therefore still be visible here.
        testsupport::addDisplay(scene.desktop, {1440, 0, 1920, 1080});
        makeManager();
    }
    void makeManager() {
        scene.makeManager();
        scene.settings->workspacesEnabled = true;
        scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    }
    void automation(Action action) {
        const auto command = workspaceCommand(action).value();
        // Names the display state explicitly, so the command concerns the first display whichever
        // one has the focus.
        scene.manager->switchWorkspaceForAutomation(command.number, command.kind, scene.state(), std::nullopt,
                                                    [this](AutomationResult result) { results.push_back(result); });
    }
};

TEST_F(TwoDisplayWorkspaces, AParkedWindowConfirmsOnlyWhenItIsOffEveryDisplay) {
    scene.openLetters("Alpha", "a", {100, 100, 600, 400});
    scene.openLetters("Delta", "def", {100, 100, 600, 400});
    scene.startPastStartup();
    scene.setStrip("[d*] [e] [f]", std::nullopt, 2);
    scene.setStrip("[a*]");
    ASSERT_TRUE(scene.settle());
    ASSERT_TRUE(scene.minimized(f));
    // The round in which f can be moved runs first, because nothing gives f its movability back
    // after the other.
    for (const bool stuck : {false, true}) {
        SCOPED_TRACE(stuck ? "f stays on the second display" : "f parks beside the first");
        results.clear();
        if (stuck) {
            // f waits on the second display and can no longer be moved from there.
            scene.desktop.moveWindow(f, {1600, 200});
            scene.desktop.updateWindowBehaviour(f, [](auto& b) { b.positionSettable = false; });
            ASSERT_TRUE(scene.settle());
        }
        automation(Action::switchWorkspace2);
        untilCommitted(scene);
        ASSERT_EQ(scene.state()->activeWorkspace, 2);
        scene.advance(0.5);
        // The manager has f down as parked in both rounds. The position read after this shows
        // whether f really left, and that is what the answer has to depend on.
        EXPECT_TRUE(scene.manager->parkedTargets.contains(f)) << "scrolled out of view";
        EXPECT_EQ(scene.frame(f).minX() >= 1440, stuck);
        // With the 0.5 s before, this makes 1.8 s since the commit, past the deadline of the
        // confirmation, so the failing round has its answer too.
        scene.advance(1.3);
        EXPECT_EQ(results, std::vector<AutomationResult>{stuck ? AutomationResult::unconfirmed : AutomationResult::completed});
        automation(Action::switchWorkspace1);
        ASSERT_TRUE(scene.settle());
    }
}

TEST_F(TwoDisplayWorkspaces, ANewManagerSendingIntoAWorkspaceNeverShownMovesOnlyTheSentWindow) {
    scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
    scene.openLetters("Beta", "c", {1600, 100, 600, 400});
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    const auto second = scene.state(scene.displayIDs().at(1));
    ASSERT_TRUE(second->currentStrip()->columnIndex(c));
    auto three = scene.state()->currentKey();
    three.workspace = 3;
    // The old manager stops before the stored layout is edited, so it cannot save over the change.
    ASSERT_EQ(scene.stopAndWait(), 1);

    // What an earlier run saved for workspace 3 of the first display: c, which now tiles on the
    // second display, and a window that has closed since.
    const auto saved = savedColumns({c, WindowID{99}});
    auto layout = platform::parseJson(scene.storedText("layout.v2").value_or("{}")).value();
    // Only the entry for workspace 3 is replaced; the rest of the layout stays as the first
    // manager saved it, so the new one starts from a real saved state.
    layout[three.storageKey()] = platform::toJson(saved);
    scene.storeText("layout.v2", platform::dumpJson(layout));

    makeManager();
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    focusInFront(scene, "Alpha", b);
    automation(Action::sendToWorkspace3);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::completed});
    EXPECT_EQ(printStrip(*scene.manager->stripFor(three, *scene.state())), "[b*]");
    EXPECT_TRUE(scene.minimized(b));

    // Later scans leave c where it tiles.
    scene.manager->scheduleRefresh();
    ASSERT_TRUE(scene.settle());
    // Looked up again because the state read earlier belonged to the manager that was stopped.
    const auto stays = scene.state(scene.displayIDs().at(1));
    EXPECT_TRUE(stays->currentStrip()->columnIndex(c));
    EXPECT_FALSE(scene.minimized(c));
    EXPECT_TRUE(scene.holdsTarget(c));
    // The closed window must not enter the book as a member of workspace 3 just because the saved
    // strip named it.
    EXPECT_FALSE(scene.manager->workspaces.windows.contains(99));
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "[a*]");
}

}  // namespace
}  // namespace sliverine::test
