// Stand-ins for the workspace switch and the confirmed execution of automation commands until
// they land: aborting only ends the transition; automation answers `unavailable` on the next
// main-queue turn.

#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::abortWorkspaceTransition(bool) { workspaceTransition.reset(); }

void WindowManager::switchWorkspaceToRevealWindow(std::int64_t, const std::shared_ptr<DisplayState>&,
                                                  const ManagedWindowRef&) {}

void WindowManager::switchWorkspaceForAutomation(std::int64_t, WorkspaceCommandKind, std::shared_ptr<DisplayState>,
                                                 std::optional<WindowID>, std::function<void(AutomationResult)> completion) {
    onMain([completion = std::move(completion)](WindowManager&) { completion(AutomationResult::unavailable); });
}

void WindowManager::runAutomationAction(Action, const std::string&, std::function<void(AutomationResult)> completion) {
    onMain([completion = std::move(completion)](WindowManager&) { completion(AutomationResult::unavailable); });
}

}  // namespace sliverine
