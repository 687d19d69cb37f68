/*
 * Keeps a column's window list, active index and height shares in step while windows come and go.
 * Edits change the list first and then pass the shares through normalizeStackRatios, which checks
 * them against the new list and stores either a complete table summing to 1 or none. Removals note
 * the active window by id beforehand, because indices shift once the list shrinks. Rebuilding from
 * saved data takes the same path: drop repeats, normalize, then choose the active tab.
 */
#include "strip/Column.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace sliverine {

Column::Column(std::vector<WindowID> windows_, double proportion_)
    : proportion(proportion_), windows(std::move(windows_)) {}

std::optional<WindowID> Column::activeWindow() const {
    if (windows.empty()) return std::nullopt;
    return windows[static_cast<std::size_t>(effectiveActiveIndex())];
}

std::int64_t Column::effectiveActiveIndex() const {
    const auto n = static_cast<std::int64_t>(windows.size());
    return activeIndex >= 0 && activeIndex < n ? activeIndex : 0;
}

std::vector<WindowID> Column::hiddenTabWindows() const {
    std::vector<WindowID> hidden;
    if (presentation != ColumnPresentation::tabbed || windows.empty()) return hidden;
    const auto active = static_cast<std::size_t>(effectiveActiveIndex());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // The second test matters when the active window is listed twice: its other place must not
        // report it as hidden while it is shown.
        if (i != active && windows[i] != windows[active]) hidden.push_back(windows[i]);
    }
    return hidden;
}

bool Column::contains(WindowID window) const {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

std::optional<std::int64_t> Column::indexOf(WindowID window) const {
    auto it = std::find(windows.begin(), windows.end(), window);
    if (it == windows.end()) return std::nullopt;
    return static_cast<std::int64_t>(it - windows.begin());
}

void Column::appendWindow(WindowID window, std::optional<double> share, bool activate) {
    const auto n = windows.size();
    std::optional<HeightTable> table;
    if (share && *share >= 0.1 && *share <= 0.9 && n >= 1) {
        HeightTable t;
        const double equal = 1.0 / static_cast<double>(n);
        for (WindowID w : windows) {
            double current = equal;
            if (stackHeightRatios) {
                auto it = stackHeightRatios->find(w);
                if (it != stackHeightRatios->end()) current = it->second;
            }
            // One common factor keeps the old proportions: shares of 0.5 and 0.5 with a new share
            // of 0.2 become 0.4, 0.4 and 0.2.
            t[w] = current * (1 - *share);
        }
        t[window] = *share;
        table = std::move(t);
    } else if (stackHeightRatios) {
        // Without a usable share the new window enters at the average of the old ones: 0.6 and 0.4
        // are joined by 0.5, and normalizing by 1.5 gives 0.4, 0.267 and 0.333.
        table = *stackHeightRatios;
        (*table)[window] = n > 0 ? 1.0 / static_cast<double>(n) : 1.0;
    }
    windows.push_back(window);
    // Has to follow the push, since only listed windows are looked up in the table. An absent
    // table leaves equal shares.
    normalizeStackRatios(table);
    if (activate) activeIndex = static_cast<std::int64_t>(windows.size()) - 1;
}

void Column::removeWindow(WindowID window) {
    const auto active = activeWindow();
    std::erase(windows, window);
    normalizeStackRatios(stackHeightRatios);
    const auto n = static_cast<std::int64_t>(windows.size());
    if (active && *active != window) {
        activeIndex = indexOf(*active).value_or(0);
    } else if (n == 0) {
        activeIndex = 0;
    } else {
        // The active window itself went, so the index is only clamped. Of three windows, removing
        // the one at index 2 moves it to 1; removing the one at index 0 leaves it at 0, which now
        // names the next window.
        activeIndex = std::min(std::max(activeIndex, std::int64_t{0}), n - 1);
    }
}

bool Column::removeRepeatedWindows() {
    std::unordered_set<WindowID> seen;
    if (std::all_of(windows.begin(), windows.end(), [&seen](WindowID w) { return seen.insert(w).second; })) {
        return false;
    }
    const auto active = activeWindow();
    // The check above stopped at the first repeat with the set partly filled; without clearing it,
    // the erase would drop first places too.
    seen.clear();
    std::erase_if(windows, [&seen](WindowID w) { return !seen.insert(w).second; });
    activeIndex = active ? indexOf(*active).value_or(0) : 0;
    normalizeStackRatios(stackHeightRatios);
    return true;
}

void Column::normalizeStackRatios(const std::optional<HeightTable>& heights) {
    std::optional<HeightTable> result;
    if (heights && windows.size() >= 2) {
        std::unordered_set<WindowID> seen;
        std::vector<double> collected;
        collected.reserve(windows.size());
        bool usable = true;
        double sum = 0;
        for (WindowID w : windows) {
            auto it = heights->find(w);
            if (it == heights->end() || !seen.insert(w).second) {
                usable = false;
                break;
            }
            collected.push_back(it->second);
            sum += it->second;
        }
        if (usable && sum > 0 && std::isfinite(sum)) {
            HeightTable shares;
            for (std::size_t i = 0; i < windows.size() && usable; ++i) {
                const double share = collected[i] / sum;
                // One zero or negative height rejects the table even when the sum is positive. The
                // negated comparison also catches NaN.
                if (!(share > 0) || !std::isfinite(share)) usable = false;
                shares[windows[i]] = share;
            }
            if (usable) result = std::move(shares);
        }
    }
    // Assigned last because callers pass this very member as the input; resetting it earlier would
    // destroy the table while it is being read.
    stackHeightRatios = std::move(result);
}

ColumnRef Column::fromSaved(const SavedColumn& saved, std::vector<WindowID> live) {
    // A stored column that repeats a window must not show it twice.
    std::unordered_set<WindowID> seen;
    std::erase_if(live, [&seen](WindowID w) { return !seen.insert(w).second; });
    auto column = make(std::move(live), saved.proportion);
    column->fillsCarouselWidth = saved.fillsCarouselWidth.value_or(false);
    // Heights of windows that are gone are ignored and the rest rescaled: 0.5, 0.3 and 0.2 without
    // the first become 0.6 and 0.4.
    column->normalizeStackRatios(saved.stackHeightRatios);
    column->presentation = saved.presentation.value_or(ColumnPresentation::stack);
    column->appRuleGroup = saved.appRuleGroup;
    column->pin = saved.pin;
    column->activeIndex = 0;
    if (column->presentation == ColumnPresentation::tabbed && saved.selectedWindow) {
        const WindowID selected = *saved.selectedWindow;
        if (auto i = column->indexOf(selected)) {
            column->activeIndex = *i;
        } else {
            const auto& sw = saved.windows;
            auto at = std::find(sw.begin(), sw.end(), selected);
            if (at != sw.end()) {
                const auto t = static_cast<std::size_t>(at - sw.begin());
                std::optional<std::int64_t> found;
                // The saved tab is gone, so the saved order decides: the windows after it are
                // tried first, nearest first, then those before it. With A, B, C, D saved, B
                // selected and A, D live, the search passes C, finds D and picks index 1.
                for (std::size_t k = t + 1; k < sw.size() && !found; ++k) found = column->indexOf(sw[k]);
                for (std::size_t k = t; k > 0 && !found; --k) found = column->indexOf(sw[k - 1]);
                if (found) column->activeIndex = *found;
            }
        }
    }
    return column;
}

}  // namespace sliverine
