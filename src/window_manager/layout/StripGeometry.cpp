// The geometry of a display state's strip, its layout metrics, where a window will come to rest,
// and moving a column beside another window's column.

#include "window_manager/layout/StripGeometry.hpp"

#include <algorithm>
#include <cmath>

#include "strip/RectOverlap.hpp"
#include "strip/StripCanvasMapping.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {
namespace {

/// The band a pinned column holds on its display: from the display's edge to the column's inner
/// edge, the display's visible height.
platform::Rect pinRegion(const PinnedColumn& pin) {
    // The gap between the screen edge and the column belongs to the band. On a frame from 0 to
    // 1600, a left pin with bounds 10 to 410 holds 0 to 410, and a right pin with bounds 1190 to
    // 1590 holds 1190 to 1600.
    const auto& frame = pin.display.frame;
    const auto& visible = pin.display.visibleFrame;
    const double left = pin.side == EdgeSide::left ? frame.minX() : pin.bounds.minX();
    const double right = pin.side == EdgeSide::left ? pin.bounds.maxX() : frame.maxX();
    return {left, visible.minY(), right - left, visible.height()};
}

bool hasCanvasDisplay(const StripCanvas& canvas, const std::string& id) {
    return std::any_of(canvas.displays.begin(), canvas.displays.end(), [&](const auto& d) { return d.id == id; });
}

}  // namespace

// Answers false, leaving the strip untouched, when either window has no column, both share one, or
// the column is already in the wanted place.
bool moveColumnBesideWindow(Strip& strip, WindowID moving, WindowID anchor, bool after) {
    const auto from = strip.columnIndex(moving);
    const auto anchorIndex = strip.columnIndex(anchor);
    if (!from || !anchorIndex || *from == *anchorIndex) return false;
    std::int64_t target = after ? *anchorIndex + 1 : *anchorIndex;
    // Taking the column out shifts those after it down by one. In A B C D, moving A after C first
    // gives target 3, then 2, for B C A D. Moving B after A gives 1, its own index, so nothing
    // happens.
    if (*from < target) --target;
    if (target == *from) return false;
    strip.moveColumn(*from, target);
    return true;
}

LayoutMetrics WindowManager::makeLayoutMetrics(const StripCanvas& canvas) const {
    LayoutMetrics metrics;
    // Only an identity canvas shares its coordinates with a single display, so only then are that
    // display's frame and its neighbours' filled in here. For other canvases stripGeometry adds
    // the neighbours, if there are pins.
    if (canvasIsIdentity(canvas)) {
        const auto& display = canvas.displays.front();
        metrics.displayFrame = display.frame;
        for (const auto& other : connectedDisplays) {
            if (other.id != display.id) metrics.otherDisplayFrames.push_back(other.frame);
        }
    }
    metrics.area = canvas.area;
    metrics.innerGap = settings.innerGap.get();
    metrics.outerGap = settings.outerGap.get();
    metrics.segments = static_cast<std::int64_t>(canvas.displays.size());
    return metrics;
}

StripGeometry WindowManager::stripGeometry(DisplayState& state) {
    const auto members = memberDisplays(state);
    const auto strip = stripFor(state.currentKey(), state);
    StripGeometry geometry;
    // The projection has to come first: with pins present, its viewports decide the canvas, and
    // the metrics are then derived from that canvas.
    geometry.projection = makeProjection(strip, members, memberStripKeys(state), minimumWidths, settings.innerGap.get(),
                                         settings.outerGap.get());
    const bool pinned = !geometry.projection.pinned.empty();
    geometry.canvas = layoutMetricsFor(state, pinned ? std::optional(geometry.projection.viewports) : std::nullopt);
    geometry.metrics = makeLayoutMetrics(geometry.canvas);
    if (!pinned) return geometry;

    auto& metrics = geometry.metrics;
    std::optional<double> narrowest;
    for (const auto& d : geometry.canvas.displays) {
        // Finds the smallest visible width among the canvas's displays, as a column may land on
        // any of them.
        narrowest = std::min(narrowest.value_or(d.visibleFrame.width()), d.visibleFrame.width());
    }
    if (narrowest && *narrowest > 0) {
        for (const auto& [id, width] : minimumWidths) {
            // Minimum widths are scaled to canvas units for the narrowest display and rounded up.
            // With a unit width of 1600 and a narrowest display of 1200, a minimum of 500 becomes
            // 667. The check above keeps the divisor positive.
            metrics.minimumWidths[id] = std::ceil(width * geometry.canvas.unit.width / *narrowest);
        }
    }
    for (const auto& pin : geometry.projection.pinned) metrics.pinBarriers.push_back(pinRegion(pin));
    // makeLayoutMetrics leaves these frames out for such a canvas, so the connected displays that
    // are not part of it are collected here.
    if (!canvasIsIdentity(geometry.canvas)) {
        metrics.otherDisplayFrames.clear();
        for (const auto& d : connectedDisplays) {
            if (!hasCanvasDisplay(geometry.canvas, d.id)) metrics.otherDisplayFrames.push_back(d.frame);
        }
    }
    metrics.pinnedCanvas = geometry.canvas;
    return geometry;
}

// Pinned columns are tried first, then the scrolling ones. No frame is answered when the window is
// not in the layout or would not rest clear on a display of this canvas.
std::optional<platform::Rect> WindowManager::onScreenFrame(DisplayState& state, WindowID id) {
    const auto strip = state.currentStrip();
    if (!strip) return std::nullopt;
    const auto geometry = stripGeometry(state);
    for (const auto& pin : geometry.projection.pinned) {
        for (const auto& placed : pin.windowFrames(*strip, geometry.metrics)) {
            if (placed.window == id) return placed.frame.intersection(pin.display.visibleFrame);
        }
    }
    const auto& scrolling = *geometry.projection.scrolling;
    // Outside the carousel the scroll's target is used, not its current value, so the answer is
    // the resting place even while the strip is still moving.
    const auto frames = settings.carouselMode.get()
                            ? scrolling.carouselFrames(geometry.metrics, settings.carouselCenterWidth.get(),
                                                       settings.carouselSideHeight.get(),
                                                       verifiedSizesForLayout(geometry.canvas))
                            : scrolling.windowFrames(geometry.metrics, false, strip->scroll.target);
    const auto it = std::find_if(frames.begin(), frames.end(), [id](const auto& f) { return f.window == id; });
    if (it == frames.end()) return std::nullopt;
    const auto placement = canvasPlacement(geometry.canvas, it->frame);
    if (placement.displayIndex < 0) return std::nullopt;
    const auto& display = geometry.canvas.displays[static_cast<std::size_t>(placement.displayIndex)];
    const auto& frame = placement.rect;
    if (!overlap::showsOn(frame, display.frame)) return std::nullopt;
    // A frame that reaches onto a connected display outside the canvas counts as not shown, and so
    // does one that meets a pinned column's band below.
    for (const auto& other : connectedDisplays) {
        if (!hasCanvasDisplay(geometry.canvas, other.id) && overlap::meets(frame, other.frame)) return std::nullopt;
    }
    if (overlap::meetsAny(geometry.metrics.pinBarriers, frame)) return std::nullopt;
    // What is left is cut to the visible frame, so a column partly past the edge yields just its
    // visible part.
    return frame.intersection(display.visibleFrame);
}

}  // namespace sliverine
