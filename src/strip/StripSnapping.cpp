// Where a strip comes to rest when a swipe or a wheel scroll ends, and which column the user
// scrolled to. With `always` the strip stops with a column centred on a segment; otherwise with a
// column edge at a margin.

#include <algorithm>
#include <cmath>

#include "strip/SegmentGeometry.hpp"
#include "strip/Strip.hpp"

namespace sliverine {

// Picks the resting scroll first and the column second. Outside `always`, the column is read back
// from the scroll `edgeSnapScroll` settled on, since its refinement may have moved it. With
// `always` the column is chosen first and the scroll follows from it.
ScrollStop Strip::snapScroll(const LayoutMetrics& metrics, CenterMode mode, double target) const {
    if (mode != CenterMode::always) {
        const double s = edgeSnapScroll(metrics, target);
        return {s, columnShown(metrics, s)};
    }
    const auto count = static_cast<std::int64_t>(columns.size());
    // An empty strip rests at 0 with no column, whatever the target.
    if (count == 0) return {0, std::nullopt};
    if (count == 1) return {centeringScroll(0, metrics, CenterMode::always, target), 0};

    const SegmentGeometry seg(metrics);
    const std::vector<double> widths = columnWidths(metrics);
    const std::vector<double> positions = columnPositions(metrics, widths);
    std::int64_t best = 0;
    double bestCost = 0;
    for (std::int64_t k = 0; k < count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        double cost = 0;
        for (std::int64_t segment = 0; segment < seg.count; ++segment) {
            // The bracket without `target` is the scroll that centres column k on this segment: a
            // column at 100, 400 wide, with a segment centre at 500 gives 300 − 500 = −200. These
            // scrolls are not clamped; `centeringScroll` applies the bounds below.
            const double d = std::abs(positions[i] + widths[i] / 2 - seg.center(segment) - target);
            if (segment == 0 || d < cost) cost = d;
        }
        // The strict comparison gives a tie to the lower column index.
        if (k == 0 || cost < bestCost) {
            best = k;
            bestCost = cost;
        }
    }
    // Passing `target` as the current scroll makes `centeringScroll` choose again among the
    // segments. The stop can differ from the one compared above, because it is clamped and refined
    // for the displays.
    return {centeringScroll(best, metrics, CenterMode::always, target), best};
}

// Collects the scrolls that put a column edge one outer gap inside an edge of the area or of a
// segment, and takes the one nearest to `target`.
double Strip::edgeSnapScroll(const LayoutMetrics& metrics, double target) const {
    if (columns.empty()) return 0;
    const ScrollRange bounds = scrollBounds(metrics, CenterMode::never);
    const SegmentGeometry seg(metrics);
    const std::vector<double> widths = columnWidths(metrics);
    const std::vector<double> positions = columnPositions(metrics, widths);
    const double o = metrics.outerGap;
    const double width = metrics.area.width();

    // The stops in their order of precedence; the earliest wins a tie.
    double best = bounds.lo;
    auto consider = [&](double stop) {
        if (std::abs(stop - target) < std::abs(best - target)) best = stop;
    };
    consider(bounds.hi);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        // A stop beyond the bounds collapses onto a bound already tried, so it cannot win.
        consider(clampInto(positions[k] - o, bounds));
        // With an area 1000 wide, a gap of 10 and a column at 1200, 400 wide, the left stop is
        // 1190 and this one 610. If the bounds admit both, a target of 800 rests at 610.
        consider(clampInto(positions[k] + widths[k] + o - width, bounds));
    }
    if (seg.count >= 2) {
        for (std::int64_t i = 0; i < seg.count; ++i) {
            for (std::size_t j = 0; j < columns.size(); ++j) {
                // The first segment's left edge and the last one's right edge are skipped, as the
                // loop above tried the area's outer edges.
                if (i > 0) consider(clampInto(positions[j] - o - seg.origin(i), bounds));
                if (i < seg.count - 1) consider(clampInto(positions[j] + widths[j] + o - seg.origin(i) - seg.span, bounds));
            }
        }
    }

    const auto shown = columnShown(metrics, best);
    if (!shown) return best;
    // May leave the nearest stop for another scroll that still shows this column but leaves less
    // blank space across displays.
    return refineScrollForDisplays(*shown, metrics, best, CenterMode::never);
}

std::optional<std::int64_t> Strip::columnShown(const LayoutMetrics& metrics, double scrollOffset) const {
    if (columns.empty()) return std::nullopt;
    const std::vector<double> visible = visibleColumnWidths(metrics, scrollOffset);
    const std::vector<double> widths = columnWidths(metrics);
    const auto count = static_cast<std::int64_t>(columns.size());

    // Among the fully visible columns (one point of tolerance): the focused one, else the nearest.
    std::optional<std::int64_t> nearestFull;
    for (std::int64_t k = 0; k < count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (!(visible[i] >= widths[i] - 1)) continue;
        if (k == focusedIndex) return k;
        // Distance counts columns, not points, and a tie keeps the lower index: with column 2
        // focused and 1 and 3 whole, the answer is 1.
        if (!nearestFull || std::abs(k - focusedIndex) < std::abs(*nearestFull - focusedIndex)) nearestFull = k;
    }
    if (nearestFull) return nearestFull;

    // No column is whole, so the widest visible part wins, the first on a tie. If nothing shows at
    // all this yields column 0, so callers must not take the result as visible.
    std::int64_t most = 0;
    for (std::int64_t k = 1; k < count; ++k) {
        if (visible[static_cast<std::size_t>(k)] > visible[static_cast<std::size_t>(most)]) most = k;
    }
    return most;
}

ScrollStop Strip::columnForScroll(const LayoutMetrics& metrics, CenterMode mode, double scrollOffset) const {
    // Clamped before any column is chosen, so an overshoot is judged by where the strip can really
    // stand.
    const double c = clampInto(scrollOffset, scrollBounds(metrics, mode));
    std::int64_t k = 0;
    if (mode == CenterMode::always) {
        if (columns.empty()) return {c, std::nullopt};
        if (columns.size() > 1) {
            // The column whose centre is nearest to a segment centre of the view.
            const SegmentGeometry seg(metrics);
            const std::vector<double> widths = columnWidths(metrics);
            const std::vector<double> positions = columnPositions(metrics, widths);
            double bestDistance = 0;
            for (std::size_t j = 0; j < columns.size(); ++j) {
                double distance = 0;
                for (std::int64_t i = 0; i < seg.count; ++i) {
                    const double d = std::abs(positions[j] + widths[j] / 2 - (seg.center(i) + c));
                    if (i == 0 || d < distance) distance = d;
                }
                if (j == 0 || distance < bestDistance) {
                    k = static_cast<std::int64_t>(j);
                    bestDistance = distance;
                }
            }
        }
    } else {
        const auto shown = columnShown(metrics, c);
        if (!shown) return {c, std::nullopt};
        k = *shown;
    }

    // Stay where released while the chosen column shows at all; otherwise bring it into view.
    if (visibleColumnWidths(metrics, c)[static_cast<std::size_t>(k)] > 0) return {c, k};
    return {centeringScroll(k, metrics, mode, c), k};
}

}  // namespace sliverine
