// Screen and Space changes: the screen-parameters notification rebuilds the display states and
// lays every managed display out again; the active-Space notification and the refresh path
// reconcile which Space and workspace each display shows. Also the release of one window's hide
// and park bookkeeping and the end of a dock wheel scroll.

#include "strip/DisplayOrder.hpp"
#include "system/CurrentDisplays.hpp"
#include "system/CurrentSpaces.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

// Keeps the display states in step with the screens and Spaces the system reports. A screen change
// rebuilds the states and lays out the managed displays, while a Space change first ends a running
// wheel scroll and then compares the reported Spaces with the stored ones. Both ask for a further
// refresh, the Space change after a delay. A display missing from the Space map is treated as
// having a default SpaceInfo, so the lookups need no failure path.
SpaceInfo spaceOf(const std::map<std::string, SpaceInfo>& spaces, const std::string& displayID) {
    auto it = spaces.find(displayID);
    return it == spaces.end() ? SpaceInfo{} : it->second;
}

}  // namespace

void WindowManager::screensChanged() {
    if (isDockActive() && !settings.enabled.get()) focus->raise();
    const auto screens = currentDisplays();
    rebuildDisplays(screens, currentSpaces(screens));
    {
        // The lock covers only this block, so it is released again before the layout calls below.
        std::lock_guard guard(mover->lock);
        mover->resetAppliedLocked();
    }
    for (const auto& state : activeDisplayStates()) {
        if (!state->isManaged) continue;
        auto strip = stripFor(state->currentKey(), *state);
        strip->splitOverfullStacks(makeLayoutMetrics(layoutMetricsFor(*state)));
        revealFocusedColumn(*state, false, true);
        layoutDisplay(state);
    }
    scheduleRefresh();
    if (onStateChange) onStateChange();
}

void WindowManager::activeSpaceChanged(platform::RunningApplicationRef) {
    if (isDockActive() && !settings.enabled.get()) focus->raise();
    endWheelScroll(false);
    reconcileDisplays(currentSpaces(connectedDisplays), false);
    refreshAllOverlays();
    afterOnMain(0.3, [](WindowManager& m) { m.scheduleRefresh(); });
    if (onStateChange) onStateChange();
}

// Detects a difference first, then lets the saved layout be split, and only then moves the states
// to their new Spaces. Strips the split places under a new Space are therefore present before a
// state switches to it. With force the split is tried even without a difference; the update loop
// and the hot keys run in either case.
void WindowManager::reconcileDisplays(const std::map<std::string, SpaceInfo>& spaces, bool force) {
    bool changed = false;
    for (const auto& display : connectedDisplays) {
        auto it = displays.find(display.id);
        if (it == displays.end() || !(it->second->space == spaceOf(spaces, display.id))) {
            changed = true;
            break;
        }
    }
    if (changed) {
        pointerFollow.request.reset();
        // An empty map tells nothing about the display of the transition, so the transition goes
        // on. Otherwise it ends once that display shows another Space or a full-screen one.
        if (workspaceTransition && !spaces.empty()) {
            const auto& scope = workspaceTransition->scope;
            if (auto it = spaces.find(scope.displayID);
                it != spaces.end() && (it->second.id != scope.spaceID || it->second.isFullscreen)) {
                abortWorkspaceTransition(false);
            }
        }
        savePins();
    }
    if (changed || force) {
        if (workspacesEnabled && settings.displayStripLayout.get() == DisplayStripLayout::single) {
            const auto& listed = settings.managedDisplayIDs.get();
            std::vector<DisplayInfo> managed;
            for (const auto& display : connectedDisplays) {
                if (std::find(listed.begin(), listed.end(), display.id) != listed.end()) managed.push_back(display);
            }
            if (managed.size() >= 2) assignWindowsFromSavedLayout(managed, spaces);
        }
    }

    for (auto& [id, state] : displays) {
        if (!state->isConnected) continue;
        SpaceInfo space;
        if (state->spanMembers.empty()) {
            // A span is not in the reported map under its own id, so its Space is combined from
            // those of its members.
            space = spaceOf(spaces, id);
        } else {
            std::map<std::string, SpaceInfo> memberSpaces;
            for (const auto& member : state->spanMembers) memberSpaces[member.id] = spaceOf(spaces, member.id);
            space = combinedSpaceID(memberSpaces);
        }
        if (!(space == state->space)) {
            state->hasReconciledCurrentSpace = false;
            // The scroll belonged to the Space just left; a scroll on another display is not
            // touched.
            if (scrollingDisplayID == id) {
                interactiveScroll = false;
                scrollingDisplayID.reset();
                wheelScrollActive = false;
            }
        }
        state->space = space;
        state->activeWorkspace = 1;
        if (workspacesEnabled && state->spanMembers.empty()) {
            const std::int64_t selected = workspaces.selectedWorkspace(id, space.id);
            // The inner max keeps the upper bound at 1 or more, as clamp requires. With a count of
            // 4 a stored 7 becomes 4, and with a count of 0 the result is 1.
            state->activeWorkspace = std::clamp<std::int64_t>(selected, 1, std::max<std::int64_t>(1, workspaceCount));
        }
    }
    updateScrollInterception();
    registerHotKeys();
}

void WindowManager::releaseWindowState(WindowID id) {
    if (workspaceHides.erase(id) > 0) {
        std::lock_guard guard(mover->lock);
        mover->cancelPendingLocked(id);
    }
    workspaceHidden.erase(id);
    workspaceReveals.pending.erase(id);
    tabTargets.erase(id);
    parkedTargets.erase(id);
    layoutFrames.erase(id);
    if (touched.contains(id) || needsRecovery.contains(id)) recoverParkedWindows({id}, nullptr);
}

// Forgets the dock wheel display and context even when the scroll itself has already been cleared,
// as reconcileDisplays does on a change of Space. With settle the scroll finishes through
// endInteractiveScroll; without it the flags are just dropped.
void WindowManager::endWheelScroll(bool settle) {
    if (!dockWheelDisplayID) return;
    dockWheelDisplayID.reset();
    dockWheelContext.reset();
    if (!wheelScrollActive) return;
    wheelScrollActive = false;
    if (settle) {
        endInteractiveScroll();
    } else {
        interactiveScroll = false;
        scrollingDisplayID.reset();
    }
}

}  // namespace sliverine
