/*
 * Computes where a strip's windows go: column widths come from proportions and learned minimums,
 * positions from the widths, and heights from sharing the usable height among a column's windows.
 * `StripFrameLayout` takes widths and positions once, then asks for heights column by column and
 * combines them into frames. The height code keeps its buffers and its last result per thread, so
 * a returned reference is good until the next height computation on that thread. Window look-ups
 * go through a table that is checked against the columns and rebuilt when it is out of date.
 */
#include "strip/Strip.hpp"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdint>

#include "strip/StripFrameLayout.hpp"

namespace sliverine {

void rescaleRememberedHeights(std::map<WindowID, double>& heights, const LayoutMetrics& oldMetrics,
                              const LayoutMetrics& newMetrics) {
    const double vNew = newMetrics.usableHeight();
    // With an unchanged usable height the values stay exactly as they are, with no rounding from
    // the trip through a fraction. Otherwise each height keeps its fraction of the usable height,
    // not its points.
    if (vNew == oldMetrics.usableHeight()) return;
    for (auto& [window, h] : heights) h = vNew * oldMetrics.heightFraction(h);
}

// ---- queries -------------------------------------------------------------------------------

ColumnRef Strip::focusedColumn() const {
    // An empty strip or an index out of range gives null, so callers have to test the result.
    if (focusedIndex < 0 || focusedIndex >= static_cast<std::int64_t>(columns.size())) return nullptr;
    return columns[static_cast<std::size_t>(focusedIndex)];
}

// The table is a hint: an entry counts only if its column still exists and still holds the window,
// so code that changes the columns need not update it. A window in no column costs a full scan and
// leaves the table untouched. Though const, this method can rewrite the table.
std::optional<std::int64_t> Strip::columnIndex(WindowID window) const {
    if (const auto found = foundColumns_.find(window); found != foundColumns_.end()) {
        const std::size_t k = found->second;
        if (k < columns.size() && columns[k] && columns[k]->contains(window)) return static_cast<std::int64_t>(k);
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i]->contains(window)) continue;
        // The columns changed since the table was made: it is made again, each window at the
        // first column that holds it.
        foundColumns_.clear();
        // Going from the last column to the first lets an earlier column overwrite a later one,
        // which leaves each window at its first column.
        for (std::size_t k = columns.size(); k-- > 0;) {
            if (!columns[k]) continue;
            for (const WindowID w : columns[k]->windows) foundColumns_[w] = static_cast<std::uint32_t>(k);
        }
        return static_cast<std::int64_t>(i);
    }
    return std::nullopt;
}

// The result runs parallel to the column's windows, one entry each, with the default for a window
// that has no learned height.
std::vector<double> Strip::minimumHeights(const Column& column) const {
    std::vector<double> result;
    result.reserve(column.windows.size());
    for (WindowID w : column.windows) {
        auto it = minHeights.find(w);
        result.push_back(it != minHeights.end() ? it->second : kDefaultMinimumHeight);
    }
    return result;
}

// Windows come out column by column, in each column's own order.
std::vector<WindowID> Strip::allWindows() const {
    std::vector<WindowID> result;
    for (const auto& c : columns) result.insert(result.end(), c->windows.begin(), c->windows.end());
    return result;
}

// With three columns, 5 becomes 2 and -1 becomes 0. An empty strip gets 0, which is then out of
// range, so `focusedColumn` still gives null.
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
        // One gap is added to the segment and taken off each column, so that proportions adding up
        // to 1 fill the segment together with the gaps between them. For a segment of 1000 and a
        // gap of 10, one half gives 1010 · 0.5 − 10 = 495, and 495 + 10 + 495 = 1000.
        const double requested = platform::roundToPoint((u + g) * column->proportion - g);
        // Written so that a width that is not a number falls back to the minimum.
        double width = kMinimumColumnWidth;
        if (requested > width) width = requested;
        // The column has to suit its most demanding window, so the largest learned width among its
        // windows counts.
        if (widestLearned > width) {
            double learned = 0;
            for (WindowID w : column->windows) {
                auto it = metrics.minimumWidths.find(w);
                if (it != metrics.minimumWidths.end() && it->second > learned) learned = it->second;
            }
            if (learned > width) width = learned;
        }
        // The segment width has the last word, even over the fixed and learned minimums.
        widths.push_back(width < u ? width : u);
    }
    return widths;
}

std::vector<double> Strip::columnPositions(const LayoutMetrics& metrics) const {
    return columnPositions(metrics, columnWidths(metrics));
}

// Positions are left edges before any scroll or column offset. With an outer gap of 20, an inner
// gap of 10 and widths 495 and 495 they are 20 and 525.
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
    // Without this, `size() - 1` below would wrap around for an empty strip.
    if (widths.empty()) return 0;
    double sum = 0;
    for (double w : widths) sum += w;
    // Two columns of 495 with an outer gap of 20 and an inner gap of 10 give 40 + 990 + 10 = 1040.
    return 2 * metrics.outerGap + sum + static_cast<double>(widths.size() - 1) * metrics.innerGap;
}

// ---- heights ----------------------------------------------------------------------------------

namespace {

/// Buffers the height computation reuses. It remembers the last stack it shared out:
/// neighbouring columns usually have the same shares and minimums, and then the same heights.
struct HeightScratch {
    std::vector<double> minimums;
    std::vector<double> weights;
    std::vector<double> shares;
    std::vector<unsigned char> active;

    // The last inputs are the key to `lastHeights`, so they must be replaced together with it.
    // They start empty and thus match no stack of two or more windows.
    std::vector<double> lastMinimums;
    std::vector<double> lastWeights;
    double lastAvailable = 0;
    std::vector<double> lastHeights;
    /// The height of a column with one window, or none.
    std::vector<double> single;
};

/// The calling thread's buffers: layout passes run one after another on a thread, and reuse them.
HeightScratch& threadScratch() {
    thread_local HeightScratch scratch;
    return scratch;
}

// Shares the available height by weight and holds each window to its minimum. Whoever would fall
// short gets the minimum and leaves, and the others share again. With weights 1, 1, 1, minimums
// 100, 100, 400 and 900 available, the first round offers 300 each; the third window takes 400 and
// the others get 250.
void distributeInto(const double* weights, const double* minimums, std::size_t n, double available, double* out,
                    HeightScratch& scratch) {
    if (n == 0) return;
    double minimumSum = 0;
    for (std::size_t i = 0; i < n; ++i) minimumSum += minimums[i];
    // Minimums of 300 and 300 with 400 available give 200 each.
    if (minimumSum > available) {
        // Overfull: everyone shrinks below its minimum alike.
        for (std::size_t i = 0; i < n; ++i) out[i] = minimums[i] * (available / minimumSum);
        return;
    }
    // Starting from the minimums means that a window which leaves the sharing needs no further
    // write.
    for (std::size_t i = 0; i < n; ++i) out[i] = minimums[i];
    scratch.active.assign(n, 1);
    scratch.shares.resize(n);
    double* shares = scratch.shares.data();
    std::size_t activeCount = n;
    double remaining = available;
    // Each round either returns or takes out at least one window, so there are at most n rounds.
    while (activeCount > 0) {
        double total = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (scratch.active[i]) total += weights[i];
        }
        const double perWeight = remaining / total;
        // A tiny sum of weights can make the quotient overflow. Dividing the weight by the sum
        // first avoids that: two weights of 1e-310 sharing 800 still get 400 each.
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

// Gives one height per window, in the column's order. The result lies in the thread's buffers:
// copy it to keep it past the next call. A remembered height matters only to a window alone in its
// column; stacks go by weights and minimums.
const std::vector<double>& stackHeightsIn(const Strip& strip, const Column& column, const LayoutMetrics& metrics) {
    HeightScratch& scratch = threadScratch();
    const std::size_t count = column.windows.size();
    if (count < 2) {
        scratch.single.clear();
        if (count == 0) return scratch.single;
        const double v = metrics.usableHeight();
        const WindowID w = column.windows.front();
        const double* preferred = strip.preferredHeights.lookup(w);
        if (!preferred) {
            scratch.single.push_back(std::floor(v));
            return scratch.single;
        }
        // A learned minimum can raise this bound but not take it below the default. The usable
        // height wins over both, so a remembered 650 in a usable height of 600 gives 600.
        double lower = kDefaultMinimumHeight;
        auto learned = strip.minHeights.find(w);
        if (learned != strip.minHeights.end() && learned->second >= kDefaultMinimumHeight) lower = learned->second;
        // A remembered height that is not a number falls back to the lower bound.
        const double bounded = lower < *preferred ? *preferred : lower;
        scratch.single.push_back(std::floor(bounded < v ? bounded : v));
        return scratch.single;
    }
    scratch.minimums.clear();
    scratch.weights.clear();
    if (scratch.minimums.capacity() < count) scratch.minimums.reserve(count);
    if (scratch.weights.capacity() < count) scratch.weights.reserve(count);
    // Most stacks have no learned heights and no shares of their own: nothing to look up.
    const std::map<WindowID, double>* learnedHeights = strip.minHeights.empty() ? nullptr : &strip.minHeights;
    const std::map<WindowID, double>* shares =
        column.stackHeightRatios && !column.stackHeightRatios->empty() ? &*column.stackHeightRatios : nullptr;
    for (WindowID w : column.windows) {
        double minimum = kDefaultMinimumHeight;
        if (learnedHeights) {
            if (const auto it = learnedHeights->find(w); it != learnedHeights->end()) minimum = it->second;
        }
        scratch.minimums.push_back(minimum);
        // A window without a stored share weighs 1, so a column without shares is split equally.
        double weight = 1;
        if (shares) {
            if (const auto it = shares->find(w); it != shares->end()) weight = it->second;
        }
        scratch.weights.push_back(weight);
    }
    double available = metrics.usableHeight() - static_cast<double>(count - 1) * metrics.innerGap;
    // Gaps taller than the area, or a height that is not a number, leave nothing to share instead
    // of a negative amount.
    if (!(available >= 0)) available = 0;
    // The heights depend on these three inputs alone, not on which windows they belong to, so a
    // match from another column or another strip is just as good.
    if (sameBits(available, scratch.lastAvailable) && sameBits(scratch.minimums, scratch.lastMinimums) &&
        sameBits(scratch.weights, scratch.lastWeights)) {
        return scratch.lastHeights;
    }
    std::vector<double>& out = scratch.lastHeights;
    out.resize(count);
    distributeInto(scratch.weights.data(), scratch.minimums.data(), count, available, out.data(), scratch);
    for (std::size_t i = 0; i < count; ++i) {
        // A raw 299.9999999999 becomes 300 and not 299. A window held at a minimum of 120.5 keeps
        // 120.5, since rounding down would go below it.
        const double raw = out[i];
        // The bias absorbs rounding error; a height cut below its minimum in an overfull stack
        // stays as it is.
        out[i] = std::max(std::floor(raw + 0.000000001), std::min(scratch.minimums[i], raw));
    }
    scratch.lastAvailable = available;
    // Swapping hands the old key's storage back for reuse; its stale values are cleared when the
    // next stack is computed.
    scratch.lastMinimums.swap(scratch.minimums);
    scratch.lastWeights.swap(scratch.weights);
    return out;
}

// Gives the unrounded shares. Its own scratch keeps the thread's remembered stack untouched, and
// surplus entries of the longer input are ignored.
std::vector<double> distributeStackHeights(const std::vector<double>& weights, const std::vector<double>& minimums,
                                           double available) {
    const std::size_t n = std::min(weights.size(), minimums.size());
    std::vector<double> result(n);
    HeightScratch scratch;
    distributeInto(weights.data(), minimums.data(), n, available, result.data(), scratch);
    return result;
}

// Returns a copy, which later height computations cannot overwrite.
std::vector<double> Strip::stackHeights(const Column& column, const LayoutMetrics& metrics) const {
    return stackHeightsIn(*this, column, metrics);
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
    top_ = metrics.area.minY() + metrics.outerGap;
    usableHeight_ = metrics.usableHeight();
    tabBar_ = tabBarHeight(metrics);
}

// `frames` sizes its buffer by this, so it must never be less than what `writeColumnFrames` writes
// for the same column.
std::size_t StripFrameLayout::frameCount(std::size_t k) const {
    const Column& column = *strip_.columns[k];
    if (column.windows.empty()) return 0;
    return column.presentation == ColumnPresentation::tabbed ? 1 : column.windows.size();
}

// Writes the column's frames from `out` on and returns the position after the last one, so that
// calls can be chained. The caller provides room for `frameCount(k)` frames. A tabbed column
// yields just its active window, below the tab bar.
WindowFrame* StripFrameLayout::writeColumnFrames(std::size_t k, WindowFrame* out) const {
    const Column& column = *strip_.columns[k];
    if (column.windows.empty()) return out;
    const double x = columnX(k);
    const double width = widths_[k];
    if (column.presentation == ColumnPresentation::tabbed) {
        *out++ = {*column.activeWindow(), platform::Rect(x, top_ + tabBar_, width, usableHeight_ - tabBar_)};
        return out;
    }
    // This refers to the thread's buffers, so nothing in the loop below may compute another
    // column's heights.
    const std::vector<double>& heights = stackHeightsIn(strip_, column, metrics_);
    const std::size_t n = std::min(heights.size(), column.windows.size());
    double y = top_;
    for (std::size_t i = 0; i < n; ++i) {
        const double height = stackedHeight(heights[i]);
        *out++ = {column.windows[i], platform::Rect(x, stackedTop(y, column), width, height)};
        y += height + metrics_.innerGap;
    }
    return out;
}

// Gives a single frame by the same arithmetic as `writeColumnFrames`; a change to one has to be
// made in the other. Both indexes must be in range. In a tabbed column each window gets the same
// frame, so `i` has no effect there.
platform::Rect StripFrameLayout::frameOf(std::size_t k, std::size_t i) const {
    const Column& column = *strip_.columns[k];
    const double x = columnX(k);
    const double width = widths_[k];
    if (column.presentation == ColumnPresentation::tabbed) {
        return platform::Rect(x, top_ + tabBar_, width, usableHeight_ - tabBar_);
    }
    const std::vector<double>& heights = stackHeightsIn(strip_, column, metrics_);
    double y = top_;
    // The top of window `i` is the sum of the heights and gaps above it, so the cost grows with
    // its place in the stack.
    for (std::size_t above = 0; above < i; ++above) y += stackedHeight(heights[above]) + metrics_.innerGap;
    return platform::Rect(x, stackedTop(y, column), width, stackedHeight(heights[i]));
}

std::vector<WindowFrame> StripFrameLayout::frames() const {
    const std::size_t count = strip_.columns.size();
    std::size_t total = 0;
    for (std::size_t k = 0; k < count; ++k) total += frameCount(k);
    // The full size is set before writing because `next` points into the vector, which must not
    // reallocate meanwhile. The later resize cuts off slots that were not filled.
    std::vector<WindowFrame> frames(total);
    WindowFrame* next = frames.data();
    for (std::size_t k = 0; k < count; ++k) next = writeColumnFrames(k, next);
    frames.resize(static_cast<std::size_t>(next - frames.data()));
    return frames;
}

std::vector<WindowFrame> Strip::windowFrames(const LayoutMetrics& metrics, bool includeOffsets,
                                             double scrollOffset) const {
    return StripFrameLayout(*this, metrics, includeOffsets, scrollOffset).frames();
}

void Strip::rescalePreferredHeights(const LayoutMetrics& oldMetrics, const LayoutMetrics& newMetrics) {
    rescaleRememberedHeights(preferredHeights.edit(), oldMetrics, newMetrics);
    // A restore still waiting holds heights measured against the old metrics too, so it is
    // rescaled along with the live ones.
    if (pendingRestore) pendingRestore->rescalePreferredHeights(oldMetrics, newMetrics);
}

}  // namespace sliverine
