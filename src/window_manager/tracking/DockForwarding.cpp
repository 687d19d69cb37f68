// The manager's side of the dock and the overlays: refreshes forward to them, and the dock's
// visible frames keep the scroll tap away from it. The dock's choices are in layout/DockHandlers.cpp.

#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::refreshDock() { wideloomDock->refresh(*this); }

void WindowManager::refreshOverlays(DisplayState& state, const StripGeometry* geometry) {
    state.overlays->refresh(*this, state, geometry);
}

void WindowManager::dockVisibilityChanged() { eventTaps->setExcludedScrollFrames(wideloomDock->visibleFrames()); }

}  // namespace sliverine
