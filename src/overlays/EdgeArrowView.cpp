/*
 * Draws a round arrow button for one side and turns pointer events into callbacks. Entry and exit
 * both pass through `setHovered`, which stores the state that `draw` reads for the disc's opacity.
 */
#include "overlays/EdgeArrowView.hpp"

namespace sliverine {

std::shared_ptr<EdgeArrowView> EdgeArrowView::create(EdgeSide side) {
    auto view = std::make_shared<EdgeArrowView>(Key{}, side);
    // The tracking area takes the view's shared pointer, which does not exist yet inside the
    // constructor.
    view->addTrackingArea(std::make_shared<platform::TrackingArea>(
        view->bounds(),
        platform::TrackingArea::mouseEnteredAndExited | platform::TrackingArea::activeAlways | platform::TrackingArea::inVisibleRect,
        view));
    return view;
}

EdgeArrowView::EdgeArrowView(Key, EdgeSide s) : platform::View(platform::Rect(0, 0, kSide, kSide)), side(s) {}

void EdgeArrowView::setHovered(bool hovered) {
    hovered_ = hovered;
    setNeedsDisplay();
    if (onHoverChange) onHoverChange(hovered);
}

void EdgeArrowView::mouseDown(const platform::UIEvent&) {
    if (onClick) onClick();
}

void EdgeArrowView::draw(platform::GraphicsContext& g, const platform::Rect&) {
    using platform::Point;
    const platform::Rect b = bounds();
    // Saving and restoring keeps the shadow to the disc; the chevron is drawn without it.
    g.save();
    g.setShadow(platform::Shadow{Point{0, -1}, 4, platform::Color::black(0.25)});
    g.fill(platform::Path::oval(b.insetBy(3, 3)), g.color(platform::SystemColor::windowBackground).withAlpha(hovered_ ? 1 : 0.92));
    g.restore();
    const double mx = b.midX();
    const double my = b.midY();
    // On the left, the x positions are 23, 17 and 23 around the middle of 20, so the tip points
    // left; the right side mirrors this.
    const double d = side == EdgeSide::left ? 3 : -3;
    g.stroke(platform::Path::lines({Point{mx + d, my + 7}, Point{mx - d, my}, Point{mx + d, my - 7}}),
             g.color(platform::SystemColor::label), platform::StrokeStyle::rounded(2.5));
}

}  // namespace sliverine
