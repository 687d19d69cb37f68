// The status line and workspace number the status item shows.

#include "platform/ax/AXElement.hpp"
#include "platform/foundation/Localization.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

/// The translated format with its two "%@" places filled in order; a translation that lost
/// either place is not used.
std::string localizedPair(std::string_view english, std::string_view first, std::string_view second) {
    std::string text = platform::localized(english);
    auto fill = [](std::string t, std::string_view a, std::string_view b) -> std::optional<std::string> {
        auto at = t.find("%@");
        if (at == std::string::npos) return std::nullopt;
        t.replace(at, 2, a);
        auto next = t.find("%@", at + a.size());
        if (next == std::string::npos) return std::nullopt;
        t.replace(next, 2, b);
        return t;
    };
    if (auto filled = fill(text, first, second)) return *filled;
    return fill(std::string(english), first, second).value_or(std::string(english));
}

}  // namespace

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
        displayCount += static_cast<long long>(memberDisplays(*state).size());
    }
    return localizedPair("Running — %@ on %@", platform::localizedFormat("%lld windows", windowCount),
                         platform::localizedFormat("%lld displays", displayCount));
}

}  // namespace sliverine
