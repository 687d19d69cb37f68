// Strip changes whose columns glide to their new places: the visual x of every scrolling column is
// taken before the change, and each column that moved starts its offset spring at its old place
// relative to its new one. Pinned columns stand apart and keep their offsets.

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::changeStripAnimated(DisplayState& state, const std::function<void()>& change) {
    const auto strip = stripFor(state.currentKey(), state);
    // The visual x of every scrolling column before the change, in column order. The list holds
    // the column objects themselves: a column made during the change can never take a removed
    // column's place in it.
    std::vector<std::pair<ColumnRef, double>> before;
    {
        const auto geometry = stripGeometry(state);
        const auto& scrolling = *geometry.projection.scrolling;
        const auto positions = scrolling.columnPositions(geometry.metrics);
        const std::size_t count = std::min(scrolling.columns.size(), positions.size());
        before.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            before.emplace_back(scrolling.columns[i], positions[i] + scrolling.columns[i]->offset.value);
        }
    }
    change();
    strip->setFocusedIndexClamped(strip->focusedIndex);

    // A change moves few columns in the order, and those by one place: a column is looked for at
    // its own place and its neighbours' before all of them are put in a table.
    std::unordered_map<const Column*, double> byColumn;
    const auto xBefore = [&](std::size_t i, const ColumnRef& column) -> const double* {
        for (const std::size_t at : {i, i - 1, i + 1}) {
            if (at < before.size() && before[at].first == column) return &before[at].second;
        }
        if (byColumn.empty() && !before.empty()) {
            byColumn.reserve(before.size());
            for (const auto& [c, x] : before) byColumn.emplace(c.get(), x);
        }
        const auto found = byColumn.find(column.get());
        return found == byColumn.end() ? nullptr : &found->second;
    };
    const auto geometry = stripGeometry(state);
    const auto& scrolling = *geometry.projection.scrolling;
    const auto positions = scrolling.columnPositions(geometry.metrics);
    const bool slide = settings.animations.get() && !settings.carouselMode.get();
    for (std::size_t i = 0; i < scrolling.columns.size(); ++i) {
        auto& offset = scrolling.columns[i]->offset;
        const double* old = slide && i < positions.size() ? xBefore(i, scrolling.columns[i]) : nullptr;
        if (old) {
            offset.value = *old - positions[i];
            offset.target = 0;
        } else {
            offset = Spring{};
        }
    }
}

void WindowManager::moveColumnAnimated(DisplayState& state, Strip& strip, std::int64_t index) {
    changeStripAnimated(state, [&] { strip.moveColumn(strip.focusedIndex, index); });
}

void WindowManager::setColumnProportionAnimated(DisplayState& state, Column& column, double proportion) {
    changeStripAnimated(state, [&] { column.proportion = std::min(1.0, std::max(0.1, proportion)); });
}

void WindowManager::setColumnProportionUnclampedAnimated(DisplayState& state, Column& column, double proportion) {
    changeStripAnimated(state, [&] { column.proportion = proportion; });
}

void WindowManager::adoptColumnWidthAnimated(DisplayState& state, Column& column, const LayoutMetrics& metrics,
                                             double width) {
    const double p = (width + metrics.innerGap) / (metrics.segmentWidth() + metrics.innerGap);
    changeStripAnimated(state, [&] {
        column.proportion = std::min(1.0, std::max(0.05, p));
        column.proportionBeforeFullWidth.reset();
    });
}

void WindowManager::moveWindowInStackAnimated(DisplayState& state, Strip& strip, Action action) {
    changeStripAnimated(state, [&] { strip.moveWindowInStack(action == Action::moveUp ? -1 : 1); });
}

void WindowManager::expelWindowAnimated(DisplayState& state, Strip& strip, Action action) {
    changeStripAnimated(state, [&] { expelActiveWindow(strip, action); });
}

void WindowManager::consumeIntoColumnAnimated(DisplayState& state, Strip& strip,
                                              const std::vector<std::int64_t>& visualOrder, std::int64_t place,
                                              const LayoutMetrics& metrics) {
    changeStripAnimated(state, [&] {
        if (strip.consumeIntoColumn(visualOrder[static_cast<std::size_t>(place)])) strip.splitOverfullStacks(metrics);
    });
}

void WindowManager::splitOverfullStacksAnimated(DisplayState& state, Strip& strip, const LayoutMetrics& metrics) {
    changeStripAnimated(state, [&] { strip.splitOverfullStacks(metrics); });
}

void WindowManager::refitStripAnimated(DisplayState& state) {
    changeStripAnimated(state, [&] {
        stripFor(state.currentKey(), state)->splitOverfullStacks(makeLayoutMetrics(layoutMetricsFor(state)));
    });
}

void WindowManager::reorderColumnAnimated(bool& moved, DisplayState& state, Strip& strip, WindowID id,
                                          MinimapDropTarget target) {
    changeStripAnimated(state, [&] { moved = moveColumnBesideWindow(strip, id, target.window, target.after); });
}

void WindowManager::dropColumnAnimated(DisplayState& state, Strip& strip, std::int64_t columnIndex,
                                       const StripGeometry& geometry, std::int64_t place) {
    const std::int64_t to = geometry.projection.indices[static_cast<std::size_t>(place)];
    changeStripAnimated(state, [&] { strip.moveColumn(columnIndex, to); });
}

void WindowManager::removeWindowAnimated(DisplayState& state, Strip& strip, WindowID id) {
    changeStripAnimated(state, [&] { strip.removeWindow(id); });
}

}  // namespace sliverine
