// How far a strip may scroll, and which scroll brings a column into view.
//
// A scroll value is the strip x shown at the left edge of the layout area: a column at strip x lies
// at area.minX + x − scroll. Nothing here rounds.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "strip/SegmentGeometry.hpp"
#include "strip/Strip.hpp"

namespace sliverine {

using platform::Rect;

// ---- segments and ranges --------------------------------------------------------------------

double LayoutMetrics::segmentOrigin(std::int64_t i) const { return SegmentGeometry(*this).origin(i); }

std::vector<double> LayoutMetrics::segmentCenters() const {
    const SegmentGeometry seg(*this);
    std::vector<double> centers;
    centers.reserve(static_cast<std::size_t>(seg.count));
    for (std::int64_t i = 0; i < seg.count; ++i) centers.push_back(seg.center(i));
    return centers;
}

namespace {

/// Adds the range of scroll values at which a column at strip x with this width fits in the span
/// start…end, if there is one. a: the least scroll that keeps the right edge and its margin inside
/// the span; b: the greatest that keeps the left edge and its margin inside. Half a point too wide
/// still fits, at the single scroll a.
void addRangeInSpan(double outerGap, double start, double end, double x, double width, std::vector<ScrollRange>& out) {
    const double a = x + width + outerGap - end;
    const double b = x - outerGap - start;
    if (a <= b + 0.5) out.push_back({a, std::max(a, b)});
}

}  // namespace

std::vector<ScrollRange> LayoutMetrics::scrollRangesInSpans(const std::vector<std::pair<double, double>>& spans,
                                                            double x, double width) const {
    std::vector<ScrollRange> ranges;
    for (const auto& [start, end] : spans) addRangeInSpan(outerGap, start, end, x, width, ranges);
    return ranges;
}

std::vector<ScrollRange> LayoutMetrics::scrollRangesShowing(double x, double width) const {
    std::vector<ScrollRange> ranges;
    scrollRangesShowing(x, width, ranges);
    return ranges;
}

void LayoutMetrics::scrollRangesShowing(double x, double width, std::vector<ScrollRange>& out) const {
    out.clear();
    // Segment by segment where there are several; the whole area when none holds the column.
    const SegmentGeometry seg(*this);
    if (seg.count >= 2) {
        for (std::int64_t i = 0; i < seg.count; ++i) addRangeInSpan(outerGap, seg.origin(i), seg.origin(i) + seg.span, x, width, out);
        if (!out.empty()) return;
    }
    addRangeInSpan(outerGap, 0.0, area.width(), x, width, out);
}

namespace {

bool overlaps(const ScrollRange& r, const ScrollRange& bounds) { return r.lo <= bounds.hi && r.hi >= bounds.lo; }

bool anyIntersects(const std::vector<Rect>& rects, const Rect& probe) {
    return std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.intersects(probe); });
}

/// Whether a display touches the right (or left) edge of the strip's own display.
bool neighbourOnSide(const LayoutMetrics& m, bool right) {
    if (!m.displayFrame) return false;
    const Rect& d = *m.displayFrame;
    const Rect probe(right ? d.maxX() : d.minX() - 1, m.area.minY(), 1, m.area.height());
    return anyIntersects(m.otherDisplayFrames, probe);
}

/// Everything the scroll functions read of a strip's columns, computed once per call.
struct ColumnLayout {
    std::vector<double> widths;
    std::vector<double> positions;
    double contentWidth = 0;

    ColumnLayout(const Strip& strip, const LayoutMetrics& m) : ColumnLayout(strip, m, strip.columnWidths(m)) {}
    ColumnLayout(const Strip& strip, const LayoutMetrics& m, std::vector<double> columnWidths)
        : widths(std::move(columnWidths)), positions(strip.columnPositions(m, widths)),
          contentWidth(strip.contentWidth(m, widths)) {}

    std::int64_t count() const { return static_cast<std::int64_t>(widths.size()); }
    double x(std::int64_t k) const { return positions[static_cast<std::size_t>(k)]; }
    double w(std::int64_t k) const { return widths[static_cast<std::size_t>(k)]; }
};

double centeringScrollFor(const ColumnLayout& c, const SegmentGeometry& seg, std::int64_t k, std::int64_t segment) {
    return c.x(k) + c.w(k) / 2 - seg.center(seg.clampIndex(segment));
}

/// Which columns can show on a segment at `current` or at a scroll within half a point of
/// `ranges`, with the neighbours of each: the columns whose frames `Strip::scrollQuality` looks at
/// for those scrolls. Every column when the band or the scrolls are not finite. The bounds keep a
/// point of slack, so that rounding never leaves out a column the quality counts.
std::vector<bool> columnsShowingBetween(const ColumnLayout& c, const SegmentGeometry& seg, double outerGap, double current,
                                        const std::vector<ScrollRange>& ranges) {
    const auto count = static_cast<std::size_t>(c.count());
    double lowest = current;
    double highest = current;
    for (const ScrollRange& r : ranges) {
        lowest = std::min(lowest, r.lo - 0.5);
        highest = std::max(highest, r.hi + 0.5);
    }
    const std::optional<ScrollRange> band = seg.showingBand(outerGap);
    if (!band || !std::isfinite(lowest) || !std::isfinite(highest)) return std::vector<bool>(count, true);
    std::vector<bool> shows(count, false);
    for (std::size_t k = 0; k < count; ++k) {
        const double x = c.positions[k];
        const double w = c.widths[k];
        if (!(x + w > band->lo + lowest - 1 && x < band->hi + highest + 1)) continue;
        shows[k] = true;
        if (k > 0) shows[k - 1] = true;
        if (k + 1 < count) shows[k + 1] = true;
    }
    return shows;
}

ScrollRange computeBounds(const ColumnLayout& c, const LayoutMetrics& m, CenterMode mode);

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool sameBits(const Rect& a, const Rect& b) {
    return sameBits(a.origin.x, b.origin.x) && sameBits(a.origin.y, b.origin.y) && sameBits(a.size.width, b.size.width) &&
           sameBits(a.size.height, b.size.height);
}

bool sameBits(const std::optional<Rect>& a, const std::optional<Rect>& b) {
    return a.has_value() == b.has_value() && (!a || sameBits(*a, *b));
}

template <class T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameBits(a[i], b[i])) return false;
    }
    return true;
}

/// The last bounds worked out on this thread and everything they were worked out from: the
/// column widths (the positions and the content width follow from them and the gaps) and the
/// metrics that the bounds read. Between the ticks of an animation only the scroll moves, and the
/// overlays and the dock ask for the same bounds on every tick.
struct BoundsMemo {
    bool valid = false;
    std::vector<double> widths;
    Rect area;
    double innerGap = 0;
    double outerGap = 0;
    std::optional<Rect> displayFrame;
    std::vector<Rect> otherDisplayFrames;
    std::int64_t segments = 1;
    CenterMode mode = CenterMode::never;
    ScrollRange bounds;

    bool holds(const std::vector<double>& columnWidths, const LayoutMetrics& m, CenterMode asked) const {
        return valid && mode == asked && segments == m.segments && sameBits(innerGap, m.innerGap) &&
               sameBits(outerGap, m.outerGap) && sameBits(area, m.area) && sameBits(displayFrame, m.displayFrame) &&
               sameBits(otherDisplayFrames, m.otherDisplayFrames) && sameBits(widths, columnWidths);
    }
};

/// The bounds for these column widths and metrics: the remembered ones when they were worked out
/// from the same, otherwise `compute()`, remembered from now on. The remembered answer is checked
/// before anything else of the columns is laid out.
template <class Compute>
ScrollRange rememberedBounds(const std::vector<double>& widths, const LayoutMetrics& m, CenterMode mode, const Compute& compute) {
    thread_local BoundsMemo memo;
    if (memo.holds(widths, m, mode)) return memo.bounds;
    memo.valid = false;
    memo.bounds = compute();
    memo.widths = widths;
    memo.area = m.area;
    memo.innerGap = m.innerGap;
    memo.outerGap = m.outerGap;
    memo.displayFrame = m.displayFrame;
    memo.otherDisplayFrames = m.otherDisplayFrames;
    memo.segments = m.segments;
    memo.mode = mode;
    memo.valid = true;
    return memo.bounds;
}

ScrollRange boundsFor(const ColumnLayout& c, const LayoutMetrics& m, CenterMode mode) {
    return rememberedBounds(c.widths, m, mode, [&] { return computeBounds(c, m, mode); });
}

ScrollRange computeBounds(const ColumnLayout& c, const LayoutMetrics& m, CenterMode mode) {
    const SegmentGeometry seg(m);
    const double width = m.area.width();
    const double o = m.outerGap;
    const std::int64_t count = c.count();
    const std::int64_t last = count - 1;
    ScrollRange b{0, std::max(c.contentWidth - width, 0.0)};

    if (seg.count < 2) {
        // A neighbouring display lets the strip move onto it until one end column is left here.
        if (count > 0 && !m.otherDisplayFrames.empty() && m.displayFrame) {
            if (neighbourOnSide(m, true)) b.lo = std::min(c.x(0) + c.w(0) + o - width, 0.0);
            if (neighbourOnSide(m, false)) b.hi = std::max(b.hi, c.x(last) - o);
        }
    } else if (count > 0) {
        b.lo = std::min(c.contentWidth - width, 0.0);
        // The first column that no longer fits in the first segment may start segment 1.
        for (std::int64_t j = 1; j < count; ++j) {
            if (c.x(j) + c.w(j) + o > seg.span + 0.5) {
                b.lo = std::min(b.lo, c.x(j) - o - seg.origin(1));
                break;
            }
        }
        // The last run that no longer fits in one span may start the last segment.
        const double end = c.x(last) + c.w(last);
        for (std::int64_t k = last; k >= 1; --k) {
            if (end - c.x(k - 1) + o > seg.span + 0.5) {
                b.hi = std::max(b.hi, c.x(k) - o - seg.origin(seg.count - 1));
                break;
            }
        }
        // Every column must be reachable whole somewhere within the bounds.
        std::vector<ScrollRange> ranges;
        for (std::int64_t k = 0; k < count; ++k) {
            m.scrollRangesShowing(c.x(k), c.w(k), ranges);
            if (ranges.empty()) continue;
            if (std::any_of(ranges.begin(), ranges.end(), [&](const ScrollRange& r) { return overlaps(r, b); })) continue;
            const ScrollRange* nearest = nullptr;
            double nearestDistance = 0;
            for (const ScrollRange& r : ranges) {
                const double distance = std::max({0.0, r.lo - b.hi, b.lo - r.hi});
                if (nearest == nullptr || distance < nearestDistance) {
                    nearest = &r;
                    nearestDistance = distance;
                }
            }
            b.lo = std::min(b.lo, nearest->hi);
            b.hi = std::max(b.hi, nearest->lo);
        }
    }

    if (mode == CenterMode::always && count > 0) {
        b.lo = std::min(b.lo, centeringScrollFor(c, seg, 0, 0));
        b.hi = std::max(b.hi, centeringScrollFor(c, seg, last, seg.count - 1));
    }
    return b;
}

}  // namespace

double Strip::segmentCenteringScroll(std::int64_t column, std::int64_t segment, const LayoutMetrics& metrics) const {
    const ColumnLayout c(*this, metrics);
    // Callers pass a column of the strip; anything else has no position to centre.
    if (column < 0 || column >= c.count()) return 0;
    return centeringScrollFor(c, SegmentGeometry(metrics), column, segment);
}

ScrollRange Strip::scrollBounds(const LayoutMetrics& metrics, CenterMode mode) const {
    return scrollBounds(metrics, mode, columnWidths(metrics));
}

ScrollRange Strip::scrollBounds(const LayoutMetrics& metrics, CenterMode mode, const std::vector<double>& widths) const {
    return rememberedBounds(widths, metrics, mode, [&] { return computeBounds(ColumnLayout(*this, metrics, widths), metrics, mode); });
}

double Strip::centeringScroll(std::int64_t index, const LayoutMetrics& metrics, CenterMode mode, double current) const {
    const ColumnLayout c(*this, metrics);
    const ScrollRange bounds = boundsFor(c, metrics, mode);
    if (index < 0 || index >= c.count()) return clampInto(current, bounds);

    const SegmentGeometry seg(metrics);
    std::vector<double> candidates;
    candidates.reserve(static_cast<std::size_t>(seg.count));
    for (std::int64_t s = 0; s < seg.count; ++s) candidates.push_back(centeringScrollFor(c, seg, index, s));

    // The centring candidate nearest to the current scroll, preferring those inside the bounds.
    auto nearestCandidate = [&](bool insideOnly) -> std::optional<double> {
        std::optional<double> best;
        for (const double cand : candidates) {
            if (insideOnly && !(cand >= bounds.lo && cand <= bounds.hi)) continue;
            if (!best || std::abs(cand - current) < std::abs(*best - current)) best = cand;
        }
        return best;
    };
    std::optional<double> centred = nearestCandidate(true);
    if (!centred) centred = nearestCandidate(false);

    const std::vector<ScrollRange> ranges = metrics.scrollRangesShowing(c.x(index), c.w(index));
    std::vector<ScrollRange> inBounds;
    for (const ScrollRange& r : ranges) {
        if (overlaps(r, bounds)) inBounds.push_back({clampInto(r.lo, bounds), clampInto(r.hi, bounds)});
    }
    if (inBounds.empty()) inBounds = ranges;

    double result = *centred;
    switch (mode) {
        case CenterMode::always:
            break;
        case CenterMode::onOverflow:
            if (std::any_of(ranges.begin(), ranges.end(),
                            [&](const ScrollRange& r) { return r.lo - 0.5 <= current && current <= r.hi + 0.5; })) {
                result = current;
            }
            break;
        case CenterMode::never:
            if (ranges.empty()) {
                result = c.x(index) - metrics.outerGap;
            } else if (std::any_of(ranges.begin(), ranges.end(),
                                   [&](const ScrollRange& r) { return r.lo <= current && current <= r.hi; })) {
                result = current;
            } else {
                // The least movement that shows the column whole.
                std::optional<double> best;
                for (const ScrollRange& r : inBounds) {
                    const double v = clampInto(current, r);
                    if (!best || std::abs(v - current) < std::abs(*best - current)) best = v;
                }
                result = *best;
            }
            break;
    }

    // A column that is already centred keeps the wider centring bounds.
    CenterMode effective = mode;
    if (result == current &&
        std::any_of(candidates.begin(), candidates.end(), [&](double cand) { return std::abs(current - cand) < 0.5; })) {
        effective = CenterMode::always;
    }
    result = clampInto(result, effective == mode ? bounds : boundsFor(c, metrics, effective));
    return refineScrollForDisplays(index, metrics, result, effective);
}

double Strip::refineScrollForDisplays(std::int64_t index, const LayoutMetrics& metrics, double scrollOffset,
                                      CenterMode mode) const {
    const double s0 = scrollOffset;
    if (index < 0 || index >= static_cast<std::int64_t>(columns.size())) return s0;
    const SegmentGeometry seg(metrics);
    if (seg.count < 2) {
        if (metrics.otherDisplayFrames.empty()) return s0;
        if (metrics.displayFrame && !neighbourOnSide(metrics, false) && !neighbourOnSide(metrics, true)) return s0;
    }

    const ColumnLayout c(*this, metrics);
    const ScrollRange bounds = boundsFor(c, metrics, mode);
    const std::vector<ScrollRange> ranges = metrics.scrollRangesShowing(c.x(index), c.w(index));
    if (ranges.empty()) return s0;

    const double o = metrics.outerGap;
    const double g = metrics.innerGap;
    // The scrolls tried are the current one and those that show the column. Only the columns
    // that can show on a segment at one of them, and their neighbours, are measured: the others'
    // heights are never read.
    const std::vector<bool> measured = columnsShowingBetween(c, seg, o, s0, ranges);
    std::vector<double> heights(columns.size(), 0.0);
    // Every scroll tried lies between the current one and the ranges: a column the band leaves
    // out at all of them is not measured, and the quality of each scroll passes it over.
    std::vector<std::size_t> among;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (!measured[k]) continue;
        among.push_back(k);
        const Column& column = *columns[k];
        if (column.presentation == ColumnPresentation::tabbed) {
            heights[k] = std::max(metrics.area.height() - 2 * o, 1.0);
        } else {
            double sum = 0;
            for (const double h : stackHeightsIn(*this, column, metrics)) sum += h;
            heights[k] = sum + (static_cast<double>(column.windows.size()) - 1) * g;
        }
    }

    double bestScroll = s0;
    ScrollQuality best = scrollQuality(metrics, c.positions, c.widths, heights, s0, &among);
    auto consider = [&](double candidate) {
        const bool showsTarget = std::any_of(ranges.begin(), ranges.end(), [&](const ScrollRange& r) {
            return r.lo - 0.5 <= candidate && candidate <= r.hi + 0.5;
        });
        if (!showsTarget) return;
        const ScrollQuality q = scrollQuality(metrics, c.positions, c.widths, heights, candidate, &among);
        const bool sameGap = std::abs(q.gap - best.gap) <= 0.5;
        const bool sameVisible = std::abs(q.visible - best.visible) <= 0.5;
        const bool better = q.gap < best.gap - 0.5 || (sameGap && q.visible > best.visible + 0.5) ||
                            (sameGap && sameVisible && std::abs(candidate - s0) < std::abs(bestScroll - s0));
        if (better) {
            bestScroll = candidate;
            best = q;
        }
    };
    // A scroll that shows the column lies between the lowest and the highest range. The scrolls
    // tried rise with the columns' edges, so while those edges rise from column to column, only
    // the columns whose scrolls can fall in between are tried, in the same order as all would be.
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    for (const ScrollRange& r : ranges) {
        lowest = std::min(lowest, r.lo - 0.5);
        highest = std::max(highest, r.hi + 0.5);
    }
    const std::int64_t count = c.count();
    bool rising = std::isfinite(lowest) && std::isfinite(highest) && std::isfinite(bounds.lo) && std::isfinite(bounds.hi);
    for (std::int64_t j = 0; rising && j + 1 < count; ++j) {
        rising = c.x(j) <= c.x(j + 1) && c.x(j) + c.w(j) <= c.x(j + 1) + c.w(j + 1);
    }
    for (std::int64_t s = 0; s < seg.count; ++s) {
        const auto leftEdge = [&](std::int64_t j) { return clampInto(c.x(j) - o - seg.origin(s), bounds); };
        const auto rightEdge = [&](std::int64_t j) { return clampInto(c.x(j) + c.w(j) + o - seg.origin(s) - seg.span, bounds); };
        std::int64_t from = 0;
        std::int64_t to = count;
        if (rising) {
            // The first column with the given edge's scroll not below `v` (or above it).
            const auto firstWhere = [count](auto edge, auto beyond) {
                std::int64_t lo = 0;
                std::int64_t hi = count;
                while (lo < hi) {
                    const std::int64_t mid = lo + (hi - lo) / 2;
                    if (beyond(edge(mid))) hi = mid;
                    else lo = mid + 1;
                }
                return lo;
            };
            const auto notBelow = [&](double v) { return v >= lowest; };
            const auto above = [&](double v) { return v > highest; };
            from = std::min(firstWhere(leftEdge, notBelow), firstWhere(rightEdge, notBelow));
            to = std::max(firstWhere(leftEdge, above), firstWhere(rightEdge, above));
        }
        for (std::int64_t j = from; j < to; ++j) {
            consider(leftEdge(j));
            consider(rightEdge(j));
        }
    }
    return bestScroll;
}

std::optional<double> Strip::displayFocusScroll(const std::vector<DisplayInfo>& displays, const LayoutMetrics& metrics) {
    if (!displayFocus) return std::nullopt;
    const ColumnRef focused = focusedColumn();
    if (focused && focused->activeWindow() == displayFocus->window) {
        const auto display = std::find_if(displays.begin(), displays.end(),
                                          [&](const DisplayInfo& d) { return d.id == displayFocus->display; });
        if (display != displays.end()) {
            const auto i = static_cast<std::int64_t>(display - displays.begin());
            const ColumnLayout c(*this, metrics);
            const SegmentGeometry seg(metrics);
            const std::int64_t f = focusedIndex;
            if (displayFocus->center) return centeringScrollFor(c, seg, f, i);
            // The scroll nearest to the current target that shows the column whole on segment i.
            const double a = c.x(f) + c.w(f) + metrics.outerGap - seg.origin(i) - seg.span;
            const double b = c.x(f) - metrics.outerGap - seg.origin(i);
            return std::min(std::max(a, b), std::max(scroll.target, a));
        }
    }
    displayFocus.reset();
    return std::nullopt;
}

}  // namespace sliverine
