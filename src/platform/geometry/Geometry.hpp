#pragma once
// Points, sizes and rectangles in the window server's global space: the origin is the top-left
// corner of the primary display and y grows downwards. Screen objects report rectangles with a
// bottom-left origin; `flipped` converts between the two using the primary display's height.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace platform {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

/// Rounds to a whole point, halves away from zero, exactly as `std::round`: v plus the largest
/// double below one half, carrying v's sign, truncated toward zero. Unlike `std::round` it compiles
/// inline on every x86-64 target instead of calling into the math library; layout rounds every
/// window's edges on every frame.
inline double roundToPoint(double v) { return std::trunc(v + std::copysign(0.49999999999999994, v)); }

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    friend bool operator==(const Rect&, const Rect&) = default;

    /// The null rectangle: what an empty intersection gives. Its edges are infinite.
    static constexpr Rect null() {
        return Rect(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0);
    }
    /// A rectangle that contains every point.
    static Rect infinite();

    bool isNull() const { return std::isinf(origin.x) && origin.x > 0 && std::isinf(origin.y) && origin.y > 0; }
    bool isInfinite() const;
    /// Null, or zero width or height.
    bool isEmpty() const;

    /// The same rectangle with a non-negative width and height.
    Rect standardized() const;

    // Edges of the standardized rectangle. Inline: layout reads them for every window on every frame.
    double minX() const { return size.width >= 0 ? origin.x : origin.x + size.width; }
    double maxX() const { return size.width >= 0 ? origin.x + size.width : origin.x; }
    double midX() const { return minX() + width() / 2; }
    double minY() const { return size.height >= 0 ? origin.y : origin.y + size.height; }
    double maxY() const { return size.height >= 0 ? origin.y + size.height : origin.y; }
    double midY() const { return minY() + height() / 2; }
    double width() const { return std::abs(size.width); }
    double height() const { return std::abs(size.height); }
    Point center() const { return {midX(), midY()}; }

    /// Min edges inside, max edges outside. A null or empty rectangle contains nothing.
    bool contains(Point p) const;
    /// Whether `other` lies wholly inside (the union would be this rectangle).
    bool contains(const Rect& other) const;

    /// The common area. Rectangles that only touch along an edge or at a corner do not
    /// intersect: their intersection is null, the same as for disjoint rectangles. Inline, like
    /// the edges: layout clips every window to its display on every frame.
    Rect intersection(const Rect& other) const {
        if (isNull() || other.isNull()) return null();
        const double x0 = std::max(minX(), other.minX());
        const double x1 = std::min(maxX(), other.maxX());
        const double y0 = std::max(minY(), other.minY());
        const double y1 = std::min(maxY(), other.maxY());
        if (!(x0 < x1) || !(y0 < y1)) return null();
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    /// True when the intersection is not null; touching rectangles do not intersect.
    bool intersects(const Rect& other) const { return !intersection(other).isNull(); }
    /// The smallest rectangle holding both; a null operand is ignored.
    Rect unionWith(const Rect& other) const;

    Rect offsetBy(double dx, double dy) const;
    Rect insetBy(double dx, double dy) const;
    /// The smallest rectangle with whole-point edges that contains this one.
    Rect integral() const;
    /// Origin and size each rounded to whole points, halves away from zero.
    Rect rounded() const;

    /// Converts between a bottom-left origin and the window server's top-left origin, given the
    /// height of the primary display (0 when there is no display). The conversion is its own inverse.
    Rect flipped(double primaryHeight) const;

    /// All four coordinates finite.
    bool isFinite() const;
};

}  // namespace platform

template <>
struct std::hash<platform::Point> {
    size_t operator()(const platform::Point& p) const noexcept;
};
template <>
struct std::hash<platform::Size> {
    size_t operator()(const platform::Size& s) const noexcept;
};
template <>
struct std::hash<platform::Rect> {
    size_t operator()(const platform::Rect& r) const noexcept;
};
