#pragma once
// The display segments of a strip's layout area, measured from the area's left edge. A strip on
// one display has one segment as wide as the area; a strip spanning n displays has n equal spans
// (one segment's width plus its two outer gaps) that overlap by the seam 2·outerGap − innerGap, so
// that a column at the right margin of one segment and a column at the left margin of the next are
// exactly innerGap apart.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "strip/LayoutMetrics.hpp"

namespace sliverine {

struct SegmentGeometry {
    /// The number of segments, at least 1.
    std::int64_t count = 1;
    /// How far neighbouring spans overlap; 0 for one segment.
    double seam = 0;
    /// One segment's width with its two outer gaps.
    double span = 0;
    /// From one segment's origin to the next one's.
    double pitch = 0;

    explicit SegmentGeometry(const LayoutMetrics& metrics) {
        const double width = metrics.area.width();
        count = metrics.segmentCount();
        if (count >= 2) {
            const auto n = static_cast<double>(count);
            seam = 2 * metrics.outerGap - metrics.innerGap;
            span = (width + (n - 1) * seam) / n;
        } else {
            seam = 0;
            span = width;
        }
        pitch = span - seam;
    }

    double origin(std::int64_t i) const { return static_cast<double>(i) * pitch; }
    double center(std::int64_t i) const { return span / 2 + static_cast<double>(i) * pitch; }
    /// The segment index limited to the segments there are.
    std::int64_t clampIndex(std::int64_t i) const {
        if (i < 0) return 0;
        if (i > count - 1) return count - 1;
        return i;
    }
    /// Where, relative to the scroll, a column can show on some segment: from the earliest
    /// segment start to the latest segment end, each within the outer gap. Absent when a bound is
    /// not finite.
    std::optional<ScrollRange> showingBand(double outerGap) const {
        ScrollRange band;
        for (std::int64_t i = 0; i < count; ++i) {
            const double lo = origin(i) + outerGap;
            const double hi = origin(i) + span - outerGap;
            if (!std::isfinite(lo) || !std::isfinite(hi)) return std::nullopt;
            if (i == 0 || lo < band.lo) band.lo = lo;
            if (i == 0 || hi > band.hi) band.hi = hi;
        }
        return band;
    }
};

/// clamp(v, lo…hi) = min(hi, max(v, lo)), in that order, so that crossed bounds give hi.
inline double clampInto(double v, const ScrollRange& r) { return std::min(r.hi, std::max(v, r.lo)); }

}  // namespace sliverine
