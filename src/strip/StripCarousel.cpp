// The carousel layout (the focused column large in the middle, its neighbours smaller at the
// margins, every other window parked beside the area) and the visible width of every column.

#include <algorithm>
#include <cmath>
#include <limits>

#include "strip/Strip.hpp"
#include "strip/RectOverlap.hpp"
#include "strip/StripCanvasMapping.hpp"
#include "strip/StripFrameLayout.hpp"

namespace sliverine {

using platform::Rect;
using platform::Size;

namespace {

/// How much of a canvas frame shows on its display, in canvas points: nothing when it shows no
/// more than a sliver of the display, touches another display or a pinned column, or misses the
/// visible frame; never more than the frame's width.
double canvasVisibleWidth(const StripCanvas& canvas, const LayoutMetrics& metrics, const Rect& frame) {
    const CanvasPlacement p = canvasPlacement(canvas, frame);
    if (p.displayIndex < 0) return 0;
    const DisplayInfo& d = canvas.displays[static_cast<std::size_t>(p.displayIndex)];
    if (!overlap::showsOn(p.rect, d.frame)) return 0;
    if (overlap::meetsAny(metrics.otherDisplayFrames, p.rect) || overlap::meetsAny(metrics.pinBarriers, p.rect)) return 0;
    const overlap::Extent onVisible = overlap::of(p.rect, d.visibleFrame);
    if (!onVisible.meets()) return 0;
    // Back into canvas points with the factor the mapping used, so that a degenerate display
    // never divides by zero.
    const double scale = canvasScale(canvas, p.displayIndex).width;
    return std::min(onVisible.width / scale, frame.width());
}

/// The canvas x range beyond which a frame cannot reach the visible frame of the display it
/// maps to, whatever the rounding of the mapping: a frame wholly left of the canvas maps onto
/// the first member, one wholly right of it onto the last, and each rounded edge moves by at
/// most half a point.
struct CanvasReach {
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();

    /// The frame between minX and maxX lies beyond the reach (never for a value that is not a
    /// number).
    bool outside(double minX, double maxX) const { return maxX <= lo || minX >= hi; }
};

CanvasReach canvasReach(const StripCanvas& canvas) {
    const std::size_t n = canvas.displays.size();
    // Slices that do not run left to right within the area give no bound.
    if (n == 0 || (n > 1 && !(canvas.stride() >= 0))) return {};
    const double areaMin = overlap::minX(canvas.area);
    const double areaMax = overlap::maxX(canvas.area);
    const double firstScale = canvasScale(canvas, 0).width;
    const double lastScale = canvasScale(canvas, static_cast<std::int64_t>(n - 1)).width;
    const double lastSliceMin = areaMin + static_cast<double>(n - 1) * canvas.stride();
    const double lastVisibleWidth = canvas.displays.back().visibleFrame.width();
    CanvasReach reach;
    // A point of margin on top of the rounding for the arithmetic.
    reach.lo = areaMin - 2 / firstScale;
    reach.hi = std::max(areaMax, lastSliceMin + (lastVisibleWidth + 1) / lastScale);
    return reach;
}

/// Whether the layout pass parks window i of column k beside a display with neighbours: the
/// column shows no more than a sliver of the display across, or the window's frame shows no more
/// than a sliver of it or touches another display.
bool isParked(const StripFrameLayout& layout, std::size_t k, std::size_t i, const Rect& display, const std::vector<Rect>& others) {
    const double x = layout.columnX(k);
    const double across = overlap::sharedLength(x, x + layout.widths()[k], overlap::minX(display), overlap::maxX(display));
    if (!(across > 1)) return true;
    const Rect frame = layout.frameOf(k, i);
    return !overlap::showsOn(frame, display) || overlap::meetsAny(others, frame);
}

}  // namespace

CarouselSizes Strip::carouselSizes(const LayoutMetrics& metrics, double centerWidth, double sideHeight) const {
    const double u = metrics.segmentWidth();
    if (columns.size() < 2) return {u, 0, 0};
    const double h = metrics.usableHeight();
    CarouselSizes sizes;
    sizes.centerWidth = std::min(u, std::max(kMinimumColumnWidth, platform::roundToPoint(centerWidth * u)));
    sizes.sideHeight = std::min(h, std::max(kDefaultMinimumHeight, platform::roundToPoint(sideHeight * h)));
    const double bySideHeight = platform::roundToPoint(0.6 * sizes.sideHeight);
    const double byCentre = platform::roundToPoint((u - sizes.centerWidth) / 2 + 80);
    sizes.sideWidth = std::max(kMinimumColumnWidth, std::min(std::floor(u / 2), std::max(bySideHeight, byCentre)));
    return sizes;
}

std::vector<WindowFrame> Strip::carouselFrames(const LayoutMetrics& metrics, double centerWidth, double sideHeight,
                                               const std::map<WindowID, Size>& knownSizes) const {
    const auto count = static_cast<std::int64_t>(columns.size());
    if (focusedIndex < 0 || focusedIndex >= count) return windowFrames(metrics, true, 0);

    const CarouselSizes sizes = carouselSizes(metrics, centerWidth, sideHeight);
    const Rect& area = metrics.area;
    const double o = metrics.outerGap;
    const double g = metrics.innerGap;
    const double top = area.minY() + o;
    const double left = area.minX() + o;
    const double right = area.maxX() - o;
    const double h = metrics.usableHeight();
    const double tabBar = tabBarHeight(metrics);
    const double u = metrics.segmentWidth();
    const std::int64_t f = focusedIndex;
    const std::vector<double> widths = columnWidths(metrics);

    std::vector<WindowFrame> frames;
    for (std::int64_t k = 0; k < count; ++k) {
        const Column& column = *columns[static_cast<std::size_t>(k)];
        const bool tabbed = column.presentation == ColumnPresentation::tabbed;
        const auto active = column.activeWindow();
        std::vector<WindowID> windows;
        std::vector<double> heights;
        if (tabbed) {
            if (active) windows.push_back(*active);
            heights.push_back(h - tabBar);
        } else {
            windows = column.windows;
            heights = stackHeights(column, metrics);
        }
        const std::size_t shown = std::min(windows.size(), heights.size());

        if (k == f) {
            const double w = column.fillsCarouselWidth ? u : sizes.centerWidth;
            double offset = tabBar;
            if (!tabbed) {
                double sum = 0;
                for (const double height : heights) sum += height;
                const double stackHeight = sum + (static_cast<double>(column.windows.size()) - 1) * g;
                offset = platform::roundToPoint(std::max((h - stackHeight) / 2, 0.0));
            }
            double y = top + offset;
            const bool roundTop = !tabbed && column.windows.size() < 2;
            for (std::size_t i = 0; i < shown; ++i) {
                // A window that stays wider than asked is centred by its real width.
                double kw = w;
                if (const auto it = knownSizes.find(windows[i]); it != knownSizes.end()) kw = std::max(it->second.width, w);
                const double x = std::max(left, platform::roundToPoint(area.midX() - kw / 2));
                frames.push_back({windows[i], Rect(x, roundTop ? platform::roundToPoint(y) : y, w, heights[i])});
                y += heights[i] + g;
            }
            continue;
        }

        const double parkedX = k < f ? area.minX() - widths[static_cast<std::size_t>(k)] - 100 : area.maxX() + 100;
        const bool neighbour = k == f - 1 || k == f + 1;
        for (std::size_t i = 0; i < shown; ++i) {
            if (neighbour && active && windows[i] == *active) {
                Size size{0, 0};
                if (const auto it = knownSizes.find(windows[i]); it != knownSizes.end()) size = it->second;
                double h0 = h;
                if (const auto it = preferredHeights.find(windows[i]); it != preferredHeights.end()) h0 = it->second;
                const double height = std::min(h0, sizes.sideHeight);
                const double x = k < f ? left : right - std::max(sizes.sideWidth, size.width);
                const double y = std::max(top, platform::roundToPoint((h - std::max(height, size.height)) / 2 + top));
                frames.push_back({windows[i], Rect(x, y, sizes.sideWidth, height)});
            } else {
                frames.push_back({windows[i], Rect(parkedX, top, widths[static_cast<std::size_t>(k)], heights[i])});
            }
        }
    }
    return frames;
}

std::vector<double> Strip::visibleColumnWidths(const LayoutMetrics& metrics, double scrollOffset) const {
    const double s = scrollOffset;
    std::vector<double> visible(columns.size(), 0.0);

    // Only a column's active window counts: a column whose shown window is parked or hidden from
    // its display has nothing visible.
    if (metrics.pinnedCanvas) {
        const StripCanvas& canvas = *metrics.pinnedCanvas;
        const CanvasReach reach = canvasReach(canvas);
        const StripFrameLayout layout(*this, metrics, false, s);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const Column& column = *columns[k];
            if (column.windows.empty()) continue;
            const double x = layout.columnX(k);
            if (reach.outside(x, x + layout.widths()[k])) continue;
            const auto active = static_cast<std::size_t>(column.effectiveActiveIndex());
            visible[k] = canvasVisibleWidth(canvas, metrics, layout.frameOf(k, active));
        }
        return visible;
    }

    const StripFrameLayout layout(*this, metrics, true, s);
    const std::vector<double>& widths = layout.widths();
    const std::vector<double>& positions = layout.positions();
    const double viewEnd = s + metrics.area.width();
    std::vector<WindowID> shownWindows;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        visible[k] = std::max(0.0, std::min(viewEnd, positions[k] + widths[k]) - std::max(positions[k], s));
        if (visible[k] > 0 && !columns[k]->windows.empty()) shownWindows.push_back(*columns[k]->activeWindow());
    }
    if (!metrics.displayFrame || metrics.otherDisplayFrames.empty() || shownWindows.empty()) return visible;

    // A column shows nothing when the layout pass parks its active window beside the display,
    // wherever the window is laid out. Most columns lie out of view, and then whether their
    // windows park does not matter.
    std::sort(shownWindows.begin(), shownWindows.end());
    std::vector<WindowID> parked;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const Column& column = *columns[k];
        const bool tabbed = column.presentation == ColumnPresentation::tabbed;
        const std::size_t active = column.windows.empty() ? 0 : static_cast<std::size_t>(column.effectiveActiveIndex());
        for (std::size_t i = 0; i < column.windows.size(); ++i) {
            // A tabbed column lays out its shown tab alone.
            if (tabbed && i != active) continue;
            const WindowID w = column.windows[i];
            if (!std::binary_search(shownWindows.begin(), shownWindows.end(), w)) continue;
            if (isParked(layout, k, i, *metrics.displayFrame, metrics.otherDisplayFrames)) parked.push_back(w);
        }
    }
    if (parked.empty()) return visible;
    std::sort(parked.begin(), parked.end());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (visible[k] > 0 && !columns[k]->windows.empty() &&
            std::binary_search(parked.begin(), parked.end(), *columns[k]->activeWindow())) {
            visible[k] = 0;
        }
    }
    return visible;
}

}  // namespace sliverine
