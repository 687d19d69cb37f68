// Stand-ins for the reconciliation of strips with the window server until it lands.

#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::reconcileStrip(DisplayState& state, const std::set<WindowID>&) {
    state.hasReconciledCurrentSpace = true;
    (void)stripFor(state.currentKey(), state);
}

void WindowManager::assignSnapshotWindows(const std::set<WindowID>&) {}

bool WindowManager::ruleAllowsTiling(const ManagedWindow&) const { return true; }

void WindowManager::runExternalCheck(WindowID id) { externalChecks.erase(id); }

void WindowManager::settleDraggedWindows(std::set<WindowID> dragged) {
    for (auto id : dragged) heldForDrag.erase(id);
}

}  // namespace sliverine
