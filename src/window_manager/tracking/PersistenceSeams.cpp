// Stand-ins for the layout members that the display rebuild calls until the layout pass lands:
// metrics carry the canvas area, the gaps from the settings and one segment per member display;
// laying a display out does nothing.

#include "window_manager/WindowManager.hpp"

namespace sliverine {

LayoutMetrics WindowManager::makeLayoutMetrics(const DisplayState&, const StripCanvas& canvas) const {
    LayoutMetrics metrics;
    metrics.area = canvas.area;
    metrics.innerGap = settings.innerGap.get();
    metrics.outerGap = settings.outerGap.get();
    metrics.segments = std::max<std::int64_t>(1, static_cast<std::int64_t>(canvas.displays.size()));
    return metrics;
}

void WindowManager::layoutDisplay(DisplayState&, bool) {}

}  // namespace sliverine
