#include "overlays/StripSnapshot.hpp"

#include <algorithm>
#include <cmath>

namespace sliverine {

namespace {

double toHalfPoint(double v) { return std::round(v * 2) / 2; }

}  // namespace

StripRange StripSnapshot::ownCanvasRange() const {
    const double target = targetScroll.value_or(scroll);
    return {std::min({0.0, scroll, target}), std::max({contentWidth, scroll + viewportWidth, target + viewportWidth})};
}

StripRange StripSnapshot::canvasRange() const { return heldCanvas ? *heldCanvas : ownCanvasRange(); }

StripSnapshot StripSnapshot::signature() const {
    StripSnapshot s = *this;
    for (auto& c : s.columns) {
        c.x = toHalfPoint(c.x);
        c.width = std::round(c.width);
        c.windows.clear();
    }
    s.scroll = toHalfPoint(scroll);
    if (s.targetScroll) s.targetScroll = toHalfPoint(*s.targetScroll);
    return s;
}

StripSnapshot StripSnapshot::withHeldCanvas(const std::optional<StripSnapshot>& previous) const {
    StripSnapshot s = *this;
    if (!isMoving) {
        s.heldCanvas.reset();
        return s;
    }
    StripRange before = viewport();
    if (previous) before = previous->heldCanvas ? *previous->heldCanvas : previous->ownCanvasRange();
    const StripRange own = ownCanvasRange();
    s.heldCanvas = StripRange{std::min(before.lower, own.lower), std::max(before.upper, own.upper)};
    return s;
}

}  // namespace sliverine
