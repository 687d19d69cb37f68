// Stand-ins for the display rebuild, saved layouts and recovery until they land: one connected
// state per display, tiled when it is listed in the settings; saved layouts and pins read empty;
// a restore waits for the application queues to drain.

#include <algorithm>

#include "system/CurrentDisplays.hpp"
#include "system/CurrentSpaces.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

// Only builds the state; the caller puts it into `displays`.
std::shared_ptr<DisplayState> WindowManager::makeDisplayState(const DisplayInfo& info) {
    return std::make_shared<DisplayState>(info, makeOverlays());
}

// States of screens no longer listed stay in the table as disconnected, with their managed flag
// left at its last value.
void WindowManager::rebuildDisplays(const std::vector<DisplayInfo>& screens, const std::map<std::string, SpaceInfo>& spaces) {
    connectedDisplays = screens;
    for (auto& [id, state] : displays) state->isConnected = false;
    const auto& managed = settings.managedDisplayIDs.get();
    for (const auto& info : screens) {
        // Indexing inserts an empty pointer for a new id, and the next line fills it, so no null
        // entry is left behind.
        auto& state = displays[info.id];
        if (!state) state = makeDisplayState(info);
        state->info = info;
        state->isConnected = true;
        state->isManaged = std::find(managed.begin(), managed.end(), info.id) != managed.end();
        // A screen without an entry in `spaces` keeps the space it had.
        if (auto it = spaces.find(info.id); it != spaces.end()) state->space = it->second;
    }
    updateScrollInterception();
    registerHotKeys();
}

// Touches just the states whose space differs from the given one; displays absent from the map are
// skipped. Hot keys are registered once after the loop, however many spaces changed. Right after
// `rebuildDisplays` with the same map it finds no difference, as the spaces were already copied
// there.
void WindowManager::reconcileDisplays(const std::map<std::string, SpaceInfo>& spaces, bool) {
    bool changed = false;
    for (auto& [id, state] : displays) {
        auto it = spaces.find(id);
        if (it == spaces.end() || it->second == state->space) continue;
        state->space = it->second;
        state->hasReconciledCurrentSpace = false;
        changed = true;
    }
    if (changed) registerHotKeys();
}

void WindowManager::applyWorkspaceSettings() {}

void WindowManager::activeSpaceChanged(platform::RunningApplicationRef) {
    reconcileDisplays(currentSpaces(connectedDisplays), false);
    scheduleRefresh();
}

void WindowManager::screensChanged() {
    const auto screens = currentDisplays();
    rebuildDisplays(screens, currentSpaces(screens));
}

std::map<std::string, SavedStrip> WindowManager::savedLayout() { return {}; }
void WindowManager::saveLayout(const std::map<std::string, SavedStrip>&) {}
void WindowManager::savePins() {}

// Created empty on the first call; later calls return the same map by reference.
const std::map<std::string, std::vector<SavedColumn>>& WindowManager::loadedScopedPins() {
    if (!scopedPins) scopedPins.emplace();
    return *scopedPins;
}

std::set<WindowManager::WindowID> WindowManager::loadPendingWindowIDs() { return {}; }

// Cancels the pending moves, then hands the completion to the mover. The inner block ends the
// first guard, so the lock is not held during `whenQueuesIdle` and can be taken again for the
// reset.
void WindowManager::restoreManagedWindows(std::function<void()> completion) {
    {
        std::lock_guard guard(mover->lock);
        mover->cancelAllLocked();
    }
    parkedTargets.clear();
    mover->whenQueuesIdle(std::move(completion));
    std::lock_guard guard(mover->lock);
    mover->resetAppliedLocked();
}

// Callers share the `finished` flag, so the first one runs its completion and later ones return.
// The flag is set before the completion runs, which also stops a nested call.
void WindowManager::finishShutdown(const std::shared_ptr<bool>& finished, std::function<void()> completion) {
    if (*finished) return;
    *finished = true;
    if (completion) completion();
}

void WindowManager::saveMinimizedTabs() {}
void WindowManager::releaseWindowState(WindowID) {}

}  // namespace sliverine
