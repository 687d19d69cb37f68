// The application's launch and quit on the simulated desktop: the Accessibility permission and
// its watch, the appearance, the tutorial, opening the program again, a test host; quitting by
// each road while windows wait parked and tabs hidden, with an application that does not answer,
// before the window manager ever ran, and requests to quit that arrive while the windows come
// back. Alpha holds a and b.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "app/AppDelegate.hpp"
#include "app/AppServices.hpp"
#include "app/MainMenu.hpp"
#include "app/QuitSignals.hpp"
#include "app/StatusItemController.hpp"
#include "app/UpdateManager.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/input/Event.hpp"
#include "platform/runtime/VirtualEngine.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/Services.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsWindowController.hpp"
#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"
#include "system/ShortcutStatus.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine::test {
namespace {

using ::testing::IsEmpty;
using platform::sim::WindowNumber;

/// The program's delegate, counting the times the application ended.
class CountingDelegate final : public AppDelegate {
public:
    using AppDelegate::AppDelegate;
    // Replaces the base handler without calling it. A test reads the count to tell one end from
    // two, which isTerminated() cannot show.
    void applicationWillTerminate() override { ++terminations; }
    int terminations = 0;
};

// Everything is built in the constructor but nothing runs until launch(), so a test can still
// change settings, permission or windows that the delegate reads as it starts.
class AppDelegateLaunchTest : public ::testing::Test {
protected:
    // Declared first, so it is built before the members that depend on it and destroyed after
    // them; the callbacks below reach the manager and settings through it.
    WindowManagerScene scene;
    platform::Application& application = platform::Application::shared();
    std::shared_ptr<UpdateManager> updates = std::make_shared<UpdateManager>();
    std::shared_ptr<SettingsWindowController> settingsWindow;
    std::shared_ptr<CountingDelegate> delegate;
    platform::sim::Pid alpha = 0;
    // Raised both by the shell's tutorial callback and by the one handed to the status item, so
    // zero means that neither road opened it.
    int tutorials = 0;

    // The order matters: the manager is made after the display exists, and the settings window and
    // shell need the manager and settings already in place.
    AppDelegateLaunchTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.makeManager();
        // Windows are numbered in the order they open: a is 1 and b is 2, and when layOut() adds
        // Beta, c, d and e become 3, 4 and 5. Tests compare against these numbers.
        alpha = scene.openLetters("Alpha", "ab");
        // Keeps an ordinary launch from opening the tutorial; tests about the tutorial set another
        // state before they launch.
        scene.settings->tutorialState = TutorialState::completed;
        settingsWindow = SettingsWindowController::make(
            *scene.settings, std::make_shared<ShortcutStatus>(),
            std::make_shared<AppServices>([this] { return scene.manager.get(); }, scene.settings.get()));
        AppDelegate::Shell shell;
        // These callbacks capture the fixture and look up the manager and settings window when
        // called, not when the shell is built.
        shell.makeStatusItem = [this] {
            return StatusItemController::make({*scene.settings, [this]() -> WindowManager& { return *scene.manager; },
                                               updates, [this] { return settingsWindow; }, [this] { ++tutorials; },
                                               [] {}});
        };
        shell.updates = updates;
        shell.showTutorial = [this] { ++tutorials; };
        shell.showSettings = [this] { settingsWindow->show(); };
        delegate = std::make_shared<CountingDelegate>(scene.manager, std::nullopt, std::move(shell));
        // Has to precede application.run(), since the launch is reported to whichever delegate is
        // set by then.
        application.setDelegate(delegate);
    }
    ~AppDelegateLaunchTest() override {
        // window() is null in tests that did not show the settings, hence the check before
        // ordering it out.
        if (settingsWindow->window()) settingsWindow->window()->orderOut();
    }
    void launch(bool trusted = true) {
        // The permission is set before run() because the delegate looks at it while launching. The
        // 0.01 s afterwards lets queued work run yet stays far below the one-second permission
        // watch.
        scene.desktop.setTrusted(trusted);
        application.run();
        scene.advance(0.01);
    }
    /// Launches trusted and runs past the window manager's start-up.
    void launchPastStartup() {
        launch();
        // Stops as soon as start-up is done and gives up after 100 steps of 0.1 s, ten simulated
        // seconds. Giving up raises no failure here; the caller's own expectations have to show
        // it.
        for (int i = 0; i < 100 && !scene.manager->startupDone; ++i) scene.advance(0.1);
    }
    /// Beta's c, d and e join Alpha's windows in the strip `strip`, which is laid out.
    void layOut(std::string_view strip) {
        // Beta opens before the launch so that the manager finds all five windows at start-up. The
        // strip is set only afterwards, when start-up can no longer rearrange it. A failed ASSERT
        // leaves this helper, not the test that called it.
        scene.openLetters("Beta", "cde");
        launchPastStartup();
        scene.setStrip(strip);
        ASSERT_TRUE(scene.settle());
    }
    /// The person clicks the item in the menu bar, then the row of its menu titled `title`.
    bool chooseInStatusMenu(const std::string& title) {
        // Goes through simulated clicks rather than calling the menu action, so the item's
        // position, the opening of the menu and the row's hit area are exercised too. The result
        // is false if no menu opened or no row has exactly this title.
        scene.world.input().click(delegate->statusItem->statusItem()->frameOnScreen().center());
        scene.world.runUntilIdle();
        const auto menu = platform::Menu::openMenu();
        if (!menu) return false;
        for (const auto& [item, row] : menu->itemRows()) {
            if (item->displayedTitle() != title) continue;
            scene.world.input().click(row.center());
            scene.world.runUntilIdle();
            return true;
        }
        return false;
    }
    /// The applications' windows not fully within the display's visible frame or minimized, as
    /// the applications report them.
    std::vector<WindowNumber> windowsAway() const {
        const auto visible = scene.desktop.displays().front().visibleFrame;
        std::vector<WindowNumber> away;
        // A window is wholly inside when cutting it to the visible frame changes nothing. With a
        // visible right edge at 1440, a window at x 1400 and 600 wide is cut to 40, differs from
        // its frame and counts as away.
        for (const auto& w : scene.desktop.windows())
            if (w.minimized || w.frame.intersection(visible) != w.frame) away.push_back(w.number);
        // Sorted by number so that results compare equal to plain lists whatever order the desktop
        // reports its windows in.
        std::sort(away.begin(), away.end());
        return away;
    }
    /// The program's windows on screen other than its item in the menu bar (its overlays).
    std::size_t panelsOnScreen() const {
        std::size_t count = 0;
        // Each comparison adds 1 or 0. The status item is left out by its level, but a visible
        // settings window would be counted, so tests using this leave it closed.
        for (const auto& row : scene.desktop.windowList({true, true, std::nullopt}))
            count += row.pid == scene.desktop.ownProcess() && row.layer != platform::sim::kStatusLevel;
        return count;
    }
    // Separate from isRunning: a manager whose permission was withdrawn is still running and
    // paused at once.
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
    // Three seconds span several checks of the one-second watch, so a prompt repeated on each
    // check would show in the count.
    scene.advance(3.0);
    EXPECT_EQ(scene.desktop.trustPromptCount(), 1) << "the prompt is asked for once per launch";
    EXPECT_FALSE(scene.manager->isRunning);

    scene.desktop.setTrusted(true);
    scene.advance(1.0);
    EXPECT_TRUE(scene.manager->isRunning) << "granted: the manager starts within a second";
    EXPECT_FALSE(paused());
    EXPECT_FALSE(buttonDimmed());

    // Withdrawing permission must not stop the manager: isRunning stays true while management is
    // off, and the later grant resumes the same run instead of starting a new one.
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
        // Each case drives a fresh delegate by hand, without application.run(). Only the tutorial
        // callback of its shell is filled in, so the count can come from nowhere else.
        auto own = std::make_shared<AppDelegate>(scene.manager, std::nullopt,
                                                 AppDelegate::Shell{{}, {}, [this] { ++tutorials; }, {}});
        scene.settings->tutorialState = state;
        tutorials = 0;
        own->applicationDidFinishLaunching();
        EXPECT_EQ(tutorials, shown) << rawValue(state);
        // Winds this delegate down before the next case creates another one on the same manager.
        own->applicationShouldTerminate();
    }
}

TEST_F(AppDelegateLaunchTest, TheAppearanceAppliesAtLaunchAndOnEveryChange) {
    // Set before the launch to show that the stored value is read at start. The later changes are
    // checked with no time advanced between them, so each must take effect within the assignment
    // itself.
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
    // The window may not exist yet or may exist unseen; either counts as not shown. After
    // reopening, its existence is asserted first because the next line dereferences it.
    EXPECT_FALSE(settingsWindow->window() && settingsWindow->window()->isVisible());
    application.reopen();
    scene.advance(0.01);
    ASSERT_TRUE(settingsWindow->window());
    EXPECT_TRUE(settingsWindow->window()->isVisible());
}

TEST_F(AppDelegateLaunchTest, UnderATestHostNothingStarts) {
    // A pending tutorial and a missing permission would each leave a trace in an ordinary launch,
    // one opened tutorial and one prompt, so the zeros below prove that the launch was skipped.
    scene.settings->tutorialState = TutorialState::pending;
    ::setenv(std::string(AppDelegate::kTestEnvironmentVariable).c_str(), "/tmp/host", 1);
    // The variable is needed only while the launch is handled. It is removed straight after
    // because the environment belongs to the whole process and would reach later tests.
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
    // Alpha's queue is busy until 2.0 s from here. The checks fall at 0.1 s and 1.6 s, before the
    // windows can return, and at 3.1 s, after it.
    application.terminate();
    scene.advance(0.1);
    EXPECT_TRUE(delegate->isTerminating);
    EXPECT_FALSE(scene.manager->isRunning);
    EXPECT_EQ(delegate->applicationShouldTerminate(), platform::TerminateReply::terminateLater)
        << "a second request starts nothing and waits";
    application.terminate();
    // Permission is withdrawn in the middle of the stop, and the 1.5 s that follow include at
    // least one check of the watch, which must neither prompt nor restart the manager.
    scene.desktop.setTrusted(false);
    scene.advance(1.5);
    EXPECT_FALSE(application.isTerminated()) << "the windows are not back yet";
    EXPECT_FALSE(scene.manager->isRunning) << "the permission watch leaves a stopping manager alone";
    EXPECT_EQ(scene.desktop.trustPromptCount(), 0);
    scene.advance(1.5);
    EXPECT_TRUE(application.isTerminated());
}

TEST_F(AppDelegateLaunchTest, QuitThenASignalCommandQAndARelaunchWhileTheWindowsComeBackEndTheProgramOnce) {
    application.setMainMenu(buildMainMenu(updates));
    const auto signals = routeQuitSignals({});
    AppServices services([this] { return scene.manager.get(); }, scene.settings.get(), {}, updates,
                         [this] { return delegate; });
    layOut("[a*] [b] [c] [d] [e]");
    ASSERT_THAT(windowsAway(), ::testing::Not(IsEmpty())) << "windows wait parked beside the display";
    // Beta, whose windows wait parked, is busy for two seconds: they come back only after that.
    scene.manager->mover->runOnAppQueue(scene.pid("Beta"), [] { platform::chargeCurrentQueue(2.0); });

    ASSERT_TRUE(chooseInStatusMenu("Quit Sliverine"));
    EXPECT_TRUE(delegate->isTerminating);
    EXPECT_FALSE(scene.manager->isRunning);
    // The first request came from the menu; the signal, Command-Q and the relaunch now arrive
    // during the same stop. They must join the wait, not add a reply or cut it short.
    scene.world.virtualEngine()->deliverSignal(SIGTERM);
    scene.advance(0.1);
    // The key goes to the active application, so the program has to be in front before Command-Q
    // is pressed.
    application.activate();
    scene.world.input().pressKey(12, platform::ModifierFlag::command);  // q
    scene.advance(0.1);
    // Must hold before back() is read, which is undefined on an empty list.
    ASSERT_FALSE(scene.world.input().deliveries().empty());
    EXPECT_EQ(scene.world.input().deliveries().back().to, platform::sim::InputDevices::Delivery::To::ownApplication)
        << "the program took Command-Q";
    services.relaunchApp();
    // This reaches 1.2 s of Beta's two busy seconds; the next 1.5 s bring it to 2.7 s, past the
    // return of the windows.
    scene.advance(1.0);
    EXPECT_EQ(delegate->terminations, 0) << "none of them ends the program before its windows are back";
    EXPECT_FALSE(application.isTerminated());
    EXPECT_TRUE(scene.world.services().launches().empty()) << "a relaunch once quitting began starts no second copy";

    scene.advance(1.5);
    EXPECT_TRUE(application.isTerminated());
    EXPECT_EQ(delegate->terminations, 1) << "the one stop's one reply";
    EXPECT_THAT(windowsAway(), IsEmpty());
    EXPECT_FALSE(scene.db->hasValue("unrecovered.v1"));
    // Outlasts the five-second limit on a quit, so a deadline left behind by the finished stop
    // would raise the count to 2 here.
    scene.advance(6.0);
    EXPECT_EQ(delegate->terminations, 1);
    EXPECT_TRUE(scene.world.services().launches().empty());
}

enum class QuitRoad { statusMenu, commandQ, interrupt, termination, hangUp };

// Supplies the suffix of each test's name. The test framework accepts letters, digits and
// underscores there and needs the names to differ, so a new road needs its own text.
std::string roadName(QuitRoad road) {
    switch (road) {
        case QuitRoad::statusMenu: return "StatusMenu";
        case QuitRoad::commandQ: return "CommandQ";
        case QuitRoad::interrupt: return "Interrupt";
        case QuitRoad::termination: return "Termination";
        case QuitRoad::hangUp: return "HangUp";
    }
    return "";
}

class QuitRoadTest : public AppDelegateLaunchTest, public ::testing::WithParamInterface<QuitRoad> {};

TEST_P(QuitRoadTest, QuittingHidesTheTabBarsAndEndsOnceEveryParkedWindowAndHiddenTabIsBack) {
    // Switched on before the strip is laid out, so that the tab bar becomes a real panel that
    // panelsOnScreen() can count.
    scene.useRealOverlays();
    application.setMainMenu(buildMainMenu(updates));
    const auto signals = routeQuitSignals({});
    layOut("<a*|b> [c] [d] [e]");
    // By opening order these are b, d and e; a and c are the two windows that fit on the display.
    const std::vector<WindowNumber> hidden = {2, 4, 5};
    ASSERT_EQ(windowsAway(), hidden) << "b is a hidden tab, d and e wait parked beside the display";
    ASSERT_TRUE(scene.isHiddenTab(2));
    ASSERT_TRUE(scene.db->hasValue("minimizedTabs.v1"));
    ASSERT_GT(panelsOnScreen(), 0u) << "the tab bar of a and b among the overlays";
    // Beta is busy for a second: the program waits for its windows.
    scene.manager->mover->runOnAppQueue(scene.pid("Beta"), [] { platform::chargeCurrentQueue(1.0); });

    switch (GetParam()) {
        case QuitRoad::statusMenu: ASSERT_TRUE(chooseInStatusMenu("Quit Sliverine")); break;
        case QuitRoad::commandQ:
            application.activate();
            scene.world.input().pressKey(12, platform::ModifierFlag::command);  // q
            break;
        case QuitRoad::interrupt: scene.world.virtualEngine()->deliverSignal(SIGINT); break;
        case QuitRoad::termination: scene.world.virtualEngine()->deliverSignal(SIGTERM); break;
        case QuitRoad::hangUp: scene.world.virtualEngine()->deliverSignal(SIGHUP); break;
    }
    // Runs pending work without waiting out Beta's busy second, so the panels must be gone before
    // its windows are back. The checks then fall at about 0.5 s and 1.5 s, either side of that
    // second.
    scene.world.runUntilIdle();
    EXPECT_TRUE(delegate->isTerminating);
    EXPECT_EQ(panelsOnScreen(), 0u) << "the overlays and tab bars go as quitting begins";
    scene.advance(0.5);
    EXPECT_FALSE(application.isTerminated()) << "Beta's windows are not back yet";
    scene.advance(1.0);
    EXPECT_TRUE(application.isTerminated());
    EXPECT_EQ(delegate->terminations, 1);
    EXPECT_THAT(windowsAway(), IsEmpty()) << "every window on screen, the tab un-minimized";
    EXPECT_FALSE(scene.db->hasValue("minimizedTabs.v1"));
    EXPECT_FALSE(scene.db->hasValue("unrecovered.v1"));
}

// Runs the same body once per road, and a failure names the road, as in EachRoad/QuitRoadTest with
// the ending /CommandQ.
INSTANTIATE_TEST_SUITE_P(EachRoad, QuitRoadTest,
                         ::testing::Values(QuitRoad::statusMenu, QuitRoad::commandQ, QuitRoad::interrupt,
                                           QuitRoad::termination, QuitRoad::hangUp),
                         [](const ::testing::TestParamInfo<QuitRoad>& info) { return roadName(info.param); });

TEST_F(AppDelegateLaunchTest, AnApplicationThatDoesNotAnswerIsLeftAfterFiveSecondsItsWindowsWrittenDown) {
    layOut("[a*] [b] [c] [d] [e]");
    const auto beta = scene.pid("Beta");
    // Thirty seconds is far past the limit, so the quit ends by giving up, not by Beta answering.
    // The checks at 4.9 s and 5.1 s bracket the five seconds.
    scene.manager->mover->runOnAppQueue(beta, [] { platform::chargeCurrentQueue(30.0); });
    application.terminate();
    scene.advance(4.9);
    EXPECT_FALSE(application.isTerminated());
    scene.advance(0.2);
    EXPECT_TRUE(application.isTerminated()) << "five seconds is the most a quit waits";
    EXPECT_EQ(delegate->terminations, 1);
    // Beta's windows are c, d and e, numbers 3, 4 and 5. All three lie off the display in this
    // strip, so the away list and the written record must both equal them.
    auto betas = scene.windowsOf("Beta");
    std::ranges::sort(betas);
    EXPECT_EQ(windowsAway(), betas) << "Alpha's windows are back, Beta's wait where the strip put them";

    // The record the next start reads, as stored.
    ASSERT_EQ(scene.db->flush(), platform::Defaults::WriteResult::ok);
    // A second store opened on the same file after the flush reads what reached the disk, not what
    // the first one holds in memory.
    const platform::Defaults stored(scene.db->filePath().parent_path(), scene.db->bundleIdentifier());
    const auto record = stored.arrayForKey("unrecovered.v1");
    ASSERT_TRUE(record);
    std::vector<WindowNumber> recorded;
    // An entry that is not an integer becomes 0, which matches no window here, so a malformed
    // record fails the comparison.
    for (const auto& number : *record) recorded.push_back(static_cast<WindowNumber>(number.integerValue().value_or(0)));
    std::ranges::sort(recorded);
    EXPECT_EQ(recorded, betas) << "the windows of the application that did not answer";
}

TEST_F(AppDelegateLaunchTest, QuittingBeforeTheWindowManagerEverRanEndsAtOnceAndWritesNothing) {
    // Stands for a record left by an earlier run; 42 is the number of no window in this scene, so
    // its survival cannot come from being written anew.
    scene.db->set("unrecovered.v1", platform::ValueArray{platform::Value(std::int64_t{42})});
    launch(false);
    ASSERT_FALSE(scene.manager->isRunning);
    ASSERT_TRUE(delegate->automationPort);
    // Taken after the launch, so values stored by launching itself do not count as changes made by
    // quitting.
    const auto before = scene.db->userValues();
    application.terminate();
    // Checked with no time advanced: a manager that did not run has no windows to bring back, so
    // nothing is waited for.
    EXPECT_TRUE(application.isTerminated()) << "the delegate answered: terminate now";
    EXPECT_FALSE(delegate->automationPort) << "the port closes all the same";
    EXPECT_EQ(delegate->terminations, 1);
    scene.advance(6.0);
    EXPECT_EQ(scene.db->userValues(), before) << "a record of an earlier run stays for the next start";
    EXPECT_FALSE(scene.manager->isRunning);
}

}  // namespace
}  // namespace sliverine::test
