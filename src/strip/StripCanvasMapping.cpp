/*
 * Lays the displays of a spanning strip out as equal slices on one canvas, and converts rectangles
 * and sizes between that canvas and the screen. A canvas is built first; its display order then
 * fixes which slice belongs to which member. Going to the screen, the slice holding most of a
 * rectangle is chosen, and the position within that slice is scaled to the member's visible frame.
 * Going back, the member is found from the screen rectangle and the same factors are divided out.
 * The last function uses the forward mapping to tell which windows show on one display.
 */
#include "strip/StripCanvasMapping.hpp"

#include <algorithm>
#include <cmath>

#include "strip/DisplayOrder.hpp"
#include "strip/OffscreenParking.hpp"
#include "strip/RectOverlap.hpp"
#include "strip/Strip.hpp"

namespace sliverine {

using platform::Rect;
using platform::Size;

namespace {

Size sizeOf(const Rect& r) { return {r.width(), r.height()}; }

/// screen / canvas along one axis; 1 when either extent cannot be scaled by.
double axisScale(double screen, double canvas) {
    const double s = screen / canvas;
    // Testing the quotient covers both extents at once: a zero canvas extent gives infinity or
    // NaN, a zero screen extent gives 0, and NaN fails the comparison with 0.
    if (!std::isfinite(s) || !(s > 0)) return 1;
    return s;
}

/// The factors from canvas points to the points of a member with this visible frame.
Size scaleAt(const StripCanvas& canvas, const Rect& visible) {
    return {axisScale(visible.width(), canvas.unit.width), axisScale(visible.height(), canvas.unit.height)};
}

/// The index of the member whose slice holds most of the canvas span minX…maxX; of the first
/// or the last member for a span that misses every slice, by the side of the canvas its middle
/// midX lies on.
std::int64_t sliceHolding(const StripCanvas& canvas, double minX, double maxX, double midX) {
    const auto n = static_cast<std::int64_t>(canvas.displays.size());
    // An empty canvas also gets 0 here, so a caller that indexes `displays` must rule it out
    // first.
    if (n < 2) return 0;
    std::int64_t best = 0;
    double bestOverlap = 0;
    const double step = canvas.stride();
    const double areaMinX = overlap::minX(canvas.area);
    for (std::int64_t i = 0; i < n; ++i) {
        const double sliceMin = areaMinX + static_cast<double>(i) * step;
        const double sliceMax = sliceMin + canvas.unit.width;
        const double shared = std::max(0.0, std::min(sliceMax, maxX) - std::max(sliceMin, minX));
        // The strict comparison gives a tie to the earlier member. With slices 1000 wide
        // overlapping by 100, the second starts at 900; a span from 850 to 1050 shares 150 with
        // both and stays on member 0.
        if (shared > bestOverlap) {
            best = i;
            bestOverlap = shared;
        }
    }
    if (bestOverlap > 0) return best;
    // A span of zero width shares nothing with a slice either, so it is placed by its side too.
    return midX < canvas.area.midX() ? 0 : n - 1;
}

}  // namespace

// Only sizes are compared. The origins agree because `makeStripCanvas` starts the area of a single
// display at that display's visible frame.
bool canvasIsIdentity(const StripCanvas& canvas) {
    return canvas.displays.size() == 1 && canvas.unit == sizeOf(canvas.displays.front().visibleFrame);
}

Size canvasScale(const StripCanvas& canvas, std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(canvas.displays.size())) return {1, 1};
    return scaleAt(canvas, canvas.displays[static_cast<std::size_t>(index)].visibleFrame);
}

std::int64_t StripCanvas::displayIndexContaining(const Rect& rect) const {
    return sliceHolding(*this, overlap::minX(rect), overlap::maxX(rect), rect.midX());
}

CanvasPlacement canvasPlacement(const StripCanvas& canvas, const Rect& rect) {
    // Must come before the slice search, whose answer 0 would index an empty list.
    if (canvas.displays.empty()) return {-1, rect};
    if (canvasIsIdentity(canvas)) return {0, rect};
    const double rectMinX = overlap::minX(rect);
    const double width = rect.width();
    const std::int64_t i = sliceHolding(canvas, rectMinX, rectMinX + width, rectMinX + width / 2);
    const Rect& v = canvas.displays[static_cast<std::size_t>(i)].visibleFrame;
    const Size scale = scaleAt(canvas, v);
    const double sliceMinX = static_cast<double>(i) * canvas.stride() + overlap::minX(canvas.area);
    // The offset within the slice is scaled, then added to the visible frame's edge. With a stride
    // of 900, an area starting at 0 and a member 1 at screen x 1500 with factor 2, canvas x 950
    // becomes 1500 + 50 * 2 = 1600.
    const double x = overlap::minX(v) + (rectMinX - sliceMinX) * scale.width;
    const double y = overlap::minY(v) + (overlap::minY(rect) - overlap::minY(canvas.area)) * scale.height;
    // Position and size are rounded separately, so the far edge may differ slightly from its own
    // rounded value.
    return {i, Rect(platform::roundToPoint(x), platform::roundToPoint(y), platform::roundToPoint(width * scale.width),
                    platform::roundToPoint(rect.height() * scale.height))};
}

std::pair<DisplayInfo, Rect> StripCanvas::screenRect(const Rect& rect) const {
    const CanvasPlacement p = canvasPlacement(*this, rect);
    if (p.displayIndex < 0) return {DisplayInfo{}, p.rect};
    return {displays[static_cast<std::size_t>(p.displayIndex)], p.rect};
}

Rect StripCanvas::canvasRect(const Rect& rect) const {
    if (displays.empty() || canvasIsIdentity(*this)) return rect;
    const auto best = bestDisplay(displays, rect);
    if (!best) return rect;
    // The slice offset needs the member's index, so the chosen display is looked up again by id.
    const auto member = std::find_if(displays.begin(), displays.end(), [&](const DisplayInfo& d) { return d.id == best->id; });
    if (member == displays.end()) return rect;
    const auto i = static_cast<std::int64_t>(member - displays.begin());
    const Rect& v = member->visibleFrame;
    const Size scale = canvasScale(*this, i);
    const double x = (rect.minX() - v.minX()) / scale.width + static_cast<double>(i) * stride() + area.minX();
    const double y = (rect.minY() - v.minY()) / scale.height + area.minY();
    // Left unrounded, unlike the mapping to the screen, so a round trip may not return exactly the
    // rectangle it began with.
    return Rect(x, y, rect.width() / scale.width, rect.height() / scale.height);
}

Size StripCanvas::screenSize(const std::string& displayID, const Size& size) const {
    if (displays.empty() || canvasIsIdentity(*this)) return size;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (displays[i].id != displayID) continue;
        const Size scale = canvasScale(*this, static_cast<std::int64_t>(i));
        return {platform::roundToPoint(size.width * scale.width), platform::roundToPoint(size.height * scale.height)};
    }
    // An id that is not a member leaves the size unscaled and unrounded.
    return size;
}

StripCanvas makeStripCanvas(const std::vector<DisplayInfo>& displays, const std::optional<DisplayInfo>& reference,
                            double seamOverlap) {
    StripCanvas canvas;
    canvas.displays = sortedByDisplayOrder(displays);
    if (canvas.displays.empty()) return canvas;
    const DisplayInfo& first = canvas.displays.front();
    const Rect& firstVisible = first.visibleFrame;
    const auto n = static_cast<double>(canvas.displays.size());

    if (canvas.displays.size() == 1) {
        canvas.seamOverlap = 0;
        if (!reference || reference->id == first.id) {
            canvas.unit = sizeOf(firstVisible);
            canvas.area = firstVisible.standardized();
        } else {
            // The slice takes the reference's size but stays at this display's origin, so mappings
            // scale: a reference 2000 wide and a display 1000 wide give a factor of 0.5.
            canvas.unit = sizeOf(reference->visibleFrame);
            canvas.area = Rect({firstVisible.minX(), firstVisible.minY()}, canvas.unit);
        }
        return canvas;
    }

    canvas.unit = sizeOf(reference ? reference->visibleFrame : firstVisible);
    canvas.seamOverlap = seamOverlap;
    // Each seam is counted once: three slices of 1000 overlapping by 100 span 2800, where the
    // third slice ends.
    canvas.area = Rect(firstVisible.minX(), firstVisible.minY(), n * canvas.unit.width - (n - 1) * seamOverlap,
                       canvas.unit.height);
    return canvas;
}

}  // namespace sliverine

namespace sliverine {

std::set<WindowID> Strip::windowsShown(const std::string& displayID, const StripCanvas& canvas,
                                       const LayoutMetrics& metrics) const {
    std::set<WindowID> shown;
    // Uses the scroll target, so the answer describes the strip at rest and does not vary while
    // the scroll is still moving.
    for (const WindowFrame& wf : windowFrames(metrics, false, scroll.target)) {
        const CanvasPlacement p = canvasPlacement(canvas, wf.frame);
        if (p.displayIndex < 0) continue;
        const DisplayInfo& d = canvas.displays[static_cast<std::size_t>(p.displayIndex)];
        if (d.id != displayID) continue;
        if (overlap::showsOn(p.rect, d.visibleFrame)) shown.insert(wf.window);
    }
    return shown;
}

}  // namespace sliverine
