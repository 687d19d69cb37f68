// The carousel layout (the focused column large in the middle, its neighbours smaller at the
// margins, every other window parked beside the area) and the visible width of every column.

#include <algorithm>
#include <cmath>

#include "strip/Strip.hpp"
#include "strip/RectOverlap.hpp"
#include "strip/Rounding.hpp"
#include "strip/StripCanvasMapping.hpp"
#include "strip/StripFrameLayout.hpp"

namespace sliverine {

using platform::Rect;
using platform::Size;

namespace {

/// The tab bar above a tabbed column's window; none when there is no room for it.
double tabBarHeight(const LayoutMetrics& m) {
    const double available = m.area.height() - 2 * m.outerGap;
    return available >= 1 ? std::min(available - 1, kTabBarHeight) : 0;
}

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

}  // namespace

CarouselSizes Strip::carouselSizes(const LayoutMetrics& metrics, double centerWidth, double sideHeight) const {
    const double u = metrics.segmentWidth();
    if (columns.size() < 2) return {u, 0, 0};
    const double h = metrics.usableHeight();
    CarouselSizes sizes;
    sizes.centerWidth = std::min(u, std::max(kMinimumColumnWidth, roundHalfAway(centerWidth * u)));
    sizes.sideHeight = std::min(h, std::max(kDefaultMinimumHeight, roundHalfAway(sideHeight * h)));
    sizes.sideWidth = std::max(kMinimumColumnWidth,
                               std::min(std::floor(u / 2), std::max(roundHalfAway(0.6 * sizes.sideHeight),
                                                                    roundHalfAway((u - sizes.centerWidth) / 2 + 80))));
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
                offset = roundHalfAway(std::max((h - stackHeight) / 2, 0.0));
            }
            double y = top + offset;
            const bool roundTop = !tabbed && column.windows.size() < 2;
            for (std::size_t i = 0; i < shown; ++i) {
                // A window that stays wider than asked is centred by its real width.
                double kw = w;
                if (const auto it = knownSizes.find(windows[i]); it != knownSizes.end()) kw = std::max(it->second.width, w);
                const double x = std::max(left, roundHalfAway(area.midX() - kw / 2));
                frames.push_back({windows[i], Rect(x, roundTop ? roundHalfAway(y) : y, w, heights[i])});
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
                const double y = std::max(top, roundHalfAway((h - std::max(height, size.height)) / 2 + top));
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

    if (metrics.pinnedCanvas) {
        const StripCanvas& canvas = *metrics.pinnedCanvas;
        const std::vector<WindowFrame> frames = windowFrames(metrics, false, s);
        // A column's frames come in column order and only its active window counts.
        std::size_t next = 0;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const Column& column = *columns[k];
            const auto active = column.activeWindow();
            while (next < frames.size() && column.contains(frames[next].window)) {
                const WindowFrame& wf = frames[next++];
                if (active && wf.window == *active) visible[k] = canvasVisibleWidth(canvas, metrics, wf.frame);
            }
        }
        return visible;
    }

    StripFrameLayout layout(*this, metrics, true, s);
    std::vector<WindowID> parked;
    if (metrics.displayFrame && !metrics.otherDisplayFrames.empty()) {
        const Rect& display = *metrics.displayFrame;
        std::vector<WindowFrame> frames;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const Column& column = *columns[k];
            if (column.windows.empty()) continue;
            // A column that shows no more than a sliver of the display across parks every window
            // it lays out, whatever their heights.
            const double x = layout.columnX(k);
            const double across =
                overlap::sharedLength(x, x + layout.widths()[k], overlap::minX(display), overlap::maxX(display));
            if (!(across > 1)) {
                if (column.presentation == ColumnPresentation::tabbed) {
                    parked.push_back(*column.activeWindow());
                } else {
                    parked.insert(parked.end(), column.windows.begin(), column.windows.end());
                }
                continue;
            }
            frames.clear();
            layout.appendColumnFrames(k, frames);
            for (const WindowFrame& wf : frames) {
                if (!overlap::showsOn(wf.frame, display) || overlap::meetsAny(metrics.otherDisplayFrames, wf.frame)) {
                    parked.push_back(wf.window);
                }
            }
        }
    }
    std::sort(parked.begin(), parked.end());
    const std::vector<double>& widths = layout.widths();
    const std::vector<double>& positions = layout.positions();
    const double viewEnd = s + metrics.area.width();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const auto active = columns[k]->activeWindow();
        if (active && std::binary_search(parked.begin(), parked.end(), *active)) continue;
        visible[k] = std::max(0.0, std::min(viewEnd, positions[k] + widths[k]) - std::max(positions[k], s));
    }
    return visible;
}

}  // namespace sliverine
