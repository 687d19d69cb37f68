// Start, start-up completion and stop; managing and paused; tutorial practice; retile.

#include "platform/appkit/Workspace.hpp"
#include "platform/ax/AXElement.hpp"
#include "system/CurrentDisplays.hpp"
#include "system/CurrentSpaces.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {
// Start and stop run on the main queue. Starting wires the callbacks of the mover, animator and
// hot keys, rebuilds the displays and observes the running applications; the first full refresh
// waits until their observers have answered or a deadline has passed. While the manager runs,
// setManaging switches between laying windows out and giving them back, without touching
// isRunning. Stopping clears isRunning first, takes the inputs and timers down, and completes once
// the windows are restored or its own deadline passes.
constexpr double kMessagingTimeout = 1.0;
constexpr double kStartupDeadline = 1.5;
constexpr double kStopDeadline = 5.0;
}  // namespace

bool WindowManager::isManaging() const { return isRunning && settings.enabled.get() && accessibilityAllowsManagement; }

// Collects from both maps of each display, so callers such as retile and forgetWindow also reach
// strips other than the current one.
std::vector<StripRef> WindowManager::allStrips(const std::map<std::string, std::shared_ptr<DisplayState>>& states) {
    std::vector<StripRef> out;
    for (const auto& [id, state] : states) {
        for (const auto& [space, strip] : state->strips) out.push_back(strip);
        for (const auto& [key, strip] : state->extraStrips) out.push_back(strip);
    }
    return out;
}

// ---- start ------------------------------------------------------------------------------------------

void WindowManager::start() {
    platform::assertMainQueue();
    if (isRunning) return;
    isRunning = true;
    platform::AXElement::systemWide().setMessagingTimeout(kMessagingTimeout);

    mover->onSizeMismatch = weakly<std::uint32_t, platform::Size, platform::Size>(
        [](WindowManager& self, std::uint32_t id, platform::Size requested, platform::Size actual) {
            self.learnMinimumWidth(id, requested, actual);
        });
    mover->onVerified = weakly<std::uint32_t, platform::Size, platform::Size>(
        [](WindowManager& self, std::uint32_t id, platform::Size requested, platform::Size actual) {
            self.recordVerifiedSize(id, requested, actual);
        });
    // The tick holds the manager weakly and returns false once it is gone.
    animator->onTick = [weak = weak_from_this()](double elapsed) {
        auto self = weak.lock();
        return self ? self->animationTick(elapsed) : false;
    };
    hotkeys->onAction = weakly<Action, KeyCombo>(
        [](WindowManager& self, Action action, KeyCombo combo) { (void)self.performAction(action, combo, false); });
    hotkeys->onFailuresChange = weakly<const HotKeyFailures&>(
        [](WindowManager& self, const HotKeyFailures& failures) { self.publishShortcutFailures(failures); });

    lastCarouselMode = settings.carouselMode.get();
    const double speed = settings.animationSpeed.get();
    // A spring's natural frequency grows with the square root of its stiffness, so squaring the
    // speed makes the motion follow it linearly: speed 1 gives 420, speed 2 gives 1680 and twice
    // the frequency.
    springStiffness = 420 * speed * speed;

    wireSwipe();
    wireDock();
    wireEventTaps();
    addObservers();
    subscribeSettings();
    applyWorkspaceSettings();

    const auto screens = currentDisplays();
    rebuildDisplays(screens, currentSpaces(screens));

    // Must be false before any application is observed: appObserverReady reads it to choose
    // between refreshing one application and counting down startupPending.
    startupDone = false;
    unrecoveredAtLaunch = loadPendingWindowIDs();
    windowRuleDecisions = retainLiveRuleDecisions(windowRuleDecisions.table(), currentOwners());

    for (const auto& app : platform::Workspace::runningApplications()) observeApp(app, 0);

    // Observer results come back through the main queue, which start occupies, so none can be
    // handled before this copy is taken.
    startupPending = trackingPIDs;
    if (startupPending.empty()) {
        finishStartup();
    } else {
        // An application that is slow to answer cannot hold the start-up back for longer than
        // this.
        afterOnMain(kStartupDeadline, [](WindowManager& self) { self.finishStartup(); });
    }
    if (onStateChange) onStateChange();
}

void WindowManager::finishStartup() {
    // Both the last observer and the deadline end up here; the flag lets only the first one
    // through, and a manager stopped meanwhile does nothing.
    if (!isRunning || startupDone) return;
    startupDone = true;
    startupPending.clear();
    scheduleRefresh();
}

// ---- stop -------------------------------------------------------------------------------------------

void WindowManager::stop(std::function<void()> completion) {
    platform::assertMainQueue();
    // With nothing to stop, the completion runs at once, before this call returns.
    if (!isRunning) {
        if (completion) completion();
        return;
    }
    saveRuleDecisions();
    isRunning = false;
    // The windows away now are counted back, or not, when the stop completes.
    completion = [weak = weak_from_this(), away = windowsToReturn(), completion = std::move(completion)] {
        if (auto self = weak.lock()) {
            const auto left = self->windowsToReturn();
            StopReturns returns;
            returns.notReturned = left.size();
            // A window closed during the stop counts neither as back nor as left. With 1, 2 and 3
            // away at first, 2 still away at the end and 3 closed, back is 1 and notReturned is 1.
            for (auto id : away) returns.back += !left.contains(id) && self->windowStillExists(id);
            self->lastStopReturns = returns;
        }
        if (completion) completion();
    };
    abortWorkspaceTransition(true);
    focus->raise();
    for (const auto& [id, state] : displays) state->overlays->hideAll();
    refreshDock();

    if (animator->link) animator->link->stop();
    animator->link.reset();
    eventTaps->stop();
    // Nothing the person presses or scrolls reaches a stopped manager: the hot keys go now (the
    // next start registers them again) and the scroll interception ends.
    hotkeys->unregisterAll();
    registeredBindings.clear();
    eventTaps->setInterceptScroll(false);
    eventTaps->setScrollFrames({});
    if (staleSwipeTimer) staleSwipeTimer->invalidate();
    staleSwipeTimer.reset();
    if (recoveryTimer) recoveryTimer->invalidate();
    recoveryTimer.reset();

    workspaceTokens.clear();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    cancellables.clear();

    // Whichever comes first, the windows being back or the deadline, completes the stop; the
    // other finds the flag set. It completes even when the manager is gone by then.
    auto finished = std::make_shared<bool>(false);
    // The finish block is copied to the deadline and to the restore. Flag and completion are
    // shared pointers so that both copies see the same ones; a flag captured by value would let
    // the stop complete twice.
    auto complete = std::make_shared<std::function<void()>>(std::move(completion));
    auto finish = [weak = weak_from_this(), finished, complete] {
        if (auto self = weak.lock()) {
            self->finishShutdown(finished, *complete);
        } else if (!*finished) {
            *finished = true;
            if (*complete) (*complete)();
        }
    };
    platform::mainQueue()->asyncAfter(kStopDeadline, finish);
    restoreManagedWindows(finish);
}

// Merges three records into a set, so a window found in several counts once, and drops windows
// that no longer exist. Stop calls it before and after the restore and compares the two results.
std::set<WindowManager::WindowID> WindowManager::windowsToReturn() const {
    std::set<WindowID> away(touched.begin(), touched.end());
    away.insert(needsRecovery.begin(), needsRecovery.end());
    away.insert(unrecoveredAtLaunch.begin(), unrecoveredAtLaunch.end());
    std::erase_if(away, [this](WindowID id) { return !windowStillExists(id); });
    return away;
}

// ---- permission, managing, practice --------------------------------------------------------------------

void WindowManager::setAccessibilityAllowsManagement(bool allowed) {
    platform::assertMainQueue();
    if (allowed == accessibilityAllowsManagement) return;
    accessibilityAllowsManagement = allowed;
    if (isRunning) {
        if (settings.wideloomDock.get().enabled) {
            const auto screens = currentDisplays();
            rebuildDisplays(screens, currentSpaces(screens));
        }
        // Permission alone does not resume the layout; the enabled setting must agree.
        setManaging(allowed && settings.enabled.get());
    }
    if (onStateChange) onStateChange();
}

// Windows are given back in two cases: when managing is switched off, and when it is switched on
// without the Accessibility permission. In the second case the hot keys are still registered, but
// no layout is requested.
void WindowManager::setManaging(bool on) {
    platform::assertMainQueue();
    dockWheelDisplayID.reset();
    dockWheelContext.reset();
    bool bringBack = !on;
    if (on) {
        updateScrollInterception();
        registerHotKeys();
        if (accessibilityAllowsManagement) {
            {
                std::lock_guard guard(mover->lock);
                // Clears the record of applied frames with the mover's lock held, before the
                // refresh below, so that the layout applies its frames anew.
                mover->resetAppliedLocked();
            }
            for (auto& [id, tab] : tabTargets) tab.recheck = true;
            for (const auto& strip : allStrips(displays)) {
                // Replaces any offset left from an interrupted animation with a fresh spring.
                for (const auto& column : strip->columns) column->offset = Spring{};
            }
            scheduleRefresh();
        } else {
            bringBack = true;
        }
    } else {
        pointerFollow.request.reset();
        abortWorkspaceTransition(true);
        workspaceHides.clear();
        workspaceHidden.clear();
        workspaceReveals.pending.clear();
        updateScrollInterception();
        registerHotKeys();
    }
    if (bringBack) {
        // The animation ends before the restore begins, so the two do not move the same windows
        // against each other.
        if (animator->link) animator->link->stop();
        animator->link.reset();
        focus->raise();
        pendingFocus.reset();
        lastFocusRequest.reset();
        supersededFocus.clear();
        interactiveScroll = false;
        scrollingDisplayID.reset();
        wheelScrollActive = false;
        for (const auto& [id, state] : displays) state->overlays->hideAll();
        restoreManagedWindows([weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->refreshDock();
                self->syncFocusWithFrontmostApp(false);
            }
        });
    }
    refreshDock();
    if (onStateChange) onStateChange();
}

void WindowManager::setPracticing(bool on) {
    platform::assertMainQueue();
    // Comes before the check for an unchanged value, so a repeated call still passes the
    // suspension on to the hot keys.
    hotkeys->setSuspended(on, HotKeySuspension::tutorial);
    if (on == isPracticing) return;
    isPracticing = on;
    if (on) {
        pointerFollow.request.reset();
        abortWorkspaceTransition(true);
        // The end handler runs while the phase is still tracking. Whatever phase it leaves behind,
        // unless idle, then becomes blocked.
        if (swipe.phase == SwipeTracker::Phase::tracking && swipe.onEnd) swipe.onEnd();
        if (swipe.phase != SwipeTracker::Phase::idle) swipe.phase = SwipeTracker::Phase::blocked;
        wheelScrollActive = false;
        endInteractiveScroll();
    }
    updateScrollInterception();
    refreshDock();
}

void WindowManager::retile() {
    platform::assertMainQueue();
    // A stopped manager leaves the person's float choices alone.
    if (!isRunning) return;
    for (auto& [id, decision] : windowRuleDecisions.edit()) decision.manual.reset();
    scheduleSave();
    // Windows that had used up their repeated attempts at getting their frame back get a new set.
    reasserts.clear();
    {
        std::lock_guard guard(mover->lock);
        mover->resetAppliedLocked();
    }
    // While paused, the float choices are still cleared and saved; only the new layout is left
    // out.
    if (isManaging()) {
        for (const auto& strip : allStrips(displays)) {
            for (const auto& column : strip->columns) column->offset = Spring{};
        }
        scheduleRefresh();
    }
}

}  // namespace sliverine
