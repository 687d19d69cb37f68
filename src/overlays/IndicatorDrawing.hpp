#pragma once
// The focus indicator's colour as drawn in a look: a palette colour is the look's system colour
// of that name, the accent the look's accent, a custom colour itself. Views resolve it when they
// draw, so it is right in either appearance and follows a change of the accent colour.

#include "platform/graphics/Color.hpp"
#include "settings/IndicatorColor.hpp"

namespace sliverine {

platform::Color indicatorDrawingColor(const IndicatorColor& color, const platform::SystemLook& look);

}  // namespace sliverine
