// The application's launch and quit on the simulated desktop: the Accessibility permission and
// its watch, the appearance, the tutorial, opening the program again, a test host, and requests
// to quit that arrive while the windows come back. Alpha holds a and b.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/AppDelegate.hpp"
#include "app/AppServices.hpp"
#include "app/StatusItemController.hpp"
#include "app/UpdateManager.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Window.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsWindowController.hpp"
#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"
#include "system/ShortcutStatus.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine::test {
namespace {

class AppDelegateLaunchTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    platform::Application& application = platform::Application::shared();
    std::shared_ptr<UpdateManager> updates = std::make_shared<UpdateManager>();
    std::shared_ptr<SettingsWindowController> settingsWindow;
    std::shared_ptr<AppDelegate> delegate;
    platform::sim::Pid alpha = 0;
    int tutorials = 0;

    AppDelegateLaunchTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.makeManager();
        alpha = scene.openLetters("Alpha", "ab");
        scene.settings->tutorialState = TutorialState::completed;
        settingsWindow = SettingsWindowController::make(
            *scene.settings, std::make_shared<ShortcutStatus>(),
            std::make_shared<AppServices>([this] { return scene.manager.get(); }, scene.settings.get()));
        AppDelegate::Shell shell;
        shell.makeStatusItem = [this] {
            return StatusItemController::make({*scene.settings, [this]() -> WindowManager& { return *scene.manager; },
                                               updates, [this] { return settingsWindow; }, [this] { ++tutorials; },
                                               [] {}});
        };
        shell.updates = updates;
        shell.showTutorial = [this] { ++tutorials; };
        shell.showSettings = [this] { settingsWindow->show(); };
        delegate = std::make_shared<AppDelegate>(scene.manager, std::nullopt, std::move(shell));
        application.setDelegate(delegate);
    }
    ~AppDelegateLaunchTest() override {
        if (settingsWindow->window()) settingsWindow->window()->orderOut();
    }
    void launch(bool trusted = true) {
        scene.desktop.setTrusted(trusted);
        application.run();
        scene.advance(0.01);
    }
    bool paused() const { return !scene.manager->accessibilityAllowsManagement; }
    bool buttonDimmed() const { return delegate->statusItem->statusItem()->button()->appearsDisabled; }
};

TEST_F(AppDelegateLaunchTest, WithoutPermissionItAsksOnceAndFollowsTheGrantWithinASecond) {
    launch(false);
    EXPECT_EQ(scene.desktop.trustPromptCount(), 1);
    EXPECT_FALSE(scene.manager->isRunning) << "nothing starts without the permission";
    ASSERT_TRUE(delegate->statusItem) << "the item is in the menu bar all the same";
    EXPECT_TRUE(buttonDimmed());
    EXPECT_TRUE(updates->isStarted());
    scene.advance(3.0);
    EXPECT_EQ(scene.desktop.trustPromptCount(), 1) << "the prompt is asked for once per launch";
    EXPECT_FALSE(scene.manager->isRunning);

    scene.desktop.setTrusted(true);
    scene.advance(1.0);
    EXPECT_TRUE(scene.manager->isRunning) << "granted: the manager starts within a second";
    EXPECT_FALSE(paused());
    EXPECT_FALSE(buttonDimmed());

    scene.desktop.setTrusted(false);
    scene.advance(1.0);
    EXPECT_TRUE(scene.manager->isRunning) << "withdrawn: the manager only pauses";
    EXPECT_TRUE(paused());
    EXPECT_TRUE(buttonDimmed()) << "the button follows the manager";
    EXPECT_EQ(scene.desktop.trustPromptCount(), 1);

    scene.desktop.setTrusted(true);
    scene.advance(1.0);
    EXPECT_TRUE(scene.manager->isRunning);
    EXPECT_FALSE(paused()) << "back: management resumes";
    EXPECT_FALSE(buttonDimmed());
}

TEST_F(AppDelegateLaunchTest, TheTutorialOpensOnlyWhilePending) {
    const std::pair<TutorialState, int> cases[] = {
        {TutorialState::pending, 1}, {TutorialState::completed, 0}, {TutorialState::skipped, 0},
        {TutorialState::notOffered, 0}};
    for (const auto& [state, shown] : cases) {
        auto own = std::make_shared<AppDelegate>(scene.manager, std::nullopt,
                                                 AppDelegate::Shell{{}, {}, [this] { ++tutorials; }, {}});
        scene.settings->tutorialState = state;
        tutorials = 0;
        own->applicationDidFinishLaunching();
        EXPECT_EQ(tutorials, shown) << rawValue(state);
        own->applicationShouldTerminate();
    }
}

TEST_F(AppDelegateLaunchTest, TheAppearanceAppliesAtLaunchAndOnEveryChange) {
    scene.settings->appearance = AppAppearance::dark;
    launch();
    EXPECT_EQ(application.appearance(), platform::AppearanceSetting::dark);
    scene.settings->appearance = AppAppearance::light;
    EXPECT_EQ(application.appearance(), platform::AppearanceSetting::light);
    scene.settings->appearance = AppAppearance::system;
    EXPECT_EQ(application.appearance(), platform::AppearanceSetting::system);
}

TEST_F(AppDelegateLaunchTest, OpeningTheProgramAgainShowsTheSettingsWindow) {
    launch();
    EXPECT_FALSE(settingsWindow->window() && settingsWindow->window()->isVisible());
    application.reopen();
    scene.advance(0.01);
    ASSERT_TRUE(settingsWindow->window());
    EXPECT_TRUE(settingsWindow->window()->isVisible());
}

TEST_F(AppDelegateLaunchTest, UnderATestHostNothingStarts) {
    scene.settings->tutorialState = TutorialState::pending;
    ::setenv(std::string(AppDelegate::kTestEnvironmentVariable).c_str(), "/tmp/host", 1);
    launch(false);
    ::unsetenv(std::string(AppDelegate::kTestEnvironmentVariable).c_str());
    scene.advance(2.0);
    EXPECT_FALSE(scene.manager->isRunning);
    EXPECT_EQ(scene.desktop.trustPromptCount(), 0);
    EXPECT_FALSE(delegate->statusItem);
    EXPECT_FALSE(delegate->automationPort);
    EXPECT_FALSE(delegate->permissionTimer);
    EXPECT_FALSE(updates->isStarted());
    EXPECT_EQ(tutorials, 0);
}

TEST_F(AppDelegateLaunchTest, RequestsToQuitWhileTheWindowsComeBackWaitForTheOneReply) {
    launch();
    for (int i = 0; i < 100 && !scene.manager->startupDone; ++i) scene.advance(0.1);
    // The application is busy for two seconds: its windows come back only after that.
    scene.manager->mover->runOnAppQueue(alpha, [] { platform::chargeCurrentQueue(2.0); });
    application.terminate();
    scene.advance(0.1);
    EXPECT_TRUE(delegate->isTerminating);
    EXPECT_FALSE(scene.manager->isRunning);
    EXPECT_EQ(delegate->applicationShouldTerminate(), platform::TerminateReply::terminateLater)
        << "a second request starts nothing and waits";
    application.terminate();
    scene.desktop.setTrusted(false);
    scene.advance(1.5);
    EXPECT_FALSE(application.isTerminated()) << "the windows are not back yet";
    EXPECT_FALSE(scene.manager->isRunning) << "the permission watch leaves a stopping manager alone";
    EXPECT_EQ(scene.desktop.trustPromptCount(), 0);
    scene.advance(1.5);
    EXPECT_TRUE(application.isTerminated());
}

}  // namespace
}  // namespace sliverine::test
