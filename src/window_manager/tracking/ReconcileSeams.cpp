// Stand-ins for the reconciliation of strips with the window server until it lands.

#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::reconcileStrip(DisplayState& state, const std::set<WindowID>&) {
    state.hasReconciledCurrentSpace = true;
    (void)stripFor(state.currentKey(), state);
}

void WindowManager::assignSnapshotWindows(const std::set<WindowID>&) {}

bool WindowManager::ruleAllowsTiling(const ManagedWindow&) const { return true; }

}  // namespace sliverine
