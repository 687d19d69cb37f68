/*
 * Paints the focus indicator around a window and the shade over dimmed areas. `margin` and `draw`
 * must agree: drawing insets the view's bounds to find the window again, so a view grown by
 * another amount would misplace the indicator.
 */
#include "overlays/FocusBorderView.hpp"

#include <cmath>

#include "overlays/IndicatorDrawing.hpp"

namespace sliverine {

namespace {

double haloGlow(double lineWidth) { return 2 * lineWidth + 4; }

}  // namespace

// For a line width of 4, the outline needs 6 points; the halo's glow is 12, and 19.2 rounds up to
// 20, plus 2 makes 22.
double FocusBorderView::margin(FocusIndicatorStyle s, double w) {
    return s == FocusIndicatorStyle::halo ? std::ceil(haloGlow(w) * 1.6) + 2 : w + 2;
}

void FocusBorderView::draw(platform::GraphicsContext& g, const platform::Rect&) {
    using platform::Path;
    const platform::Color c = indicatorDrawingColor(color, g.look());
    const platform::Rect b = bounds();
    if (style == FocusIndicatorStyle::outline) {
        // At width 4 the stroke covers 1 to 5 points from the view's edge, leaving 1 point before
        // the window at 6.
        const double inset = lineWidth / 2 + 1;
        g.stroke(Path::roundedRect(b.insetBy(inset, inset), cornerRadius + lineWidth / 2), c,
                 platform::StrokeStyle::ofWidth(lineWidth));
        return;
    }
    const double glow = haloGlow(lineWidth);
    const double inset = margin(FocusIndicatorStyle::halo, lineWidth);
    const Path window = Path::roundedRect(b.insetBy(inset, inset), cornerRadius);
    g.save();
    // The window lies inside both shapes, so the even-odd rule leaves it out of the clip.
    Path outside = Path::rect(b);
    outside.append(window);
    g.clip(outside, platform::FillRule::evenOdd);  // nothing inside the window is painted
    g.setShadow(platform::Shadow{platform::Point{0, 0}, glow, c.withAlpha(0.85)});
    // The fills themselves are clipped away and only their shadows show. The second fill
    // strengthens the wide glow, and the third adds a tighter one.
    g.fill(window, c);
    g.fill(window, c);
    g.setShadow(platform::Shadow{platform::Point{0, 0}, glow / 3, c.withAlpha(0.7)});
    g.fill(window, c);
    g.restore();
}

void DimView::draw(platform::GraphicsContext& g, const platform::Rect& dirty) {
    g.fillRect(dirty, platform::Color::black(amount));
}

}  // namespace sliverine
