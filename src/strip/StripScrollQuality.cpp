// How well a scroll position shows a strip that spans displays or has neighbouring displays: the
// blank space inside and beside the run of columns that stay on the strip's own displays (less is
// better), and how much column width they show (more is better).

#include <algorithm>
#include <optional>

#include "strip/RectOverlap.hpp"
#include "strip/SegmentGeometry.hpp"
#include "strip/Strip.hpp"
#include "strip/StripCanvasMapping.hpp"

namespace sliverine {

using platform::Rect;

namespace {

struct Record {
    std::size_t column = 0;
    double lo = 0;
    double hi = 0;
};

}  // namespace

ScrollQuality Strip::scrollQuality(const LayoutMetrics& metrics, const std::vector<double>& positions,
                                   const std::vector<double>& widths, const std::vector<double>& heights,
                                   double scrollOffset, const std::vector<std::size_t>* among) const {
    const double s = scrollOffset;
    const double o = metrics.outerGap;
    const double g = metrics.innerGap;
    const Rect& area = metrics.area;
    const SegmentGeometry seg(metrics);
    const std::size_t count = std::min({columns.size(), positions.size(), widths.size(), heights.size()});

    auto frameOf = [&](std::size_t k) { return Rect(area.minX() + positions[k] - s, area.minY() + o, widths[k], heights[k]); };

    const bool checkDisplay = !metrics.pinnedCanvas && metrics.displayFrame && !metrics.otherDisplayFrames.empty();

    auto counts = [&](std::size_t k) {
        const Rect frame = frameOf(k);
        if (metrics.pinnedCanvas) {
            const StripCanvas& canvas = *metrics.pinnedCanvas;
            const CanvasPlacement p = canvasPlacement(canvas, frame);
            if (p.displayIndex < 0) return false;
            const DisplayInfo& d = canvas.displays[static_cast<std::size_t>(p.displayIndex)];
            return overlap::showsOn(p.rect, d.frame) && !overlap::meetsAny(metrics.otherDisplayFrames, p.rect) &&
                   !overlap::meetsAny(metrics.pinBarriers, p.rect);
        }
        if (checkDisplay) {
            return overlap::showsOn(frame, *metrics.displayFrame) && !overlap::meetsAny(metrics.otherDisplayFrames, frame);
        }
        return true;
    };

    // A column shows on a segment only if it reaches past the earliest segment start and begins
    // before the latest segment end: the columns outside that band are passed over without
    // testing their frames. A column at a position that is not a number shows nowhere and is
    // passed over too; segments without finite bounds test every column.
    const std::optional<ScrollRange> band = seg.showingBand(o);
    std::vector<Record> records;
    const std::size_t listed = among ? among->size() : count;
    for (std::size_t n = 0; n < listed; ++n) {
        const std::size_t k = among ? (*among)[n] : n;
        if (k >= count) break;
        if (band && !(positions[k] + widths[k] - s > band->lo && positions[k] - s < band->hi)) continue;
        if (!counts(k)) continue;
        // The segment that shows most of the column, the lower one on a tie.
        double bestLo = 0;
        double bestHi = 0;
        for (std::int64_t i = 0; i < seg.count; ++i) {
            const double lo = std::max(positions[k] - s, seg.origin(i) + o);
            const double hi = std::min(positions[k] + widths[k] - s, seg.origin(i) + seg.span - o);
            if (i == 0 || hi - lo > bestHi - bestLo) {
                bestLo = lo;
                bestHi = hi;
            }
        }
        if (bestLo < bestHi) records.push_back({k, bestLo, bestHi});
    }

    ScrollQuality quality;
    for (std::size_t r = 0; r + 1 < records.size(); ++r) {
        quality.gap += std::max(records[r + 1].lo - records[r].hi - g, 0.0);
    }
    if (seg.count < 2 && !records.empty()) {
        // Blank margin here while the neighbouring column spills onto another display.
        const std::size_t first = records.front().column;
        if (first > 0 && overlap::meetsAny(metrics.otherDisplayFrames, frameOf(first - 1))) {
            quality.gap += std::max(records.front().lo - o, 0.0);
        }
        const std::size_t last = records.back().column;
        if (last + 1 < count && overlap::meetsAny(metrics.otherDisplayFrames, frameOf(last + 1))) {
            quality.gap += std::max(area.width() - o - records.back().hi, 0.0);
        }
    }
    for (const Record& r : records) quality.visible += r.hi - r.lo;
    return quality;
}

}  // namespace sliverine
