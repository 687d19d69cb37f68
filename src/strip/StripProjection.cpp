/*
 * Divides a strip between columns pinned to display edges and a remainder that scrolls in the
 * space left over. makeProjection goes display by display: it collects the pins that belong there,
 * drops those without room, gives the others their bounds and narrows the viewport. Columns
 * without a place on any display go into the scrolling strip, and the indices lead back from its
 * positions to those of the source strip. The remaining methods read that result to give the
 * column order, the scrolling windows shown on a display and the frames inside a pinned column.
 */
#include "strip/StripProjection.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "strip/DisplayOrder.hpp"
#include "strip/RectOverlap.hpp"
#include "strip/StripFrameLayout.hpp"

namespace sliverine {

using platform::Rect;

namespace {

// A pin that wants a place on one display, before it is known whether it fits. The index is a
// position in the source strip.
struct PinEntry {
    std::int64_t index = 0;
    EdgeSide side = EdgeSide::left;
    double minimumWidth = 0;
};

/// A pin holds on this layout when the display it was made for shows the pin's scope now.
bool isPinnedHere(const Column& column, const std::map<std::string, DisplayStripKey>& scopes) {
    if (!column.pin) return false;
    const auto it = scopes.find(column.pin->scope.displayID);
    return it != scopes.end() && it->second == column.pin->scope;
}

}  // namespace

// The widest learned minimum of the column's windows, rounded up and never below 120: minimums of
// 300.2 and 250 give 301. A window without a learned minimum adds nothing.
double pinnedMinimumWidth(const Column& column, const std::map<WindowID, double>& minimumWidths) {
    double widest = 120;
    for (const WindowID window : column.windows) {
        const auto it = minimumWidths.find(window);
        if (it == minimumWidths.end()) continue;
        widest = std::max(widest, std::ceil(it->second));
    }
    return widest;
}

// Without any pin the result holds the source strip itself and the displays in the order given;
// otherwise the viewports follow displayOrder, one per display.
StripProjection makeProjection(const std::shared_ptr<Strip>& strip, const std::vector<DisplayInfo>& displays,
                               const std::map<std::string, DisplayStripKey>& scopes,
                               const std::map<WindowID, double>& minimumWidths, double innerGap,
                               double outerGap) {
    StripProjection projection;
    const auto& columns = strip->columns;
    const auto count = static_cast<std::int64_t>(columns.size());

    const bool anyPin = std::any_of(columns.begin(), columns.end(), [](const auto& c) { return c->pin.has_value(); });
    if (!anyPin) {
        projection.viewports = displays;
        projection.scrolling = strip;
        projection.indices.resize(columns.size());
        std::iota(projection.indices.begin(), projection.indices.end(), std::int64_t{0});
        return projection;
    }

    // The scrolling part keeps room for its widest column. No column is wider than the widest
    // learned width, so the search ends as soon as one reaches it.
    double widestLearned = 120;
    // This is an upper bound for the search below, taken over all learned windows, including those
    // outside this strip.
    for (const auto& [window, width] : minimumWidths) widestLearned = std::max(widestLearned, std::ceil(width));
    double widest = 120;
    for (const auto& column : columns) {
        if (widest >= widestLearned) break;
        // A column whose pin belongs to a scope that is not shown scrolls like an unpinned one, so
        // it counts here.
        if (!isPinnedHere(*column, scopes)) widest = std::max(widest, pinnedMinimumWidth(*column, minimumWidths));
    }

    const double inner = innerGap;
    const double outer = outerGap;
    std::vector<std::int64_t> pinnedIndices;
    for (std::int64_t i = 0; i < count; ++i) {
        if (columns[static_cast<std::size_t>(i)]->pin) pinnedIndices.push_back(i);
    }
    std::vector<const DisplayInfo*> ordered;
    ordered.reserve(displays.size());
    for (const DisplayInfo& d : displays) ordered.push_back(&d);
    std::sort(ordered.begin(), ordered.end(), [](const DisplayInfo* a, const DisplayInfo* b) { return displayOrder(*a, *b); });

    std::vector<PinEntry> entries;
    std::vector<PinEntry> rightEntries;
    std::vector<PinEntry> kept;
    std::vector<double> extras;
    for (const DisplayInfo* shown : ordered) {
        const DisplayInfo& display = *shown;
        const Rect a = display.visibleFrame;
        DisplayInfo viewport = display;

        // The display's left pins in column order, then its right pins.
        entries.clear();
        rightEntries.clear();
        // A display without a scope gets no pins and keeps its whole area.
        if (const auto key = scopes.find(display.id); key != scopes.end()) {
            for (const std::int64_t i : pinnedIndices) {
                const Column& column = *columns[static_cast<std::size_t>(i)];
                if (!(column.pin->scope == key->second)) continue;
                const EdgeSide side = column.pin->side;
                (side == EdgeSide::left ? entries : rightEntries).push_back({i, side, pinnedMinimumWidth(column, minimumWidths)});
            }
        }
        // Left pins come first, which later gives them precedence when only one of two can stay.
        entries.insert(entries.end(), rightEntries.begin(), rightEntries.end());
        const auto n = static_cast<double>(entries.size());

        // A pin's edge lands on a whole point, which may cost up to a point of slack.
        const double leftSlack = std::ceil(a.minX() + outer) - (a.minX() + outer);
        const double rightSlack = (a.maxX() - outer) - std::floor(a.maxX() - outer);
        // Besides its width, each pin costs an inner and an outer gap and the worse of the two
        // slacks: gaps of 8 and 10 on whole edges make 18.
        const double perPin = std::max(leftSlack, rightSlack) + std::ceil(inner + outer);
        const double usable = std::max(a.width() - 2 * outer, 1.0);
        // The budget is what the pins' widths may take together. A display 1440 wide with an outer
        // gap of 10 has 1420 usable; with widest 400 and two pins at 18 each, 984 remain.
        double budget = std::floor(usable - widest - n * perPin);

        kept.assign(entries.begin(), entries.end());
        if (entries.size() == 2 && entries[0].minimumWidth + entries[1].minimumWidth > budget) {
            // Both do not fit: keep the first that fits alone beside the scrolling part.
            kept.clear();
            for (std::size_t e = 0; e < 2; ++e) {
                // The rejected pin will scroll, so the scrolling part must have room for it too.
                // With minimums of 500 and 600 against 984, the first is tested against 1420 - 600
                // - 18 = 802 and stays.
                const double m = std::max(entries[1 - e].minimumWidth, widest);
                if (entries[e].minimumWidth <= std::floor(usable - m - perPin)) {
                    kept.push_back(entries[e]);
                    break;
                }
            }
            double localWidest = widest;
            for (const PinEntry& e : entries) {
                const bool isKept = !kept.empty() && kept.front().index == e.index && kept.front().side == e.side;
                if (!isKept) localWidest = std::max(localWidest, e.minimumWidth);
            }
            // The budget is worked out again for the pins that are left and the wider scrolling
            // part: 802 in the example above.
            budget = std::floor(usable - localWidest - static_cast<double>(kept.size()) * perPin);
        }

        double sumMinimums = 0;
        for (const PinEntry& e : kept) sumMinimums += e.minimumWidth;
        // At this point it is all or nothing: if the remaining pins exceed the budget together,
        // none is placed and the display keeps its full viewport.
        if (kept.empty() || sumMinimums > budget) {
            projection.viewports.push_back(viewport);
            continue;
        }

        const double third = std::floor(usable / 3);
        const double keptCount = static_cast<double>(kept.size());
        // Beyond their minimums, pins leave the scrolling part at least a third of the usable
        // width. For the kept pin of 500 that is 1420 - 473 - 18 = 929; the minimums win if they
        // need more.
        const double total = std::max(sumMinimums, std::floor(usable - std::max(widest, third) - keptCount * perPin));
        extras.clear();
        double sumExtras = 0;
        for (const PinEntry& e : kept) {
            const double p = columns[static_cast<std::size_t>(e.index)]->proportion;
            // Counting one more gap in the width lets proportions that add up to 1 fill it
            // exactly: 0.5 of 1420 with a gap of 8 gives 706, and 706 + 8 + 706 is 1420.
            double preferred = platform::roundToPoint((usable + inner) * p - inner);
            preferred = std::max(preferred, 120.0);
            preferred = std::min(preferred, usable);
            const double extra = std::max(0.0, preferred - e.minimumWidth);
            extras.push_back(extra);
            sumExtras += extra;
        }
        // The room above the minimums is shared in proportion to the extras. Each share is one
        // product and one division of whole numbers, so a share that comes out whole stays whole
        // (multiplying by a precomputed factor 15 ÷ 22 gives 22 × factor = 14.999…).
        const double room = std::min(total, budget) - sumMinimums;
        auto share = [&](double extra) {
            // When no pin wants more than its minimum there is nothing to share, and the division
            // by zero is avoided.
            if (!(sumExtras > 0)) return 0.0;
            if (room >= sumExtras) return extra;
            // Rounding down keeps the sum within the room: extras of 200 and 100 in a room of 150
            // become 100 and 50.
            return std::floor(extra * room / sumExtras);
        };

        for (std::size_t k = 0; k < kept.size(); ++k) {
            const PinEntry& e = kept[k];
            const double width = share(extras[k]) + e.minimumWidth;
            // The outer edge is rounded into the display, up on the left and down on the right. It
            // is measured from the display and not from another pin, so this relies on one pin per
            // side and scope.
            const double x = e.side == EdgeSide::left ? std::ceil(a.minX() + outer) : std::floor(a.maxX() - outer) - width;
            const Rect bounds(x, a.minY(), width, a.height());
            projection.pinned.push_back({e.index, e.side, display, bounds});

            // Each pin cuts the viewport that the previous one left, so a left and a right pin
            // both take effect. A left pin from 10 to 716 with an inner gap of 8 moves the left
            // edge to 724.
            const Rect v = viewport.visibleFrame.standardized();
            if (e.side == EdgeSide::left) {
                const double minX = bounds.maxX() + inner;
                viewport.visibleFrame = Rect(minX, v.minY(), v.maxX() - minX, v.height());
            } else {
                const double maxX = bounds.minX() - inner;
                viewport.visibleFrame = Rect(v.minX(), v.minY(), maxX - v.minX(), v.height());
            }
        }
        projection.viewports.push_back(viewport);
    }

    // focusedPin stays unset when the focused column scrolls, including when its pin found no
    // room.
    for (const PinnedColumn& pc : projection.pinned) {
        if (pc.index == strip->focusedIndex) {
            projection.focusedPin = pc;
            break;
        }
    }

    // Only columns that were actually placed are held back; a pinned column without a place stays
    // among the scrolling ones, in strip order.
    std::vector<bool> held(columns.size(), false);
    for (const PinnedColumn& pc : projection.pinned) held[static_cast<std::size_t>(pc.index)] = true;
    projection.indices.resize(static_cast<std::size_t>(std::count(held.begin(), held.end(), false)));
    for (std::int64_t i = 0, next = 0; i < count; ++i) {
        if (!held[static_cast<std::size_t>(i)]) projection.indices[static_cast<std::size_t>(next++)] = i;
    }

    // When no pin was placed, the source strip scrolls as a whole and needs no second strip.
    if (projection.pinned.empty()) {
        projection.scrolling = strip;
        return projection;
    }

    // The scrolling strip holds the same column objects, so edits and offset springs reach the source.
    auto scrolling = std::make_shared<Strip>();
    // Since the column objects are shared, this strip must not be taken for an independent copy.
    // Fields that are not set below, such as lastFocusedWindows, keep their defaults here, so they
    // have to be read from the source.
    scrolling->columns.reserve(projection.indices.size());
    for (const std::int64_t i : projection.indices) scrolling->columns.push_back(columns[static_cast<std::size_t>(i)]);
    scrolling->scroll = strip->scroll;
    scrolling->preferredHeights = strip->preferredHeights;
    scrolling->minHeights = strip->minHeights;
    scrolling->displayFocus = strip->displayFocus;

    const auto& indices = projection.indices;
    const auto scrollingCount = static_cast<std::int64_t>(indices.size());
    std::optional<std::int64_t> focus;
    // The focus becomes a position among the scrolling columns: with column 1 pinned out of five,
    // the indices are 0, 2, 3, 4 and a focus on 3 becomes 2.
    if (const auto it = std::find(indices.begin(), indices.end(), strip->focusedIndex); it != indices.end()) {
        focus = it - indices.begin();
    }
    if (!focus) {
        // The focused column is pinned, so the column that last scrolled stands in, provided it
        // still exists and is still in the scrolling part.
        if (const auto last = strip->lastScrollingColumn.lock()) {
            const auto& cols = scrolling->columns;
            if (const auto it = std::find(cols.begin(), cols.end(), last); it != cols.end()) focus = it - cols.begin();
        }
    }
    if (!focus) {
        // Failing that, the nearest scrolling column to the right of the pinned one is taken, or
        // else the last one. An empty scrolling strip gets 0.
        const auto it = std::find_if(indices.begin(), indices.end(), [&](std::int64_t i) { return i > strip->focusedIndex; });
        if (it != indices.end()) focus = it - indices.begin();
    }
    scrolling->focusedIndex = focus ? *focus : std::max<std::int64_t>(0, scrollingCount - 1);
    projection.scrolling = std::move(scrolling);
    return projection;
}

// Returns source strip positions as the columns appear from left to right: all left pins, the
// scrolling columns, then all right pins.
std::vector<std::int64_t> StripProjection::visualColumnOrder() const {
    std::vector<std::int64_t> order;
    order.reserve(pinned.size() + indices.size());
    for (const PinnedColumn& pc : pinned) {
        if (pc.side == EdgeSide::left) order.push_back(pc.index);
    }
    order.insert(order.end(), indices.begin(), indices.end());
    for (const PinnedColumn& pc : pinned) {
        if (pc.side == EdgeSide::right) order.push_back(pc.index);
    }
    return order;
}

// Gives the scrolling windows that count as shown on one display. The windows of pinned columns
// are not part of the result once a pin is placed.
std::set<WindowID> StripProjection::spanFrames(const std::string& displayID, const StripCanvas& canvas,
                                                    const LayoutMetrics& metrics) const {
    if (pinned.empty()) return scrolling->windowsShown(displayID, canvas, metrics);

    // Each pinned column masks the band of its display between the edge and its inner side.
    std::vector<Rect> masks;
    masks.reserve(pinned.size());
    for (const PinnedColumn& pc : pinned) {
        const Rect& frame = pc.display.frame;
        const Rect& visible = pc.display.visibleFrame;
        if (pc.side == EdgeSide::left) {
            // The mask starts at the edge of the full frame, not of the visible one, so it also
            // covers the strip of screen outside the pin.
            masks.emplace_back(frame.minX(), visible.minY(), pc.bounds.maxX() - frame.minX(), visible.height());
        } else {
            masks.emplace_back(pc.bounds.minX(), visible.minY(), frame.maxX() - pc.bounds.minX(), visible.height());
        }
    }

    std::set<WindowID> shown;
    // Offsets are left out and the scroll target is used, so the answer describes the strip at
    // rest and does not change during an animation.
    for (const auto& [window, frame] : scrolling->windowFrames(metrics, false, scrolling->scroll.target)) {
        const CanvasPlacement p = canvasPlacement(canvas, frame);
        if (p.displayIndex < 0) continue;
        const DisplayInfo& d = canvas.displays[static_cast<std::size_t>(p.displayIndex)];
        if (d.id != displayID) continue;
        // Touching a mask is enough to leave a window out, even if part of it shows beside the
        // pin.
        if (!overlap::showsOn(p.rect, d.visibleFrame) || overlap::meetsAny(masks, p.rect)) continue;
        shown.insert(window);
    }
    return shown;
}

// Stacks the windows downwards from `top` with a gap between them: heights of 300 and 200 from 10
// with a gap of 8 start at 10 and 318.
std::vector<WindowFrame> PinnedColumn::stackFrames(const Column& column, const std::vector<double>& heights, double x,
                                                  double width, double top, double innerGap) {
    std::vector<WindowFrame> frames;
    // The shorter of the two lists sets the number of frames, so a mismatch cannot read past
    // either end.
    const std::size_t count = std::min(column.windows.size(), heights.size());
    frames.reserve(count);
    const bool single = column.windows.size() == 1;
    double y = top;
    for (std::size_t i = 0; i < count; ++i) {
        // Only a single window's top is rounded here; in a stack, y stays exact so that rounding
        // does not add up on the way down.
        frames.emplace_back(column.windows[i], Rect(x, single ? platform::roundToPoint(y) : y, width, heights[i]));
        y += heights[i] + innerGap;
    }
    return frames;
}

// Expects the strip that the index was made for; an index outside it gives no frames.
std::vector<WindowFrame> PinnedColumn::windowFrames(const Strip& strip, const LayoutMetrics& metrics) const {
    if (index < 0 || index >= static_cast<std::int64_t>(strip.columns.size())) return {};
    const Column& column = *strip.columns[static_cast<std::size_t>(index)];

    // The column is laid out at the metrics' height from a top of 0 and then scaled into its
    // bounds; an area without a usable height is not scaled. The heights depend on the area's
    // height and the gaps alone, so the metrics serve as they are.
    double scale = bounds.height() / metrics.area.height();
    // An area height of 0 makes the quotient infinite or NaN, and a negative one makes it
    // negative; all of these fall back to 1.
    if (!std::isfinite(scale) || !(scale > 0)) scale = 1;

    const double x = bounds.minX();
    const double width = bounds.width();
    const double outer = metrics.outerGap;
    const double top = outer;
    std::vector<WindowFrame> frames;
    const auto active = column.activeWindow();
    // A tabbed column shows its active tab alone, below the tab bar. One without an active window
    // is treated as a stack.
    if (column.presentation == ColumnPresentation::tabbed && active) {
        const double available = metrics.area.height() - 2 * outer;
        const double tabBar = tabBarHeight(metrics);
        frames.emplace_back(*active, Rect(x, top + tabBar, width, std::max(available, 1.0) - tabBar));
    } else {
        // The heights live in a buffer that the thread's next height computation overwrites, so
        // stackFrames puts them into frames right away.
        frames = stackFrames(column, stackHeightsIn(strip, column, metrics), x, width, top, metrics.innerGap);
    }
    for (auto& [window, frame] : frames) {
        // Only the vertical values are scaled, as x and width already come from the bounds. With
        // bounds from 25 and a scale of 0.5, a frame at 10 with height 440 lands at 30 with height
        // 220.
        frame = Rect(frame.origin.x, platform::roundToPoint(bounds.minY() + frame.origin.y * scale), frame.size.width,
                     platform::roundToPoint(frame.size.height * scale));
    }
    return frames;
}

}  // namespace sliverine
