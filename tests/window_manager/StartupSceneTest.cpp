// Start-up on a desktop of several displays and applications: one hangs, one refuses its
// observer twice, one is an agent.

#include <gtest/gtest.h>

#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

class StartupSceneTest : public ::testing::Test {
protected:
    WindowManagerScene scene{"window-manager-startup"};
    WindowManager& wm() { return *scene.manager; }
};

TEST_F(StartupSceneTest, ObservesEveryRegularApplicationAndRecordsWhatItReports) {
    // The frames the applications report before the manager lays their windows out.
    std::map<platform::sim::WindowNumber, platform::Rect> opened;
    for (const auto& w : scene.desktop.windows()) opened[w.number] = w.frame;
    scene.start();
    EXPECT_FALSE(wm().startupDone);
    // Editor and Browser answer at once; Slow Starter fails twice and is observed after
    // 0.4 + 0.8 s; Frozen never answers, so start-up ends at its 1.5 s deadline.
    scene.advance(1.0);
    EXPECT_FALSE(wm().observers.contains(scene.pid("Slow Starter")));
    scene.advance(0.3);
    EXPECT_TRUE(wm().observers.contains(scene.pid("Slow Starter")));
    EXPECT_FALSE(wm().startupDone);
    scene.advance(0.21);
    EXPECT_TRUE(wm().startupDone);
    EXPECT_FALSE(wm().observers.contains(scene.pid("Frozen")));
    EXPECT_FALSE(wm().observers.contains(scene.pid("Menu Helper"))) << "an agent is not observed";
    scene.advance(2.0);

    for (const std::string name : {"Editor", "Browser", "Slow Starter"}) {
        for (auto number : scene.windowsOf(name)) {
            auto w = scene.desktop.window(number);
            ASSERT_TRUE(wm().windows.contains(number)) << name << " window " << number;
            const auto& record = *wm().windows.at(number);
            EXPECT_EQ(record.title, w->title);
            EXPECT_EQ(record.lastKnownFrame, opened.at(number));
            EXPECT_EQ(record.isTileable, w->subrole == "AXStandardWindow") << *w->title;
            EXPECT_EQ(record.isOrdinaryWindow, w->subrole == "AXStandardWindow") << *w->title;
            EXPECT_TRUE(wm().windowRuleDecisions.contains(number));
        }
    }
    EXPECT_TRUE(wm().windowsByPID[scene.pid("Frozen")].empty()) << "a hung application lists nothing";
    for (const auto& state : wm().activeDisplayStates()) EXPECT_TRUE(state->hasReconciledCurrentSpace) << state->info.id;
}

TEST_F(StartupSceneTest, StartupEndsAtTheLastAnswer) {
    scene.desktop.quit(scene.pid("Frozen"));
    scene.start();
    scene.advance(1.1);
    EXPECT_FALSE(wm().startupDone);
    scene.advance(0.15);
    EXPECT_TRUE(wm().startupDone) << "Slow Starter answered last, at 1.2 s";
}

TEST_F(StartupSceneTest, AnApplicationThatNeverAnswersIsGivenUpAfterTheSeventhTry) {
    scene.desktop.quit(scene.pid("Frozen"));
    scene.desktop.updateApplicationBehaviour(scene.pid("Slow Starter"), [](auto& b) { b.observerFailures = 100; });
    scene.start();
    scene.advance(1.49);
    EXPECT_FALSE(wm().startupDone);
    scene.advance(0.02);
    EXPECT_TRUE(wm().startupDone) << "the 1.5 s deadline";
    // Retries after 0.4, 0.8, 1.2, 1.6, 2.0 and 2.4 s: 8.4 s in all.
    scene.advance(8.4 - 1.51 - 0.1);
    EXPECT_TRUE(wm().trackingPIDs.contains(scene.pid("Slow Starter")));
    scene.advance(0.2);
    EXPECT_FALSE(wm().trackingPIDs.contains(scene.pid("Slow Starter")));
    EXPECT_FALSE(wm().observers.contains(scene.pid("Slow Starter")));
}

TEST_F(StartupSceneTest, AHungApplicationCostsTheBatchHalfASecondAndNothingElse) {
    // Frozen answers at start and hangs once it is observed.
    scene.desktop.updateApplicationBehaviour(scene.pid("Frozen"), [](auto& b) { b.hangs = false; });
    scene.start();
    scene.advance(3.0);
    ASSERT_TRUE(wm().startupDone);
    ASSERT_TRUE(wm().observers.contains(scene.pid("Frozen")));
    scene.desktop.updateApplicationBehaviour(scene.pid("Frozen"), [](auto& b) { b.hangs = true; });
    // A new window of a healthy application, while the hung one is marked as well.
    const auto before = scene.stateChanges.size();
    const double t0 = platform::mediaTime();
    platform::sim::WindowSpec spec;
    spec.title = "scratch";
    spec.frame = {100, 100, 600, 400};
    const auto added = scene.desktop.openWindow(scene.pid("Editor"), spec).value();
    wm().scheduleRefresh(scene.pid("Frozen"));
    scene.advance(0.2);
    EXPECT_TRUE(wm().windows.contains(added)) << "the healthy application's scan completes on its own queue";
    ASSERT_EQ(scene.stateChanges.size(), before) << "the batch still waits for the hung application";
    scene.advance(0.5);
    ASSERT_GT(scene.stateChanges.size(), before);
    EXPECT_LE(scene.stateChanges[before] - t0, 0.08 + 0.5 + 1e-6);

    // The mover moves a healthy window while the hung application's queue is still blocked (a
    // dialog, which no strip places afterwards).
    platform::sim::WindowNumber dialog = 0;
    for (auto number : scene.windowsOf("Browser")) {
        if (scene.desktop.window(number)->subrole == "AXDialog") dialog = number;
    }
    auto window = wm().windows.at(dialog);
    bool submit = false;
    {
        std::lock_guard guard(wm().mover->lock);
        submit = wm().mover->scheduleMove(window, {10, 40, 700, 500}, std::nullopt, {});
    }
    ASSERT_TRUE(submit);
    wm().mover->runOnAppQueue(window->pid, [mover = wm().mover, id = window->id] { mover->runPendingMove(id); });
    scene.advance(0.05);
    EXPECT_EQ(scene.desktop.window(dialog)->frame, (platform::Rect{10, 40, 700, 500}));
}

}  // namespace
}  // namespace sliverine::test
