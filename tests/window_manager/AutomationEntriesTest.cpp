// The automation doors: internal commands refused, one command at a time, one result each, and a
// result for a command that is no longer current dropped.

#include <gtest/gtest.h>

#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// The fixture adds no display or window and runs no start-up. Commands accepted here answer
// unavailable, which is enough to tell who was let in and whose answer counted.
class AutomationEntriesTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    std::vector<AutomationResult> results;
    AutomationEntriesTest() { scene.makeManager(); }
    WindowManager& wm() { return *scene.manager; }
    // Answers are collected in the order they arrive: a refusal within the call itself, an
    // accepted command's only after the scene's time advances.
    void port(Action action) {
        wm().runPortCommand(action, [this](AutomationResult r) { results.push_back(r); });
    }
};

TEST_F(AutomationEntriesTest, InternalCommandsAreRefusedAtOnceAlsoWhileAnotherRuns) {
    for (auto action : {Action::toggleFloat, Action::retile, Action::togglePause, Action::toggleCarousel, Action::showMinimap}) {
        port(action);
    }
    EXPECT_EQ(results, std::vector<AutomationResult>(5, AutomationResult::invalidCommand));
    EXPECT_FALSE(wm().automationRequest);

    results.clear();
    // This command holds the single slot, as no time passes to answer it. The retile after it
    // still gets invalidCommand and not busy, so the kind of command is judged before the slot.
    port(Action::switchWorkspace2);
    port(Action::retile);
    EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::invalidCommand});
}

TEST_F(AutomationEntriesTest, ASecondCommandIsBusyUntilTheFirstAnswers) {
    port(Action::switchWorkspace2);
    port(Action::focusLeft);
    EXPECT_EQ(results, std::vector<AutomationResult>{AutomationResult::busy});
    scene.advance(0.01);
    EXPECT_EQ(results, (std::vector<AutomationResult>{AutomationResult::busy, AutomationResult::unavailable}));
    EXPECT_FALSE(wm().automationRequest);
    port(Action::focusLeft);
    scene.advance(0.01);
    EXPECT_EQ(results.back(), AutomationResult::unavailable) << "accepted again once answered";
    EXPECT_EQ(results.size(), 3u);
}

TEST_F(AutomationEntriesTest, AResultForAnOlderTokenIsDropped) {
    port(Action::switchWorkspace2);
    ASSERT_TRUE(wm().automationRequest);
    // A copy of the token, so the comparison below shows whether the wrong token disturbed the
    // pending request.
    const auto current = *wm().automationRequest;
    std::vector<AutomationResult> delivered;
    const auto deliver = [&](AutomationResult r) { delivered.push_back(r); };
    wm().finishAutomationRequest(AutomationResult::completed, "an older token", deliver);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(wm().automationRequest, current);
    wm().finishAutomationRequest(AutomationResult::completed, current, deliver);
    EXPECT_EQ(delivered, std::vector<AutomationResult>{AutomationResult::completed});
    // `results` is filled only by the command's own callback, which is why it is kept apart from
    // `delivered`.
    scene.advance(0.01);
    EXPECT_TRUE(results.empty()) << "the late answer of the finished command is dropped";
}

TEST_F(AutomationEntriesTest, ALinkCommandReportsItsCommandAndDeadline) {
    std::vector<std::tuple<AutomationResult, Action, double>> finished;
    const auto finish = [&](AutomationResult r, Action a, double d) { finished.emplace_back(r, a, d); };
    // showMinimap is refused without taking the slot, so nextWorkspace is accepted although no
    // time passes between them. The different deadlines, 12.5 and 13.5, show that each answer
    // hands back the value given with its own command.
    wm().runLinkCommand(Action::showMinimap, finish, 12.5);
    wm().runLinkCommand(Action::nextWorkspace, finish, 13.5);
    scene.advance(0.01);
    EXPECT_EQ(finished, (std::vector<std::tuple<AutomationResult, Action, double>>{
                            {AutomationResult::invalidCommand, Action::showMinimap, 12.5},
                            {AutomationResult::unavailable, Action::nextWorkspace, 13.5}}));
}

}  // namespace
}  // namespace sliverine::test
