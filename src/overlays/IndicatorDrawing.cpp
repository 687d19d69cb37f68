/*
 * Turns an indicator colour setting into a colour to paint with. Palette choices and the accent
 * are resolved through the given look, while a custom colour uses its own components whatever the
 * look.
 */
#include "overlays/IndicatorDrawing.hpp"

namespace sliverine {

namespace {

platform::SystemColor paletteSystemColor(IndicatorColor::Palette p) {
    switch (p) {
        case IndicatorColor::Palette::blue: return platform::SystemColor::blue;
        case IndicatorColor::Palette::purple: return platform::SystemColor::purple;
        case IndicatorColor::Palette::pink: return platform::SystemColor::pink;
        case IndicatorColor::Palette::red: return platform::SystemColor::red;
        case IndicatorColor::Palette::orange: return platform::SystemColor::orange;
        case IndicatorColor::Palette::yellow: return platform::SystemColor::yellow;
        case IndicatorColor::Palette::green: return platform::SystemColor::green;
        case IndicatorColor::Palette::graphite: return platform::SystemColor::graphite;
    }
    // Reached only by a value outside the listed cases, which then draws as blue.
    return platform::SystemColor::blue;
}

}  // namespace

// The palette is tried first, then the custom colour; a setting with neither falls back to the
// accent.
platform::Color indicatorDrawingColor(const IndicatorColor& color, const platform::SystemLook& look) {
    if (auto p = color.paletteValue()) return look.color(paletteSystemColor(*p));
    if (auto c = color.customValue()) return platform::Color::rgb(c->red, c->green, c->blue);
    return look.color(platform::SystemColor::accent);
}

}  // namespace sliverine
