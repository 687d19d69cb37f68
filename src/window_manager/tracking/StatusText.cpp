// The status line and workspace number the status item shows.

#include "platform/ax/AXElement.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/foundation/LocalizedFormat.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

// Derives the texts for the status item from the current state and stores nothing. The workspace
// number comes from the target display, or else from the first active one, and is absent when
// workspaces are off or no display is found. The status line is a chain of early returns in which
// the first condition that holds decides the text, so the order of the checks is their priority.
std::optional<std::int64_t> WindowManager::currentWorkspaceNumber() {
    if (!workspacesEnabled) return std::nullopt;
    if (auto target = targetDisplayState(false)) return target->activeWorkspace;
    auto active = activeDisplayStates();
    if (active.empty()) return std::nullopt;
    return active.front()->activeWorkspace;
}

std::string WindowManager::statusText() {
    if (!platform::axIsProcessTrusted()) return platform::localized("Waiting for Accessibility permission");
    if (!isRunning) return platform::localized("Starting…");
    const bool enabled = settings.enabled.get();
    if (!enabled && !settings.wideloomDock.get().enabled) return platform::localized("Paused");
    const auto active = activeDisplayStates();
    if (active.empty()) return platform::localized("Idle — no connected displays selected");
    std::vector<std::shared_ptr<DisplayState>> shown;
    for (const auto& state : active) {
        // One active display outside full screen is enough to get past the idle text.
        if (!state->space.isFullscreen) shown.push_back(state);
    }
    if (shown.empty()) return platform::localized("Idle in full-screen Spaces");
    if (!enabled) return platform::localized("Wideloom Dock is active");
    long long windowCount = 0;
    long long displayCount = 0;
    for (const auto& state : shown) {
        if (auto strip = state->currentStrip()) {
            for (const auto& column : strip->columns) windowCount += static_cast<long long>(column->windows.size());
        }
        // A span counts with all its members, so one strip with three windows over two displays
        // reads as 3 windows on 2 displays. A state without a strip still adds its displays.
        displayCount += static_cast<long long>(memberDisplays(*state).size());
    }
    return platform::localizedFormat("Running — %@ on %@", platform::localizedPlural("%lld window", "%lld windows", windowCount),
                                     platform::localizedPlural("%lld display", "%lld displays", displayCount));
}

}  // namespace sliverine
