// Windows of a workspace that is not shown: those that tile are minimized and recorded as hidden,
// those their rules float are released from the workspace scheme, all in one pass over the book.

#include <gtest/gtest.h>

#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"
#include "system/WindowServer.hpp"

namespace sliverine::test {
namespace {

class WorkspaceHidesTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    WorkspaceHidesTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.makeManager();
        scene.settings->workspacesEnabled = true;
        scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
        scene.openLetters("Floater", "cde", {700, 100, 600, 400});
        scene.startPastStartup();
    }
    WindowManager& wm() { return *scene.manager; }
    /// Puts a window into workspace 2 of the first display's current Space, and its column into
    /// that workspace's strip.
    void sendToWorkspaceTwo(WindowID id) {
        const auto& window = *wm().windows.at(id);
        auto key = scene.state()->currentKey();
        key.workspace = 2;
        wm().workspaces.windows[id] = {key, window.pid, wm().observers.at(window.pid)->launchDate};
        scene.state()->currentStrip()->removeWindow(id);
        wm().stripFor(key, *scene.state())->columns.push_back(Column::make({id}, 0.5));
    }
};

TEST_F(WorkspaceHidesTest, OnePassHidesTheTilingWindowsAndReleasesTheFloatingOnes) {
    ASSERT_TRUE(scene.settle());
    ASSERT_TRUE(wm().workspacesEnabled);
    ASSERT_EQ(printStrip(*scene.state()->currentStrip()), "[a*] [b] [c] [d] [e]");
    // Floater's windows turn floating, then all five are found in a workspace that is not shown.
    scene.settings->appRules = {AppRule::floatingRule("org.example.Floater")};
    for (auto id : {c, d, e}) wm().windowRuleDecisions.at(id).manual = AppRule::Disposition::floating;
    for (auto id : {a, b, c, d, e}) sendToWorkspaceTwo(id);

    const auto listed = WindowServer::onScreenIDs();
    wm().assignSnapshotWindows({listed.begin(), listed.end()});
    EXPECT_EQ(wm().workspaceHides, (std::set<WindowID>{a, b}));
    for (auto id : {c, d, e}) {
        EXPECT_FALSE(wm().workspaces.windows.contains(id)) << windowName(id);
        EXPECT_FALSE(wm().displayStateContaining(id)) << windowName(id);
    }

    scene.advance(1);
    EXPECT_EQ(wm().workspaceHidden, (std::set<WindowID>{a, b}));
    EXPECT_TRUE(wm().workspaceHides.empty());
    for (auto id : {a, b}) EXPECT_TRUE(scene.desktop.window(id)->minimized) << windowName(id);
    for (auto id : {c, d, e}) EXPECT_FALSE(scene.desktop.window(id)->minimized) << windowName(id);
}

TEST_F(WorkspaceHidesTest, AFailedHideReleasesTheWindowAndSaysSo) {
    ASSERT_TRUE(scene.settle());
    sendToWorkspaceTwo(a);
    const auto membership = wm().workspaces.windows.at(a);
    wm().workspaceHides.insert(a);
    wm().finishWorkspaceHide(a, membership, HideOutcome::failed);
    EXPECT_FALSE(wm().workspaces.windows.contains(a));
    EXPECT_FALSE(scene.state()->currentStrip()->columnIndex(a));
    EXPECT_TRUE(wm().workspaceError.has_value());

    // A hide whose window changed workspace meanwhile no longer speaks for it.
    sendToWorkspaceTwo(b);
    auto stale = wm().workspaces.windows.at(b);
    stale.scope.workspace = 3;
    wm().workspaceHides.insert(b);
    wm().finishWorkspaceHide(b, stale, HideOutcome::alreadyMinimized);
    EXPECT_FALSE(wm().workspaceHidden.contains(b));
    EXPECT_TRUE(wm().workspaces.windows.contains(b));
}

TEST(WorkspaceRevealsTest, AnEntryWaitsUntilItsDeadlineOrIsForcedInItsOwnScopeOnly) {
    const DisplayStripKey scope{"D", 1, 2};
    const DisplayStripKey other{"D", 1, std::nullopt};
    struct Case {
        DisplayStripKey asked;
        bool force;
        double now;
        bool pending, kept;
    };
    const Case cases[] = {
        {scope, false, 9.9, true, true},   {scope, false, 10, false, false}, {scope, true, 1, false, false},
        {other, false, 1, false, true},    {other, true, 20, false, true},
    };
    for (const auto& c : cases) {
        WorkspaceReveals reveals;
        reveals.pending[7] = {scope, 10};
        EXPECT_EQ(reveals.isPending(7, c.asked, c.force, c.now), c.pending) << c.force << " " << c.now;
        EXPECT_EQ(reveals.pending.contains(7), c.kept) << c.force << " " << c.now;
        EXPECT_FALSE(reveals.isPending(8, scope, false, 0));
    }
}

}  // namespace
}  // namespace sliverine::test
