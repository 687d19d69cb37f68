#pragma once
// The colour row of the focus indicator: the accent swatch, the eight palette swatches and a
// custom colour well.

#include "platform/forms/Node.hpp"
#include "platform/graphics/Color.hpp"
#include "settings/IndicatorColor.hpp"

namespace sliverine {

/// The colour to draw an indicator colour with.
platform::Color drawingColor(const IndicatorColor& color);

/// The row bound to a selection.
platform::forms::Node indicatorColorPicker(platform::forms::Binding<IndicatorColor> selection);

}  // namespace sliverine
