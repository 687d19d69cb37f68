#pragma once
// Where an automation command expects a window to end up, and whether what the window's
// application reports satisfies it. Pure.

#include <optional>
#include <vector>

#include "platform/geometry/Geometry.hpp"

namespace sliverine {

/// A window on a display at a frame, moved off the displays (parked), or minimized as a hidden tab.
struct AutomationPlacement {
    enum class Kind { visible, parked, minimized };
    Kind kind = Kind::visible;
    /// Only for `visible`: global top-left coordinates.
    platform::Rect frame;

    static AutomationPlacement visible(platform::Rect frame) { return {Kind::visible, frame}; }
    static AutomationPlacement parked() { return {Kind::parked, {}}; }
    static AutomationPlacement minimized() { return {Kind::minimized, {}}; }

    friend bool operator==(const AutomationPlacement& a, const AutomationPlacement& b) {
        return a.kind == b.kind && (a.kind != Kind::visible || a.frame == b.frame);
    }
};

/// How far a shown window may sit from its expected frame, on each edge and each dimension.
inline constexpr double kPlacementTolerance = 3;
/// The widest (or tallest) sliver a parked window may still show on a display.
inline constexpr double kParkedSliver = 8;

/// Whether a window whose application reports `frame` (none: unreadable) and `minimized` (none:
/// unreadable, which counts as not minimized) sits where `expected` says. A width or height the
/// command did not change (the window was `visible` at exactly that size before) is not checked.
bool placementMatches(const std::optional<platform::Rect>& frame, std::optional<bool> minimized,
                      const std::optional<AutomationPlacement>& before, const std::vector<platform::Rect>& displays,
                      const AutomationPlacement& expected);

}  // namespace sliverine
