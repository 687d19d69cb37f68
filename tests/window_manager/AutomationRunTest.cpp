// Automation commands on the simulated desktop, through the command port's entry: each answers
// only once its effect shows in what the applications report, or says why it could not.
// Alpha holds a and b, Beta holds c; the strip is [a*] [b] [c] on one display.

#include <gtest/gtest.h>

#include <algorithm>

#include "CommandScene.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

using R = AutomationResult;

class AutomationRunTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    std::vector<std::pair<R, double>> results;
    double sentAt = 0;

    AutomationRunTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.makeManager();
        scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
        scene.openLetters("Beta", "c", {700, 100, 600, 400});
        scene.startPastStartup();
        scene.setStrip("[a*] [b] [c]");
        EXPECT_TRUE(scene.settle());
    }
    WindowManager& wm() { return *scene.manager; }
    /// Sends a command as the port does; its result and the seconds it took land in `results`.
    void send(Action action) {
        sentAt = platform::mediaTime();
        wm().runPortCommand(action, [this](R r) { results.emplace_back(r, platform::mediaTime() - sentAt); });
    }
    /// Sends a command and waits for its answer.
    R run(Action action, double limit = 6) {
        const auto before = results.size();
        send(action);
        for (double t = 0; t < limit && results.size() == before; t += 0.01) scene.advance(0.01);
        return results.size() == before ? R::busy : results.back().first;
    }
    std::string strip() const { return printStrip(*scene.state()->currentStrip()); }
};

TEST_F(AutomationRunTest, CommandsAreConfirmedOrAnsweredWithWhyTheyChangedNothing) {
    struct Step {
        Action action;
        R result;
        const char* stripAfter;
    };
    const std::vector<Step> steps{
        {Action::focusRight, R::completed, "[a] [b*] [c]"},
        {Action::focusLeft, R::completed, "[a*] [b] [c]"},
        {Action::focusLeft, R::noChange, "[a*] [b] [c]"},   // the first column, already in front
        {Action::focusLast, R::completed, "[a] [b] [c*]"},  // another application comes forward
        {Action::focusRight, R::noChange, "[a] [b] [c*]"},  // the last column
        {Action::moveLeft, R::completed, "[a] [c*] [b]"},
        {Action::moveToNextDisplay, R::noChange, "[a] [c*] [b]"},  // there is one display
        {Action::switchWorkspace2, R::noChange, "[a] [c*] [b]"},   // workspaces are off
        {Action::retile, R::invalidCommand, "[a] [c*] [b]"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(run(step.action), step.result) << rawValue(step.action);
        ASSERT_TRUE(scene.settle());
        EXPECT_EQ(strip(), step.stripAfter) << rawValue(step.action);
    }
    EXPECT_EQ(scene.desktop.frontmost(), scene.pid("Beta"));
    EXPECT_FALSE(wm().automationRequest);
}

TEST_F(AutomationRunTest, SizingAndCentringThatChangeNothingAreNoChange) {
    // Widening, 5 % at a time, ends at the widest column the display allows.
    std::vector<R> widened;
    for (int i = 0; i < 40 && (widened.empty() || widened.back() == R::completed); ++i) {
        widened.push_back(run(Action::widen));
        ASSERT_TRUE(scene.settle());
    }
    ASSERT_GE(widened.size(), 2u);
    EXPECT_EQ(widened.back(), R::noChange);
    EXPECT_EQ(std::count(widened.begin(), widened.end(), R::completed), std::ptrdiff_t(widened.size() - 1));
    EXPECT_EQ(run(Action::narrow), R::completed);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(run(Action::focusRight), R::completed);
    ASSERT_TRUE(scene.settle());
    // Centring scrolls without changing a column: confirmed; once centred, no change.
    EXPECT_EQ(run(Action::center), R::completed);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(run(Action::center), R::noChange);
}

TEST_F(AutomationRunTest, PinningIsConfirmedByThePinnedColumn) {
    EXPECT_EQ(run(Action::pinColumnLeft), R::completed);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(run(Action::focusRight), R::completed);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(run(Action::pinColumnRight), R::completed);
}

TEST_F(AutomationRunTest, WhatHappensDuringTheConfirmationDecidesItsAnswer) {
    // A second request while the first is in flight.
    send(Action::focusRight);
    send(Action::focusLeft);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, R::busy);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(results.back().first, R::completed);

    // A keyboard command meanwhile: the next pass cannot confirm.
    results.clear();
    send(Action::focusRight);
    scene.press(Action::focusLeft);
    scene.advance(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, R::unconfirmed);
    ASSERT_TRUE(scene.settle());

    // The person starts dragging.
    results.clear();
    send(Action::moveRight);
    wm().mouseDown = true;
    scene.advance(1);
    wm().mouseDown = false;
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, R::busy);
}

TEST_F(AutomationRunTest, AHungApplicationIsUnconfirmedAtTheDeadlineAndHoldsNothingElseUp) {
    scene.desktop.updateWindowBehaviour(b, [](auto& behaviour) { behaviour.hangs = true; });
    send(Action::focusRight);
    scene.advance(3.9);
    EXPECT_TRUE(results.empty());
    scene.advance(0.2);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, R::unconfirmed);
    EXPECT_NEAR(results[0].second, 4.0, 0.011);
    // Beta's window is served meanwhile, and a new request starts at once.
    scene.desktop.updateWindowBehaviour(b, [](auto& behaviour) { behaviour.hangs = false; });
    EXPECT_EQ(run(Action::focusLast), R::completed);
    EXPECT_EQ(scene.desktop.application(scene.pid("Beta"))->focusedWindow, c);
}

TEST_F(AutomationRunTest, AFocusThatItsApplicationNeverReportsIsUnconfirmedAtTheDeadline) {
    EXPECT_EQ(run(Action::focusRight), R::completed);
    ASSERT_TRUE(scene.settle());
    // Beta cannot tell which of its windows is focused.
    scene.desktop.updateApplicationBehaviour(scene.pid("Beta"), [](auto& behaviour) {
        behaviour.failingAttributes.emplace("AXFocusedWindow", platform::AXError::cannotComplete);
    });
    send(Action::focusRight);
    scene.advance(4.1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.back().first, R::unconfirmed);
    EXPECT_NEAR(results.back().second, 4.0, 0.011);
}

TEST_F(AutomationRunTest, AnOldPassNeverAnswersANewerRequest) {
    // The first request is answered (busy: the pointer is down at its first pass) while its
    // passes are still scheduled; the next request's answer is its own.
    send(Action::moveRight);
    wm().mouseDown = true;
    scene.advance(0.2);
    wm().mouseDown = false;
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(run(Action::focusLeft), R::completed);
    scene.advance(5);
    EXPECT_EQ(results.size(), 2u) << "no late answer of the first request";
}

TEST(AutomationDisplayMove, AMovedWindowIsConfirmedOnlyOnItsTargetDisplay) {
    CommandScene s(2, "abc");
    s.scene.setStrip("[a*] [b]", s.displayID(0));
    s.scene.setStrip("[c*]", s.displayID(1));
    s.focus(a);
    ASSERT_TRUE(s.scene.settle());
    std::vector<R> results;
    const auto run = [&](Action action) {
        s.wm().runPortCommand(action, [&results](R r) { results.push_back(r); });
        for (int i = 0; i < 600 && s.wm().automationRequest; ++i) s.scene.advance(0.01);
        return results.empty() ? R::busy : results.back();
    };
    EXPECT_EQ(run(Action::moveToNextDisplay), R::completed);
    EXPECT_EQ(s.printed(0), "[b*]");
    EXPECT_EQ(s.printed(1), "[c] [a*]");
    ASSERT_TRUE(s.scene.settle());
    // The application keeps the window where it was: the move cannot be confirmed.
    s.scene.desktop.updateWindowBehaviour(b, [](auto& behaviour) { behaviour.positionSettable = false; });
    s.focus(b);
    EXPECT_EQ(run(Action::moveToNextDisplay), R::unconfirmed);
    EXPECT_EQ(s.printed(1), "[c] [a] [b*]");
}

TEST(AutomationTerminalTabs, ATerminalSettledAtWholeCellsIsConfirmedBothWays) {
    // The default desktop: the terminal takes whole character cells, a little smaller than its
    // target, whenever its column is tabbed or stacked again.
    WindowManagerScene scene{"default"};
    scene.makeManager();
    scene.settings->managedDisplayIDs = std::vector<std::string>{scene.displayIDs().front()};
    scene.startPastStartup();
    scene.advance(1.0);
    ASSERT_TRUE(scene.settle());
    const auto print = [&scene] { return printStrip(*scene.state(scene.displayIDs().front())->currentStrip()); };
    scene.desktop.focusWindow(106);
    scene.desktop.activate(scene.pid("Terminal"));
    ASSERT_TRUE(scene.settle());
    scene.press(Action::stackIntoLeft);
    ASSERT_TRUE(scene.settle());
    ASSERT_EQ(print(), "[105|106*] [110]");
    std::vector<R> results;
    const auto run = [&](Action action) {
        scene.manager->runPortCommand(action, [&results](R r) { results.push_back(r); });
        for (int i = 0; i < 600 && scene.manager->automationRequest; ++i) scene.advance(0.01);
        return results.empty() ? R::busy : results.back();
    };
    EXPECT_EQ(run(Action::toggleColumnTabs), R::completed);
    EXPECT_EQ(print(), "<105|106*> [110]");
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(run(Action::toggleColumnTabs), R::completed);
    EXPECT_EQ(print(), "[105|106*] [110]");
}

}  // namespace
}  // namespace sliverine::test
