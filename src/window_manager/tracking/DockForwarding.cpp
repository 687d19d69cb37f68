// The manager's side of the dock and the overlays: refreshes forward to them, and the dock's
// callbacks (their handling beyond the visibility change lands with the dock).

#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::refreshDock() { wideloomDock->refresh(*this); }

void WindowManager::refreshOverlays(DisplayState& state, const StripGeometry* geometry) {
    state.overlays->refresh(*this, state, geometry);
}

void WindowManager::dockVisibilityChanged() { eventTaps->setExcludedScrollFrames(wideloomDock->visibleFrames()); }

void WindowManager::activateDockItem(const std::string&, const DockItem&, std::optional<WindowID>) {}
void WindowManager::reorderFromDock(const std::string&, WindowID, MinimapDropTarget) {}
void WindowManager::scrollFromDock(const std::string&, const platform::Event&) {}

}  // namespace sliverine
