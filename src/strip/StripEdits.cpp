// The edits of a strip's columns and of the windows in a column. Every edit keeps the strip's
// invariants: no empty column, a window in one column only, the focus on the column it pointed to.

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "strip/Strip.hpp"

namespace sliverine {

namespace {

// The edits work directly on the columns vector and on focusedIndex, which is a bare position and
// has to shift whenever a column enters or leaves before it. removeColumnAt and insertColumn make
// that shift for most edits, while moveColumn and consumeIntoColumn make their own. A window
// leaves its old column before it joins a new one, and a column that loses its last window is
// erased in the same call. The stack edits work in points and hand the heights back to the column
// as ratios. The last functions only read: they choose a window to focus, a column to drop on or a
// preset width.
constexpr std::int64_t kMaxIndex = std::numeric_limits<std::int64_t>::max();

std::int64_t clampIndex(std::int64_t i, std::int64_t lo, std::int64_t hi) {
    if (i < lo) return lo;
    if (i > hi) return hi;
    return i;
}

/// Whether the minimum heights of a stack fit its usable height; a single window or a tabbed
/// column always fits.
bool stackFits(const Strip& strip, const Column& column, const LayoutMetrics& metrics) {
    if (column.windows.size() < 2 || column.presentation == ColumnPresentation::tabbed) return true;
    double minimumSum = 0;
    for (double m : strip.minimumHeights(column)) minimumSum += m;
    // A stack of n windows has n - 1 gaps: three windows with a gap of 8 in a usable height of 800
    // leave 784 points for the windows.
    const double available =
        metrics.usableHeight() - static_cast<double>(column.windows.size() - 1) * metrics.innerGap;
    // When the gaps alone exceed the height, only a stack whose minimums add up to nothing still
    // fits.
    return available >= 0 ? available >= minimumSum : minimumSum <= 0;
}

// The weights follow the order of column.windows, so they can be read by the same index as
// minimumHeights. A window without a stored ratio weighs 1.
std::vector<double> weightsOf(const Column& column) {
    std::vector<double> weights;
    weights.reserve(column.windows.size());
    for (WindowID w : column.windows) {
        double weight = 1;
        if (column.stackHeightRatios) {
            auto it = column.stackHeightRatios->find(w);
            if (it != column.stackHeightRatios->end()) weight = it->second;
        }
        weights.push_back(weight);
    }
    return weights;
}

}  // namespace

void Strip::removeColumnAt(std::int64_t index) {
    columns.erase(columns.begin() + index);
    // With the focus on 3, removing column 1 makes it 2, the same column as before. Removing the
    // focused column leaves the number alone, so its right neighbour takes the focus, and the
    // clamp handles a focus past the end.
    if (index < focusedIndex) --focusedIndex;
    setFocusedIndexClamped(focusedIndex);
}

void Strip::insertColumn(ColumnRef column, std::int64_t index) {
    const auto count = static_cast<std::int64_t>(columns.size());
    const std::int64_t i = clampIndex(index, 0, count);
    columns.insert(columns.begin() + i, std::move(column));
    // The first column takes the focus whatever focusedIndex held while the strip was empty.
    if (columns.size() == 1) {
        focusedIndex = 0;
    } else if (focusedIndex >= i && focusedIndex < kMaxIndex) {
        // Inserting at 2 with the focus on 2 pushes the focused column to 3, so the focus goes
        // along; inserting at 3 would leave it at 2. The test against kMaxIndex keeps the
        // increment from overflowing.
        ++focusedIndex;
    }
}

// New columns go to the end, so no existing position shifts. The three sets start with what the
// strip holds and grow with each accepted column, which makes the earlier holder of a window or
// pin win over later ones. The incoming column objects themselves are edited.
void Strip::appendColumns(std::vector<ColumnRef> incoming) {
    std::unordered_set<WindowID> placed;
    std::unordered_set<ColumnPin> pins;
    std::unordered_set<const Column*> present;
    for (const auto& c : columns) {
        placed.insert(c->windows.begin(), c->windows.end());
        if (c->pin) pins.insert(*c->pin);
        present.insert(c.get());
    }
    for (auto& column : incoming) {
        // A column that is already here (or comes twice) is not a second column.
        if (!column || !present.insert(column.get()).second) continue;
        column->removeRepeatedWindows();
        // The loop runs over a copy because removeWindow changes column->windows.
        for (WindowID w : std::vector<WindowID>(column->windows)) {
            if (placed.count(w)) column->removeWindow(w);
        }
        if (column->windows.empty()) continue;
        // A column whose pin is already taken is still added, but as an unpinned one.
        if (column->pin && !pins.insert(*column->pin).second) column->pin.reset();
        // This has to come before the move below, which leaves column null.
        placed.insert(column->windows.begin(), column->windows.end());
        columns.push_back(std::move(column));
    }
}

bool Strip::removeWindow(WindowID window) {
    const auto index = columnIndex(window);
    if (!index) return false;
    Column& column = *columns[static_cast<std::size_t>(*index)];
    column.removeWindow(window);
    if (!column.windows.empty()) return true;
    // Erasing drops the strip's reference to the column, so the reference taken above must not be
    // used after this call.
    removeColumnAt(*index);
    return true;
}

// Moves a window into a column of its own, in another strip or in this one. It returns false
// without any change when this strip lacks the window or another target already has it. All that
// is needed from the source column is read before the window is removed, since that may release
// the column.
bool Strip::transferWindow(WindowID window, Strip& target, const LayoutMetrics& sourceMetrics,
                           const LayoutMetrics& targetMetrics, std::int64_t index, bool afterFocusedColumn) {
    const auto source = columnIndex(window);
    if (!source) return false;
    const bool sameStrip = &target == this;
    if (!sameStrip && target.columnIndex(window)) return false;

    const Column& from = *columns[static_cast<std::size_t>(*source)];
    const bool alone = from.windows.size() == 1;
    auto moved = Column::make({window}, from.proportion);
    moved->proportionBeforeFullWidth = from.proportionBeforeFullWidth;
    moved->fillsCarouselWidth = from.fillsCarouselWidth;
    // A window taken out of a stack or a tab group starts as a plain column.
    if (alone) moved->presentation = from.presentation;

    // The height travels as a fraction of the source display's height: a fraction of 0.5 becomes
    // 600 points on a target with a usable height of 1200. Without a remembered height, the full
    // usable height stands in.
    auto remembered = preferredHeights.find(window);
    const double height = remembered != preferredHeights.end() ? remembered->second : sourceMetrics.usableHeight();
    const double fraction = sourceMetrics.heightFraction(height);

    std::int64_t i = index;
    // An empty target takes the column at 0, whatever its focusedIndex says, and a focus at
    // kMaxIndex is not incremented.
    if (afterFocusedColumn) i = target.columns.empty() ? 0 : (target.focusedIndex < kMaxIndex ? target.focusedIndex + 1 : kMaxIndex);
    // The source column is about to disappear from before the insertion point.
    if (sameStrip && *source < i && alone) --i;

    // The removal comes before the insertion, or a move within one strip would have the window in
    // two columns and the lookup below could find the old one.
    removeWindow(window);
    if (displayFocus && displayFocus->window == window) displayFocus.reset();

    target.insertColumn(std::move(moved), i);
    // The position is looked up again because insertColumn may have clamped i.
    target.focusedIndex = target.columnIndex(window).value_or(0);
    target.preferredHeights[window] = fraction * targetMetrics.usableHeight();
    target.minHeights.erase(window);
    target.restsWhereReleased = false;
    return true;
}

// The position `to` counts in the finished order and is clamped into the strip; an invalid `from`
// changes nothing.
void Strip::moveColumn(std::int64_t from, std::int64_t to) {
    const auto count = static_cast<std::int64_t>(columns.size());
    if (from < 0 || from >= count) return;
    const std::int64_t t = clampIndex(to, 0, count - 1);
    if (t == from) return;
    // This reference keeps the column alive between the erase and the insert.
    ColumnRef column = columns[static_cast<std::size_t>(from)];
    columns.erase(columns.begin() + from);
    columns.insert(columns.begin() + t, std::move(column));
    // The focus follows its column. Moving column 0 to 3 with the focus on 2 makes the focus 1;
    // moving column 3 to 0 with the focus on 1 makes it 2.
    if (focusedIndex == from) {
        focusedIndex = t;
    } else if (from < focusedIndex && focusedIndex <= t) {
        --focusedIndex;
    } else if (t <= focusedIndex && focusedIndex < from) {
        ++focusedIndex;
    }
}

// Moves the focused column's active window into the column at `index`, and the focus goes with it.
// The index counts before the edit, so the window is appended before an emptied column is erased.
bool Strip::consumeIntoColumn(std::int64_t index) {
    const auto count = static_cast<std::int64_t>(columns.size());
    if (index == focusedIndex || index < 0 || index >= count) return false;
    ColumnRef focused = focusedColumn();
    if (!focused) return false;
    const auto window = focused->activeWindow();
    if (!window) return false;
    focused->removeWindow(*window);
    columns[static_cast<std::size_t>(index)]->appendWindow(*window, std::nullopt, true);
    if (focused->windows.empty()) {
        const std::int64_t removed = focusedIndex;
        columns.erase(columns.begin() + removed);
        // Erasing a column to the left shifts the target: with the focus on 0 and index 2, the
        // target ends at 1.
        focusedIndex = removed < index ? index - 1 : index;
    } else {
        focusedIndex = index;
    }
    return true;
}

// Callers make sure that c is valid and that the column holds at least two windows, otherwise an
// empty column would stay behind.
void Strip::expelAt(std::int64_t c, WindowID window, bool after) {
    Column& column = *columns[static_cast<std::size_t>(c)];
    // This is decided before the removal, after which another window is the active one.
    const bool focusFollows = c == focusedIndex && column.activeWindow() == window;
    column.removeWindow(window);
    auto single = Column::make({window}, column.proportion);
    const std::int64_t at = after ? c + 1 : c;
    insertColumn(std::move(single), at);
    // insertColumn has kept the focus on the old column, so it is set here when the expelled
    // window was the focused one.
    if (focusFollows) focusedIndex = at;
}

bool Strip::expelWindow(WindowID window, bool after) {
    const auto c = columnIndex(window);
    if (!c || columns[static_cast<std::size_t>(*c)]->windows.size() < 2) return false;
    expelAt(*c, window, after);
    return true;
}

// Takes windows off the bottom until the rest fits. Each lands directly right of the stack, so the
// order survives: A B C D that has room for two becomes A B, then C, then D. The outer loop
// rereads the size because the strip grows, and the new single columns always fit.
bool Strip::splitOverfullStacks(const LayoutMetrics& metrics) {
    bool changed = false;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(columns.size()); ++i) {
        while (true) {
            const Column& column = *columns[static_cast<std::size_t>(i)];
            if (column.windows.size() < 2 || column.presentation == ColumnPresentation::tabbed) break;
            if (stackFits(*this, column, metrics)) break;
            expelAt(i, column.windows.back(), true);
            changed = true;
        }
    }
    return changed;
}

// Steps through the tabs and wraps at both ends. The remainder of delta is taken first so the sum
// cannot overflow, and n is added because a C++ remainder can be negative: with three tabs, active
// 0 and delta -1, (0 - 1 + 3) % 3 gives 2.
std::optional<WindowID> Strip::tabWindow(std::int64_t delta) const {
    ColumnRef column = focusedColumn();
    if (!column || column->presentation != ColumnPresentation::tabbed) return std::nullopt;
    const auto n = static_cast<std::int64_t>(column->windows.size());
    if (n < 2) return std::nullopt;
    // The active index is read as the column shows it: out of range means the first tab.
    const std::int64_t i = ((column->effectiveActiveIndex() + delta % n) + n) % n;
    return column->windows[static_cast<std::size_t>(i)];
}

bool Strip::moveWindowInStack(std::int64_t delta) {
    ColumnRef column = focusedColumn();
    if (!column) return false;
    const auto n = static_cast<std::int64_t>(column->windows.size());
    if (n < 2) return false;
    const std::int64_t active = column->effectiveActiveIndex();
    // active + delta, clamped into the column without overflowing.
    std::int64_t t;
    // With four windows and active 1, a delta of 2 or more gives 3 and a delta of -1 or less gives
    // 0.
    if (delta >= n - 1 - active) {
        t = n - 1;
    } else if (delta <= -active) {
        t = 0;
    } else {
        t = active + delta;
    }
    if (t == active) return false;
    // The two windows trade places, and those between them stay where they are.
    std::swap(column->windows[static_cast<std::size_t>(active)], column->windows[static_cast<std::size_t>(t)]);
    column->activeIndex = t;
    return true;
}

// Here delta is a fraction of the height left after the gaps. The active window gets its new
// height first, then the others share what remains by their old weights. A stack whose minimums do
// not fit is refused, which ensures that the limits below do not contradict each other.
bool Strip::resizeActiveWindowInStack(const LayoutMetrics& metrics, double delta) {
    ColumnRef column = focusedColumn();
    if (!column || column->presentation != ColumnPresentation::stack || column->windows.size() < 2) return false;
    const auto active = column->activeWindow();
    if (!active) return false;
    const auto found = column->indexOf(*active);
    if (!found || !std::isfinite(delta) || !stackFits(*this, *column, metrics)) return false;
    const auto i = static_cast<std::size_t>(*found);

    const std::vector<double> minimums = minimumHeights(*column);
    const std::vector<double> weights = weightsOf(*column);
    const std::size_t count = column->windows.size();
    double available = metrics.usableHeight() - static_cast<double>(count - 1) * metrics.innerGap;
    // The negated test also turns a NaN into 0.
    if (!(available >= 0)) available = 0;
    const double current = distributeStackHeights(weights, minimums, available)[i];

    double othersMinimum = 0;
    std::vector<double> otherWeights;
    std::vector<double> otherMinimums;
    for (std::size_t k = 0; k < count; ++k) {
        if (k == i) continue;
        othersMinimum += minimums[k];
        otherWeights.push_back(weights[k]);
        otherMinimums.push_back(minimums[k]);
    }
    // With 800 available, three minimums of 100 and a current height of 300, a delta of 0.1 gives
    // 380. A delta of 0.5 asks for 700 and is held at 600, which leaves the others their minimums.
    const double wanted = std::max(minimums[i], current + delta * available);
    const double resized = std::min(available - othersMinimum, wanted);
    if (std::abs(resized - current) <= 0.001) return false;

    const std::vector<double> others = distributeStackHeights(otherWeights, otherMinimums, available - resized);
    Column::HeightTable heights;
    heights[*active] = resized;
    // k walks all windows while o walks `others`, which has no entry for the active one.
    for (std::size_t k = 0, o = 0; k < count; ++k) {
        if (k == i) continue;
        heights[column->windows[k]] = others[o++];
    }
    column->normalizeStackRatios(heights);
    return true;
}

bool Strip::resetStackRatios() {
    ColumnRef column = focusedColumn();
    if (!column || column->presentation != ColumnPresentation::stack || !column->stackHeightRatios) return false;
    // Without stored ratios weightsOf gives each window a weight of 1.
    column->stackHeightRatios.reset();
    return true;
}

void Strip::pinFocusedColumn(EdgeSide side, const DisplayStripKey& scope) {
    ColumnRef focused = focusedColumn();
    if (!focused) return;
    const ColumnPin pin{side, scope};
    for (const auto& column : columns) {
        // One side of a scope holds one pinned column, so an earlier holder of the same pin loses
        // it.
        if (column != focused && column->pin == pin) column->pin.reset();
    }
    focused->pin = pin;
    focused->offset = Spring{};
}

// The display's last focused window comes first, if it is allowed and still in this strip. Then
// come the focused column and the other columns from left to right, each offering its active
// window before the rest.
std::optional<WindowID> Strip::focusCandidate(const std::string& displayID,
                                              const std::unordered_set<WindowID>& allowed) const {
    auto last = lastFocusedWindows.find(displayID);
    if (last != lastFocusedWindows.end() && allowed.count(last->second) && columnIndex(last->second)) {
        return last->second;
    }
    auto pick = [&allowed](const Column& column) -> std::optional<WindowID> {
        const auto active = column.activeWindow();
        if (active && allowed.count(*active)) return active;
        for (WindowID w : column.windows) {
            if (allowed.count(w)) return w;
        }
        return std::nullopt;
    };
    if (ColumnRef focused = focusedColumn()) {
        if (auto w = pick(*focused)) return w;
    }
    for (const auto& column : columns) {
        if (auto w = pick(*column)) return w;
    }
    return std::nullopt;
}

std::int64_t Strip::dropColumnIndex(const LayoutMetrics& metrics, double stripX) const {
    const std::vector<double> widths = columnWidths(metrics);
    const std::vector<double> positions = columnPositions(metrics, widths);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // The border between two columns runs through the middle of the gap: a column at 0 with
        // width 400 and a gap of 10 takes drops up to 405. Anything past the last border falls to
        // the last column.
        if (stripX < positions[i] + widths[i] + metrics.innerGap / 2) return static_cast<std::int64_t>(i);
    }
    return columns.empty() ? 0 : static_cast<std::int64_t>(columns.size()) - 1;
}

double nextPresetWidth(std::vector<double> presets, bool forward, double current) {
    // A NaN has no place in the order that std::sort requires.
    std::erase_if(presets, [](double p) { return std::isnan(p); });
    if (presets.empty()) return current;
    std::sort(presets.begin(), presets.end());
    if (forward) {
        for (double p : presets) {
            // A preset that counts as the same width is skipped, or a rounding difference would
            // make the step appear to do nothing. Past the largest preset the search wraps to the
            // smallest, and backward the other way round.
            if (p > current && !isSameWidth(p, current)) return p;
        }
        return presets.front();
    }
    for (auto it = presets.rbegin(); it != presets.rend(); ++it) {
        if (*it < current && !isSameWidth(*it, current)) return *it;
    }
    return presets.back();
}

}  // namespace sliverine
