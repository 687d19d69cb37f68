#pragma once
// The catalogue of symbol images: small vector glyphs drawn by name. Internal to the graphics
// module; product code reaches symbols through Image::symbol.

#include <string>

#include "platform/geometry/Geometry.hpp"
#include "platform/graphics/Color.hpp"

namespace platform {
class GraphicsContext;
}

namespace platform::symbols {

bool exists(const std::string& name);
/// Draws the symbol into a y-down box in the tint colour.
void draw(GraphicsContext& context, const std::string& name, const Rect& box, const Color& tint);

}  // namespace platform::symbols
