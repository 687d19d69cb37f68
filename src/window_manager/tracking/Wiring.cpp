// What start connects before the first refresh: the swipe recognizer, the dock and the event taps,
// the notification observers and their handlers, the hot keys of each state, the rule that gives a
// running application an observer, focus synchronisation with the frontmost application and the
// return of a hidden tab the user un-minimized.

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Workspace.hpp"
#include "system/AXUIElement.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {
constexpr double kStaleSwipeInterval = 0.1;
}  // namespace

void WindowManager::wireSwipe() {
    swipe.fingers = settings.swipeFingers.get();
    swipe.onBegin = weakly([](WindowManager& self) { self.swipeBegan(); });
    swipe.onMove = weakly<double>([](WindowManager& self, double delta) { self.swipeMoved(delta); });
    swipe.onEnd = weakly([](WindowManager& self) { self.endInteractiveScroll(); });
    // Stops the timer of an earlier call, so that wiring again does not leave two of them ticking.
    if (staleSwipeTimer) staleSwipeTimer->invalidate();
    staleSwipeTimer = platform::RepeatingTimer::schedule(kStaleSwipeInterval, platform::mainQueue(),
                                                         weakly([](WindowManager& self) { self.staleSwipeTick(); }));
}

void WindowManager::wireDock() {
    auto& dock = *wideloomDock;
    dock.onVisibilityChange = weakly([](WindowManager& self) { self.dockVisibilityChanged(); });
    dock.onActivate = weakly<const std::string&, const DockItem&, std::optional<WindowID>>(
        [](WindowManager& self, const std::string& display, const DockItem& item, std::optional<WindowID> window) {
            self.activateDockItem(display, item, window);
        });
    dock.onReorder = weakly<const std::string&, WindowID, MinimapDropTarget>(
        [](WindowManager& self, const std::string& display, WindowID window, MinimapDropTarget target) {
            self.reorderFromDock(display, window, target);
        });
    dock.onScroll = weakly<const std::string&, const platform::Event&>(
        [](WindowManager& self, const std::string& display, const platform::Event& event) { self.scrollFromDock(display, event); });
}

// Connects handlers first and starts the taps last, so the first event delivered already finds its
// handler and the scroll interception is already up to date.
void WindowManager::wireEventTaps() {
    auto& taps = *eventTaps;
    taps.onGesture = weakly<const platform::AppEvent&>(
        [](WindowManager& self, const platform::AppEvent& event) { self.handleGestureEvent(event); });
    taps.onMouseButton = weakly<bool, platform::Point, std::uint32_t>(
        [](WindowManager& self, bool down, platform::Point point, std::uint32_t window) {
            self.handleMouseButton(down, point, window);
        });
    taps.onMouseDragged = weakly<platform::Point>([](WindowManager& self, platform::Point point) { self.handleMouseDragged(point); });
    taps.onMouseMoved = weakly<platform::Point, std::uint32_t>(
        [](WindowManager& self, platform::Point point, std::uint32_t window) { self.handlePointerMoved(point, window); });
    taps.onModifierScroll = weakly<const ScrollSample&>(
        [](WindowManager& self, const ScrollSample& sample) { self.handleModifierScroll(sample); });
    updateScrollInterception();
    taps.startListenTap();
    taps.startScrollTap();
}

// ---- notifications ----------------------------------------------------------------------------------

void WindowManager::addObservers() {
    // These notifications are posted only to the workspace's own notification center, which is why
    // they go through addWorkspaceObserver; registered with the default center below, they would
    // not arrive.
    addWorkspaceObserver(platform::kWorkspaceDidLaunchApplicationNotification, &WindowManager::appLaunched);
    addWorkspaceObserver(platform::kWorkspaceDidTerminateApplicationNotification, &WindowManager::appTerminated);
    addWorkspaceObserver(platform::kWorkspaceDidActivateApplicationNotification, &WindowManager::appActivated);
    // Hiding and unhiding share a handler because both only call for a refresh that reads the new
    // state.
    addWorkspaceObserver(platform::kWorkspaceDidHideApplicationNotification, &WindowManager::appHiddenOrShown);
    addWorkspaceObserver(platform::kWorkspaceDidUnhideApplicationNotification, &WindowManager::appHiddenOrShown);
    addWorkspaceObserver(platform::kWorkspaceActiveSpaceDidChangeNotification, &WindowManager::activeSpaceChanged);

    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, std::string(platform::kApplicationDidChangeScreenParametersNotification), nullptr,
                       weakly<const platform::Notification&>([](WindowManager& self, const platform::Notification&) { self.screensChanged(); }));
    center.addObserver(this, std::string(platform::kMenuDidBeginTrackingNotification), nullptr,
                       weakly<const platform::Notification&>([](WindowManager& self, const platform::Notification&) { self.ownMenuBegan(); }));
    center.addObserver(this, std::string(platform::kMenuDidEndTrackingNotification), nullptr,
                       weakly<const platform::Notification&>([](WindowManager& self, const platform::Notification&) { self.ownMenuEnded(); }));
}

// Adapts a notification to a member function that takes the application. The token is kept in
// workspaceTokens as the handle to this registration. The application can be null, so a handler
// has to check it before use.
void WindowManager::addWorkspaceObserver(std::string_view name, void (WindowManager::*handler)(platform::RunningApplicationRef)) {
    workspaceTokens.push_back(platform::Workspace::notificationCenter().addObserver(
        std::string(name), nullptr,
        weakly<const platform::Notification&>([handler](WindowManager& self, const platform::Notification& notification) {
            (self.*handler)(runningApplication(notification));
        })));
}

platform::RunningApplicationRef WindowManager::runningApplication(const platform::Notification& notification) {
    return platform::Workspace::applicationOf(notification);
}

void WindowManager::appLaunched(platform::RunningApplicationRef application) {
    if (application) observeApp(application, 0);
    refreshDock();
}

void WindowManager::appTerminated(platform::RunningApplicationRef application) {
    if (application) forgetApp(application->processIdentifier());
    refreshDock();
}

// Also a second chance to observe: observeApp turns away an application whose activation policy is
// not regular, and that policy can change after launch. Focus is synchronised last, once the
// overlays have been ordered and refreshed.
void WindowManager::appActivated(platform::RunningApplicationRef application) {
    if (!application) return;
    if (!observers.contains(application->processIdentifier())) observeApp(application, 0);
    for (const auto& [id, state] : displays) state->overlays->orderAgain();
    refreshAllOverlays();
    syncFocusWithFrontmostApp(true);
}

void WindowManager::appHiddenOrShown(platform::RunningApplicationRef application) {
    // The pid narrows the refresh to one application; a notification without an application falls
    // back to the general one.
    if (application) {
        scheduleRefresh(application->processIdentifier());
    } else {
        scheduleRefresh();
    }
}

// Removes what is held under a pid, since the system can give the same number to a later process.
// A pid left in trackingPIDs would make observeApp refuse that process on its first attempt.
void WindowManager::forgetApp(Pid pid) {
    observers.erase(pid);
    openMenus.erase(pid);
    trackingPIDs.erase(pid);
    if (auto it = windowsByPID.find(pid); it != windowsByPID.end()) {
        // A copy, so the loop stays valid even if forgetWindow edits the set it came from.
        const auto ids = it->second;
        for (auto id : ids) forgetWindow(id, false);
    }
    windowsByPID.erase(pid);
    // Rule decisions are matched by their owner's pid rather than by the window ids above, which
    // also catches decisions for windows no longer listed. A save is scheduled only when one was
    // removed.
    const auto removed = windowRuleDecisions.eraseIf([pid](const auto& entry) { return entry.second.owner.pid == pid; });
    if (removed > 0) scheduleSave();
    scheduleRefresh();
}

// Gives a regular, running application other than this one an observer, created on the
// application's own queue. An `attempt` of 0 marks a first request and a higher one a retry.
// Launch and activation may both ask with 0: the second is refused while the pid is in
// trackingPIDs, whereas a retry with 1 passes that test.
void WindowManager::observeApp(platform::RunningApplicationRef application, std::int64_t attempt) {
    if (!isRunning || !application) return;
    const Pid pid = application->processIdentifier();
    if (application->activationPolicy() != platform::ActivationPolicy::regular) return;
    if (auto own = platform::RunningApplication::current(); own && pid == own->processIdentifier()) return;
    if (observers.contains(pid) || application->isTerminated()) return;
    if (attempt <= 0 && trackingPIDs.contains(pid)) return;
    // Recorded before the work is queued, because the observer itself does not exist yet and could
    // not stop a second request.
    trackingPIDs.insert(pid);
    mover->runOnAppQueue(pid, [weak = weak_from_this(), application, pid, attempt] {
        createAppObserver(weak, application, pid, attempt);
    });
}

void WindowManager::refreshAllOverlays() {
    refreshDock();
    for (const auto& [id, state] : displays) refreshOverlays(*state);
}

// Merges bursts of requests into one pass. Displays and the dock are noted before the early
// return, so a call made while a pass is pending still adds its displays to it.
void WindowManager::scheduleOverlayRefresh() {
    dockAskedFor = true;
    for (const auto& [id, state] : displays) overlaysAskedFor.insert(id);
    if (overlayRefreshAsked) return;
    overlayRefreshAsked = true;
    onMain([](WindowManager& self) { self.refreshAskedOverlays(); });
}

// Asks the frontmost application for its focused window on that application's queue, as an
// accessibility call waits for the other process and would hold up the main thread. Applications
// without an observer are skipped.
void WindowManager::syncFocusWithFrontmostApp(bool reveal) {
    if (!isRunning) return;
    // Without management the focus still matters to an enabled dock, provided accessibility is
    // granted and no practice is running.
    if (!isManaging() && !(settings.wideloomDock.get().enabled && accessibilityAllowsManagement && !isPracticing)) return;
    auto front = platform::Workspace::frontmostApplication();
    if (!front) return;
    auto it = observers.find(front->processIdentifier());
    if (it == observers.end()) return;
    mover->runOnAppQueue(front->processIdentifier(), [observer = it->second, weak = weak_from_this(),
                                                      pid = front->processIdentifier(), reveal] {
        readFrontmostFocusedWindow(observer, weak, pid, reveal);
    });
}

// ---- hot keys --------------------------------------------------------------------------------------------

void WindowManager::registerHotKeys() {
    if (!isRunning) return;
    if (!accessibilityAllowsManagement) {
        // Emptied along with the real registrations. If the old set stayed here, the comparison
        // further down would find no difference once access returns, and the keys would stay dead.
        registeredBindings.clear();
        hotkeys->registerBindings({});
        return;
    }
    const bool hasTarget = targetDisplayState(false) != nullptr;
    Bindings candidate;
    for (const auto& [action, combos] : settings.bindings.get()) {
        // Keeps only actions that make sense in the present state, so the result depends on
        // whether a target display exists and this has to run again when that changes.
        if (bindingStaysRegistered(action, hasTarget)) candidate[action] = combos;
    }
    // Compares the filtered set, not the settings, so a change that affects no active binding does
    // not unregister and register the keys again.
    if (candidate == registeredBindings) return;
    registeredBindings = candidate;
    hotkeys->registerBindings(candidate);
}

// ---- a hidden tab the user brought back -------------------------------------------------------------------

void WindowManager::recheckTabMinimized(std::weak_ptr<WindowManager> manager, ManagedWindowRef window, WindowID id,
                                        std::optional<std::uint64_t> token) {
    // An unreadable value is treated like a window that is still minimized: nothing is reported.
    auto minimized = AXUIElement::copyBool(window->element, "AXMinimized");
    if (!minimized || *minimized) return;
    // The manager's state is changed on the main queue. The token travels along so that
    // tabUnminimized can tell whether the answer is still current.
    platform::mainQueue()->async([manager, id, token] {
        if (auto self = manager.lock()) self->tabUnminimized(id, token);
    });
}

// Handles a hidden tab found un-minimized. If it still belongs to the strip its display shows now,
// it becomes the active window of its column; otherwise it stops being treated as a hidden tab and
// its saved record goes too.
void WindowManager::tabUnminimized(WindowID id, std::optional<std::uint64_t> token) {
    // A token that differs from the one taken before the read means the mover has renewed it
    // since, so the answer is out of date and is ignored.
    if (!isManaging() || isPracticing || mover->token(id) != token) return;
    auto tab = tabTargets.find(id);
    if (tab == tabTargets.end() || !tab->second.hidden) return;
    // Compares the whole key, so a tab hidden in a strip of another Space or workspace is not
    // activated in the current one.
    if (auto state = displayStateContaining(id); state && tab->second.owner == state->currentKey()) {
        activateWindowInColumn(id, state);
        return;
    }
    tabTargets.erase(tab);
    std::lock_guard guard(mover->lock);
    // Without this the next run would find the window in the record and take it for a tab left
    // minimized. The file is written only when an entry was really removed.
    if (mover->minimizedTabs.erase(std::to_string(id)) > 0) mover->saveMinimizedTabs();
}

}  // namespace sliverine
