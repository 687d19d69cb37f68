// The workspace settings applied: when workspaces are turned off or their number is lowered, the
// strips, saved strips, pins and hidden windows of the workspaces that disappear are folded into
// the last one that remains and the hidden windows come back. Acts only when the settings differ
// from those the workspace book recorded when it last ran.

#include "window_manager/WindowManager.hpp"
#include "window_manager/workspaces/SavedStripFolding.hpp"

namespace sliverine {

namespace {
/// How long a strip that workspaces turned off folded into holds a place for each window coming
/// back from a hidden workspace, while it is still minimized.
constexpr double kReturnSeconds = 2.0;
}  // namespace

void WindowManager::applyWorkspaceSettings() {
    const bool enabled = settings.workspacesEnabled.get();
    const std::int64_t count = settings.workspaceCount.get();
    if (workspaces.enabled == enabled && workspaces.configuredCount == count) return;

    abortWorkspaceTransition(true);
    const bool turningOff = workspacesEnabled && !enabled;
    if (turningOff || count < workspaceCount) {
        std::set<WindowID> released = workspaceHidden;
        released.insert(workspaceHides.begin(), workspaceHides.end());
        for (const auto& [id, membership] : workspaces.windows) {
            const auto& scope = membership.scope;
            auto state = displays.find(scope.displayID);
            if (state == displays.end() || !state->second->isManaged || !state->second->isConnected) continue;
            if (scope.workspace.value_or(1) != workspaces.selectedWorkspace(scope.displayID, scope.spaceID)) {
                released.insert(id);
            }
        }
        saveRuleDecisions();

        const std::int64_t remaining = enabled ? count : 1;
        auto layout = savedLayout();
        std::vector<DisplayStripKey> surplus;
        std::vector<DisplayStripKey> targets;
        for (const auto& [text, strip] : layout) {
            auto key = DisplayStripKey::fromStorageKey(text);
            if (!key || key->workspace.value_or(1) <= remaining) continue;
            surplus.push_back(*key);
            DisplayStripKey target{key->displayID, key->spaceID,
                                   remaining >= 2 ? std::optional<std::int64_t>(remaining) : std::nullopt};
            if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
        }
        foldWorkspacesBeyondCount(remaining, layout, workspaces);
        // Only turning workspaces off brings the span's strip back from its members; lowering the
        // count while they are already off leaves the live span strip as it is.
        if (turningOff) restoreSpanStrip(layout);

        auto pins = loadedScopedPins();
        for (const auto* keys : {&targets, &surplus}) {
            for (const auto& key : *keys) pins.erase(key.storageKey());
        }
        storePins(pins);
        scopedPins = std::move(pins);
        saveLayout(layout);

        for (const auto& key : surplus) {
            if (auto state = displays.find(key.displayID); state != displays.end()) state->second->extraStrips.erase(key);
        }
        for (const auto& key : targets) {
            auto state = displays.find(key.displayID);
            if (state == displays.end()) continue;
            auto strip = Strip::make();
            if (auto saved = layout.find(key.storageKey()); saved != layout.end()) strip->pendingRestore = saved->second;
            if (key.workspace) {
                state->second->extraStrips[key] = strip;
            } else {
                state->second->strips[key.spaceID] = strip;
            }
            state->second->hasReconciledCurrentSpace = false;
        }

        {
            std::lock_guard guard(mover->lock);
            for (WindowID id : workspaceHides) mover->renewTokenLocked(id);
        }
        workspaceHides.clear();
        workspaceHidden.clear();
        workspaceReveals = {};
        if (!enabled) {
            for (WindowID id : released) releaseWindowState(id);
            // The windows that come back take the places the fold gave them: the target strip
            // admits them even before they are on screen again.
            const double deadline = platform::mediaTime() + kReturnSeconds;
            for (const auto& key : targets) {
                const auto saved = layout.find(key.storageKey());
                if (saved == layout.end()) continue;
                for (const auto& column : saved->second.columns) {
                    for (const WindowID id : column.windows) {
                        if (released.contains(id)) workspaceReveals.pending[id] = {key, deadline};
                    }
                }
            }
            workspaces.windows.clear();
            workspaces.migratedSpans.reset();
            workspaces.migratedSpaces.reset();
        }
    }

    workspacesEnabled = enabled;
    workspaceCount = count;
    workspaces.enabled = enabled;
    workspaces.configuredCount = count;
    saveWorkspaces();
}

}  // namespace sliverine
