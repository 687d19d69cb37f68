#include "strip/Strip.hpp"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdint>

#include "strip/Rounding.hpp"
#include "strip/StripFrameLayout.hpp"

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
    // A learned width only matters to a column narrower than the widest learned width, so most
    // columns need no look-up at all.
    double widestLearned = 0;
    for (const auto& [window, learned] : metrics.minimumWidths) {
        if (learned > widestLearned) widestLearned = learned;
    }
    std::vector<double> widths;
    widths.reserve(columns.size());
    for (const auto& column : columns) {
        const double requested = roundHalfAway((u + g) * column->proportion - g);
        // Written so that a width that is not a number falls back to the minimum.
        double width = kMinimumColumnWidth;
        if (requested > width) width = requested;
        if (widestLearned > width) {
            double learned = 0;
            for (WindowID w : column->windows) {
                auto it = metrics.minimumWidths.find(w);
                if (it != metrics.minimumWidths.end() && it->second > learned) learned = it->second;
            }
            if (learned > width) width = learned;
        }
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

/// Same values bit for bit, so that the same inputs are known to give the same heights (a plain
/// == would take 0 and -0 alike and never match a NaN).
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameBits(a[i], b[i])) return false;
    }
    return true;
}

}  // namespace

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
    if (sameBits(available, scratch.lastAvailable) && sameBits(scratch.minimums, scratch.lastMinimums) &&
        sameBits(scratch.weights, scratch.lastWeights)) {
        out = scratch.lastHeights;
        return;
    }
    out.resize(count);
    distributeInto(scratch.weights.data(), scratch.minimums.data(), count, available, out.data(), scratch);
    for (std::size_t i = 0; i < count; ++i) {
        const double raw = out[i];
        // The bias absorbs rounding error; a height cut below its minimum in an overfull stack
        // stays as it is.
        out[i] = std::max(std::floor(raw + 0.000000001), std::min(scratch.minimums[i], raw));
    }
    scratch.lastAvailable = available;
    scratch.lastMinimums.swap(scratch.minimums);
    scratch.lastWeights.swap(scratch.weights);
    scratch.lastHeights = out;
}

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

StripFrameLayout::StripFrameLayout(const Strip& strip, const LayoutMetrics& metrics, bool includeOffsets,
                                   double scrollOffset)
    : strip_(strip),
      metrics_(metrics),
      includeOffsets_(includeOffsets),
      scrollOffset_(scrollOffset),
      widths_(strip.columnWidths(metrics)),
      positions_(strip.columnPositions(metrics, widths_)) {
    const double o = metrics.outerGap;
    const double h = metrics.area.height();
    top_ = metrics.area.minY() + o;
    usableHeight_ = metrics.usableHeight();
    tabBar_ = h - 2 * o >= 1 ? std::min(h - 2 * o - 1, kTabBarHeight) : 0;
}

std::size_t StripFrameLayout::frameCount(std::size_t k) const {
    const Column& column = *strip_.columns[k];
    if (column.windows.empty()) return 0;
    return column.presentation == ColumnPresentation::tabbed ? 1 : column.windows.size();
}

void StripFrameLayout::appendColumnFrames(std::size_t k, std::vector<WindowFrame>& out) {
    const Column& column = *strip_.columns[k];
    if (column.windows.empty()) return;
    const double x = columnX(k);
    const double width = widths_[k];
    if (column.presentation == ColumnPresentation::tabbed) {
        out.push_back({*column.activeWindow(), platform::Rect(x, top_ + tabBar_, width, usableHeight_ - tabBar_)});
        return;
    }
    stackHeightsInto(strip_, column, metrics_, heights_, scratch_);
    const std::size_t n = std::min(heights_.size(), column.windows.size());
    const bool single = column.windows.size() == 1;
    double y = top_;
    for (std::size_t i = 0; i < n; ++i) {
        const double shownY = single ? roundHalfAway(y) : y;
        // A stack on an area without usable height gets no room from the shares: its windows
        // are 1 point high, like every frame on a degenerate display.
        const double height = heights_[i] >= 1 ? heights_[i] : 1;
        out.push_back({column.windows[i], platform::Rect(x, shownY, width, height)});
        y += height + metrics_.innerGap;
    }
}

std::vector<WindowFrame> Strip::windowFrames(const LayoutMetrics& metrics, bool includeOffsets,
                                             double scrollOffset) const {
    StripFrameLayout layout(*this, metrics, includeOffsets, scrollOffset);
    std::size_t total = 0;
    for (std::size_t k = 0; k < columns.size(); ++k) total += layout.frameCount(k);
    std::vector<WindowFrame> frames;
    frames.reserve(total);
    for (std::size_t k = 0; k < columns.size(); ++k) layout.appendColumnFrames(k, frames);
    return frames;
}

void Strip::rescalePreferredHeights(const LayoutMetrics& oldMetrics, const LayoutMetrics& newMetrics) {
    rescaleRememberedHeights(preferredHeights, oldMetrics, newMetrics);
    if (pendingRestore) pendingRestore->rescalePreferredHeights(oldMetrics, newMetrics);
}

}  // namespace sliverine
