/*
 * Judges one window's reported state against one expected placement, from its arguments alone. The
 * minimized flag settles the answer first, then a parked window is measured against the displays,
 * and a visible one is compared with its expected frame.
 */
#include "window_manager/workspaces/AutomationChecks.hpp"

#include <cmath>

namespace sliverine {

bool placementMatches(const std::optional<platform::Rect>& frame, std::optional<bool> minimized,
                      const std::optional<AutomationPlacement>& before, const std::vector<platform::Rect>& displays,
                      const AutomationPlacement& expected) {
    using Kind = AutomationPlacement::Kind;
    if (expected.kind == Kind::minimized) return minimized == true;
    if (minimized == true || !frame) return false;
    if (expected.kind == Kind::parked) {
        for (const auto& display : displays) {
            const auto overlap = frame->intersection(display);
            if (overlap.isNull() || overlap.isEmpty()) continue;
            // Both dimensions must exceed the limit to fail: an overlap of 8 by 900 still counts
            // as parked, 9 by 900 does not.
            if (overlap.width() > kParkedSliver && overlap.height() > kParkedSliver) return false;
        }
        return true;
    }
    const auto& r = expected.frame;
    const auto near = [](double a, double b) { return std::abs(a - b) <= kPlacementTolerance; };
    if (!near(frame->minX(), r.minX()) || !near(frame->minY(), r.minY())) return false;
    const bool wasVisible = before && before->kind == Kind::visible;
    // Exact equality, without tolerance: 800 before and 800 expected skips the width check, while
    // the position has been checked regardless.
    const bool widthKept = wasVisible && before->frame.width() == r.width();
    const bool heightKept = wasVisible && before->frame.height() == r.height();
    if (!widthKept && !near(frame->width(), r.width())) return false;
    if (!heightKept && !near(frame->height(), r.height())) return false;
    return true;
}

}  // namespace sliverine
