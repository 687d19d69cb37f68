/*
 * Implements the rectangle operations that are not inline, and the hashes of points, sizes and
 * rectangles. Most operations first put a negative width or height into standard form and pass a
 * null rectangle through unchanged, because arithmetic on its infinite origin would give
 * meaningless edges. Hashing chains every coordinate through one mixing function, so order
 * matters.
 */
#include "platform/geometry/Geometry.hpp"

#include <algorithm>

namespace platform {

namespace {
// The infinite rectangle spans half of the double range each way so its width stays finite.
constexpr double kHalfMax = std::numeric_limits<double>::max() / 2;

size_t mix(size_t seed, double v) {
    // -0.0 and 0.0 compare equal, so they must hash equal.
    if (v == 0) v = 0;
    return seed ^ (std::hash<double>{}(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
}  // namespace

Rect Rect::infinite() { return Rect(-kHalfMax, -kHalfMax, std::numeric_limits<double>::max(), std::numeric_limits<double>::max()); }

bool Rect::isInfinite() const { return *this == infinite(); }
bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

// Moves the origin to the min corner: x 10 with width -4 becomes x 6 with width 4.
Rect Rect::standardized() const {
    if (isNull()) return *this;
    Rect r = *this;
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

bool Rect::contains(Point p) const {
    if (isEmpty()) return false;
    // Half-open edges give a point on the border of two adjoining rectangles to just one of them.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
    if (isNull() || other.isNull()) return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

Rect Rect::unionWith(const Rect& other) const {
    // A null operand must leave here, since its infinite edges would win the max below. An empty
    // but non-null one still stretches the result.
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    const double x0 = std::min(minX(), other.minX());
    const double x1 = std::max(maxX(), other.maxX());
    const double y0 = std::min(minY(), other.minY());
    const double y1 = std::max(maxY(), other.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) return *this;
    Rect s = standardized();
    return Rect(s.origin.x + dx, s.origin.y + dy, s.size.width, s.size.height);
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return *this;
    Rect s = standardized();
    Rect r(s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy);
    // Insetting a width of 10 by 5 leaves an empty rectangle of width 0; by 6 it would be -2, so
    // the result is null.
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
}

Rect Rect::integral() const {
    if (isNull()) return *this;
    Rect s = standardized();
    // Edges are rounded, not the size: x 0.5 with width 1 becomes 0 to 2.
    const double x0 = std::floor(s.minX());
    const double y0 = std::floor(s.minY());
    const double x1 = std::ceil(s.maxX());
    const double y1 = std::ceil(s.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::rounded() const {
    // Size is rounded apart from origin, so the far edge can differ from its own rounding: 10.4
    // plus 10.4 gives 20, not 21.
    return Rect(roundToPoint(origin.x), roundToPoint(origin.y), roundToPoint(size.width), roundToPoint(size.height));
}

Rect Rect::flipped(double primaryHeight) const {
    Rect s = standardized();
    // With height 1000, y 100 and height 200 give y 700, and flipping again gives 100.
    return Rect(s.origin.x, primaryHeight - s.origin.y - s.size.height, s.size.width, s.size.height);
}

bool Rect::isFinite() const {
    // The infinite rectangle passes this test, as its coordinates are large but finite; the null
    // one fails.
    return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width) && std::isfinite(size.height);
}

}  // namespace platform

size_t std::hash<platform::Point>::operator()(const platform::Point& p) const noexcept {
    return platform::mix(platform::mix(0, p.x), p.y);
}
size_t std::hash<platform::Size>::operator()(const platform::Size& s) const noexcept {
    // Starting from 1 instead of 0 keeps a size from following the same hash chain as a point with
    // equal numbers.
    return platform::mix(platform::mix(1, s.width), s.height);
}
size_t std::hash<platform::Rect>::operator()(const platform::Rect& r) const noexcept {
    return platform::mix(std::hash<platform::Point>{}(r.origin), std::hash<platform::Size>{}(r.size) + 1);
}
