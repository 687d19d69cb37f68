// Application observation: one Accessibility observer per regular application, created on the
// application's queue and retried while the application is not ready; every notification turned
// into bookkeeping, a refresh, a focus synchronisation, a title update, an external-move check or
// the return of a hidden window; and the forgetting of a window that went away.

#include <algorithm>

#include "platform/appkit/Workspace.hpp"
#include "system/AXUIElement.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {
// Observers are created away from the main queue and handed to it, where they are stored or tried
// again. Their notifications then meet in one handler, which finds the window by its element and
// chooses the response. Reads that have to ask the application run on its queue and come back to
// the main queue holding the manager only weakly. Saves and external checks are delayed, and each
// new request restarts the wait. Forgetting a window clears its id from the tables and strips, and
// may pass the focus on.
constexpr std::int64_t kObserverAttempts = 6;
constexpr double kObserverRetryStep = 0.4;
constexpr double kSaveDelay = 1.0;
constexpr double kExternalCheckDelay = 0.3;
}  // namespace

// ---- observers ------------------------------------------------------------------------------------

void WindowManager::createAppObserver(std::weak_ptr<WindowManager> manager, platform::RunningApplicationRef application,
                                      Pid pid, std::int64_t attempt) {
    auto observer = AppObserver::create(*application, [manager](std::int32_t p, const std::string& name,
                                                                 const platform::AXElement& element) {
        if (auto self = manager.lock()) self->handleAccessibilityNotification(p, name, element);
    });
    // Posted even when no observer could be created, so that appObserverReady can retry or give up
    // and the start-up does not keep waiting for this pid.
    platform::mainQueue()->async([manager, application, pid, observer, attempt] {
        if (auto self = manager.lock()) self->appObserverReady(application, pid, observer, attempt);
    });
}

// There are three ways out: a live application with an observer is stored, a live one without is
// tried again, and otherwise the pid is given up. Storing and giving up both take the pid off
// startupPending, so a failed application counts as answered.
void WindowManager::appObserverReady(platform::RunningApplicationRef application, Pid pid,
                                     std::shared_ptr<AppObserver> observer, std::int64_t attempt) {
    const bool live = isRunning && !application->isTerminated();
    if (live && observer) {
        trackingPIDs.erase(pid);
        observers[pid] = std::move(observer);
        if (startupDone) {
            // After the start-up each new observer refreshes its own application; during it,
            // finishStartup makes one refresh for all of them.
            scheduleRefresh(pid);
        } else if (startupPending.erase(pid) > 0 && startupPending.empty()) {
            finishStartup();
        }
        return;
    }
    // Attempts count from 0, so there are up to seven tries with waits adding up to 8.4 s. The
    // third retry already falls after the start-up deadline of 1.5 s; an observer that arrives
    // that late takes the single refresh above.
    if (live && attempt < kObserverAttempts) {
        // Retries after 0.4, 0.8, … 2.4 s; the pid stays in `trackingPIDs` meanwhile.
        afterOnMain(static_cast<double>(attempt + 1) * kObserverRetryStep,
                    [application, attempt](WindowManager& self) { self.observeApp(application, attempt + 1); });
        return;
    }
    trackingPIDs.erase(pid);
    if (!startupDone && startupPending.erase(pid) > 0 && startupPending.empty()) finishStartup();
}

// ---- notifications ---------------------------------------------------------------------------------

void WindowManager::handleAccessibilityNotification(Pid pid, const std::string& name, const platform::AXElement& element) {
    platform::assertMainQueue();
    if (name == "AXMenuOpened") {
        // Counts open menus per application, starting from zero for a new pid. Two opened and one
        // closed leave 1; the next close removes the entry, so a pid is listed only while a menu
        // is open. A close without an entry is ignored.
        openMenus[pid] += 1;
        cancelHoverFocus();
        pointerFollow.request.reset();
    } else if (name == "AXMenuClosed") {
        if (auto it = openMenus.find(pid); it != openMenus.end()) {
            if (it->second < 2) {
                openMenus.erase(it);
            } else {
                --it->second;
            }
        }
    } else if (name == "AXFocusedWindowChanged" || name == "AXMainWindowChanged") {
        scheduleRefresh(pid);
        auto front = platform::Workspace::frontmostApplication();
        // Only the frontmost application may move the focus; a change in a background application
        // just refreshes it.
        if (front && front->processIdentifier() == pid) syncFocusWithFrontmostApp(true);
    } else if (name == "AXTitleChanged") {
        if (auto window = trackedWindow(pid, element)) {
            // Asking for the title waits for the application to answer, so it is done on that
            // application's queue and not here.
            mover->runOnAppQueue(pid, [weak = weak_from_this(), window] { readWindowTitle(weak, window); });
        }
    } else if (name == "AXWindowDeminiaturized") {
        scheduleRefresh(pid);
        if (auto window = trackedWindow(pid, element)) revealHiddenWindow(window);
    } else if (name == "AXUIElementDestroyed") {
        if (auto window = trackedWindow(pid, element)) {
            const WindowID id = window->id;
            // Taken off the application's list here, because forgetWindow does not touch
            // windowsByPID.
            if (auto it = windowsByPID.find(pid); it != windowsByPID.end()) std::erase(it->second, id);
            if (auto it = observers.find(pid); it != observers.end()) {
                // The observer is captured by the block, so it lives until it has dropped the id,
                // even if it leaves the table meanwhile.
                mover->runOnAppQueue(pid, [observer = it->second, id] { observer->forget(id); });
            }
            forgetWindow(id, false);
        }
        scheduleRefresh(pid);
    } else if (name == "AXWindowMoved" || name == "AXWindowResized") {
        auto window = trackedWindow(pid, element);
        if (!window) return;
        // Moves of the window held by the mouse are only noted in draggedWindows and start neither
        // a check nor a refresh. Otherwise a window found on a display's strip gets the delayed
        // check, and one that is not refreshes its application.
        if (mouseDragging && pressWindow == window->id) {
            draggedWindows.insert(window->id);
            return;
        }
        if (displayStateContaining(window->id)) {
            scheduleExternalCheck(window->id);
        } else {
            scheduleRefresh(pid);
        }
    } else {
        scheduleRefresh(pid);
    }
}

// Compares the element with those already stored instead of asking it for its id, so it also works
// for an element whose window has just been destroyed. Returns null when the application or the
// window is not tracked.
ManagedWindowRef WindowManager::trackedWindow(Pid pid, const platform::AXElement& element) const {
    auto listed = windowsByPID.find(pid);
    if (listed == windowsByPID.end()) return nullptr;
    for (auto id : listed->second) {
        auto it = windows.find(id);
        if (it != windows.end() && it->second->element == element) return it->second;
    }
    return nullptr;
}

// ---- forgetting a window -------------------------------------------------------------------------------

void WindowManager::forgetWindow(WindowID id, bool keepMembership) {
    // A closing active tab of the focused tabbed column hands its focus to the tab that follows.
    std::shared_ptr<DisplayState> focusState;
    ColumnRef focusColumn;
    // Noted before anything is erased: the code below resets actualFocusedWindow and takes the
    // window out of its column, after which this question could no longer be answered.
    if (actualFocusedWindow == id) {
        if (auto state = displayStateContaining(id)) {
            auto strip = state->currentStrip();
            auto column = strip ? strip->focusedColumn() : nullptr;
            if (column && column->presentation == ColumnPresentation::tabbed && column->activeWindow() == id) {
                focusState = state;
                focusColumn = column;
            }
        }
    }
    // Also settled before the columns change, since it decides at the end whether a save is due.
    bool inTabbedColumn = false;
    const auto strips = allStrips(displays);
    for (const auto& strip : strips) {
        for (const auto& column : strip->columns) {
            if (column->presentation == ColumnPresentation::tabbed &&
                std::find(column->windows.begin(), column->windows.end(), id) != column->windows.end())
                inTabbedColumn = true;
        }
    }

    windows.erase(id);
    dockFocusTimes.erase(id);
    // With keepMembership set, both the workspace membership and the rule decision stay, for a
    // window that is only let go of for now.
    if (!keepMembership) workspaces.windows.erase(id);
    workspaceWindowGone(id);
    workspaceHides.erase(id);
    workspaceHidden.erase(id);
    workspaceReveals.pending.erase(id);
    windowDisplays.erase(id);
    layoutFrames.erase(id);
    const bool decisionRemoved = !keepMembership && windowRuleDecisions.erase(id) > 0;
    undecidedWindows.erase(id);
    verifiedSizes.erase(id);
    minimumWidths.erase(id);
    minimumWidthChecks.erase(id);
    if (actualFocusedWindow == id) actualFocusedWindow.reset();
    if (reportedFocusedWindow == id) reportedFocusedWindow.reset();
    touched.erase(id);
    needsRecovery.erase(id);
    parkedTargets.erase(id);
    tabTargets.erase(id);
    draggedWindows.erase(id);
    heldForDrag.erase(id);
    reasserts.erase(id);
    if (auto it = externalChecks.find(id); it != externalChecks.end()) {
        // Cancelled as well as erased, so that the delayed check does not run for a forgotten
        // window.
        if (it->second) it->second->cancel();
        externalChecks.erase(it);
    }

    for (const auto& strip : strips) {
        for (std::size_t i = 0; i < strip->columns.size(); ++i) {
            auto& column = strip->columns[i];
            if (std::find(column->windows.begin(), column->windows.end(), id) == column->windows.end()) continue;
            column->removeWindow(id);
            if (column->windows.empty()) {
                strip->columns.erase(strip->columns.begin() + static_cast<std::ptrdiff_t>(i));
                // Keeps the focus on the same column when one before it goes: with focus on index
                // 2 and column 0 removed, the index becomes 1. If the focused column itself went,
                // the index stays, pointing at the column that followed, and the clamp covers the
                // case where it was the last.
                if (static_cast<std::int64_t>(i) < strip->focusedIndex) --strip->focusedIndex;
                strip->setFocusedIndexClamped(strip->focusedIndex);
            }
            // After the erase, column refers to the next element or past the end, so the loop must
            // not go on. Each strip is searched only up to the first column that holds the window.
            break;
        }
        strip->minHeights.erase(id);
        strip->preferredHeights.erase(id);
    }
    lastStrips.erase(id);
    mover->forgetWindow(id);

    if (inTabbedColumn || decisionRemoved || workspacesEnabled) scheduleSave();
    if (focusColumn) {
        // Asked after the removal, so the column names its new active tab. If it has none, no
        // window is activated.
        if (auto next = focusColumn->activeWindow()) activateWindowInColumn(*next, focusState);
    }
}

// ---- saving, hover, titles -----------------------------------------------------------------------------

void WindowManager::scheduleSave() {
    // Each call cancels the waiting save and starts the second again: changes at 0, 0.5 and 0.9 s
    // lead to one save at about 1.9 s.
    if (saveWork) saveWork->cancel();
    saveWork = afterOnMain(kSaveDelay, [](WindowManager& self) {
        self.saveWork.reset();
        self.saveRuleDecisions();
    });
}

void WindowManager::cancelHoverFocus() {
    if (hoverWork) hoverWork->cancel();
    hoverWork.reset();
    hoverFocus.candidate.reset();
}

void WindowManager::readWindowTitle(std::weak_ptr<WindowManager> manager, ManagedWindowRef window) {
    auto title = AXUIElement::copyString(window->element, "AXTitle");
    // Only the id goes back, and applyWindowTitle looks it up again, because the window may be
    // forgotten while the title is read.
    platform::mainQueue()->async([manager, id = window->id, title] {
        if (auto self = manager.lock()) self->applyWindowTitle(id, title);
    });
}

void WindowManager::applyWindowTitle(WindowID id, std::optional<std::string> title) {
    auto it = windows.find(id);
    // The order matters: the title is moved only once the window is known to exist and the read
    // succeeded. A failed read keeps the old title, and an unchanged one causes no overlay
    // refresh.
    if (it == windows.end() || !title || !setWindowTitle(*it->second, std::move(title))) return;
    scheduleOverlayRefresh();
}

bool WindowManager::setWindowTitle(ManagedWindow& window, std::optional<std::string> title) {
    if (window.title == title) return false;
    window.title = std::move(title);
    ++titleChanges;
    return true;
}

// ---- hidden windows coming back ------------------------------------------------------------------------

void WindowManager::revealHiddenWindow(const ManagedWindowRef& window) {
    const WindowID id = window->id;
    // A window hidden with its workspace that comes back brings that workspace forward, provided
    // its display currently shows the membership's Space and neither practice nor another
    // transition is under way. If a condition fails, the code falls through to the tab case below.
    if (workspaceHidden.contains(id)) {
        auto membership = workspaceMembership(*window);
        if (membership && isInHiddenWorkspace(*membership) && isManaging()) {
            auto state = displays.find(membership->scope.displayID);
            if (state != displays.end() && state->second->space.id == membership->scope.spaceID && !isPracticing &&
                !workspaceTransition) {
                workspaceHidden.erase(id);
                switchWorkspaceToRevealWindow(membership->scope.workspace.value_or(1), state->second, window);
                return;
            }
        }
    }
    auto tab = tabTargets.find(id);
    if (!isManaging() || isPracticing || tab == tabTargets.end() || !tab->second.hidden) return;
    std::optional<std::uint64_t> token;
    {
        // The minimized state and the token are read under one lock, so they belong to the same
        // moment. The token goes along to the recheck on the application's queue.
        std::lock_guard guard(mover->lock);
        if (!mover->isMinimizedTab(*window)) return;
        auto it = mover->tokens.find(id);
        if (it != mover->tokens.end()) token = it->second;
    }
    mover->runOnAppQueue(window->pid, [weak = weak_from_this(), window, id, token] {
        recheckTabMinimized(weak, window, id, token);
    });
}

void WindowManager::scheduleExternalCheck(WindowID id) {
    // A drag or resize sends many notifications; restarting the wait means one check, 0.3 s after
    // the last of them.
    if (auto it = externalChecks.find(id); it != externalChecks.end() && it->second) it->second->cancel();
    externalChecks[id] = afterOnMain(kExternalCheckDelay, [id](WindowManager& self) { self.runExternalCheck(id); });
}

// ---- workspace membership ------------------------------------------------------------------------------

std::optional<WorkspaceBook::Membership> WindowManager::workspaceMembership(const ManagedWindow& window) const {
    // The system can reuse window ids and pids, so an entry counts only if its pid matches and,
    // where a launch date was stored, the observer reports the same one. With a stored date but no
    // observer there is no membership; without a stored date the pid is enough.
    if (!workspacesEnabled) return std::nullopt;
    auto it = workspaces.windows.find(window.id);
    if (it == workspaces.windows.end() || it->second.pid != window.pid) return std::nullopt;
    if (!it->second.launchDate) return it->second;
    auto observer = observers.find(window.pid);
    if (observer == observers.end() || observer->second->launchDate != it->second.launchDate) return std::nullopt;
    return it->second;
}

bool WindowManager::isInHiddenWorkspace(const WorkspaceBook::Membership& membership) const {
    auto it = displays.find(membership.scope.displayID);
    // A display that is absent, unmanaged or disconnected hides nothing, so the answer is false.
    if (it == displays.end() || !isManaged(*it->second) || !it->second->isConnected) return false;
    const auto selected = workspaces.selectedWorkspace(membership.scope.displayID, membership.scope.spaceID);
    // A membership without a workspace counts as workspace 1: it is hidden when 2 is selected, but
    // not when 1 is.
    return selected != membership.scope.workspace.value_or(1);
}

}  // namespace sliverine
