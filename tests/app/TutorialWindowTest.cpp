// The tutorial window on the simulated desktop with the real window manager: the user's own
// keys practise on the sample windows while the real windows, the stored state and the hot keys
// are left alone; practice lasts exactly while the window is key; the outcome is stored.

#include <gtest/gtest.h>

#include "app/AppServices.hpp"
#include "app/SetupChecks.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/sim/HotKeyRegistry.hpp"
#include "platform/sim/Services.hpp"
#include "support/SimDesktop.hpp"
#include "TutorialFixture.hpp"

namespace sliverine::test {
namespace {

using Step = TutorialPractice::Step;
// The virtual key code of F5. Key codes name a place on the keyboard, not a character, and are
// what press() takes.
constexpr std::uint16_t kF5 = 96;

struct TutorialWindow : TutorialFixture {};

TEST_F(TutorialWindow, KeysPractiseOnTheSampleWindowsAndLeaveTheRealOnesAlone) {
    // F5 alone is bound to centring; Shift+H is bound too, but Shift alone never qualifies a key.
    scene.settings->assignBinding(KeyCombo{kF5, 0}, Action::center);
    scene.settings->assignBinding(KeyCombo{4, KeyCombo::shiftMask}, Action::widen);
    // The two new bindings are stored too. Settling lets that finish before the snapshots below,
    // or it would look like something the practice had written.
    scene.settle();
    const std::string strip = stripText();
    const std::string stored = defaultsFile();
    // A count is enough: the log of Accessibility writes is compared by its length at the end, so
    // one more write of whatever kind fails the test.
    const auto writes = scene.writes().size();

    show();
    ASSERT_TRUE(tutorial->window()->isKeyWindow());
    EXPECT_TRUE(scene.manager->isPracticing);
    // With the combinations still registered, a press would go to the real strip and not to the
    // tutorial's monitor.
    EXPECT_TRUE(scene.world.input().hotKeys().registrations().empty()) << "the hot keys are suspended";
    EXPECT_TRUE(tutorial->isMonitoring());

    press(4, KeyCombo::shiftFlag);
    EXPECT_TRUE(practice().completed.get().empty()) << "Shift+H reached the window";
    press(124, kCtrlOpt);  // focus right
    // Practice starts on window 2, so one step to the right gives 3.
    EXPECT_EQ(practice().focusedWindow.get(), WindowID{3});
    press(123, kCtrlOptShift);  // move left
    press(24, kCtrlOpt);        // widen
    press(3, kCtrlOpt);         // full width
    // A bound command outside the five steps is still taken by the practice: it leaves a notice
    // and completes nothing, so the count stays at four.
    press(125, kCtrlOpt);       // focus down: not part of the practice
    ASSERT_TRUE(practice().notice.get());
    EXPECT_TRUE(host().hasText(*practice().notice.get()));
    EXPECT_FALSE(host().control("Done")->isEnabled()) << "four of five";
    // A function key qualifies without a modifier. This press does two things: it completes the
    // fifth step and clears the notice left by focus down.
    press(kF5, 0);
    EXPECT_EQ(practice().completed.get().size(), 5u);
    EXPECT_FALSE(practice().notice.get());
    for (auto step : allCases<Step>()) EXPECT_EQ(host().control(title(step))->accessibilityValue(), "Done");

    // Meanwhile nothing real moved, nothing was stored and no hot key came back.
    scene.advance(2);
    // The two seconds before this give delayed work, such as a postponed store, the time to show
    // itself. Compared at once, the strip and the file could look untouched too early.
    EXPECT_EQ(stripText(), strip);
    EXPECT_EQ(scene.writes().size(), writes) << "no Accessibility write";
    EXPECT_EQ(defaultsFile(), stored);
    EXPECT_TRUE(scene.world.input().hotKeys().registrations().empty());
}

TEST_F(TutorialWindow, ClickingElsewhereEndsPracticeAndClickingTheStageResumesIt) {
    show();
    ASSERT_TRUE(scene.manager->isPracticing);
    EXPECT_FALSE(host().hasText("Click here, then try your shortcuts"));

    const auto a = scene.desktop.windows(scene.pid("Alpha")).front();
    // A click on a real window takes the key status from the tutorial. That loss alone must end
    // the practice, without a call to the controller.
    scene.world.input().click({a.frame.midX(), a.frame.midY()});
    scene.world.runUntilIdle();
    EXPECT_FALSE(tutorial->window()->isKeyWindow());
    EXPECT_FALSE(scene.manager->isPracticing);
    EXPECT_FALSE(tutorial->isMonitoring());
    EXPECT_FALSE(scene.world.input().hotKeys().registrations().empty()) << "the hot keys are back at once";
    EXPECT_TRUE(host().hasText("Click here, then try your shortcuts"));

    clickStage();
    EXPECT_TRUE(tutorial->window()->isKeyWindow());
    EXPECT_TRUE(scene.manager->isPracticing);
    EXPECT_TRUE(tutorial->isMonitoring());
    EXPECT_FALSE(host().hasText("Click here, then try your shortcuts"));

    // Becoming key again keeps the one monitor: a key is practised once.
    tutorial->windowDidBecomeKey(*tutorial->window());
    // The direct call above repeats the notification for a window that is key already. A second
    // monitor would handle this press twice and take the focus from 2 past 3.
    press(124, kCtrlOpt);
    EXPECT_EQ(practice().focusedWindow.get(), WindowID{3});
}

TEST_F(TutorialWindow, ReturnDoesNothingUntilAllStepsAreDoneThenFinishes) {
    scene.settings->tutorialState = TutorialState::pending;
    show();
    // Return is the key of the Done button. While the button is disabled the press must have no
    // effect, so the window stays and no outcome is stored.
    press(36, 0);
    EXPECT_TRUE(tutorial->window()->isVisible()) << "Done is disabled";
    // One key for each step, here by the opposite commands to those of the first test where there
    // are two: focus left, move right, narrow, full width, centre. The first pair sets the list's
    // type, so the key is an int and is cast for press().
    for (auto [key, flags] : {std::pair{123, kCtrlOpt}, {124, kCtrlOptShift}, {27, kCtrlOpt}, {3, kCtrlOpt}, {8, kCtrlOpt}})
        press(static_cast<std::uint16_t>(key), flags);
    ASSERT_EQ(practice().completed.get().size(), 5u);
    EXPECT_FALSE(host().control("Skip Tutorial"));
    press(36, 0);
    EXPECT_FALSE(tutorial->window()->isVisible());
    // Finishing stores completed and ends the practice by the same route as losing the key status:
    // no monitor stays, and the hot keys are registered again.
    EXPECT_EQ(tutorialState(), "completed");
    EXPECT_FALSE(scene.manager->isPracticing);
    EXPECT_FALSE(tutorial->isMonitoring());
    EXPECT_FALSE(scene.world.input().hotKeys().registrations().empty());
}

TEST_F(TutorialWindow, KeyQualification) {
    // Both bindings lead to navigation commands, so a press that gets through completes a step and
    // can be seen in completed.
    scene.settings->assignBinding(KeyCombo{kF5, 0}, Action::focusFirst);
    scene.settings->assignBinding(KeyCombo{4, KeyCombo::shiftMask}, Action::focusLast);
    show();
    struct Case {
        const char* what;
        std::uint16_t key;
        std::uint64_t flags;
        bool practised;
    };
    // A press must pass two tests: it has to qualify, by a modifier other than Shift or by being a
    // function key, and its combination has to be bound. Caps Lock and Fn are taken out before the
    // lookup, so 124 with Control-Option matches with or without them.
    const Case cases[] = {
        {"Shift and a bound letter", 4, KeyCombo::shiftFlag, false},
        {"F5, bound", kF5, 0, true},
        {"F6, unbound", 97, 0, false},
        {"Control-Option and an unbound key", 0, kCtrlOpt, false},
        {"a plain letter", 37, 0, false},
        {"Caps Lock dropped", 124, kCtrlOpt | platform::ModifierFlag::capsLock, true},
        {"Fn dropped", 124, kCtrlOpt | platform::ModifierFlag::function, true},
    };
    for (const auto& c : cases) {
        // Completed steps add up. Without the reset, the first practised case would make the later
        // ones look practised too.
        practice().reset();
        press(c.key, c.flags);
        EXPECT_EQ(!practice().completed.get().empty(), c.practised) << c.what;
    }
}

TEST_F(TutorialWindow, EventsOfAnotherWindowOrWithoutTheControllerPassThrough) {
    show();
    // The settings window in front of the program: its key presses are not the practice's.
    settingsWindow->show(SettingsTab::general);
    scene.world.runUntilIdle();
    ASSERT_FALSE(tutorial->window()->isKeyWindow());
    // Calling the delegate's method directly creates a state that clicks do not: the monitor is in
    // place while the settings window is key. Only the event's own window can then keep the press
    // from the practice.
    tutorial->windowDidBecomeKey(*tutorial->window());  // a monitor while another window takes keys
    press(124, kCtrlOpt);
    EXPECT_TRUE(practice().completed.get().empty()) << "another window's event";

    // The controller gone: nothing of it is left to take the keys.
    tutorial->show();
    scene.world.runUntilIdle();
    const std::weak_ptr<TutorialWindowController> weak = tutorial;
    // Taken before the controller is replaced, so the test can still reach the old window
    // afterwards and put it away.
    auto window = tutorial->window();
    // The assignment drops the last owner of the old controller. The check of the weak pointer
    // proves it: a monitor or callback holding the controller strongly would keep it alive.
    tutorial = TutorialWindowController::make(*scene.settings, scene.manager, settingsWindow);
    ASSERT_TRUE(weak.expired());
    // The old window is still there to receive the key. The press has to run through without
    // reaching the controller that is gone.
    press(124, kCtrlOpt);
    window->orderOut();
}

TEST_F(TutorialWindow, ClosingRulesAndASecondShow) {
    struct Case {
        TutorialState before;
        std::string afterClose;
        std::string afterSkip;
    };
    // Closing turns only pending into skipped: someone who opened the tutorial without an offer
    // and closes it stays at notOffered. The Skip button is an explicit answer and turns that into
    // skipped as well. Completed survives both.
    const Case cases[] = {{TutorialState::pending, "skipped", "skipped"},
                          {TutorialState::completed, "completed", "completed"},
                          {TutorialState::skipped, "skipped", "skipped"},
                          {TutorialState::notOffered, "notOffered", "skipped"}};
    for (const auto& c : cases) {
        scene.settings->tutorialState = c.before;
        show();
        tutorial->window()->performClose();
        scene.world.runUntilIdle();
        EXPECT_EQ(tutorialState(), c.afterClose);
        EXPECT_FALSE(scene.manager->isPracticing);
        EXPECT_FALSE(tutorial->isMonitoring());
        // The close above may have changed the state, as from pending to skipped, so the second
        // half of the case starts again from the same value.
        scene.settings->tutorialState = c.before;
        show();
        clickButton("Skip Tutorial");
        EXPECT_EQ(tutorialState(), c.afterSkip);
        EXPECT_FALSE(tutorial->window()->isVisible());
    }

    // One window, reset by every show.
    show();
    const auto window = tutorial->window();
    press(124, kCtrlOpt);
    ASSERT_FALSE(practice().completed.get().empty());
    // Shown again while it is open, with one step done and the focus on 3. The window must be the
    // same object, with its practice back at the start: nothing completed, focus on 2.
    show();
    EXPECT_EQ(tutorial->window(), window);
    EXPECT_TRUE(practice().completed.get().empty());
    EXPECT_EQ(practice().focusedWindow.get(), WindowID{2});
    std::size_t titled = 0;
    // Counts on the desktop itself, since the controller could only tell of the window it knows. A
    // window without a title does not match.
    for (const auto& row : scene.desktop.windowList({true, true, std::nullopt}))
        titled += row.title == std::optional<std::string>("Sliverine Tutorial");
    EXPECT_EQ(titled, 1u);
}

TEST_F(TutorialWindow, ReadinessPanelFollowsThePermissionAndOpensTheSetupTab) {
    ASSERT_TRUE(scene.desktop.installApplication({"com.apple.systempreferences", "System Settings",
                                                  "/System/Applications/System Settings.app", {"x-apple.systempreferences"}, {}}));
    // Set before the show, so that the panel is first built in its state without the permission.
    scene.desktop.setTrusted(false);
    show();
    EXPECT_TRUE(host().hasText("Accessibility permission needed"));
    ASSERT_TRUE(host().control("Grant Access…")->press());
    scene.world.runUntilIdle();
    EXPECT_EQ(scene.world.services().openedSettingsPanes(), std::vector<platform::SettingsPane>{platform::SettingsPane::accessibility});

    scene.desktop.setTrusted(true);
    // Nothing in the window is touched here: within a second the panel must notice the permission
    // by itself, change its text and drop the button.
    scene.advance(1.0);
    EXPECT_TRUE(host().hasText("Accessibility permission granted"));
    EXPECT_FALSE(host().control("Grant Access…"));

    ASSERT_TRUE(host().control("Review Mac Setup…")->press());
    scene.world.runUntilIdle();
    ASSERT_TRUE(settingsWindow->window());
    EXPECT_TRUE(settingsWindow->window()->isKeyWindow());
    EXPECT_EQ(settingsWindow->navigation().tab.get(), SettingsTab::setup);
    EXPECT_FALSE(scene.manager->isPracticing) << "the tutorial is no longer key";
}

TEST_F(TutorialWindow, TheProgramsServicesShowItAndAnswerTheChecklist) {
    // The services get functions, not objects, for the manager and the tutorial, so they look both
    // up when they are asked. The fixture may replace its tutorial without leaving them a stale
    // one.
    AppServices services([this] { return scene.manager.get(); }, scene.settings.get(), [this] { return tutorial; });
    services.showTutorial();
    scene.world.runUntilIdle();
    ASSERT_TRUE(tutorial->window());
    EXPECT_TRUE(tutorial->window()->isKeyWindow());
    EXPECT_EQ(services.setupChecks(3), buildSetupChecks(*scene.settings, 3));
    // The finger count shapes the list: four fingers give one item fewer than three, while the
    // call above shows that three are passed on unchanged.
    EXPECT_EQ(services.setupChecks(4).size(), buildSetupChecks(*scene.settings, 3).size() - 1) << "no three-finger item";
}

}  // namespace
}  // namespace sliverine::test
