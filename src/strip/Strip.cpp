#include "strip/Strip.hpp"

#include <algorithm>
#include <cmath>

namespace sliverine {

void rescaleRememberedHeights(std::map<WindowID, double>& heights, const LayoutMetrics& oldMetrics,
                              const LayoutMetrics& newMetrics) {
    const double vNew = newMetrics.usableHeight();
    if (vNew == oldMetrics.usableHeight()) return;
    for (auto& [window, h] : heights) h = vNew * oldMetrics.heightFraction(h);
}

// ---- queries -------------------------------------------------------------------------------

ColumnRef Strip::focusedColumn() const {
    if (focusedIndex < 0 || focusedIndex >= static_cast<std::int64_t>(columns.size())) return nullptr;
    return columns[static_cast<std::size_t>(focusedIndex)];
}

std::optional<std::int64_t> Strip::columnIndex(WindowID window) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i]->contains(window)) return static_cast<std::int64_t>(i);
    }
    return std::nullopt;
}

std::vector<double> Strip::minimumHeights(const Column& column) const {
    std::vector<double> result;
    result.reserve(column.windows.size());
    for (WindowID w : column.windows) {
        auto it = minHeights.find(w);
        result.push_back(it != minHeights.end() ? it->second : kDefaultMinimumHeight);
    }
    return result;
}

std::vector<WindowID> Strip::allWindows() const {
    std::vector<WindowID> result;
    for (const auto& c : columns) result.insert(result.end(), c->windows.begin(), c->windows.end());
    return result;
}

void Strip::setFocusedIndexClamped(std::int64_t index) {
    const auto count = static_cast<std::int64_t>(columns.size());
    if (count == 0 || index < 0) {
        focusedIndex = 0;
    } else {
        focusedIndex = index < count ? index : count - 1;
    }
}

// ---- widths and positions ---------------------------------------------------------------------

std::vector<double> Strip::columnWidths(const LayoutMetrics& metrics) const {
    const double u = metrics.segmentWidth();
    const double g = metrics.innerGap;
    std::vector<double> widths;
    widths.reserve(columns.size());
    for (const auto& column : columns) {
        const double requested = std::round((u + g) * column->proportion - g);
        double learned = 0;
        for (WindowID w : column->windows) {
            auto it = metrics.minimumWidths.find(w);
            if (it != metrics.minimumWidths.end() && it->second > learned) learned = it->second;
        }
        // Written so that a width that is not a number falls back to the minimum.
        double width = kMinimumColumnWidth;
        if (requested > width) width = requested;
        if (learned > width) width = learned;
        widths.push_back(width < u ? width : u);
    }
    return widths;
}

std::vector<double> Strip::columnPositions(const LayoutMetrics& metrics) const {
    return columnPositions(metrics, columnWidths(metrics));
}

std::vector<double> Strip::columnPositions(const LayoutMetrics& metrics, const std::vector<double>& widths) const {
    std::vector<double> positions;
    positions.reserve(widths.size());
    double x = metrics.outerGap;
    for (double w : widths) {
        positions.push_back(x);
        x += w + metrics.innerGap;
    }
    return positions;
}

double Strip::contentWidth(const LayoutMetrics& metrics) const { return contentWidth(metrics, columnWidths(metrics)); }

double Strip::contentWidth(const LayoutMetrics& metrics, const std::vector<double>& widths) const {
    if (widths.empty()) return 0;
    double sum = 0;
    for (double w : widths) sum += w;
    return 2 * metrics.outerGap + sum + static_cast<double>(widths.size() - 1) * metrics.innerGap;
}

// ---- heights ----------------------------------------------------------------------------------

namespace {

/// Buffers that the height computation reuses from column to column, so that laying out a strip
/// allocates little beyond its result.
struct HeightScratch {
    std::vector<double> minimums;
    std::vector<double> weights;
    std::vector<double> shares;
    std::vector<unsigned char> active;
};

void distributeInto(const double* weights, const double* minimums, std::size_t n, double available, double* out,
                    HeightScratch& scratch) {
    if (n == 0) return;
    double minimumSum = 0;
    for (std::size_t i = 0; i < n; ++i) minimumSum += minimums[i];
    if (minimumSum > available) {
        // Overfull: everyone shrinks below its minimum alike.
        for (std::size_t i = 0; i < n; ++i) out[i] = minimums[i] * (available / minimumSum);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = minimums[i];
    scratch.active.assign(n, 1);
    scratch.shares.resize(n);
    double* shares = scratch.shares.data();
    std::size_t activeCount = n;
    double remaining = available;
    while (activeCount > 0) {
        double total = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (scratch.active[i]) total += weights[i];
        }
        const double perWeight = remaining / total;
        const bool finite = std::isfinite(perWeight);
        std::size_t violators = 0;
        double violatorMinimums = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!scratch.active[i]) continue;
            shares[i] = finite ? perWeight * weights[i] : (weights[i] / total) * remaining;
            if (shares[i] < minimums[i]) {
                ++violators;
                violatorMinimums += minimums[i];
            }
        }
        if (violators == 0) {
            for (std::size_t i = 0; i < n; ++i) {
                if (scratch.active[i]) out[i] = shares[i];
            }
            return;
        }
        // The violators keep their minimums and leave; the rest share what is left.
        for (std::size_t i = 0; i < n; ++i) {
            if (scratch.active[i] && shares[i] < minimums[i]) scratch.active[i] = 0;
        }
        remaining -= violatorMinimums;
        activeCount -= violators;
    }
}

/// The heights of a column's windows into `out`.
void stackHeightsInto(const Strip& strip, const Column& column, const LayoutMetrics& metrics, std::vector<double>& out,
                      HeightScratch& scratch) {
    out.clear();
    const std::size_t count = column.windows.size();
    if (count == 0) return;
    const double v = metrics.usableHeight();
    if (count == 1) {
        const WindowID w = column.windows.front();
        auto preferred = strip.preferredHeights.find(w);
        if (preferred == strip.preferredHeights.end()) {
            out.push_back(std::floor(v));
            return;
        }
        double lower = kDefaultMinimumHeight;
        auto learned = strip.minHeights.find(w);
        if (learned != strip.minHeights.end() && learned->second >= kDefaultMinimumHeight) lower = learned->second;
        // A remembered height that is not a number falls back to the lower bound.
        const double bounded = lower < preferred->second ? preferred->second : lower;
        out.push_back(std::floor(bounded < v ? bounded : v));
        return;
    }
    scratch.minimums.clear();
    scratch.weights.clear();
    const bool useShares = column.stackHeightRatios && !column.stackHeightRatios->empty();
    for (WindowID w : column.windows) {
        auto learned = strip.minHeights.find(w);
        scratch.minimums.push_back(learned != strip.minHeights.end() ? learned->second : kDefaultMinimumHeight);
        double weight = 1;
        if (useShares) {
            auto it = column.stackHeightRatios->find(w);
            if (it != column.stackHeightRatios->end()) weight = it->second;
        }
        scratch.weights.push_back(weight);
    }
    double available = v - static_cast<double>(count - 1) * metrics.innerGap;
    if (!(available >= 0)) available = 0;
    out.resize(count);
    distributeInto(scratch.weights.data(), scratch.minimums.data(), count, available, out.data(), scratch);
    for (std::size_t i = 0; i < count; ++i) {
        const double raw = out[i];
        // The bias absorbs rounding error; a height cut below its minimum in an overfull stack
        // stays as it is.
        out[i] = std::max(std::floor(raw + 0.000000001), std::min(scratch.minimums[i], raw));
    }
}

}  // namespace

std::vector<double> distributeStackHeights(const std::vector<double>& weights, const std::vector<double>& minimums,
                                           double available) {
    const std::size_t n = std::min(weights.size(), minimums.size());
    std::vector<double> result(n);
    HeightScratch scratch;
    distributeInto(weights.data(), minimums.data(), n, available, result.data(), scratch);
    return result;
}

std::vector<double> Strip::stackHeights(const Column& column, const LayoutMetrics& metrics) const {
    std::vector<double> heights;
    HeightScratch scratch;
    stackHeightsInto(*this, column, metrics, heights, scratch);
    return heights;
}

// ---- frames -----------------------------------------------------------------------------------

std::vector<WindowFrame> Strip::windowFrames(const LayoutMetrics& metrics, bool includeOffsets,
                                             double scrollOffset) const {
    const std::vector<double> widths = columnWidths(metrics);
    const std::vector<double> positions = columnPositions(metrics, widths);
    const double o = metrics.outerGap;
    const double g = metrics.innerGap;
    const double h = metrics.area.height();
    const double v = metrics.usableHeight();
    const double top = metrics.area.minY() + o;
    const double tabBar = h - 2 * o >= 1 ? std::min(h - 2 * o - 1, kTabBarHeight) : 0;

    std::vector<WindowFrame> frames;
    std::vector<double> heights;
    HeightScratch scratch;
    std::size_t total = 0;
    for (const auto& c : columns) total += c->windows.size();
    frames.reserve(total);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const Column& column = *columns[k];
        if (column.windows.empty()) continue;
        const double d = includeOffsets ? column.offset.value : 0;
        const double x = std::round(d + metrics.area.minX() + positions[k] - scrollOffset);
        const double width = widths[k];
        if (column.presentation == ColumnPresentation::tabbed) {
            frames.push_back({*column.activeWindow(), platform::Rect(x, top + tabBar, width, v - tabBar)});
            continue;
        }
        stackHeightsInto(*this, column, metrics, heights, scratch);
        const std::size_t n = std::min(heights.size(), column.windows.size());
        double y = top;
        for (std::size_t i = 0; i < n; ++i) {
            const double shownY = column.windows.size() == 1 ? std::round(y) : y;
            // A stack on an area without usable height gets no room from the shares: its windows
            // are 1 point high, like every frame on a degenerate display.
            const double height = heights[i] >= 1 ? heights[i] : 1;
            frames.push_back({column.windows[i], platform::Rect(x, shownY, width, height)});
            y += height + g;
        }
    }
    return frames;
}

void Strip::rescalePreferredHeights(const LayoutMetrics& oldMetrics, const LayoutMetrics& newMetrics) {
    rescaleRememberedHeights(preferredHeights, oldMetrics, newMetrics);
    if (pendingRestore) pendingRestore->rescalePreferredHeights(oldMetrics, newMetrics);
}

}  // namespace sliverine
