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

inline DisplayInfo display(std::string id, platform::Rect frame, platform::Rect visible) {
    DisplayInfo d;
    d.id = std::move(id);
    d.frame = frame;
    d.visibleFrame = visible;
    return d;
}

}  // namespace sliverine::test
