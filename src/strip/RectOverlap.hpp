#pragma once
// Inline rectangle overlap for the per-window loops of the layout pass. The results are exactly
// those of `platform::Rect::intersection` (negative sizes standardized, touching rectangles and
// the null rectangle meeting nothing), without the out-of-line calls and copies per edge.

#include <algorithm>

#include "platform/geometry/Geometry.hpp"

namespace sliverine::overlap {

inline double minX(const platform::Rect& r) { return r.size.width < 0 ? r.origin.x + r.size.width : r.origin.x; }
inline double maxX(const platform::Rect& r) { return minX(r) + (r.size.width < 0 ? -r.size.width : r.size.width); }
inline double minY(const platform::Rect& r) { return r.size.height < 0 ? r.origin.y + r.size.height : r.origin.y; }
inline double maxY(const platform::Rect& r) { return minY(r) + (r.size.height < 0 ? -r.size.height : r.size.height); }

/// The width and height that two rectangles share; both 0 when they do not intersect.
struct Extent {
    double width = 0;
    double height = 0;
    bool meets() const { return width > 0; }
};

/// The length that the spans aMin…aMax and bMin…bMax share; 0 when they do not overlap or only
/// touch.
inline double sharedLength(double aMin, double aMax, double bMin, double bMax) {
    const double lo = std::max(aMin, bMin);
    const double hi = std::min(aMax, bMax);
    return lo < hi ? hi - lo : 0;
}

/// A rectangle's standardized edges, read once for a rectangle that is tested many times.
struct Edges {
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
};

inline Edges edgesOf(const platform::Rect& r) { return {minX(r), maxX(r), minY(r), maxY(r)}; }

inline Extent of(const Edges& a, const Edges& b) {
    // Most pairs tested in a pass lie side by side and already miss across.
    const double width = sharedLength(a.minX, a.maxX, b.minX, b.maxX);
    if (!(width > 0)) return {};
    const double height = sharedLength(a.minY, a.maxY, b.minY, b.maxY);
    if (!(height > 0)) return {};
    return {width, height};
}

inline Extent of(const platform::Rect& a, const platform::Rect& b) { return of(edgesOf(a), edgesOf(b)); }

/// The rectangles share an area of positive width and height.
inline bool meets(const platform::Rect& a, const platform::Rect& b) { return of(a, b).meets(); }

/// More than a one-point sliver of `frame` shows on `display`, in both directions.
inline bool showsOn(const platform::Rect& frame, const platform::Rect& display) {
    const Extent e = of(frame, display);
    return e.width > 1 && e.height > 1;
}

/// `rect` shares an area with some rectangle of the list.
template <class Rects>
inline bool meetsAny(const Rects& rects, const platform::Rect& rect) {
    for (const platform::Rect& r : rects) {
        if (meets(rect, r)) return true;
    }
    return false;
}

}  // namespace sliverine::overlap
