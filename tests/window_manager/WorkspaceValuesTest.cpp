// The values a workspace switch works with: which workspace a command names, and when a batch of
// hides is done; and the order in which automation's readiness refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"
#include "window_manager/workspaces/WorkspaceBook.hpp"

namespace sliverine::test {
namespace {

TEST(WorkspaceNumberTest, CommandsNameAWorkspaceWithinTheCountOrNone) {
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    struct Row {
        std::int64_t current, count, value;
        bool relative;
        std::optional<std::int64_t> target;
    };
    const Row rows[] = {
        {1, 4, -1, true, 4},    // previous from the first wraps to the last
        {4, 4, 1, true, 1},     // next from the last wraps to the first
        {2, 4, 1, true, 3},
        {1, 1, 1, true, 1},     // one workspace: every step lands where it started
        {1, 1, -1, true, 1},
        {1, 4, 5, false, std::nullopt},
        {1, 4, 0, false, std::nullopt},
        {1, 4, 4, false, 4},
        {3, 4, 3, false, 3},    // the caller drops a target equal to the current one
        {1, 0, 1, true, std::nullopt},  // a stored count of 0 or below names nothing
        {1, -3, -1, true, std::nullopt},
        {1, 0, 1, false, std::nullopt},
        {7, 4, 1, true, 1},     // a current workspace beyond the count counts as the last
        {0, 4, -1, true, 4},    // one below 1 as the first
        {1, 4, big, true, 4},   // no overflow on extreme steps
        {2, 4, -big, true, 3},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(resolveWorkspaceNumber(row.current, row.count, row.value, row.relative), row.target)
            << row.current << " of " << row.count << (row.relative ? " by " : " to ") << row.value;
    }
}

TEST(WorkspaceHideBatchTest, DoneWhenTheLastWindowIsHiddenFailedOnceAnyFails) {
    using Answer = WorkspaceHideBatch::Answer;
    WorkspaceHideBatch batch{{1, 2, 3}};
    EXPECT_EQ(batch.finishHide(1, HideOutcome::hidden), Answer::wait);
    EXPECT_EQ(batch.finishHide(9, HideOutcome::failed), Answer::wait) << "not one of the batch";
    EXPECT_EQ(batch.finishHide(1, HideOutcome::hidden), Answer::wait) << "reported twice";
    EXPECT_EQ(batch.finishHide(2, HideOutcome::alreadyMinimized), Answer::wait);
    EXPECT_EQ(batch.finishHide(3, HideOutcome::hidden), Answer::done);

    WorkspaceHideBatch failing{{1, 2}};
    EXPECT_EQ(failing.finishHide(1, HideOutcome::failed), Answer::failed);
    EXPECT_TRUE(failing.failed);
    EXPECT_EQ(failing.finishHide(2, HideOutcome::hidden), Answer::failed);
    EXPECT_EQ(failing.finishHide(9, HideOutcome::hidden), Answer::failed) << "a failed batch stays failed";

    EXPECT_EQ(hideOutcome(false), HideOutcome::hidden);
    EXPECT_EQ(hideOutcome(true), HideOutcome::alreadyMinimized);
    EXPECT_EQ(hideOutcome(std::nullopt), HideOutcome::failed);
}

TEST(AutomationReadinessTest, TheFirstReasonInOrderDecides) {
    WindowManagerScene scene;
    testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
    scene.makeManager();
    auto& wm = *scene.manager;
    EXPECT_EQ(wm.automationReadiness(), AutomationResult::unavailable) << "not started";
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(wm.automationReadiness(), std::nullopt);

    // Each row adds its condition to those of the rows after it; the row's own answer wins.
    struct Row {
        const char* name;
        std::function<void()> apply;
        std::optional<AutomationResult> answer;
    };
    const Row rows[] = {
        {"the Space not reconciled yet", [&] { scene.state()->hasReconciledCurrentSpace = false; },
         AutomationResult::unavailable},
        {"a switch runs", [&] { wm.workspaceTransition = transitionOf(scene.state()->currentKey()); },
         AutomationResult::busy},
        {"windows held for a drag", [&] { wm.heldForDrag = {1}; }, AutomationResult::busy},
        {"start-up not finished", [&] { wm.startupDone = false; }, AutomationResult::unavailable},
        {"no permission", [&] { wm.accessibilityAllowsManagement = false; }, AutomationResult::accessibilityRequired},
        {"practice", [&] { wm.isPracticing = true; }, AutomationResult::practicing},
        {"paused", [&] { scene.settings->enabled = false; }, AutomationResult::paused},
    };
    for (const auto& row : rows) {
        row.apply();
        EXPECT_EQ(wm.automationReadiness(), row.answer) << row.name;
    }
    // Undo before the manager stops.
    wm.workspaceTransition.reset();
    wm.heldForDrag.clear();
    wm.isPracticing = false;
}

}  // namespace
}  // namespace sliverine::test
