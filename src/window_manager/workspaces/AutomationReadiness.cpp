// Whether the window manager can take a command on someone else's behalf now: the first reason it
// cannot, in a fixed order, or none when it is ready.

#include "platform/ax/AXElement.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

std::optional<AutomationResult> WindowManager::automationReadiness() const {
    if (!settings.enabled.get()) return AutomationResult::paused;
    if (isPracticing) return AutomationResult::practicing;
    if (!accessibilityAllowsManagement || !platform::axIsProcessTrusted()) return AutomationResult::accessibilityRequired;
    if (!isRunning || !startupDone) return AutomationResult::unavailable;
    if (mouseDown || mouseDragging || !heldForDrag.empty() || interactiveScroll || workspaceTransition)
        return AutomationResult::busy;
    const auto target = targetDisplayState(true);
    if (target && !target->hasReconciledCurrentSpace) return AutomationResult::unavailable;
    return std::nullopt;
}

}  // namespace sliverine
