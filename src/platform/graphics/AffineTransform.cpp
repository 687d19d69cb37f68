/*
 * Composes and inverts 2-D transforms and maps rectangles through them; joining two transforms
 * into one lets a point be mapped in a single step.
 */
#include "platform/graphics/AffineTransform.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

AffineTransform AffineTransform::after(const AffineTransform& f) const {
    // (this ∘ f)(p) = this(f(p))
    return {a * f.a + c * f.b,       b * f.a + d * f.b,       a * f.c + c * f.d,
            b * f.c + d * f.d,       a * f.tx + c * f.ty + tx, b * f.tx + d * f.ty + ty};
}

Rect AffineTransform::apply(const Rect& r0) const {
    const Rect r = r0.standardized();
    const Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                        apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    // Under a rotation each of the four corners can be the extreme one, so the bounds start at one
    // and grow over the rest.
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

AffineTransform AffineTransform::inverted() const {
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return identity();
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // Undoes the shift in the inverted scale: doubling with tx 10 inverts to a = 0.5 and tx =
    // -(0.5 * 10) = -5.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

double AffineTransform::scaleX() const { return std::hypot(a, b); }
double AffineTransform::scaleY() const { return std::hypot(c, d); }

}  // namespace platform
