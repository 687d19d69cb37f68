// The manager's side of the dock and the overlays: refreshes forward to them, and the dock's
// visible frames keep the scroll tap away from it. The dock's choices are in layout/DockHandlers.cpp.

#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::refreshDock() {
    dockAskedFor = false;
    wideloomDock->refresh(*this);
}

void WindowManager::refreshOverlays(DisplayState& state, const StripGeometry* geometry) {
    overlaysAskedFor.erase(state.info.id);
    state.overlays->refresh(*this, state, geometry);
}

void WindowManager::refreshAskedOverlays() {
    overlayRefreshAsked = false;
    // The next frame shows the overlays either way: a tick lays out every managed display and
    // refreshes its overlays on the way, so they are refreshed once rather than twice.
    if (animator->link) return;
    refreshAskedOverlaysNow();
}

void WindowManager::refreshAskedOverlaysNow() {
    if (dockAskedFor) refreshDock();
    // Displays gone since the ask are left out; one refreshed meanwhile has been dropped already.
    const auto asked = std::exchange(overlaysAskedFor, {});
    for (const auto& id : asked) {
        if (const auto state = displays.find(id); state != displays.end()) refreshOverlays(*state->second);
    }
}

void WindowManager::dockVisibilityChanged() { eventTaps->setExcludedScrollFrames(wideloomDock->visibleFrames()); }

}  // namespace sliverine
