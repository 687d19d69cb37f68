/*
 * Builds outlines as a flat list of move, line, curve and close elements, and measures, transforms
 * and hit-tests them. The shape constructors go through the same builder methods as callers do,
 * then tag the result with its shape, rectangle and radii. Because each builder call resets the
 * tag to general, the tag has to be set after the last of them. The queries walk the element list;
 * transformed also carries the tag along when the transform permits.
 */
#include "platform/graphics/Path.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Control-point distance for a quarter ellipse drawn with one cubic curve.
constexpr double kKappa = 0.5522847498307936;
}  // namespace

Path Path::rect(const Rect& r0) {
    const Rect r = r0.standardized();
    Path p;
    p.moveTo({r.minX(), r.minY()}).lineTo({r.maxX(), r.minY()}).lineTo({r.maxX(), r.maxY()}).lineTo({r.minX(), r.maxY()}).close();
    p.shape_ = Shape::rect;
    p.shapeRect_ = r;
    return p;
}

Path Path::roundedRect(const Rect& r0, double rx0, double ry0) {
    const Rect r = r0.standardized();
    // Each radius is limited on its own: a radius of 15 on a 100 by 20 rectangle gives rx 15 and
    // ry 10. NaN, infinite and negative radii count as 0.
    double rx = std::isfinite(rx0) && rx0 > 0 ? std::min(rx0, r.width() / 2) : 0;
    double ry = std::isfinite(ry0) && ry0 > 0 ? std::min(ry0, r.height() / 2) : 0;
    // A corner needs both radii, so one zero makes all corners square. The result is still tagged
    // as a rounded rectangle, with radii of 0.
    if (rx <= 0 || ry <= 0) {
        Path p = rect(r);
        p.shape_ = Shape::roundedRect;
        return p;
    }
    const double kx = rx * kKappa, ky = ry * kKappa;
    const double x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
    Path p;
    p.moveTo({x0 + rx, y0});
    p.lineTo({x1 - rx, y0});
    // The control points lie on the rectangle's sides, kx and ky beyond the ends of the arc, so
    // the curve leaves and meets the straight sides without a kink.
    p.curveTo({x1 - rx + kx, y0}, {x1, y0 + ry - ky}, {x1, y0 + ry});
    p.lineTo({x1, y1 - ry});
    p.curveTo({x1, y1 - ry + ky}, {x1 - rx + kx, y1}, {x1 - rx, y1});
    p.lineTo({x0 + rx, y1});
    p.curveTo({x0 + rx - kx, y1}, {x0, y1 - ry + ky}, {x0, y1 - ry});
    p.lineTo({x0, y0 + ry});
    p.curveTo({x0, y0 + ry - ky}, {x0 + rx - kx, y0}, {x0 + rx, y0});
    p.close();
    p.shape_ = Shape::roundedRect;
    p.shapeRect_ = r;
    p.radiusX_ = rx;
    p.radiusY_ = ry;
    return p;
}

Path Path::oval(const Rect& r0) {
    const Rect r = r0.standardized();
    const double rx = r.width() / 2, ry = r.height() / 2;
    const double cx = r.midX(), cy = r.midY();
    const double kx = rx * kKappa, ky = ry * kKappa;
    Path p;
    // Starts at the right-most point and takes one curve per quarter, heading towards larger y
    // first. A 100 by 40 rectangle gives rx 50, ry 20 and a kx of about 27.6.
    p.moveTo({cx + rx, cy});
    p.curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    p.curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    p.curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    p.curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    p.close();
    p.shape_ = Shape::oval;
    p.shapeRect_ = r;
    p.radiusX_ = rx;
    p.radiusY_ = ry;
    return p;
}

Path Path::lines(const std::vector<Point>& points) {
    Path p;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0) p.moveTo(points[i]);
        else p.lineTo(points[i]);
    }
    return p;
}

Path& Path::moveTo(Point p) {
    elements_.push_back({Element::Kind::move, p, {}, {}});
    shape_ = Shape::general;
    return *this;
}

Path& Path::lineTo(Point p) {
    // A line needs a starting point, so on an empty path it becomes the move.
    if (elements_.empty()) return moveTo(p);
    elements_.push_back({Element::Kind::line, p, {}, {}});
    shape_ = Shape::general;
    return *this;
}

Path& Path::curveTo(Point c1, Point c2, Point end) {
    // With no current point, the curve starts at its own first control point.
    if (elements_.empty()) moveTo(c1);
    elements_.push_back({Element::Kind::curve, c1, c2, end});
    shape_ = Shape::general;
    return *this;
}

Path& Path::close() {
    if (!elements_.empty()) elements_.push_back({Element::Kind::close, {}, {}, {}});
    shape_ = Shape::general;
    return *this;
}

Path& Path::append(const Path& other) {
    if (other.elements_.empty()) return *this;
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    shape_ = Shape::general;
    // The rectangle and radii described the path before the addition and would also make equality
    // differ for the same elements.
    radiusX_ = radiusY_ = 0;
    shapeRect_ = Rect{};
    return *this;
}

// A cubic curve stays within the hull of its end and control points, so the result encloses the
// curve but may be larger than it. The flag lets the first point set all four limits; starting
// from 0 would pull the origin into the box.
Rect Path::bounds() const {
    bool any = false;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    auto add = [&](Point p) {
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
            return;
        }
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    for (const auto& e : elements_) {
        switch (e.kind) {
            case Element::Kind::move:
            case Element::Kind::line: add(e.p1); break;
            case Element::Kind::curve:
                add(e.p1);
                add(e.p2);
                add(e.p3);
                break;
            case Element::Kind::close: break;
        }
    }
    if (!any) return Rect::null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Path Path::transformed(const AffineTransform& t) const {
    Path p = *this;
    for (auto& e : p.elements_) {
        e.p1 = t.apply(e.p1);
        e.p2 = t.apply(e.p2);
        e.p3 = t.apply(e.p3);
    }
    // Pure scaling and translation keep a rectangle or an oval what it is, while the off-diagonal
    // terms of a rotation or shear do not. Radii scale by absolute values, so mirroring with a =
    // -2 turns a radius of 5 into 10.
    const bool axisAligned = t.b == 0 && t.c == 0;
    if (!axisAligned) {
        p.shape_ = elements_.empty() ? Shape::empty : Shape::general;
    } else if (shape_ == Shape::rect || shape_ == Shape::roundedRect || shape_ == Shape::oval) {
        p.shapeRect_ = t.apply(shapeRect_);
        p.radiusX_ = radiusX_ * std::fabs(t.a);
        p.radiusY_ = radiusY_ * std::fabs(t.d);
    }
    return p;
}

bool Path::contains(Point pt, FillRule rule) const {
    // Flatten into polygons, then count crossings of a ray towards +x.
    int winding = 0;
    int crossings = 0;
    Point start{}, cur{};
    bool open = false;
    auto edge = [&](Point a, Point b) {
        // An edge counts when exactly one end is at or above pt.y. A vertex on the ray is thus not
        // counted twice where two edges pass through it, and horizontal edges drop out before the
        // division by b.y - a.y.
        if ((a.y <= pt.y) == (b.y <= pt.y)) return;
        const double x = a.x + (pt.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x > pt.x) {
            ++crossings;
            winding += b.y > a.y ? 1 : -1;
        }
    };
    for (const auto& e : elements_) {
        switch (e.kind) {
            case Element::Kind::move:
                // Filling treats an open sub-path as closed, so its missing last edge is added
                // before the next one starts.
                if (open) edge(cur, start);
                start = cur = e.p1;
                open = true;
                break;
            case Element::Kind::line:
                edge(cur, e.p1);
                cur = e.p1;
                break;
            case Element::Kind::curve: {
                const Point p0 = cur;
                constexpr int kSteps = 16;
                // The last step has t = 1 and u = 0, so the chords end exactly on the curve's end
                // point.
                for (int i = 1; i <= kSteps; ++i) {
                    const double t = static_cast<double>(i) / kSteps, u = 1 - t;
                    const Point q{u * u * u * p0.x + 3 * u * u * t * e.p1.x + 3 * u * t * t * e.p2.x + t * t * t * e.p3.x,
                                  u * u * u * p0.y + 3 * u * u * t * e.p1.y + 3 * u * t * t * e.p2.y + t * t * t * e.p3.y};
                    edge(cur, q);
                    cur = q;
                }
                break;
            }
            case Element::Kind::close:
                edge(cur, start);
                cur = start;
                open = false;
                break;
        }
    }
    if (open) edge(cur, start);
    // For two nested squares drawn in the same direction, a point in the inner one has 2 crossings
    // and a winding of 2 or -2: outside under evenOdd, inside under nonZero.
    return rule == FillRule::evenOdd ? (crossings % 2) == 1 : winding != 0;
}

}  // namespace platform
