#pragma once
// Small builders shared by the strip geometry tests.

#include <string>
#include <vector>

#include "strip/DisplayInfo.hpp"
#include "strip/LayoutMetrics.hpp"
#include "strip/Strip.hpp"

namespace sliverine::test {

/// Columns of one window each (ids 1, 2, ...), with these proportions.
inline StripRef stripWith(const std::vector<double>& proportions) {
    auto strip = Strip::make();
    WindowID next = 1;
    for (double p : proportions) strip->columns.push_back(Column::make({next++}, p));
    return strip;
}

inline LayoutMetrics metrics(platform::Rect area, double outer, double inner, std::int64_t segments = 1) {
    LayoutMetrics m;
    m.area = area;
    m.outerGap = outer;
    m.innerGap = inner;
    m.segments = segments;
    return m;
}

/// A display whose visible frame is all of it.
inline DisplayInfo display(const std::string& id, platform::Rect frame, bool primary = false) {
    return {id, 0, id, frame, frame, primary};
}

inline DisplayInfo display(std::string id, platform::Rect frame, platform::Rect visible) {
    DisplayInfo d;
    d.id = std::move(id);
    d.frame = frame;
    d.visibleFrame = visible;
    return d;
}

/// One 1000 × 800 area with gaps of 8: a single segment 984 points wide.
inline const LayoutMetrics kOne = metrics(platform::Rect(0, 0, 1000, 800), 8, 8);

}  // namespace sliverine::test
