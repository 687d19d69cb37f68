#pragma once
// A 2-D affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.

#include "platform/geometry/Geometry.hpp"

namespace platform {

struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

    /// First `first`, then this transform.
    AffineTransform after(const AffineTransform& first) const;
    /// This transform with a translation applied before it (in its own user space).
    AffineTransform translated(double dx, double dy) const { return after(translation(dx, dy)); }
    AffineTransform scaled(double sx, double sy) const { return after(scaling(sx, sy)); }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    /// The bounding box of the transformed corners.
    Rect apply(const Rect& r) const;
    /// The inverse, or identity when the transform cannot be inverted.
    AffineTransform inverted() const;
    /// Whether the transform turns y upside down (negative determinant).
    bool flipsY() const { return a * d - b * c < 0; }
    /// The scale along x and y (lengths of the transformed unit vectors).
    double scaleX() const;
    double scaleY() const;
};

}  // namespace platform
