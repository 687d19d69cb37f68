#pragma once
// A drawable outline made of sub-paths of lines and cubic curves. Paths made by the shape
// constructors remember their shape (rectangle, rounded rectangle, oval) so that recorded drawing
// can be asserted in those terms.

#include <optional>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "platform/graphics/AffineTransform.hpp"

namespace platform {

enum class FillRule { nonZero, evenOdd };
enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
    double lineWidth = 1;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    double miterLimit = 10;
    /// Lengths of dashes and gaps, alternating; empty draws a solid line.
    std::vector<double> dash;
    double dashPhase = 0;

    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;

    /// A solid line of a width with butt caps and miter joins.
    static StrokeStyle ofWidth(double w) {
        StrokeStyle s;
        s.lineWidth = w;
        return s;
    }
    /// A line of a width with rounded caps and joins.
    static StrokeStyle rounded(double w) {
        StrokeStyle s;
        s.lineWidth = w;
        s.cap = LineCap::round;
        s.join = LineJoin::round;
        return s;
    }
};

class Path {
public:
    enum class Shape { empty, rect, roundedRect, oval, general };

    struct Element {
        enum class Kind { move, line, curve, close } kind;
        Point p1{}, p2{}, p3{};  // move/line use p1; curve uses p1, p2 (controls) and p3 (end)
        friend bool operator==(const Element&, const Element&) = default;
    };

    Path() = default;

    static Path rect(const Rect& r);
    /// A rectangle with corners of the given radii (each limited to half the side it sits on).
    static Path roundedRect(const Rect& r, double radiusX, double radiusY);
    static Path roundedRect(const Rect& r, double radius) { return roundedRect(r, radius, radius); }
    /// The ellipse inscribed in the rectangle.
    static Path oval(const Rect& r);
    /// A polyline through the points (open).
    static Path lines(const std::vector<Point>& points);

    Path& moveTo(Point p);
    Path& lineTo(Point p);
    Path& curveTo(Point control1, Point control2, Point end);
    Path& close();
    /// Adds the sub-paths of another path (the result is a general path).
    Path& append(const Path& other);

    Shape shape() const { return shape_; }
    /// The rectangle a shape was made from (rect, rounded rect, oval).
    const Rect& shapeRect() const { return shapeRect_; }
    double radiusX() const { return radiusX_; }
    double radiusY() const { return radiusY_; }
    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }

    /// Bounds of all points, control points included; the null rectangle for an empty path.
    Rect bounds() const;
    /// The path with every point transformed (a general path unless the transform keeps the shape).
    Path transformed(const AffineTransform& t) const;
    /// Whether a point lies inside the filled path under a fill rule (curves are flattened).
    bool contains(Point p, FillRule rule = FillRule::nonZero) const;

    friend bool operator==(const Path&, const Path&) = default;

private:
    Shape shape_ = Shape::empty;
    Rect shapeRect_{};
    double radiusX_ = 0;
    double radiusY_ = 0;
    std::vector<Element> elements_;
};

}  // namespace platform
