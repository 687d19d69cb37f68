// Start, stop, pause and practice as a person meets them: what the hot keys and the scroll
// interception do in each state, the status line, and the settings reactions.

#include <gtest/gtest.h>

#include "platform/foundation/Localization.hpp"
#include "platform/input/Pointer.hpp"
#include "platform/sim/HotKeyRegistry.hpp"
#include "platform/sim/InputDevices.hpp"
#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Runs the window manager on a simulated desktop with one display and one application, and checks
// the outward signs of each state. The fixture builds the manager but leaves it unstarted, so each
// test chooses the moment of its own start. Time is simulated as well: queued work and delayed
// reactions run when a test advances the scene, so the length of an advance decides what may have
// happened by a check. Some tests plant entries in the manager's tables and look whether a
// transition clears them. The status text test builds a fresh scene for each language instead.
class LifeCycleTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    platform::sim::Pid alpha = 0;
    platform::sim::WindowNumber window = 0;

    LifeCycleTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        alpha = testsupport::launchApp(scene.desktop, "Alpha");
        window = testsupport::openWindow(scene.desktop, alpha, {0, 30, 700, 500});
        scene.makeManager();
        // Scroll interception is expected below with this setting on. The pointer at (300, 300)
        // lies inside the 1440 by 900 display, which the hot keys that act on a display depend on.
        scene.settings->modifierScroll = true;
        platform::warpPointer({300, 300});
    }
    WindowManager& wm() { return *scene.manager; }
    std::size_t registeredKeys() const { return scene.manager->hotkeys->refs().size(); }
    // Counts combinations, not actions, because one action can hold several and each is registered
    // by itself. Equality with registeredKeys() therefore means that the whole binding table is
    // registered.
    std::size_t boundCombos() const {
        std::size_t n = 0;
        for (const auto& [action, combos] : scene.settings->bindings.get()) n += combos.size();
        return n;
    }
};

TEST_F(LifeCycleTest, StartIsDoneOnceAndWithoutApplicationsEndsStartupAtOnce) {
    // With its one application gone the start has nothing to wait for, so startupDone is checked
    // without advancing the clock.
    scene.desktop.quit(alpha);
    scene.start();
    EXPECT_TRUE(wm().startupDone);
    EXPECT_TRUE(wm().refreshScheduled);
    const auto changes = scene.stateChanges.size();
    wm().start();
    EXPECT_EQ(scene.stateChanges.size(), changes) << "a second start does nothing";
}

TEST_F(LifeCycleTest, StopCompletesExactlyOnceEvenWithAQueueBlockedPastTheDeadline) {
    int early = 0;
    // The manager has not been started yet, so the completion runs inside the call: early is 1
    // before any time passes.
    wm().stop([&early] { ++early; });
    EXPECT_EQ(early, 1) << "not running: at once";

    scene.start();
    scene.advance(1.0);
    // The application's queue is busy for six seconds.
    wm().mover->runOnAppQueue(alpha, [] { platform::chargeCurrentQueue(6.0); });
    int calls = 0;
    double at = 0;
    wm().stop([&] {
        ++calls;
        at = platform::mediaTime();
    });
    const double stopped = platform::mediaTime();
    // The six-second job outlasts the five-second limit. At 4.9 s the stop still waits, at 5.1 s
    // it has given up and completed, and the completion's own clock reading puts this at 5.0 s.
    // The last advance reaches 10.1 s, well past the end of the job, so a second completion from
    // the drained queue would be counted.
    scene.advance(4.9);
    EXPECT_EQ(calls, 0);
    scene.advance(0.2);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(at - stopped, 5.0, 1e-6);
    scene.advance(5.0);
    EXPECT_EQ(calls, 1) << "the queue draining later completes nothing again";
    EXPECT_FALSE(wm().isRunning);
}

TEST_F(LifeCycleTest, AStoppedManagerHearsNoKeysAndInterceptsNoScrollsUntilItStartsAgain) {
    scene.start();
    scene.advance(1.0);
    ASSERT_EQ(registeredKeys(), boundCombos()) << "the pointer is over a managed display";
    EXPECT_TRUE(wm().eventTaps->interceptScroll());
    EXPECT_FALSE(wm().eventTaps->scrollFrames().empty());
    // A manual decision serves as the marker for retile(), which clears it on a running manager.
    // It must survive the retile during the stop and be gone after the one that follows the
    // restart.
    wm().windowRuleDecisions.at(window).manual = AppRule::Disposition::floating;

    EXPECT_EQ(scene.stopAndWait(), 1);
    EXPECT_EQ(registeredKeys(), 0u);
    // The simulated system's own registry is asked too, so a key dropped from the manager's list
    // but still held by the system would show.
    EXPECT_TRUE(scene.world.input().hotKeys().registrations().empty());
    EXPECT_FALSE(wm().eventTaps->interceptScroll());
    EXPECT_TRUE(wm().eventTaps->scrollFrames().empty());
    wm().retile();
    EXPECT_EQ(wm().windowRuleDecisions.at(window).manual, AppRule::Disposition::floating) << "retile waits for a start";

    scene.start();
    scene.advance(1.0);
    EXPECT_EQ(registeredKeys(), boundCombos()) << "a restart registers again";
    EXPECT_TRUE(wm().eventTaps->interceptScroll());
    wm().retile();
    EXPECT_FALSE(wm().windowRuleDecisions.at(window).manual);
}

TEST_F(LifeCycleTest, TheHotKeysOfEachState) {
    // No display is managed and no window focused: only the commands that need no display.
    scene.settings->managedDisplayIDs = std::vector<std::string>{};
    scene.desktop.quit(alpha);
    scene.start();
    std::set<Action> actions;
    for (const auto& [action, combos] : wm().registeredBindings) actions.insert(action);
    EXPECT_EQ(actions, (std::set<Action>{Action::retile, Action::togglePause, Action::toggleCarousel}));

    scene.settings->managedDisplayIDs = scene.displayIDs();
    scene.advance(0.1);  // the settings reaction rebuilds the displays
    EXPECT_EQ(registeredKeys(), boundCombos());

    // Paused: no display is managed, so no command has a target, but the pause can be undone.
    scene.settings->enabled = false;
    scene.advance(0.1);
    EXPECT_TRUE(wm().registeredBindings.contains(Action::togglePause));
    EXPECT_FALSE(wm().registeredBindings.contains(Action::focusLeft));

    // Withdrawing the permission drops the keys within the call, with no advance. Registering by
    // hand afterwards must bind nothing either, or a later call of registerHotKeys() could bring
    // keys back while management is not allowed.
    wm().setAccessibilityAllowsManagement(false);
    EXPECT_TRUE(wm().registeredBindings.empty());
    EXPECT_EQ(registeredKeys(), 0u);
    wm().registerHotKeys();
    EXPECT_TRUE(wm().hotkeys->bindings().empty());
}

TEST_F(LifeCycleTest, PermissionAndPracticeChangeOnlyWhatTheySay) {
    scene.start();
    scene.advance(1.0);
    const auto changes = scene.stateChanges.size();
    wm().setAccessibilityAllowsManagement(true);
    EXPECT_EQ(scene.stateChanges.size(), changes) << "the value it already holds";

    // Practice is off from the start, so setting the equal value must not leave a suspension
    // behind.
    wm().setPracticing(false);
    EXPECT_TRUE(wm().hotkeys->suspensions().empty());
    wm().setPracticing(true);
    EXPECT_TRUE(wm().hotkeys->suspensions().contains(HotKeySuspension::tutorial));
    EXPECT_FALSE(wm().eventTaps->interceptScroll()) << "no interception while practising";
    // Lifts the suspension directly on the hot keys, so the manager still holds practice as on
    // while its effect is gone. Setting true again changes no value, yet has to restore the
    // suspension; returning early on an equal value would leave the keys live during practice.
    wm().hotkeys->setSuspended(false, HotKeySuspension::tutorial);
    wm().setPracticing(true);
    EXPECT_TRUE(wm().hotkeys->suspensions().contains(HotKeySuspension::tutorial)) << "unchanged value, suspension renewed";
}

TEST_F(LifeCycleTest, SettingsChangesAreCoalescedAndEqualEnabledValuesDropped) {
    scene.start();
    scene.advance(1.0);
    // The three speed changes come at 0, 20 and 40 ms, and each restarts the 60 ms of quiet. At 99
    // ms the last one is 59 ms old and the old stiffness holds; at 101 ms the reaction has run
    // with the last speed, 0.5, giving 420 * 0.25 = 105.
    const double stiffness = wm().springStiffness;
    scene.settings->animationSpeed = 1.5;
    scene.advance(0.02);
    scene.settings->animationSpeed = 2.0;
    scene.advance(0.02);
    scene.settings->animationSpeed = 0.5;
    scene.advance(0.059);
    EXPECT_EQ(wm().springStiffness, stiffness) << "quiet for less than 60 ms";
    // Read just before the reaction is due, so that the difference below holds the refreshes of
    // that reaction alone.
    const auto refreshes = scene.dock().refreshCalls;
    scene.advance(0.002);
    EXPECT_EQ(wm().springStiffness, 420 * 0.25);
    EXPECT_EQ(scene.dock().refreshCalls - refreshes, 3)
        << "one settings reaction: the display rebuild's dock refresh, then the dock and all overlays";

    const auto changes = scene.stateChanges.size();
    // Starting from true, the values go true, false, false, true, which makes two real changes.
    // Both are reported although the last value equals the first, and 1 ms is enough, so this
    // setting does not go through the quiet period that merged the speed changes.
    scene.settings->enabled = true;  // equal to the current value
    scene.settings->enabled = false;
    scene.settings->enabled = false;
    scene.settings->enabled = true;
    scene.advance(0.001);
    EXPECT_EQ(scene.stateChanges.size() - changes, 2u) << "one pause, one resume";
}

TEST_F(LifeCycleTest, ResumeRenewsEveryFrameAndPauseOrAWithdrawnPermissionBringsWindowsBack) {
    scene.start();
    scene.advance(1.0);
    auto& state = *wm().activeDisplayStates().front();
    auto strip = wm().stripFor(state.currentKey(), state);
    strip->columns = {Column::make({window}, 0.5)};
    // Any spring that differs from the default will do: the resume has to put Spring{} back, which
    // shows that the leftover motion was dropped.
    strip->columns.front()->offset = Spring{30, 0, 5};
    wm().tabTargets[window] = {state.currentKey(), true, 0, false};
    wm().parkedTargets.insert(window);
    // The time given lies one second ahead while the check comes 10 ms after the pause, so the
    // request cannot be gone merely because it ran out.
    wm().pendingFocus = WindowManager::PendingFocus{window, platform::mediaTime() + 1};

    scene.settings->enabled = false;
    scene.advance(0.01);
    EXPECT_TRUE(wm().parkedTargets.empty()) << "the windows are brought back";
    EXPECT_FALSE(wm().pendingFocus);
    // A pause is not a stop: the manager keeps running, and enabling the setting again is enough
    // to resume without another start().
    EXPECT_TRUE(wm().isRunning);

    // The pause emptied this set. It is filled again for the last check of the test, where the
    // withdrawn permission has to empty it while the setting stays enabled.
    wm().parkedTargets.insert(window);
    wm().tabTargets[window] = {state.currentKey(), true, 0, false};  // the pause brought the tab back
    {
        // The mover's table is touched under its lock, and the braces release it before the clock
        // advances, so that the resuming manager can take the same lock. The frame itself is
        // arbitrary; what counts is that the resume forgets it.
        std::lock_guard guard(wm().mover->lock);
        wm().mover->applied[window] = {1, 2, 3, 4};
    }
    scene.settings->enabled = true;
    scene.advance(0.01);
    EXPECT_TRUE(wm().tabTargets.at(window).recheck);
    EXPECT_EQ(strip->columns.front()->offset, Spring{});
    EXPECT_FALSE(wm().mover->appliedFrame(window)) << "every window gets its frame again";
    EXPECT_TRUE(wm().refreshScheduled);

    wm().setAccessibilityAllowsManagement(false);
    EXPECT_TRUE(wm().parkedTargets.empty()) << "resuming without the permission brings windows back like a pause";
}

TEST_F(LifeCycleTest, TurningTheCarouselOnSettlesEveryStrip) {
    scene.start();
    scene.advance(1.0);
    auto& state = *wm().activeDisplayStates().front();
    auto strip = wm().stripFor(state.currentKey(), state);
    strip->columns = {Column::make({window}, 0.5)};
    strip->columns.front()->offset = Spring{30, 0, 5};
    strip->scroll = Spring{10, 200, 40};
    strip->restsWhereReleased = true;
    scene.settings->carouselMode = true;
    // 70 ms exceed the 60 ms of quiet that settings changes wait for, so the reaction to the
    // carousel setting has run by the checks.
    scene.advance(0.07);
    EXPECT_TRUE(wm().lastCarouselMode);
    EXPECT_EQ(strip->columns.front()->offset, Spring{});
    // At rest wherever the reveal that follows puts the focused column: the carousel never animates.
    EXPECT_EQ(strip->scroll.value, strip->scroll.target);
    EXPECT_EQ(strip->scroll.velocity, 0);
    EXPECT_FALSE(strip->restsWhereReleased);
}

TEST(StatusTextTest, StatusTextsInTwoLanguages) {
    struct Case {
        const char* language;
        std::vector<std::string> texts;
    };
    for (const auto& c : {Case{"en",
                               {"Waiting for Accessibility permission", "Starting…", "Paused", "Running — 1 window on 1 display",
                                "Idle in full-screen Spaces", "Idle — no connected displays selected", "Wideloom Dock is active"}},
                          Case{"de",
                               {"Warten auf die Bedienungshilfen-Berechtigung", "Wird gestartet…", "Angehalten",
                                "Läuft — 1 Fenster auf 1 Bildschirm", "Inaktiv in Vollbild-Spaces",
                                "Inaktiv – keine ausgewählten Bildschirme verbunden", "Wideloom Dock ist aktiv"}}}) {
        SCOPED_TRACE(c.language);
        platform::setLanguage(std::string(c.language));
        WindowManagerScene s;
        testsupport::addDisplay(s.desktop, {0, 0, 1440, 900});
        s.makeManager();
        auto& m = *s.manager;
        std::vector<std::string> texts;
        // The texts are gathered in the order of the table above. A missing permission is reported
        // even before the start, and a manager that is trusted but not started counts as starting.
        s.desktop.setTrusted(false);
        texts.push_back(m.statusText());
        s.desktop.setTrusted(true);
        texts.push_back(m.statusText());
        s.start();
        s.settings->enabled = false;
        s.advance(0.1);
        texts.push_back(m.statusText());
        s.settings->enabled = true;
        s.advance(0.1);
        auto& state = *m.activeDisplayStates().front();
        // No window 7 exists on this desktop. The count in the text comes from the strip's
        // columns, so a made-up number is enough for one window.
        m.stripFor(state.currentKey(), state)->columns = {Column::make({7}, 0.5)};
        texts.push_back(m.statusText());
        // The flags are set straight on the display state and the next statusText() reads them, so
        // no advance is needed. Each is set back before the following step to keep the conditions
        // apart.
        state.space.isFullscreen = true;
        texts.push_back(m.statusText());
        state.space.isFullscreen = false;
        state.isManaged = false;
        texts.push_back(m.statusText());
        state.isManaged = true;
        auto dock = s.settings->wideloomDock.get();
        dock.enabled = true;
        s.settings->wideloomDock = dock;
        // Paused as for the third text, but now with the dock enabled: its text takes precedence
        // over the one for the pause.
        s.settings->enabled = false;
        s.advance(0.1);
        texts.push_back(m.statusText());
        EXPECT_EQ(texts, c.texts);
    }
    // The language is set for the process, not for the scene, so it goes back to English for tests
    // that run afterwards.
    platform::setLanguage("en");
}

}  // namespace
}  // namespace sliverine::test
