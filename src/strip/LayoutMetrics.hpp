#pragma once
// Everything the geometry of one strip needs: the usable area, the gaps, the segments of a strip
// spanning displays, the neighbouring displays and the learned minimum widths.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "strip/StripCanvas.hpp"
#include "strip/WindowID.hpp"

namespace sliverine {

/// A closed interval lo…hi of scroll values.
struct ScrollRange {
    double lo = 0;
    double hi = 0;

    friend bool operator==(const ScrollRange&, const ScrollRange&) = default;
};

struct LayoutMetrics {
    /// The usable layout area (the visible frame less reserved edges, or a canvas area).
    platform::Rect area;
    /// Between neighbouring columns and between the windows of a stack.
    double innerGap = 0;
    /// Between the area's edges and the windows.
    double outerGap = 0;
    /// The full frame of the strip's display, when the strip lies on one display.
    std::optional<platform::Rect> displayFrame;
    /// The frames of the other displays.
    std::vector<platform::Rect> otherDisplayFrames;
    /// Equal display-wide segments of the area; below 2 counts as one.
    std::int64_t segments = 1;
    /// Learned minimum widths by window.
    std::map<WindowID, double> minimumWidths;
    /// The canvas of a strip spanning displays.
    std::optional<StripCanvas> pinnedCanvas;
    /// On-screen rectangles of pinned columns that scrolling windows may not show in.
    std::vector<platform::Rect> pinBarriers;

    /// Equal field by field; rectangles by their edges.
    friend bool operator==(const LayoutMetrics& a, const LayoutMetrics& b);

    /// The number of segments, at least 1.
    std::int64_t segmentCount() const { return segments >= 2 ? segments : 1; }
    /// The usable column height: the area height less both outer gaps, at least 1.
    double usableHeight() const;
    /// The width of one display segment, at least 1.
    double segmentWidth() const;
    /// The height, or the full usable height when the height comes within the snap tolerance.
    double snappedHeight(double height) const;
    /// The share of the usable height that a remembered height fills (snapped first), within 0
    /// to 1; what carries a height from one display to another.
    double heightFraction(double height) const;

    // declared for the scroll functions
    /// The left edge of segment i, measured from the area's left edge.
    double segmentOrigin(std::int64_t i) const;
    /// The centre of every segment, in segment order.
    std::vector<double> segmentCenters() const;
    /// The scroll ranges, one per span that can hold a column at strip x with this width.
    std::vector<ScrollRange> scrollRangesInSpans(const std::vector<std::pair<double, double>>& spans, double x,
                                                 double width) const;
    /// The scroll ranges that show a column whole.
    std::vector<ScrollRange> scrollRangesShowing(double x, double width) const;
    /// The same into `out`, which is cleared first; a caller asking for column after column
    /// reuses one buffer.
    void scrollRangesShowing(double x, double width, std::vector<ScrollRange>& out) const;
};

/// Rescales a table of remembered heights from the usable height of one metrics to another's;
/// nothing changes when the two usable heights are equal.
void rescaleRememberedHeights(std::map<WindowID, double>& heights, const LayoutMetrics& oldMetrics,
                              const LayoutMetrics& newMetrics);

}  // namespace sliverine
