// The three settings subscriptions and the reactions to them.

#include "system/CurrentDisplays.hpp"
#include "system/CurrentSpaces.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {
// Connects the settings to the window manager. A change of bindings registers the hot keys again,
// a change of the enabled flag switches managing on or off, and any settings change also leads to
// one delayed pass over the whole state. That pass copies values out of the settings and rebuilds
// the displays before it refits strips, because the refit works on the rebuilt states. When
// nothing is managed it only settles focus and skips the layout.
constexpr double kSettingsQuiet = 0.06;
}  // namespace

void WindowManager::subscribeSettings() {
    cancellables.push_back(settings.bindings.publisher().dropFirst().sink(
        weakly<const Bindings&>([](WindowManager& self, const Bindings&) { self.onBindingsChanged(); })));
    // removeDuplicates before dropFirst: the current value primes the duplicate filter, so
    // re-assigning that value is dropped as well.
    cancellables.push_back(settings.enabled.publisher().removeDuplicates().dropFirst().sink(
        weakly<const bool&>([](WindowManager& self, const bool& enabled) { self.onEnabledChanged(enabled); })));
    // Each further change restarts the quiet period, so a burst such as a dragged slider ends in
    // one pass, delivered on the main queue that settingsChanged asserts.
    cancellables.push_back(settings.objectWillChange().debounce(kSettingsQuiet, platform::mainQueue()).sink(
        weakly<const platform::Unit&>([](WindowManager& self, const platform::Unit&) { self.settingsChanged(); })));
}

void WindowManager::onBindingsChanged() {
    onMain([](WindowManager& self) { self.registerHotKeys(); });
}

void WindowManager::onEnabledChanged(bool enabled) {
    onMain([enabled](WindowManager& self) { self.setManaging(enabled); });
}

void WindowManager::settingsChanged() {
    platform::assertMainQueue();
    swipe.fingers = settings.swipeFingers.get();
    applyWorkspaceSettings();
    const auto screens = currentDisplays();
    rebuildDisplays(screens, currentSpaces(screens));
    updateScrollInterception();
    const double speed = settings.animationSpeed.get();
    // The frequency of a spring grows with the square root of its stiffness, so the square makes
    // speed act linearly: speed 2 gives 1680, twice the frequency of 420.
    springStiffness = 420 * speed * speed;
    if (settings.swipeRelease.get() == SwipeRelease::snap || settings.carouselMode.get()) {
        for (const auto& strip : allStrips(displays)) strip->restsWhereReleased = false;
    }
    // Only a real switch of the mode clears column offsets and stops the scroll at its target;
    // other settings changes leave running motion alone.
    if (settings.carouselMode.get() != lastCarouselMode) {
        lastCarouselMode = settings.carouselMode.get();
        for (const auto& strip : allStrips(displays)) {
            for (const auto& column : strip->columns) column->offset = Spring{};
            strip->scroll.jump(strip->scroll.target);
        }
        for (const auto& state : activeDisplayStates()) revealFocusedColumn(*state, false, true);
    }
    refreshDock();
    if (isManaging()) {
        const auto states = activeDisplayStates();
        bool anyShown = false;
        for (const auto& state : states) {
            if (isManaging() && isManaged(*state)) refitStripAnimated(*state);
        }
        reconcileAll();
        for (const auto& state : states) revealFocusedColumn(*state, true, true);
        for (const auto& state : states) anyShown = anyShown || isManaged(*state);
        if (anyShown) animator->start();
        refreshAllOverlays();
        if (onStateChange) onStateChange();
        return;
    }
    if (isDockActive()) {
        syncFocusWithFrontmostApp(false);
    } else {
        focus->raise();
    }
}

}  // namespace sliverine
