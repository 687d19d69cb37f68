#pragma once
// The overlay refresh of one display state: its current strip as a snapshot, the focus and
// dimming facts, the tab bars and the areas, handed to the display state's overlays. It runs
// after every layout pass of the display and whenever the manager refreshes its overlays.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "overlays/ColumnTabBar.hpp"
#include "overlays/OverlayController.hpp"
#include "window_manager/WindowManager.hpp"
#include "window_manager/layout/StripGeometry.hpp"

namespace sliverine {

/// Refreshes `controller` from the display state's current strip; `geometry` is what the
/// layout pass just computed, or null to compute it here.
void refreshOverlays(OverlayController& controller, WindowManager& manager, DisplayState& state, const StripGeometry* geometry);

/// The label the overlays show for a window: empty with id 0 for a window the manager does not track.
WindowLabel windowLabel(const WindowManager& manager, WindowID window);

/// The tab bar over column `index` (`column`) of `strip`, or none: only a tabbed column whose
/// shown tab the last layout pass placed from this strip, on a display, with room for a bar of
/// at least 64 × 2 points.
std::optional<ColumnTabBar> columnTabBarAt(const WindowManager& manager, std::int64_t index, const ColumnRef& column,
                                           const StripGeometry& geometry, const StripRef& strip);

/// Where the display state's minimaps go, by member display id (global top-left origin): each
/// member's visible frame, less 66 points at the bottom for a floating or revealing dock.
std::map<std::string, platform::Rect> minimapAreas(const WindowManager& manager, const DisplayState& state);

}  // namespace sliverine
