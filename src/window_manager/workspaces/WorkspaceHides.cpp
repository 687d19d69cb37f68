// Windows of workspaces that are not shown, minimized outside a workspace switch: the end of such
// a hide, and the release of a window that cannot stay hidden.

#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::finishWorkspaceHide(WindowID id, const std::optional<WorkspaceBook::Membership>& membership,
                                        HideOutcome outcome) {
    if (workspaceHides.erase(id) == 0) return;
    const auto entry = workspaces.windows.find(id);
    const std::optional<WorkspaceBook::Membership> current =
        entry == workspaces.windows.end() ? std::nullopt : std::optional(entry->second);
    // The window moved to another workspace meanwhile: this hide no longer speaks for it.
    if (current != membership) return;
    if (!membership || !isInHiddenWorkspace(*membership)) return;
    if (outcome == HideOutcome::failed) {
        releaseWorkspaceWindow(id);
        setWorkspaceError();
        return;
    }
    workspaceHidden.insert(id);
    needsRecovery.erase(id);
}

void WindowManager::releaseWorkspaceWindow(WindowID id) {
    workspaces.windows.erase(id);
    for (const auto& strip : allStrips(displays)) strip->removeWindow(id);
    releaseWindowState(id);
    scheduleSave();
    const auto tracked = windows.find(id);
    scheduleRefresh(tracked != windows.end() ? std::optional<Pid>(tracked->second->pid) : std::nullopt);
    startAnimatorIfManaged();
}

}  // namespace sliverine
