/*
 * Judges window frames that differ from the ones they were given. `compareFrames` reduces two
 * frames to flags, and `decideExternalChange` or `decideDrop` combines these with the column's
 * facts into an outcome. The remaining functions settle the height to remember and the
 * re-assertion count. Nothing is kept between calls: the count is passed in and returned.
 */
#include "window_manager/tracking/ExternalChangeDecision.hpp"

#include <algorithm>
#include <cmath>

namespace sliverine {
namespace {

// Strictly greater, so a difference of exactly 3 counts as the same.
bool beyond(double a, double b) { return std::abs(a - b) > kExternalFrameTolerance; }

}  // namespace

FrameChange compareFrames(const platform::Rect& actual, const platform::Rect& given) {
    FrameChange change;
    change.moved = beyond(actual.minX(), given.minX()) || beyond(actual.minY(), given.minY());
    change.widthChanged = beyond(actual.width(), given.width());
    change.resized = change.widthChanged || beyond(actual.height(), given.height());
    change.notSmaller = !change.moved && actual.width() >= given.width() - kExternalFrameTolerance &&
                        actual.height() >= given.height() - kExternalFrameTolerance;
    return change;
}

ExternalDecision decideExternalChange(const FrameChange& change, const ColumnFacts& column) {
    // A resize alone does not hand the window off, whereas `decideDrop` asks only where it lies.
    if (!column.pinned && change.moved && column.onOtherDisplay) return {ExternalOutcome::handOff, false, false};
    const bool differs = change.moved || change.resized;
    // In carousel mode a side column's window that kept its place and did not shrink is accepted.
    const bool reassert = column.carousel && !column.pinned
                              ? differs && !(!column.focusedScrolling && change.notSmaller)
                              : differs;
    if (!reassert) return {};
    return {ExternalOutcome::reassert, change.widthChanged && !column.carousel && !column.pinned,
            !column.pinned && column.alone && (!column.carousel || column.atFocusedIndex)};
}

DropDecision decideDrop(const FrameChange& change, const ColumnFacts& column) {
    // The order ranks the outcomes: a pin wins over another display, and both over carousel mode.
    if (column.pinned) return {DropOutcome::release, false};
    if (column.onOtherDisplay) return {DropOutcome::handOff, false};
    const bool height = column.alone && (!column.carousel || column.atFocusedIndex);
    if (column.carousel) return {DropOutcome::putBack, height};
    // A drop that changed the width never reorders, even when it also moved.
    if (change.widthChanged) return {DropOutcome::adoptWidth, height};
    if (change.moved) return {DropOutcome::reorder, height};
    return {DropOutcome::putBack, height};
}

std::optional<double> adoptedPreferredHeight(const LayoutMetrics& metrics, double actual, double given) {
    // The full height wins over the minimum of 100: an area 90 high with gaps of 10 gives 70.
    const double full = std::max(metrics.area.height() - 2 * metrics.outerGap, 1.0);
    const double height = metrics.snappedHeight(std::min(full, std::max(actual, 100.0)));
    if (!beyond(height, given)) return std::nullopt;
    return height;
}

std::int64_t reassertionsAfter(std::int64_t n, bool moved, bool adopted, const platform::Size& laidOut,
                               const platform::Size& actual) {
    // Laid out at 800 by 600 and found at 802 by 601, an adopted, unmoved window returns to 0.
    const bool reproduced = !beyond(laidOut.width, actual.width) && !beyond(laidOut.height, actual.height);
    return adopted && !moved && reproduced ? 0 : n + 1;
}

}  // namespace sliverine
