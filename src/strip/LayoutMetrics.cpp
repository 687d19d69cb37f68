/*
 * Compares layout metrics and derives column sizes from the area and gaps. The usable height feeds
 * the snapping, and the snapped height feeds the fraction. Usable height and segment width have a
 * floor of 1, so oversized gaps cannot make them zero or negative.
 */
#include "strip/LayoutMetrics.hpp"

#include <algorithm>
#include <cmath>

namespace sliverine {

namespace {

bool sameEdges(const platform::Rect& a, const platform::Rect& b) { return a.standardized() == b.standardized(); }

bool sameEdges(const std::vector<platform::Rect>& a, const std::vector<platform::Rect>& b) {
    // Passing both ends makes lists of different lengths unequal; the order of the rectangles
    // counts too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const platform::Rect& x, const platform::Rect& y) { return sameEdges(x, y); });
}

}  // namespace

bool operator==(const LayoutMetrics& a, const LayoutMetrics& b) {
    if (!sameEdges(a.area, b.area)) return false;
    if (a.innerGap != b.innerGap || a.outerGap != b.outerGap) return false;
    if (a.displayFrame.has_value() != b.displayFrame.has_value()) return false;
    if (a.displayFrame && !sameEdges(*a.displayFrame, *b.displayFrame)) return false;
    return sameEdges(a.otherDisplayFrames, b.otherDisplayFrames) && a.segments == b.segments &&
           a.minimumWidths == b.minimumWidths && a.pinnedCanvas == b.pinnedCanvas &&
           sameEdges(a.pinBarriers, b.pinBarriers);
}

double LayoutMetrics::usableHeight() const {
    const double v = area.height() - 2 * outerGap;
    return v > 1 ? v : 1;  // not a number gives 1 as well
}

// For a width of 2000, two segments, o = 10 and g = 8 this gives (2000 + 12) / 2 - 20 = 986, and
// 10 + 986 + 8 + 986 + 10 fills the area again.
double LayoutMetrics::segmentWidth() const {
    const auto n = static_cast<double>(segmentCount());
    const double o = outerGap;
    const double g = innerGap;
    // Each segment keeps its own outer margins; neighbouring segments overlap by 2o - g.
    const double u = (area.width() + (n - 1) * (2 * o - g)) / n - 2 * o;
    return u > 1 ? u : 1;
}

double LayoutMetrics::snappedHeight(double height) const {
    // With a usable height of 980 and an outer gap of 10, heights from 960 up become 980.
    const double tolerance = std::max(2 * outerGap, 2.0);
    const double v = usableHeight();
    return height >= v - tolerance ? v : height;
}

double LayoutMetrics::heightFraction(double height) const {
    const double h = snappedHeight(height);
    const double usable = area.height() - 2 * outerGap;
    const double f = usable >= 1 ? h / usable : h;
    // Negated so that a height that is not a number gives 0.
    if (!(f > 0)) return 0;
    return f < 1 ? f : 1;
}

}  // namespace sliverine
