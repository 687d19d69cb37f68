#include "platform/appkit/VisualEffectView.hpp"

#include "platform/appkit/Application.hpp"

namespace platform {

void VisualEffectView::draw(GraphicsContext& g, const Rect&) {
    // The heads-up material is a dark, slightly translucent grey whatever the appearance; with
    // reduced transparency it is opaque.
    const bool opaque = g.look().reduceTransparency;
    Color fill;
    switch (material) {
        case Material::hudWindow: fill = Color::white(0.12, opaque ? 1 : 0.82); break;
        case Material::menu:
        case Material::popover:
            fill = g.look().appearance == Appearance::dark ? Color::white(0.18, opaque ? 1 : 0.9) : Color::white(0.96, opaque ? 1 : 0.9);
            break;
        default: fill = g.color(SystemColor::windowBackground).withAlpha(opaque ? 1 : 0.9); break;
    }
    const Path shape = cornerRadius > 0 ? Path::roundedRect(bounds(), cornerRadius) : Path::rect(bounds());
    g.fill(shape, fill);
    if (masksToBounds && cornerRadius > 0) g.clip(shape);
}

}  // namespace platform
