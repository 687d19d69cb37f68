/*
 * Turns a picture of the strip into two derived things: a rounded signature for telling whether
 * the outline has changed, and the range of strip coordinates the minimap spans. `writeSignature`
 * and `hasSignature` apply the same rounding, so a field changed in one must change in the other.
 * While the strip moves, `holdCanvas` merges the preceding snapshot's range into this one, and
 * `canvasRange` then prefers that held range.
 */
#include "overlays/StripSnapshot.hpp"

#include <algorithm>
#include <cmath>

namespace sliverine {

namespace {

// Halves round away from zero: 10.2 becomes 10.0, while 10.25 and 10.3 both become 10.5. Movement
// that stays within one such step leaves a signature equal.
double toHalfPoint(double v) { return std::round(v * 2) / 2; }

}  // namespace

StripRange StripSnapshot::ownCanvasRange() const {
    const double target = targetScroll.value_or(scroll);
    // Coordinate 0 and the content's end are included even when scrolled past. With content 3000,
    // viewport 1000, scroll 2100 and target 2000 the range is 0 to 3100.
    return {std::min({0.0, scroll, target}), std::max({contentWidth, scroll + viewportWidth, target + viewportWidth})};
}

StripRange StripSnapshot::canvasRange() const { return heldCanvas ? *heldCanvas : ownCanvasRange(); }

StripSnapshot StripSnapshot::signature() const {
    StripSnapshot s;
    writeSignature(s);
    return s;
}

void StripSnapshot::writeSignature(StripSnapshot& out) const {
    // Field by field rather than a copy: the labels are what a copy would spend its time on.
    out.columns.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo& c = columns[i];
        ColumnInfo& o = out.columns[i];
        o.x = toHalfPoint(c.x);
        o.width = std::round(c.width);
        o.windowCount = c.windowCount;
        o.activeIndex = c.activeIndex;
        // Clearing keeps the vector's capacity in a reused `out`; `hasSignature` rejects a
        // signature whose columns hold labels.
        o.windows.clear();
        o.pin = c.pin;
    }
    out.focusedIndex = focusedIndex;
    out.scroll = toHalfPoint(scroll);
    out.viewportWidth = viewportWidth;
    out.viewportHeight = viewportHeight;
    out.contentWidth = contentWidth;
    out.maxScroll = maxScroll;
    out.minScroll = minScroll;
    out.targetScroll = targetScroll ? std::optional(toHalfPoint(*targetScroll)) : std::nullopt;
    out.isMoving = isMoving;
    out.heldCanvas = heldCanvas;
}

bool StripSnapshot::hasSignature(const StripSnapshot& signature) const {
    // Field by field as `writeSignature` writes them, each compared as the signatures would be.
    if (signature.columns.size() != columns.size()) return false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo& c = columns[i];
        const ColumnInfo& o = signature.columns[i];
        if (!(o.x == toHalfPoint(c.x) && o.width == std::round(c.width) && o.windowCount == c.windowCount &&
              o.activeIndex == c.activeIndex && o.windows.empty() && o.pin == c.pin)) {
            return false;
        }
    }
    const std::optional<double> target = targetScroll ? std::optional(toHalfPoint(*targetScroll)) : std::nullopt;
    return signature.focusedIndex == focusedIndex && signature.scroll == toHalfPoint(scroll) &&
           signature.viewportWidth == viewportWidth && signature.viewportHeight == viewportHeight &&
           signature.contentWidth == contentWidth && signature.maxScroll == maxScroll && signature.minScroll == minScroll &&
           signature.targetScroll == target && signature.isMoving == isMoving && signature.heldCanvas == heldCanvas;
}

StripSnapshot StripSnapshot::withHeldCanvas(const std::optional<StripSnapshot>& previous) const {
    StripSnapshot s = *this;
    s.holdCanvas(previous ? &*previous : nullptr);
    return s;
}

void StripSnapshot::holdCanvas(const StripSnapshot* previous) {
    if (!isMoving) {
        heldCanvas.reset();
        return;
    }
    // Without a previous snapshot the viewport stands in; it lies inside the own range, so the
    // union below adds nothing.
    StripRange before = viewport();
    if (previous) before = previous->heldCanvas ? *previous->heldCanvas : previous->ownCanvasRange();
    const StripRange own = ownCanvasRange();
    // A held range of -50 to 3000 and an own range of 0 to 3200 give -50 to 3200.
    heldCanvas = StripRange{std::min(before.lower, own.lower), std::max(before.upper, own.upper)};
}

}  // namespace sliverine
